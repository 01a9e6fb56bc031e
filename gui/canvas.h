// CCanvas: the drawing context over the window's back buffer. Every position is in toolkit
// coordinates (origin bottom-left, y up); the canvas turns them into device rows with the
// window height H, asked from its window each time:
//   fills and clips: left x, top H - y - h, right x + w, bottom H - y (exclusive edges);
//   text rectangles one row higher; a point's row is H - y - 1.
// CPaint: a colour with the mode that says whether it outlines (1), fills (2) or both (3).
// UI thread only.
#pragma once

#include <cstdint>

#include "gui/backend.h"
#include "gui/geometry.h"
#include "gui/gui_object.h"

namespace gui {

class CGUIWindow;
class CPaint;

class CCanvas {
 public:
  static constexpr int kNoFont = 8;

  CCanvas() = default;
  virtual ~CCanvas() = default;
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  // Set by the window at creation.
  void setWindow(CGUIWindow* window) { mWindow = window; }
  void setSurface(CSurface* surface) { mSurface = surface; }
  void setModuleInstance(void* instance) { mModuleInstance = instance; }
  CGUIWindow* getWindow() const { return mWindow; }
  CSurface* getSurface() const { return mSurface; }
  void* getModuleInstance() const { return mModuleInstance; }
  // The window height every conversion uses.
  std::int32_t windowHeight() const;

  // True while there is nothing to draw into: every drawing operation does nothing then.
  virtual bool isNull() const { return mSurface == nullptr || mWindow == nullptr; }
  virtual void setAlphaFills(bool on) { mAlphaFills = on; }
  virtual void setOpacity(float opacity) { mOpacity = opacity; }

  // Clips nest two levels; a third push sets the overflow state, in which it still takes
  // effect and every later push is ignored.
  virtual void pushClipAt(CPoint offset, const CRect& rect);
  virtual void pushClipAt2(const CRect& rect, CPoint a, CPoint b);
  virtual void pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  virtual void popClip();
  int clipDepth() const { return mClipDepth; }
  bool clipOverflow() const { return mClipOverflow; }

  virtual void fillRect(const CRect& rect, const CPaint& paint);
  virtual void selectPen(const CPaint& paint);
  virtual void drawLine(CPoint p1, CPoint p2);
  virtual void drawLineWith(CPoint p1, CPoint p2, const CPaint& paint);

  // index 0..7 (others become 0); size below 1 takes the index's default; the same index,
  // style and size as the last call do nothing.
  virtual void setFont(int index, int style, int size);
  int fontIndex() const { return mFontIndex; }
  int fontStyle() const { return mFontStyle; }
  int fontSize() const { return mFontSize; }
  // How many fonts were made (a repeated call that changes nothing makes none).
  int fontsCreated() const { return mFontsCreated; }
  // The font that setFont builds for an index, style and size (the size used as given).
  static CFontSpec fontSpec(int index, int style, int size);
  static int defaultFontSize(int index);

  // align: 1 right, 2 centred, anything else left.
  virtual void drawText(const char* text, const CRect& rect, const CPaint& paint, int align);
  virtual void drawTextRGBA(const char* text, const CRect& rect, float red, float green, float blue,
                            float alpha, int align);

  // The conversions, in one place.
  CDeviceRect toDevice(const CRect& rect) const;
  CDeviceRect toDeviceText(const CRect& rect) const;
  std::int32_t toDeviceRow(std::int32_t y) const;

  static std::uint8_t toByte(float component);

 private:
  CGUIWindow* mWindow = nullptr;
  CSurface* mSurface = nullptr;
  void* mModuleInstance = nullptr;
  bool mAlphaFills = false;
  float mOpacity = 1.0f;
  CColour mPen;
  bool mHasPen = false;
  int mFontIndex = kNoFont;
  int mFontStyle = 0;
  int mFontSize = 0;
  int mFontsCreated = 0;
  CRect mOuterClip;
  int mClipDepth = 0;
  bool mClipOverflow = false;
};

class CPaint : public CGuiObject {
 public:
  enum : int { kOutline = 1, kFill = 2, kBoth = 3 };

  CPaint(CCanvas* canvas, float red, float green, float blue, float alpha, int mode);
  // Replaces the colour and mode; the blend pixel follows too, so a blended fill after set
  // shows the new colour.
  virtual void set(float red, float green, float blue, float alpha, int mode);

  float red() const { return mRed; }
  float green() const { return mGreen; }
  float blue() const { return mBlue; }
  float alpha() const { return mAlpha; }
  int mode() const { return mMode; }
  CCanvas* getCanvas() const { return mCanvas; }
  bool outlines() const { return mMode == kOutline || mMode == kBoth; }
  bool fills() const { return mMode == kFill || mMode == kBoth; }
  // The colour as bytes, and the blend pixel: colour bytes * a / 255 and a.
  CColour colour() const;
  CColour blendPixel() const { return mBlendPixel; }

 private:
  CCanvas* mCanvas;
  float mRed, mGreen, mBlue, mAlpha;
  int mMode;
  CColour mBlendPixel;
};

}  // namespace gui
