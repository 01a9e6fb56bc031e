# cmake -DMODULE=LumoControl -DFOLDER=<dir with <id>.png> -DIDS="137;138" -DOUT=<file.cpp>
#       -P embed.cmake
# Writes a C++ file that holds the PNGs as bytes and registers them, type "PNG", as the
# resource table of MODULE (the native counterpart of the Windows .rc files).
cmake_minimum_required(VERSION 3.25)
set(body "// Generated from ${FOLDER} by resources/embed.cmake; do not edit.\n")
string(APPEND body "#include <cstdint>\n\n#include \"platform/resource.h\"\n\nnamespace {\n\n")
set(entries "")
foreach(id IN LISTS IDS)
  file(READ ${FOLDER}/${id}.png hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  # Forty bytes a line.
  string(REGEX REPLACE "((0x..,){40})" "\\1\n  " hex "${hex}")
  string(APPEND body "const std::uint8_t kPng${id}[${bytes}] = {\n  ${hex}\n};\n\n")
  string(APPEND entries "    {${id}, \"PNG\", kPng${id}, sizeof kPng${id}},\n")
endforeach()
string(APPEND body "const platform::ResourceEntry kEntries[] = {\n${entries}};\n\n")
string(APPEND body "[[maybe_unused]] void* const kTable = platform::registerResources(\n")
string(APPEND body "    \"${MODULE}\", kEntries, sizeof kEntries / sizeof kEntries[0]);\n\n")
string(APPEND body "}  // namespace\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
