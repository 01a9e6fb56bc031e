// CToggleButton: two states from one picture, the upper half for off (value below 0.5) and
// the lower half for on. A left press flips the value and reports it; a trigger button
// reports its unchanged value on every press of any button.
#pragma once

#include "gui/widget.h"

namespace gui {

class CSkinImage;

class CToggleButton : public CWidget {
 public:
  // UI thread. The rectangle is the image's width and half its height.
  CToggleButton(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y, CSkinImage* image);

  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  void mouseUp(int button, std::int32_t x, std::int32_t y) override;
  void draw(int mode, bool force, void* region, bool tick) override;

  virtual int getLastModifiers() const { return mLastModifiers; }

 private:
  CSkinImage* mImage;
  int mLastModifiers = 0;
  bool mInGesture = false;  // a left press began an edit that the release ends
};

}  // namespace gui
