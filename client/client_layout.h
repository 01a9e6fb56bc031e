// Where the Client's editor writes its lines: one white label each, at x 1, 441 wide and 16
// high, at y from the bottom of the 451 by 300 window (y up). The editor places its labels from
// this table and the skin program keeps its picture clear of them.
#pragma once

namespace client::layout {

constexpr int kWidth = 451;
constexpr int kHeight = 300;
constexpr int kLabelX = 1;
constexpr int kLabelWidth = 441;
constexpr int kLabelHeight = 16;

enum Line : int {
  kNumberLine,    // normal: empty until the number is known
  kStatusLine,    // normal: what the Client is connected to, on a line of its own under the number
  kVersionLine,   // normal
  kProductLine,   // both states
  kCreditLine,    // normal
  kNoticeLine,    // normal: the maker's notice
  kBlockedLine1,  // blocked
  kBlockedLine2,  // blocked
  kLineCount
};

struct LineLook {
  int y;
  int size;
  const char* text;  // null: filled in by the editor
};

constexpr const char* kProductText = "LumoClient";

// Indexed by Line. The number and the status under it stand apart from the fixed lines.
constexpr LineLook kLines[kLineCount] = {
    {80, 16, nullptr},
    {60, 12, nullptr},
    {110, 12, nullptr},
    {130, 12, kProductText},
    {20, 12, "VST PlugIn Technology by Steinberg"},
    {40, 12, "(c) 2026 Korvane. All rights reserved."},
    {90, 12, "You have reached the maximum number of instances."},
    {50, 12, "Please close this instance."},
};

constexpr Line kNormalLines[] = {kNumberLine,  kStatusLine, kVersionLine,
                                 kProductLine, kCreditLine, kNoticeLine};
constexpr Line kBlockedLines[] = {kBlockedLine1, kProductLine, kBlockedLine2};

}  // namespace client::layout
