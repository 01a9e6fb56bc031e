// The bytes that every plug-in library of this system carries, by which a Control knows one of
// them in a file of any name and never hosts it in one of its rows.
#pragma once

#include <cstddef>

namespace framework {

// Kept in each deliverable by its entry point; looked for in a file's bytes.
extern const char kDeliverableMark[];
constexpr std::size_t kDeliverableMarkLength = 40;  // without the terminator

}  // namespace framework
