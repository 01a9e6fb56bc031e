// Drawing helpers for the skin program: one cairo image surface per picture, toolkit rectangles
// turned into pixel rows in one place, colours, fields, lines and Liberation Sans text.
#pragma once

#include <cairo.h>

#include <string>

#include "layout.h"

namespace skins {

struct Colour {
  double r, g, b, a = 1.0;
};

inline Colour hex(unsigned rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

// The palette: a dark, calm blue-grey with light fields for the black widget text and one
// accent per role.
namespace palette {
inline const Colour kPage = hex(0x171a1f);
inline const Colour kPageLow = hex(0x13161a);
inline const Colour kBand = hex(0x1c2026);
inline const Colour kBandAlt = hex(0x1f242b);
inline const Colour kHeader = hex(0x111317);
inline const Colour kGrid = hex(0x2e353e);
inline const Colour kGridStrong = hex(0x3a424d);
inline const Colour kField = hex(0xd3d8df);
inline const Colour kFieldEdge = hex(0x8e98a4);
inline const Colour kDisplay = hex(0xbcc6d1);
inline const Colour kCaption = hex(0x7f8a98);
inline const Colour kHeading = hex(0xb3bcc8);
inline const Colour kText = hex(0xe8ecf1);
inline const Colour kOrange = hex(0xf28c28);
inline const Colour kBlue = hex(0x3a8dde);
inline const Colour kGreen = hex(0x3cc47a);
inline const Colour kTeal = hex(0x35b8c9);
inline const Colour kButtonOff = hex(0xc9ced6);
inline const Colour kButtonOffText = hex(0x2a2f36);
}  // namespace palette

enum class Align { kLeft, kCentre, kRight };

class Painter {
 public:
  // A transparent picture of width x height pixels.
  Painter(int width, int height);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  cairo_t* cr() { return mCr; }
  int width() const { return mWidth; }
  int height() const { return mHeight; }

  // The picture's pixel rectangle of a toolkit rectangle: rows H - y - h .. H - y - 1.
  double top(const Rect& r) const { return mHeight - r.y - r.h; }

  void fill(const Rect& r, const Colour& c);
  void fillRounded(const Rect& r, double radius, const Colour& c);
  // A 1-pixel outline just outside r, so r itself stays the widget's own area.
  void frameOutside(const Rect& r, double radius, const Colour& c);
  void hline(double x0, double x1, int rowFromTop, const Colour& c);
  void vline(int columnX, double top0, double top1, const Colour& c);
  // Single-line text, vertically centred on its capital height inside r.
  void text(const std::string& s, const Rect& r, double size, bool bold, const Colour& c,
            Align align);
  double textWidth(const std::string& s, double size, bool bold);

  bool writePng(const std::string& path);

 private:
  void font(double size, bool bold);
  void rectPath(double x, double y, double w, double h, double radius);
  void colour(const Colour& c) { cairo_set_source_rgba(mCr, c.r, c.g, c.b, c.a); }

  int mWidth, mHeight;
  cairo_surface_t* mSurface;
  cairo_t* mCr;
};

}  // namespace skins
