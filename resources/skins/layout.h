// Where the backgrounds draw their boxes, fields and words: the editors' own layout tables
// (control/editor/control_layout.h, client/client_layout.h), read here and given the sizes of
// the pictures this program draws, so that a widget always sits in its drawn box. Toolkit
// coordinates: origin at the page's bottom-left corner, y up, a rectangle is x, y, w, h. The
// painter turns them into pixel rows once (see Painter in paint.h).
#pragma once

#include "client/client_layout.h"
#include "control/editor/control_layout.h"

namespace skins {

namespace lay = control::layout;

struct Rect {
  int x, y, w, h;
  int right() const { return x + w; }
  int top() const { return y + h; }
};

inline Rect box(const gui::CRect& r) {
  return {r.x, r.y, r.width, r.height};
}
inline Rect box(const gui::CPoint& p, int w, int h) {
  return {p.x, p.y, w, h};
}

// ---- image sizes (one state or frame where a picture holds several)
constexpr int kPageW = lay::kWidth, kPageH = lay::kHeight;              // Main, MIDI, About
constexpr int kKnobsW = lay::kKnobsWidth, kKnobsH = lay::kKnobsHeight;  // Knobs
constexpr int kClientW = client::layout::kWidth, kClientH = client::layout::kHeight;
constexpr int kTabW = 69, kTabH = 20;
constexpr int kButtonE = 16;      // E and B, square
constexpr int kSmallButton = 14;  // the Knobs page's E and B
constexpr int kHandleW = 9, kHandleH = 11;
constexpr int kOnOffW = 44, kOnOffH = 13;  // Off / On and Learn
constexpr int kWhereW = 39, kWhereH = 13;  // Client / Control
constexpr int kParallelW = 82, kParallelH = 16;
constexpr int kKnobW = 26, kKnobH = 25, kKnobFrames = lay::kKnobFrames;

constexpr int kRows = control::kRows, kSlots = control::kSlotsPerRow;

// ---- page tabs: Main, MIDI, Knobs, About on every page, by the page's height
inline Rect tab(int i, int pageHeight) {
  const int page = pageHeight == kKnobsH ? lay::kPageKnobs : lay::kPageMain;
  return {lay::kTabX[i], lay::kPages[page].tabY, kTabW, kTabH};
}

// ---- Main page
namespace main_page {
namespace m = lay::main_page;
inline int dy(int r) {
  return m::dy(r);
}
inline Rect parallelMode() {
  return box(m::kParallelMode, kParallelW, kParallelH);
}
inline Rect rowWhere(int r) {
  return box(m::rowWhere(r), kWhereW, kWhereH);
}
inline Rect clientMenu(int r) {
  return box(m::clientMenu(r));
}
inline Rect pluginMenu(int r) {
  return box(m::pluginMenu(r));
}
inline Rect programMenu(int r) {
  return box(m::programMenu(r));
}
inline Rect midiSource(int r) {
  return box(m::midiSource(r));
}
inline Rect midiChannel(int r) {
  return box(m::midiChannel(r));
}
inline Rect editorButton(int r) {
  return box(m::editorButton(r), kButtonE, kButtonE);
}
inline Rect bypassButton(int r) {
  return box(m::bypassButton(r), kButtonE, kButtonE);
}
inline Rect slotTarget(int r, int s) {
  return box(m::slotTarget(r, s));
}
inline Rect slotValue(int r, int s) {
  return box(m::slotValue(r, s));
}
inline Rect slotUnit(int r, int s) {
  return box(m::slotUnit(r, s));
}
inline Rect slotFader(int r, int s) {
  return box(m::slotFader(r, s));
}
}  // namespace main_page

// ---- MIDI page
namespace midi_page {
namespace m = lay::midi_page;
inline int dy(int r) {
  return m::dy(r);
}
inline Rect bypassOn(int r) {
  return box(m::bypassOn(r), kOnOffW, kOnOffH);
}
inline Rect bypassLearn(int r) {
  return box(m::bypassLearn(r), kOnOffW, kOnOffH);
}
inline Rect bypassChannel(int r) {
  return box(m::bypassChannel(r));
}
inline Rect bypassCC(int r) {
  return box(m::bypassCC(r));
}
inline Rect slotOn(int r, int s) {
  return box(m::slotOn(r, s), kOnOffW, kOnOffH);
}
inline Rect slotLearn(int r, int s) {
  return box(m::slotLearn(r, s), kOnOffW, kOnOffH);
}
inline Rect slotChannel(int r, int s) {
  return box(m::slotChannel(r, s));
}
inline Rect slotCC(int r, int s) {
  return box(m::slotCC(r, s));
}
inline Rect slotCurve(int r, int s) {
  return box(m::slotCurve(r, s));
}
inline Rect slotMin(int r, int s) {
  return box(m::slotMin(r, s));
}
inline Rect slotMax(int r, int s) {
  return box(m::slotMax(r, s));
}
}  // namespace midi_page

// ---- Knobs page
namespace knobs_page {
namespace k = lay::knobs_page;
inline int dy(int r) {
  return k::dy(r);
}
inline Rect editorButton(int r) {
  return box(k::editorButton(r), kSmallButton, kSmallButton);
}
inline Rect bypassButton(int r) {
  return box(k::bypassButton(r), kSmallButton, kSmallButton);
}
inline Rect knob(int r, int s) {
  return box(k::knob(r, s), kKnobW, kKnobH);
}
}  // namespace knobs_page

// ---- the Client's lines, which its picture keeps clear of
inline Rect clientLabel(client::layout::Line line) {
  namespace c = client::layout;
  return {c::kLabelX, c::kLines[line].y, c::kLabelWidth, c::kLabelHeight};
}

}  // namespace skins
