// Where the editors place their widgets, in toolkit coordinates (origin at the page's bottom-left
// corner, y up, a rectangle is x, y, width, height). The backgrounds draw their boxes, fields and
// words from these tables alone, so that a widget always sits in its drawn box; the painter
// turns them into pixel rows once (see Painter in paint.h).
#pragma once

namespace skins {

struct Rect {
  int x, y, w, h;
  int right() const { return x + w; }
  int top() const { return y + h; }
};

// ---- image sizes (one state or frame where a picture holds several)
constexpr int kPageW = 868, kPageH = 596;    // Main, MIDI, About
constexpr int kKnobsW = 409, kKnobsH = 340;  // Knobs
constexpr int kClientW = 451, kClientH = 300;
constexpr int kTabW = 69, kTabH = 20;
constexpr int kButtonE = 16;      // E and B, square
constexpr int kSmallButton = 14;  // the Knobs page's E and B
constexpr int kHandleW = 9, kHandleH = 11;
constexpr int kOnOffW = 44, kOnOffH = 13;  // Off / On and Learn
constexpr int kWhereW = 39, kWhereH = 13;  // Client / Control
constexpr int kParallelW = 82, kParallelH = 16;
constexpr int kKnobW = 26, kKnobH = 25, kKnobFrames = 136;

constexpr int kRows = 8, kSlots = 8;

// ---- page tabs: Main, MIDI, Knobs, About on every page
inline Rect tab(int i, int pageHeight) {
  return {69 * i, pageHeight - 20, kTabW, kTabH};
}

// ---- Main page (row pitch 70 down, slot pitch 70 right)
namespace main_page {
inline int dy(int r) {
  return -70 * r;
}
inline int dx(int s) {
  return 70 * s;
}
inline Rect parallelMode() {
  return {201, 560, kParallelW, kParallelH};
}
inline Rect rowWhere(int r) {
  return {5, 520 + dy(r), kWhereW, kWhereH};
}
inline Rect clientMenu(int r) {
  return {7, 501 + dy(r), 35, 15};
}
inline Rect pluginMenu(int r) {
  return {76, 501 + dy(r), 200, 15};
}
inline Rect programMenu(int r) {
  return {76, 535 + dy(r), 80, 15};
}
inline Rect midiSource(int r) {
  return {161, 535 + dy(r), 40, 15};
}
inline Rect midiChannel(int r) {
  return {208, 535 + dy(r), 19, 15};
}
inline Rect editorButton(int r) {
  return {244, 534 + dy(r), kButtonE, kButtonE};
}
inline Rect bypassButton(int r) {
  return {262, 534 + dy(r), kButtonE, kButtonE};
}
inline Rect slotTarget(int r, int s) {
  return {310 + dx(s), 537 + dy(r), 61, 15};
}
inline Rect slotValue(int r, int s) {
  return {310 + dx(s), 515 + dy(r), 61, 15};
}
inline Rect slotUnit(int r, int s) {
  return {326 + dx(s), 492 + dy(r), 43, 12};
}
inline Rect slotFader(int r, int s) {
  return {308 + dx(s), 496 + dy(r), 65, 11};
}
}  // namespace main_page

// ---- MIDI page (row pitch 70 down, slot pitch 100 right)
namespace midi_page {
inline int dy(int r) {
  return -70 * r;
}
inline int dx(int s) {
  return 100 * s;
}
inline Rect bypassOn(int r) {
  return {6, 531 + dy(r), kOnOffW, kOnOffH};
}
inline Rect bypassLearn(int r) {
  return {6, 517 + dy(r), kOnOffW, kOnOffH};
}
inline Rect bypassChannel(int r) {
  return {5, 500 + dy(r), 19, 14};
}
inline Rect bypassCC(int r) {
  return {28, 500 + dy(r), 23, 14};
}
inline Rect slotOn(int r, int s) {
  return {73 + dx(s), 542 + dy(r), kOnOffW, kOnOffH};
}
inline Rect slotLearn(int r, int s) {
  return {119 + dx(s), 542 + dy(r), kOnOffW, kOnOffH};
}
inline Rect slotChannel(int r, int s) {
  return {75 + dx(s), 523 + dy(r), 19, 14};
}
inline Rect slotCC(int r, int s) {
  return {100 + dx(s), 523 + dy(r), 23, 14};
}
inline Rect slotCurve(int r, int s) {
  return {129 + dx(s), 523 + dy(r), 32, 14};
}
inline Rect slotMin(int r, int s) {
  return {75 + dx(s), 501 + dy(r), 40, 13};
}
inline Rect slotMax(int r, int s) {
  return {121 + dx(s), 501 + dy(r), 40, 13};
}
}  // namespace midi_page

// ---- Knobs page (row pitch 40 down)
namespace knobs_page {
inline int dy(int r) {
  return -40 * r;
}
constexpr int kKnobX[kSlots] = {66, 106, 146, 186, 246, 286, 326, 366};
inline Rect editorButton(int r) {
  return {8, 286 + dy(r), kSmallButton, kSmallButton};
}
inline Rect bypassButton(int r) {
  return {27, 286 + dy(r), kSmallButton, kSmallButton};
}
inline Rect knob(int r, int s) {
  return {kKnobX[s], 288 + dy(r), kKnobW, kKnobH};
}
}  // namespace knobs_page

// ---- white labels the editors draw over the About, too-many-instances and Client pages
constexpr int kAboutLabelY[] = {330, 300, 260, 25};  // product, version / notice, notice, credit
inline Rect aboutLabel(int y) {
  return {1, y, 858, 16};
}
constexpr int kClientLabelY[] = {80, 110, 130, 20, 40, 90, 50};
inline Rect clientLabel(int y) {
  return {1, y, 441, 16};
}

}  // namespace skins
