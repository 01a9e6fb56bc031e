// Draws every skin picture of the two editors and writes them as 8-bit RGBA PNGs:
//   skins RESOURCES_DIR  ->  RESOURCES_DIR/control/<id>.png, RESOURCES_DIR/client/137.png
// Two-state pictures hold value 0 (off) in the upper half and value 1 (on) in the lower half;
// the knob strip holds its frames top-down, value 0 first.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "layout.h"
#include "paint.h"

namespace skins {
namespace {

namespace pal = palette;

// ---------------------------------------------------------------- small pictures

struct ButtonLook {
  // The text is only pointed to, so it has to outlive the drawing. The callers here pass string
  // literals, which last for the whole program, so a ButtonLook can be copied into a lambda
  // freely.
  const char* word;
  Colour fill;
  Colour text;
  double size;
  bool bold;
};

// One state of a button in the pixel rectangle (0, top, w, h).
void drawButtonState(Painter& p, int top, int w, int h, const ButtonLook& look) {
  // top counts down from the picture's upper edge, while a Rect's y counts up from the lower edge,
  // hence the flip. In a picture 2h high, top 0 gives y = h (the upper half) and top h gives y = 0
  // (the lower half).
  const Rect whole{0, p.height() - top - h, w, h};
  const Rect inner{whole.x + 1, whole.y + 1, w - 2, h - 2};
  p.fillRounded(whole, 2.5, hex(0x0b0d10, 0.9));
  p.fillRounded(inner, 2, look.fill);
  // A faint top highlight, one pixel, for a little depth.
  cairo_t* cr = p.cr();
  // Direct cairo calls measure y downwards, so top is used unflipped here. Row top + 1 is the
  // first row of inner, just below the dark border.
  cairo_rectangle(cr, 2, top + 1, w - 4, 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
  cairo_fill(cr);
  p.text(look.word, inner, look.size, look.bold, look.text, Align::kCentre);
}

// The picture has to be 2 * h high: the off state is drawn from row 0 and the on state from row h,
// so together they fill it exactly.
void twoState(Painter& p, int w, int h, const ButtonLook& off, const ButtonLook& on) {
  drawButtonState(p, 0, w, h, off);
  drawButtonState(p, h, w, h, on);
}

void letterButton(Painter& p, int side, const char* letter, const Colour& onColour) {
  const double size = side >= 16 ? 11 : 10;
  twoState(p, side, side, {letter, pal::kButtonOff, pal::kButtonOffText, size, true},
           {letter, onColour, hex(0xffffff), size, true});
}

void tabPicture(Painter& p, const char* word) {
  cairo_t* cr = p.cr();
  // Off: a quiet dark tab.
  p.fill({0, kTabH, kTabW, kTabH}, hex(0x15181c));
  p.fillRounded({1, kTabH + 2, kTabW - 2, kTabH - 2}, 3, hex(0x22272e));
  // Squares off the two lower corners that fillRounded has just rounded: the radius is 3, so a
  // strip 3 high in the same colour covers them and only the upper corners stay round.
  p.fill({1, kTabH + 2, kTabW - 2, 3}, hex(0x22272e));
  p.text(word, {1, kTabH + 1, kTabW - 2, kTabH - 2}, 11, false, hex(0x8d97a4), Align::kCentre);
  // On: lifted, bright word, an accent line along its foot.
  p.fill({0, 0, kTabW, kTabH}, hex(0x15181c));
  p.fillRounded({1, 0, kTabW - 2, kTabH - 1}, 3, hex(0x2f3640));
  p.fill({1, 0, kTabW - 2, 4}, hex(0x2f3640));
  // Has to come after the two body fills, which cover the same rows.
  p.fill({3, 0, kTabW - 6, 2}, pal::kTeal);
  // The word sits 1 above the foot of its half, as in the off state at kTabH + 1, so it does not
  // jump up or down when the tab is switched.
  p.text(word, {1, 1, kTabW - 2, kTabH - 2}, 11, true, pal::kText, Align::kCentre);
  cairo_new_path(cr);
}

void sliderHandle(Painter& p) {
  cairo_t* cr = p.cr();
  // A blue marker: a rounded bar with a light centre line.
  p.fillRounded({1, 0, kHandleW - 2, kHandleH}, 2, hex(0x0b0d10, 0.85));
  p.fillRounded({2, 1, kHandleW - 4, kHandleH - 2}, 1.5, pal::kBlue);
  // The line covers x from 4 to 5, which is the middle of a handle 9 wide; the 4 does not follow
  // kHandleW.
  cairo_rectangle(cr, 4, 2, 1, kHandleH - 4);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_fill(cr);
}

// Frame i of the knob strip shows value i / (frames - 1): a 270-degree arc from lower left
// over the top to lower right, the knob's cap and its pointer.
void knobFrame(cairo_t* cr, double value) {
  const double cx = kKnobW / 2.0, cy = kKnobH / 2.0 + 0.5;
  // Cairo's y axis points down, so angles grow clockwise. 0.75 pi is 135 degrees, the lower left;
  // adding the full sweep gives 405, the same as 45, the lower right; value 0.5 gives 270,
  // straight up.
  const double start = 0.75 * M_PI, sweep = 1.5 * M_PI;
  const double arcRadius = 10.5;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.2);
  // cairo_arc first draws a line from the current point if there is one. Each stroke and fill here
  // clears the path, so every arc starts a new one; keep that when adding steps.
  cairo_arc(cr, cx, cy, arcRadius, start, start + sweep);
  cairo_set_source_rgba(cr, 0.20, 0.23, 0.27, 1);
  cairo_stroke(cr);
  // With round caps even an arc of no length can leave a dot, so value 0 draws the grey track
  // alone.
  if (value > 0.0) {
    cairo_arc(cr, cx, cy, arcRadius, start, start + sweep * value);
    cairo_set_source_rgba(cr, pal::kTeal.r, pal::kTeal.g, pal::kTeal.b, 1);
    cairo_stroke(cr);
  }
  // Cap: a soft shadow, then a vertical gradient.
  cairo_arc(cr, cx, cy + 0.8, 7.6, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_fill(cr);
  // The gradient spans exactly the cap's height, radius 7 around cy, light at the top. The
  // shadow's top edge is at cy - 6.8, hidden under the cap, so it shows mostly below.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - 7, 0, cy + 7);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.42, 0.46, 0.52);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.20, 0.23, 0.27);
  cairo_arc(cr, cx, cy, 7, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  // The context holds its own reference to the pattern as its source, so this gives up only the
  // one from the create call.
  cairo_pattern_destroy(g);
  // The same formula as the end of the coloured arc, so the pointer always aims at the arc's tip.
  const double angle = start + sweep * value;
  cairo_set_line_width(cr, 1.8);
  cairo_move_to(cr, cx + 2.0 * std::cos(angle), cy + 2.0 * std::sin(angle));
  cairo_line_to(cr, cx + 6.2 * std::cos(angle), cy + 6.2 * std::sin(angle));
  cairo_set_source_rgba(cr, 0.95, 0.97, 1.0, 1);
  cairo_stroke(cr);
}

void knobStrip(Painter& p) {
  cairo_t* cr = p.cr();
  for (int i = 0; i < kKnobFrames; ++i) {
    // Undoes clip, translation and line settings after each frame. Without it the clip of frame 1
    // would be intersected with that of frame 0 and leave nothing to draw on, and the translations
    // would add up.
    cairo_save(cr);
    cairo_rectangle(cr, 0, kKnobH * i, kKnobW, kKnobH);
    cairo_clip(cr);
    cairo_translate(cr, 0, kKnobH * i);
    // Runs from exactly 0 in the first frame to exactly 1 in the last. kKnobFrames has to be at
    // least 2, otherwise this is 0 / 0.
    knobFrame(cr, static_cast<double>(i) / (kKnobFrames - 1));
    cairo_restore(cr);
  }
}

// ---------------------------------------------------------------- page pieces

void pageGround(Painter& p) {
  cairo_t* cr = p.cr();
  // Covers the whole picture, so every page calls this before drawing anything else. Cairo's y
  // runs down: kPage is the colour at the top, kPageLow at the bottom.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, p.height());
  cairo_pattern_add_color_stop_rgb(g, 0, pal::kPage.r, pal::kPage.g, pal::kPage.b);
  cairo_pattern_add_color_stop_rgb(g, 1, pal::kPageLow.r, pal::kPageLow.g, pal::kPageLow.b);
  cairo_rectangle(cr, 0, 0, p.width(), p.height());
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// The tab strip across the top, the product's name at its right end.
void tabStrip(Painter& p, double nameSize) {
  const int h = p.height();
  p.fill({0, h - kTabH, p.width(), kTabH}, pal::kHeader);
  // hline takes y counted from the top, unlike the Rect above it, so kTabH is the strip's lower
  // edge.
  p.hline(0, p.width(), kTabH, pal::kGridStrong);
  for (int i = 0; i < 4; ++i) p.frameOutside(tab(i, h), 0, hex(0x0b0d10));
  // Each word is measured in the weight it is drawn in, and the start positions are worked back
  // from the right margin. With right = 590 and widths of 40.3 and 50.4, "Lumo" starts at 499 and
  // "Control" at 539.
  const double light = p.textWidth("Control", nameSize, false);
  const double bold = p.textWidth("Lumo", nameSize, true);
  const int right = p.width() - 10;
  const Rect line{0, h - kTabH, 0, kTabH};
  p.text("Lumo", {static_cast<int>(right - light - bold), line.y, 0, line.h}, nameSize, true,
         pal::kText, Align::kLeft);
  p.text("Control", {static_cast<int>(right - light), line.y, 0, line.h}, nameSize, false,
         pal::kTeal, Align::kLeft);
}

// Row bands of the table pages: alternating fills and a line at each band's top edge.
void rowBands(Painter& p, int firstBottom, int pitch, int count) {
  for (int r = 0; r < count; ++r) {
    // Bands go downwards from the first, whose lower edge is firstBottom counted from the foot of
    // the page.
    const int bottom = firstBottom - pitch * r;
    // A last band that would run off the page is cut at 0 while its top edge stays put. With
    // firstBottom 487 and pitch 70, r = 7 gives bottom -3, so the band starts at 0 and is 67 high.
    // A band lying wholly below 0 would get a negative height, so count must not reach that far.
    Rect band{0, bottom < 0 ? 0 : bottom, p.width(), 0};
    band.h = bottom + pitch - band.y;
    p.fill(band, r % 2 ? pal::kBandAlt : pal::kBand);
    p.hline(0, p.width(), static_cast<int>(p.top(band)), pal::kGrid);
  }
}

// fromY and toY count up from the foot of the page; vline wants them from the top, so the two ends
// change places.
void column(Painter& p, int x, int fromY, int toY) {
  p.vline(x, p.height() - toY, p.height() - fromY, pal::kGrid);
}

void field(Painter& p, const Rect& r) {
  p.fillRounded(r, 2, pal::kField);
}
void display(Painter& p, const Rect& r) {
  p.fillRounded(r, 2, pal::kDisplay);
}
// A recess for a picture widget (buttons, toggles) to sit in.
void well(Painter& p, const Rect& r) {
  p.frameOutside(r, 2.5, hex(0x0b0d10));
}

void menuCaret(Painter& p, const Rect& r) {
  cairo_t* cr = p.cr();
  // p.top(r) gives the field's upper edge in cairo's downward coordinates. The triangle is 6 wide
  // and points down, its right tip 4.5 from the field's right edge.
  const double cx = r.right() - 7.5, cy = p.top(r) + r.h / 2.0;
  cairo_move_to(cr, cx - 3, cy - 1.5);
  cairo_line_to(cr, cx + 3, cy - 1.5);
  cairo_line_to(cr, cx, cy + 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.35, 0.39, 0.45, 1);
  cairo_fill(cr);
}

std::string number(int n) {
  return std::to_string(n);
}

// ---------------------------------------------------------------- backgrounds

// Main page: rows of 70 with the Client column, the plug-in column and eight slot columns.
void mainPage(Painter& p) {
  namespace m = main_page;
  pageGround(p);
  // Counted from the foot of the page, as are the other literal heights below. They do not follow
  // the rectangles of main_page, so a change there has to be carried over here.
  const int headerBottom = 557;
  rowBands(p, headerBottom - 70, 70, kRows);
  p.fill({0, headerBottom, kPageW, kPageH - kTabH - headerBottom}, hex(0x14171b));
  tabStrip(p, 14);

  // Column lines: after the Client column, then around each slot column.
  column(p, 71, 0, headerBottom);
  // One line more than there are slots, to close the last column: slot s lies between 305 + 70 * s
  // and 375 + 70 * s. These lines run up through the heading band to the tab strip, while the
  // Client line stops below it.
  for (int s = 0; s <= kSlots; ++s) column(p, 305 + 70 * s, 0, kPageH - kTabH);

  // Only y and h count; each heading takes x and width from the first row's widget beneath it.
  const Rect head{0, 559, 0, 15};
  auto heading = [&](const char* word, const Rect& under) {
    p.text(word, {under.x, head.y, under.w, head.h}, 10, true, pal::kHeading, Align::kCentre);
  };
  heading("Client", m::rowWhere(0));
  heading("Presets", m::programMenu(0));
  heading("MIDI", m::midiSource(0));
  for (int s = 0; s < kSlots; ++s) {
    const Rect f = m::slotFader(0, s);
    // Word and number are set separately because their weight and colour differ. Over a fader 60
    // wide the word ends at 32 and the number starts at 36, a gap of 4 around the middle.
    p.text("Slot", {f.x, head.y, f.w / 2 + 2, head.h}, 10, false, pal::kCaption, Align::kRight);
    p.text(number(s + 1), {f.x + f.w / 2 + 6, head.y, 10, head.h}, 10, true, pal::kHeading,
           Align::kLeft);
  }
  well(p, m::parallelMode());

  for (int r = 0; r < kRows; ++r) {
    // Shifts the literal heights below to row r. It has to step by the same 70 as rowBands, or the
    // labels leave their bands.
    const int dy = m::dy(r);
    p.text(number(r + 1), {6, 535 + dy, 30, 17}, 15, true, pal::kHeading, Align::kLeft);
    well(p, m::rowWhere(r));
    field(p, m::clientMenu(r));
    p.text("Plug-in", {77, 518 + dy, 80, 12}, 9, false, pal::kCaption, Align::kLeft);
    field(p, m::pluginMenu(r));
    menuCaret(p, m::pluginMenu(r));
    field(p, m::programMenu(r));
    menuCaret(p, m::programMenu(r));
    field(p, m::midiSource(r));
    field(p, m::midiChannel(r));
    p.text("Ch", {m::midiChannel(r).x, 521 + dy, m::midiChannel(r).w, 11}, 9, false, pal::kCaption,
           Align::kCentre);
    well(p, m::editorButton(r));
    well(p, m::bypassButton(r));
    for (int s = 0; s < kSlots; ++s) {
      field(p, m::slotTarget(r, s));
      display(p, m::slotValue(r, s));
      // The fader's track along the top of its area; the unit text sits above it, under the
      // value.
      const Rect f = m::slotFader(r, s);
      // f.top() is the upper edge counted from the page's foot, not to be mixed up with p.top(f),
      // which counts from the top. The track is 2 high and leaves 1 free beneath that edge.
      p.fill({f.x + 4, f.top() - 3, f.w - 8, 2}, pal::kGridStrong);
    }
  }
}

// MIDI page: the bypass switch's control on the left, then eight slot columns of 100.
void midiPage(Painter& p) {
  namespace m = midi_page;
  pageGround(p);
  const int headerBottom = 557;
  rowBands(p, headerBottom - 70, 70, kRows);
  p.fill({0, headerBottom, kPageW, kPageH - kTabH - headerBottom}, hex(0x14171b));
  tabStrip(p, 14);

  column(p, 68, 0, kPageH - kTabH);
  // Each line takes the last pixel column of its slot: slot 0 covers 68 to 167 and its line is at
  // 167. The left edge at 68 is drawn above.
  for (int s = 1; s <= kSlots; ++s) column(p, 68 + 100 * s - 1, 0, kPageH - kTabH);

  // Two heading lines stacked without overlap: captions from 557 to 566, titles from 566 to 576.
  // Only y and h are used.
  const Rect top{0, 566, 0, 10}, sub{0, 557, 0, 9};
  // bold chooses the whole style: size 10 in the heading colour for titles, size 9 in the caption
  // colour for the rest.
  auto line = [&](const Rect& where, const char* word, const Rect& under, bool bold) {
    p.text(word, {under.x, where.y, under.w, where.h}, bold ? 10 : 9, bold,
           bold ? pal::kHeading : pal::kCaption, Align::kCentre);
  };
  line(top, "Bypass", {0, 0, 68, 0}, true);
  line(sub, "Ch", m::bypassChannel(0), false);
  line(sub, "CC", m::bypassCC(0), false);
  for (int s = 0; s < kSlots; ++s) {
    const std::string name = "Slot " + number(s + 1);
    line(top, name.c_str(), {68 + 100 * s, 0, 100, 0}, true);
    line(sub, "Ch", m::slotChannel(0, s), false);
    line(sub, "CC", m::slotCC(0, s), false);
    line(sub, "Curve", m::slotCurve(0, s), false);
  }

  for (int r = 0; r < kRows; ++r) {
    const int dy = m::dy(r);
    p.text(number(r + 1), {52, 512 + dy, 16, 26}, 13, true, pal::kHeading, Align::kCentre);
    well(p, m::bypassOn(r));
    well(p, m::bypassLearn(r));
    field(p, m::bypassChannel(r));
    field(p, m::bypassCC(r));
    for (int s = 0; s < kSlots; ++s) {
      well(p, m::slotOn(r, s));
      well(p, m::slotLearn(r, s));
      field(p, m::slotChannel(r, s));
      field(p, m::slotCC(r, s));
      field(p, m::slotCurve(r, s));
      const Rect lo = m::slotMin(r, s), hi = m::slotMax(r, s);
      display(p, lo);
      display(p, hi);
      // Placed 1 above the display's upper edge; lo.top() counts upwards like every Rect.
      p.text("Min", {lo.x, lo.top() + 1, lo.w, 8}, 8, false, pal::kCaption, Align::kCentre);
      p.text("Max", {hi.x, hi.top() + 1, hi.w, 8}, 8, false, pal::kCaption, Align::kCentre);
    }
  }
}

// Knobs page: rows of 40 with the small E and B buttons and two groups of four knobs.
void knobsPage(Painter& p) {
  namespace k = knobs_page;
  pageGround(p);
  // There is no heading band on this page, so the first row starts directly below the tab strip.
  rowBands(p, kKnobsH - kTabH - 40, 40, kRows);
  tabStrip(p, 12);
  column(p, 43, 0, kKnobsH - kTabH);
  column(p, 60, 0, kKnobsH - kTabH);
  column(p, 226, 0, kKnobsH - kTabH);
  for (int r = 0; r < kRows; ++r) {
    const int dy = k::dy(r);
    well(p, k::editorButton(r));
    well(p, k::bypassButton(r));
    p.text(number(r + 1), {44, 286 + dy, 16, 14}, 12, true, pal::kHeading, Align::kCentre);
    for (int s = 0; s < kSlots; ++s) {
      const Rect knob = k::knob(r, s);
      cairo_t* cr = p.cr();
      // The 0.5 repeats the offset of the knob's centre in knobFrame, keeping the two concentric.
      // The arc there reaches 10.5 + 1.1 = 11.6 from the centre, so about 2 of this dark disc
      // stays visible around it.
      cairo_arc(cr, knob.x + knob.w / 2.0, p.top(knob) + knob.h / 2.0 + 0.5, 13.5, 0, 2 * M_PI);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
      cairo_fill(cr);
    }
  }
}

// The product name as a mark, drawn well above the lines of text that the editor writes.
void emblem(Painter& p, int centreY, const char* second, double size) {
  const double wl = p.textWidth("Lumo", size, true);
  const double wr = p.textWidth(second, size, false);
  // Both words are centred as one line: on a page 400 wide, widths of 100 and 120 give left = 90.
  const int left = static_cast<int>((p.width() - wl - wr) / 2);
  const Rect line{0, centreY - static_cast<int>(size / 2), 0, static_cast<int>(size)};
  p.text("Lumo", {left, line.y, 0, line.h}, size, true, pal::kText, Align::kLeft);
  p.text(second, {left + static_cast<int>(wl), line.y, 0, line.h}, size, false, pal::kTeal,
         Align::kLeft);
  // Puts the rule below the words. For centreY 450 and size 44 the line of text starts at 428 and
  // the rule lies at 428 - 24 = 404.
  const int ruleY = line.y - static_cast<int>(size * 0.55);
  p.fill({left, ruleY, static_cast<int>(wl + wr), 1}, hex(0x2e353e));
  // Drawn over the grey rule, so its order matters: the part under the first word turns teal, the
  // rest stays grey.
  p.fill({left, ruleY, static_cast<int>(wl), 1}, pal::kTeal);
}

// About (and the too-many-instances page): a plain dark field where the editor writes its
// white lines, the mark above.
void aboutPage(Painter& p) {
  pageGround(p);
  tabStrip(p, 14);
  emblem(p, 450, "Control", 44);
  p.text("Routing and parameter control for hosted plug-ins", {0, 370, kPageW, 14}, 12, false,
         pal::kCaption, Align::kCentre);
}

void clientPage(Painter& p) {
  pageGround(p);
  p.fill({0, kClientH - 24, kClientW, 24}, pal::kHeader);
  p.hline(0, kClientW, 24, pal::kGridStrong);
  emblem(p, 215, "Client", 34);
}

// ---------------------------------------------------------------- the table of pictures

struct Picture {
  const char* folder;
  // Unique only within its folder: 137 occurs in both control and client. Together they make the
  // output path.
  int id;
  // The size of the whole PNG, with both states or all knob frames, so a two-state entry gives
  // twice the height of one state.
  int width, height;
  std::function<void(Painter&)> draw;
};

std::vector<Picture> pictures() {
  // These two are locals, so the entry that uses them captures by value; a capture by reference
  // would dangle once the table is returned.
  const ButtonLook offWord{"Off", hex(0x3a414b), hex(0xa9b2bd), 9, false};
  const ButtonLook onWord{"On", pal::kGreen, hex(0x0e1a12), 9, true};
  return {
      {"control", 137, kButtonE, 2 * kButtonE,
       [](Painter& p) { letterButton(p, kButtonE, "E", pal::kOrange); }},
      {"control", 138, kButtonE, 2 * kButtonE,
       [](Painter& p) { letterButton(p, kButtonE, "B", pal::kBlue); }},
      {"control", 139, kHandleW, kHandleH, sliderHandle},
      {"control", 140, kTabW, 2 * kTabH, [](Painter& p) { tabPicture(p, "Main"); }},
      {"control", 141, kTabW, 2 * kTabH, [](Painter& p) { tabPicture(p, "About"); }},
      {"control", 142, kPageW, kPageH, mainPage},
      {"control", 143, kPageW, kPageH, aboutPage},
      {"control", 144, kTabW, 2 * kTabH, [](Painter& p) { tabPicture(p, "MIDI"); }},
      {"control", 145, kOnOffW, 2 * kOnOffH,
       [=](Painter& p) { twoState(p, kOnOffW, kOnOffH, offWord, onWord); }},
      {"control", 146, kOnOffW, 2 * kOnOffH,
       [](Painter& p) {
         // The word is the same in both states, so only colour and weight show whether it is on.
         twoState(p, kOnOffW, kOnOffH, {"Learn", hex(0x3a414b), hex(0xa9b2bd), 9, false},
                  {"Learn", pal::kGreen, hex(0x0e1a12), 9, true});
       }},
      {"control", 147, kPageW, kPageH, midiPage},
      {"control", 148, kKnobsW, kKnobsH, knobsPage},
      {"control", 149, kKnobW, kKnobH * kKnobFrames, knobStrip},
      {"control", 150, kTabW, 2 * kTabH, [](Painter& p) { tabPicture(p, "Knobs"); }},
      {"control", 151, kWhereW, 2 * kWhereH,
       [](Painter& p) {
         twoState(p, kWhereW, kWhereH, {"Client", hex(0x3a414b), pal::kText, 9, false},
                  {"Control", pal::kTeal, hex(0x0c1c20), 9, true});
       }},
      {"control", 152, kSmallButton, 2 * kSmallButton,
       [](Painter& p) { letterButton(p, kSmallButton, "E", pal::kOrange); }},
      {"control", 153, kSmallButton, 2 * kSmallButton,
       [](Painter& p) { letterButton(p, kSmallButton, "B", pal::kBlue); }},
      {"control", 154, kParallelW, 2 * kParallelH,
       [](Painter& p) {
         twoState(p, kParallelW, kParallelH,
                  {"Parallel Mode", hex(0x3a414b), hex(0xa9b2bd), 10, false},
                  {"Parallel Mode", pal::kTeal, hex(0x0c1c20), 10, true});
       }},
      {"client", 137, kClientW, kClientH, clientPage},
  };
}

}  // namespace
}  // namespace skins

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RESOURCES_DIR\n", argv[0]);
    // Status 2 means wrong usage; 1 means that at least one picture could not be written.
    return 2;
  }
  const std::string root = argv[1];
  int failures = 0;
  for (const skins::Picture& picture : skins::pictures()) {
    // A new Painter for each picture, so no drawing state carries over from one to the next.
    skins::Painter painter(picture.width, picture.height);
    picture.draw(painter);
    const std::string path =
        root + "/" + picture.folder + "/" + std::to_string(picture.id) + ".png";
    // A failed write is reported and counted, but the loop goes on, so one run names every picture
    // that failed.
    if (!painter.writePng(path)) {
      std::fprintf(stderr, "skins: could not write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
