// LUMO_REALTIME marks a function of the audio path. Under clang with RealtimeSanitizer the
// function is nonblocking: an allocation, lock or system call inside it stops the program.
#pragma once

#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define LUMO_REALTIME [[clang::nonblocking]]
#endif
#endif
#ifndef LUMO_REALTIME
#define LUMO_REALTIME
#endif
