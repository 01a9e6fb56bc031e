// Where the Control's editor puts its widgets: the pages, their images, every widget's
// position, tag and place in the editor's widget table. The skin program draws the pages'
// boxes from the same table, so that every widget sits in its drawn box. Positions are toolkit
// coordinates (origin at the page's bottom-left corner, y up); rectangles are x, y, width, height.
// Rows r and slots s count from 0; k = 8r + s is a slot's number.
#pragma once

#include "control/engine_index.h"
#include "framework/version.h"
#include "gui/geometry.h"

namespace control::layout {

using gui::CPoint;
using gui::CRect;

// ---- the window
constexpr int kWidth = 868;
constexpr int kHeight = 596;
constexpr int kKnobsWidth = 409;
constexpr int kKnobsHeight = 340;
constexpr float kRepaintMs = 40.0f;
constexpr int kWidgetCount = 1143;
constexpr CRect kMessagePanel = {173, 119, 521, 358};

// ---- images, by resource number
constexpr int kImageTabMain = 140;
constexpr int kImageTabMidi = 144;
constexpr int kImageTabKnobs = 150;
constexpr int kImageTabAbout = 141;
constexpr int kImageMainPage = 142;
constexpr int kImageMidiPage = 147;
constexpr int kImageKnobsPage = 148;
constexpr int kImageAboutPage = 143;  // also the too-many-instances page
constexpr int kImageOnOff = 145;
constexpr int kImageLearn = 146;
constexpr int kImageEditor = 137;
constexpr int kImageBypass = 138;
constexpr int kImageFaderHandle = 139;
constexpr int kImageKnob = 149;
constexpr int kImageWhere = 151;  // a row on its Client or on the Control
constexpr int kImageSmallEditor = 152;
constexpr int kImageSmallBypass = 153;
constexpr int kImageParallel = 154;
constexpr int kKnobFrames = 136;
// The order in which the editor loads them and hands them to the window.
constexpr int kImageLoadOrder[] = {140, 144, 141, 142, 147, 143, 145, 146, 137,
                                   138, 139, 148, 149, 150, 151, 152, 153, 154};
constexpr int kImageCount = sizeof(kImageLoadOrder) / sizeof(kImageLoadOrder[0]);

// ---- pages, in the order they are added to the window
enum : int { kPageMain = 0, kPageMidi = 1, kPageKnobs = 2, kPageAbout = 3, kPageCount = 4 };

struct PageSpec {
  int width;
  int height;
  int background;  // image at (0, 0)
  int tabTags[4];  // the page's tabs Main, MIDI, Knobs, About
  int tabTable;    // widget table index of its Main tab; the other three follow
  int tabY;
};
constexpr PageSpec kPages[kPageCount] = {
    {kWidth, kHeight, kImageMainPage, {75, 76, 77, 78}, 0, 576},
    {kWidth, kHeight, kImageMidiPage, {1362, 1363, 1364, 1365}, 438, 576},
    {kKnobsWidth, kKnobsHeight, kImageKnobsPage, {1846, 1847, 1848, 1849}, 1050, 320},
    {kWidth, kHeight, kImageAboutPage, {1858, 1859, 1860, 1861}, 1134, 576},
};
constexpr int kTabX[4] = {0, 69, 138, 207};
constexpr int kTabImages[4] = {kImageTabMain, kImageTabMidi, kImageTabKnobs, kImageTabAbout};

// The page a tab tag leads to, -1 for a tag that is no tab; *own is set when the tab is its
// own page's.
constexpr int tabTarget(int tag, bool* own = nullptr) {
  for (int p = 0; p < kPageCount; ++p) {
    for (int t = 0; t < 4; ++t) {
      if (kPages[p].tabTags[t] == tag) {
        if (own) *own = t == p;
        return t;
      }
    }
  }
  return -1;
}

// ---- white labels over the About and too-many-instances pages
constexpr CRect aboutLabel(int y) {
  return {1, y, 858, 16};
}
constexpr const char* kProductText = "LumoControl";
constexpr const char* kTooManyLine1 = "You have reached the maximum number of instances.";
constexpr const char* kTooManyLine2 = "Please close this instance.";
constexpr const char* kVersionFormat = "Version %ld.%ld.%ld";
constexpr long kVersion[3] = {framework::kVersionMajor, framework::kVersionMinor,
                              framework::kVersionPatch};
constexpr const char* kCreditText = "VST PlugIn Technology by Steinberg";
constexpr int kProductY = 330;
constexpr int kTooManyLine1Y = 300;
constexpr int kTooManyLine2Y = 260;
constexpr int kVersionY = 300;
constexpr int kCreditY = 25;

// ---- Main page (row pitch 70 down, slot pitch 70 right)
namespace main_page {
constexpr int dy(int r) {
  return -70 * r;
}
constexpr int dx(int s) {
  return 70 * s;
}
constexpr CPoint kParallelMode = {201, 560};
constexpr CRect kFileButton = {0, 0, 1, 1};
constexpr CPoint rowWhere(int r) {
  return {5, 520 + dy(r)};
}
constexpr CRect clientMenu(int r) {
  return {7, 501 + dy(r), 35, 15};
}
constexpr CRect pluginMenu(int r) {
  return {76, 501 + dy(r), 200, 15};
}
constexpr CRect programMenu(int r) {
  return {76, 535 + dy(r), 80, 15};
}
constexpr CRect midiSource(int r) {
  return {161, 535 + dy(r), 40, 15};
}
constexpr CRect midiChannel(int r) {
  return {208, 535 + dy(r), 19, 15};
}
constexpr CPoint editorButton(int r) {
  return {244, 534 + dy(r)};
}
constexpr CPoint bypassButton(int r) {
  return {262, 534 + dy(r)};
}
constexpr CRect slotTarget(int r, int s) {
  return {310 + dx(s), 537 + dy(r), 61, 15};
}
constexpr CRect slotValue(int r, int s) {
  return {310 + dx(s), 518 + dy(r), 61, 15};
}
// The unit on a line of its own under the value, clear of the fader's handle.
constexpr CRect slotUnit(int r, int s) {
  return {310 + dx(s), 505 + dy(r), 61, 12};
}
constexpr CRect slotFader(int r, int s) {
  return {308 + dx(s), 491 + dy(r), 65, 11};
}
}  // namespace main_page

// ---- MIDI page (row pitch 70 down, slot pitch 100 right)
namespace midi_page {
constexpr int dy(int r) {
  return -70 * r;
}
constexpr int dx(int s) {
  return 100 * s;
}
constexpr CPoint bypassOn(int r) {
  return {6, 531 + dy(r)};
}
constexpr CPoint bypassLearn(int r) {
  return {6, 517 + dy(r)};
}
constexpr CRect bypassChannel(int r) {
  return {5, 500 + dy(r), 19, 14};
}
constexpr CRect bypassCC(int r) {
  return {28, 500 + dy(r), 23, 14};
}
constexpr CPoint slotOn(int r, int s) {
  return {73 + dx(s), 542 + dy(r)};
}
constexpr CPoint slotLearn(int r, int s) {
  return {119 + dx(s), 542 + dy(r)};
}
constexpr CRect slotChannel(int r, int s) {
  return {75 + dx(s), 523 + dy(r), 19, 14};
}
constexpr CRect slotCC(int r, int s) {
  return {100 + dx(s), 523 + dy(r), 23, 14};
}
constexpr CRect slotCurve(int r, int s) {
  return {129 + dx(s), 523 + dy(r), 32, 14};
}
constexpr CRect slotMin(int r, int s) {
  return {75 + dx(s), 501 + dy(r), 40, 13};
}
constexpr CRect slotMax(int r, int s) {
  return {121 + dx(s), 501 + dy(r), 40, 13};
}
constexpr const char* kCurveNames[13] = {"Exp 6", "Exp 5", "Exp 4", "Exp 3", "Exp 2",
                                         "Exp 1", "Lin",   "Log 1", "Log 2", "Log 3",
                                         "Log 4", "Log 5", "Log 6"};
constexpr int kLinearCurve = 6;
}  // namespace midi_page

// ---- Knobs page (row pitch 40 down)
namespace knobs_page {
constexpr int dy(int r) {
  return -40 * r;
}
constexpr int kKnobX[kSlotsPerRow] = {66, 106, 146, 186, 246, 286, 326, 366};
constexpr CPoint editorButton(int r) {
  return {8, 286 + dy(r)};
}
constexpr CPoint bypassButton(int r) {
  return {27, 286 + dy(r)};
}
constexpr CPoint knob(int r, int s) {
  return {kKnobX[s], 288 + dy(r)};
}
// The Knobs page's editor buttons carry tags of their own.
constexpr int editorTag(int r) {
  return KnobsEditor(r);
}
}  // namespace knobs_page

// ---- Client menus: "none", then 13 submenus of the numbers 1..128
// (their tags: RowClientGroup(r, k), control/engine_index.h)
constexpr int kClientGroups = kClientGroupsPerRow;
using control::RowClientGroup;
// The first and last number of submenu k (0 is "none" and not in any submenu).
constexpr int groupFirst(int k) {
  return k == 0 ? 1 : 10 * k;
}
constexpr int groupLast(int k) {
  return k == kClientGroups - 1 ? kMaxClients : 10 * k + 9;
}
// Where a number 1..128 sits: its submenu and its item there.
constexpr int groupOf(int number) {
  return number / 10;
}
constexpr int itemOf(int number) {
  return number < 10 ? number - 1 : number % 10;
}

// ---- the editor's widget table
namespace table {
constexpr int tab(int page, int t) {
  return kPages[page].tabTable + t;
}
constexpr int kParallelMode = 4;
constexpr int rowWhere(int r) {
  return 5 + r;
}
constexpr int midiSource(int r) {
  return 13 + r;
}
constexpr int midiChannel(int r) {
  return 21 + r;
}
constexpr int clientMenu(int r) {
  return 29 + r;
}
constexpr int clientGroup(int r, int k) {
  return 37 + 13 * r + k;
}
constexpr int pluginMenu(int r) {
  return 141 + r;
}
constexpr int editorButton(int r) {
  return 149 + r;
}
constexpr int bypassButton(int r) {
  return 165 + r;
}
constexpr int kFileButton = 173;
constexpr int programMenu(int r) {
  return 174 + r;
}
constexpr int slotTarget(int k) {
  return 182 + k;
}
constexpr int slotFader(int k) {
  return 246 + k;
}
constexpr int slotValue(int k) {
  return 310 + k;
}
constexpr int slotUnit(int k) {
  return 374 + k;
}
constexpr int slotMidiOn(int k) {
  return 442 + k;
}
constexpr int slotLearn(int k) {
  return 506 + k;
}
constexpr int slotMidiChannel(int k) {
  return 570 + k;
}
constexpr int slotMidiCC(int k) {
  return 634 + k;
}
constexpr int slotMinText(int k) {
  return 698 + k;
}
constexpr int slotMaxText(int k) {
  return 762 + k;
}
constexpr int slotMin(int k) {
  return 826 + k;
}
constexpr int slotMax(int k) {
  return 890 + k;
}
constexpr int slotCurve(int k) {
  return 954 + k;
}
constexpr int bypassMidiOn(int r) {
  return 1018 + r;
}
constexpr int bypassLearn(int r) {
  return 1026 + r;
}
constexpr int bypassMidiChannel(int r) {
  return 1034 + r;
}
constexpr int bypassMidiCC(int r) {
  return 1042 + r;
}
constexpr int knob(int k) {
  return 1054 + k;
}
constexpr int knobsEditorButton(int r) {
  return 1118 + r;
}
constexpr int knobsBypassButton(int r) {
  return 1126 + r;
}
constexpr int kVersionText = 1138;
constexpr int kProductText = 1139;
constexpr int kCreditText = 1142;
static_assert(knobsBypassButton(7) < tab(kPageAbout, 0));
static_assert(kCreditText < kWidgetCount);
}  // namespace table

}  // namespace control::layout
