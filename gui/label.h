// CLabel: one line of text in a rectangle, transparent (what lies under it is redrawn first),
// black, font index 3 at 10 pixels, centred.
#pragma once

#include <string>

#include "gui/widget.h"

namespace gui {

class CLabel : public CWidget {
 public:
  // UI thread. The third argument is not used.
  CLabel(CGUIEditor* listener, const CRect& rect, int unused, int tag);

  void draw(int mode, bool force, void* region, bool tick) override;

  // Shown from the next tick on. Null shows nothing.
  virtual void setText(const char* text);
  virtual std::string getText() const { return mText; }
  virtual void setColor(float red, float green, float blue, float alpha);
  virtual void setFont(int index, int style, int size);
  virtual void setFontSize(int size) { mFontSize = size; }
  virtual int getFontSize() const { return mFontSize; }
  // kAlignLeft, kAlignRight, kAlignCentre.
  virtual void setAlign(int align) { mAlign = align; }

  int fontIndex() const { return mFontIndex; }
  int fontStyle() const { return mFontStyle; }
  int align() const { return mAlign; }

 protected:
  // The label's own text setter, for kinds that route setText elsewhere.
  void showText(const char* text);

 private:
  std::string mText;
  float mRed = 0.0f, mGreen = 0.0f, mBlue = 0.0f, mAlpha = 1.0f;
  int mFontIndex = 3;
  int mFontStyle = 0;
  int mFontSize = 10;
  int mAlign = 2;
};

}  // namespace gui
