// CFilmstripKnob: a knob drawn as one frame of a vertical strip of frames. Dragging changes
// the value by the sum of the horizontal and vertical movement (right and up increase): the
// drag range in pixels sweeps the whole range, Shift divides the movement by the fine divisor.
// Ctrl-click applies the alternative value, Ctrl+Shift-click the default when there is one.
// Without a picture it draws nothing and serves as an invisible drag area.
#pragma once

#include "gui/widget.h"

namespace gui {

class CSkinImage;

class CFilmstripKnob : public CWidget {
 public:
  // UI thread. The rectangle is the image's width and the height of one frame.
  CFilmstripKnob(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y, int frames,
                 CSkinImage* image);
  // An invisible drag area of the given size.
  CFilmstripKnob(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height);

  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  void mouseMove(std::int32_t dx, std::int32_t dy, int modifiers) override;
  void mouseUp(int button, std::int32_t x, std::int32_t y) override;
  void captureLost() override;
  void draw(int mode, bool force, void* region, bool tick) override;

  // Frame 0 is the bottom one, or the top one when the strip runs top-down.
  virtual void setFramesTopDown(bool on) { mFramesTopDown = on; }
  virtual void setSpareAngle(float value) { mSpareAngle = value; }
  virtual void setDragRange(float pixels) { mDragRange = pixels; }
  virtual void setCoarseDivisor(float divisor) { mCoarseDivisor = divisor; }
  virtual void setFineDivisor(float divisor) { mFineDivisor = divisor; }

  // The frame the current value shows (0 when there are no frames).
  int frameIndex() const;
  bool isDragging() const { return mDragging; }
  std::int32_t lastMovement() const { return mLastMovement; }

 private:
  void endGesture();

  CSkinImage* mImage = nullptr;
  int mFrames = 0;
  bool mFramesTopDown = false;
  float mDragRange = 270.0f;
  float mCoarseDivisor = 1.0f;
  float mFineDivisor = 10.0f;
  bool mDragging = false;
  float mDragPosition = 0.0f;
  std::int32_t mLastMovement = 0;
  bool mInGesture = false;    // between the press's beginEdit and the release's endEdit
  float mSpareAngle = 45.0f;  // kept for the owner; the knob does not read it
};

}  // namespace gui
