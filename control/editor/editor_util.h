// What the Control editor's files share: how settings become integers, and menu item texts.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "gui/menu_button.h"

namespace control::editor_util {

constexpr std::size_t kTextBytes = 1024;

// The value of a setting as an integer; links, targets and row numbers are rounded up from
// just below.
inline int truncated(float value) {
  return static_cast<int>(value);
}
inline int nudged(float value) {
  return static_cast<int>(value + 0.1f);
}

// A name cut to what a menu item holds, with an optional suffix kept whole.
inline std::string itemText(const char* name, const char* suffix = "") {
  const std::size_t room = gui::CMenuButton::kMaxItemText - std::strlen(suffix);
  std::string text(name, strnlen(name, room));
  return text + suffix;
}

}  // namespace control::editor_util
