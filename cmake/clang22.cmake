# Linux with clang 22, for RealtimeSanitizer and libFuzzer.
set(CMAKE_C_COMPILER clang-22)
set(CMAKE_CXX_COMPILER clang++-22)
