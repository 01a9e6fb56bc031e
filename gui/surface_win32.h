// The Windows back buffer: a memory DC over a bitmap compatible with the window's DC, drawn
// with GDI, images and blended fills through msimg32's AlphaBlend when it is there.
// Handles are passed as void*, so that this header stays free of the system's headers.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/backend.h"

namespace gui {

// msimg32.dll, loaded for the life of the object, and its AlphaBlend export (null when the
// library or the export is missing).
class CAlphaBlendLibrary {
 public:
  CAlphaBlendLibrary();
  ~CAlphaBlendLibrary();
  CAlphaBlendLibrary(const CAlphaBlendLibrary&) = delete;
  CAlphaBlendLibrary& operator=(const CAlphaBlendLibrary&) = delete;
  void* function() const { return mFunction; }

 private:
  void* mLibrary = nullptr;
  void* mFunction = nullptr;
};

// A back buffer of width x height compatible with windowDc (an HDC that outlives the surface).
// alphaBlend is AlphaBlend's address, or null: blended fills and images are then copied. Null
// when the buffer or its DCs cannot be made.
std::unique_ptr<CSurface> createGdiSurface(void* windowDc, std::int32_t width, std::int32_t height,
                                           void* alphaBlend);

// The memory DC (an HDC) that holds the buffer of a surface made by createGdiSurface.
void* gdiSurfaceDc(const CSurface& surface);

// A GDI font (an HFONT the caller deletes with DeleteObject) for the canvas's font description;
// null when it cannot be made.
void* createGdiFont(const CFontSpec& font);

}  // namespace gui
