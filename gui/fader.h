// CFader: a slider, a handle image moving over an optional background along one axis. Moves
// arrive as panel positions: without Shift the handle follows the pointer, keeping the point
// where it was grabbed under it; with Shift it moves the fine divisor times slower from where
// the fine movement started; a press beside the handle makes it jump there, centred under the
// pointer. A fader can drive a panel's scrolling (linkPanel): the panel follows the value.
//
// Travel is the fader's length minus the handle's along the axis. A fader without travel (a
// handle as long as the fader or longer) keeps its value under the mouse.
#pragma once

#include "gui/widget.h"

namespace gui {

class CSkinImage;

class CFader : public CWidget {
 public:
  enum : int { kLinkVertical = 0, kLinkHorizontal = 1 };

  // UI thread. background may be null (the fader is transparent then).
  CFader(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y, std::int32_t width,
         std::int32_t height, CSkinImage* handle, CSkinImage* background, std::int32_t handleX,
         std::int32_t handleY, std::int32_t backgroundX, std::int32_t backgroundY, bool horizontal);

  void setValue(float value) override;
  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  void mouseMove(std::int32_t x, std::int32_t y, int modifiers) override;
  void mouseUp(int button, std::int32_t x, std::int32_t y) override;
  void captureLost() override;
  void draw(int mode, bool force, void* region, bool tick) override;

  // axis kLinkVertical: the panel's vertical scrolling follows; kLinkHorizontal: horizontal.
  virtual void linkPanel(CPanel* panel, int axis);
  virtual void setFineDivisor(float divisor) { mFineDivisor = divisor; }

  std::int32_t travel() const { return mTravel; }
  std::int32_t handlePosition() const { return mHandlePosition; }
  // Where the handle lies now, in panel coordinates.
  CRect handleRect() const;

 private:
  std::int32_t handleLength() const;
  std::int32_t limitToTravel(std::int32_t position) const;
  void linkedPanelsFollow(float value);
  void endGesture();

  std::int32_t mX, mY;
  std::int32_t mHandleX, mHandleY;
  std::int32_t mBackgroundX, mBackgroundY;
  bool mHorizontal;
  CSkinImage* mBackground;
  CSkinImage* mHandle;
  bool mDragging = false;
  bool mInGesture = false;  // between the press's beginEdit and the release's endEdit
  float mFineDivisor = 10.0f;
  float mStartValue = 0.0f;
  std::int32_t mTravel;
  std::int32_t mFineBase = 0;
  std::int32_t mPointerPosition = 0;
  std::int32_t mGrabOffset = 0;
  std::int32_t mHandlePosition = 0;
  CPanel* mHorizontalPanel = nullptr;
  CPanel* mVerticalPanel = nullptr;
};

}  // namespace gui
