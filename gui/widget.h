// CWidget: a rectangle inside a panel with a tag, a value from 0 to 1, a listener (the editor)
// and a few flags. The kinds (image view, toggle, knob, fader, label, menu, edit label, file
// button, message panel) derive from it.
//
// Widgets change on the UI thread. Only the redraw flag may be marked from another thread: one
// atomic operation each way, no lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/geometry.h"
#include "gui/gui_object.h"

namespace gui {

class CCanvas;
class CGUIEditor;
class CGUIWindow;
class CPanel;

class CDirtyState : public CGuiObject {
 public:
  virtual void clearDirty() { mDirty.store(0, std::memory_order_relaxed); }
  // Any thread.
  virtual void setDirty() { mDirty.store(1, std::memory_order_release); }
  // True when always dirty; otherwise true once per mark, clearing it.
  virtual bool testAndClearDirty() {
    if (mAlwaysDirty) return true;
    return mDirty.exchange(0, std::memory_order_acq_rel) != 0;
  }
  virtual void setAlwaysDirty(bool on) { mAlwaysDirty = on; }
  bool isDirty() const { return mAlwaysDirty || mDirty.load(std::memory_order_acquire) != 0; }

 private:
  std::atomic<int> mDirty{0};
  bool mAlwaysDirty = false;
};

class CWidget : public CDirtyState {
 public:
  CWidget(CGUIEditor* listener, int tag) : mListener(listener), mTag(tag) {}

  // Positions are panel coordinates; moves are deltas (right and up positive) or positions,
  // as wantsDeltas says. Modifiers: 1 Shift, 2 Ctrl, 4 Alt; buttons 1 left, 2 right, 3 middle.
  virtual void mouseDown(int /*button*/, int /*modifiers*/, std::int32_t /*x*/,
                         std::int32_t /*y*/) {}
  virtual void mouseUp(int /*button*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void mouseMove(std::int32_t /*x*/, std::int32_t /*y*/, int /*modifiers*/) {}
  virtual void mouseWheel(int /*delta*/, int /*modifiers*/, std::int32_t /*x*/,
                          std::int32_t /*y*/) {}
  virtual void keyDown(int /*key*/) {}
  virtual void keyUp(int /*key*/) {}
  virtual void captureLost() { mouseUp(1, 1, 1); }
  virtual bool capturesMouse() const { return mCapturesMouse; }
  // The window is closing: end whatever the widget has open.
  virtual void closing() {}

  virtual void setInteractive(bool on) { mInteractive = on; }
  virtual bool isInteractive() const { return mInteractive; }
  virtual void setTransparent(bool on) { mTransparent = on; }
  virtual bool isTransparent() const { return mTransparent; }
  // A change is marked for redraw: a hidden widget's place is repainted without it.
  virtual void setVisible(bool on) {
    if (on != mVisible) setDirty();
    mVisible = on;
  }
  virtual bool isVisible() const { return mVisible; }
  virtual void setTrigger(bool on) { mTrigger = on; }
  bool isTrigger() const { return mTrigger; }
  virtual bool wantsDeltas() const { return mWantsDeltas; }
  virtual void setActive(bool on);  // interactive and visible together, then setDirty
  virtual bool isActive() const { return mInteractive && mVisible; }
  virtual CRect getRect() const { return mRect; }
  virtual int getTag() const { return mTag; }

  // mode 0 on a tick; region is passed through and not used.
  virtual void draw(int /*mode*/, bool /*force*/, void* /*region*/, bool /*tick*/) {}
  // Draws only the part under area (panel coordinates); the base draws everything when visible.
  virtual void drawArea(const CRect& area, int mode, bool force, void* region, bool tick);

  virtual CPanel* getParent() const { return mParent; }
  virtual void setParent(CPanel* panel) { mParent = panel; }

  // Clamps to 0..1 and marks for redraw when the value differs from the last reported one;
  // a value set this way is never reported.
  virtual void setValue(float value);
  virtual void setValueRaw(float value) { mValue = value; }
  virtual float getValue() const { return mValue; }
  // Reports to the listener when the value changed since the last report, when forced, or
  // always for a trigger.
  virtual void notify(bool force);
  virtual void clampValue();
  virtual void setAltValue(float value) { mAltValue = value; }
  virtual void applyAltValue() { setValue(mAltValue); }
  virtual void setDefault(float value) {
    mDefaultValue = value;
    mHasDefault = true;
  }
  virtual void resetToDefault() { setValue(mDefaultValue); }
  virtual void setHasDefault(bool on) { mHasDefault = on; }
  bool hasDefault() const { return mHasDefault; }
  virtual void beginEdit();
  virtual void endEdit();

  CGUIEditor* getListener() const { return mListener; }
  // The listener's canvas, or null.
  CCanvas* getCanvas() const;
  // The window of the page this widget's panel is on, or null.
  CGUIWindow* getWindow() const;
  // Where drawing starts: the panel's scrolled origin plus the widget's position.
  CPoint drawOrigin() const;

 protected:
  void setRect(const CRect& rect) { mRect = rect; }
  void setCapturesMouse(bool on) { mCapturesMouse = on; }
  void setWantsDeltas(bool on) { mWantsDeltas = on; }
  float lastReportedValue() const { return mLastReported; }

 private:
  CGUIEditor* mListener;
  CPanel* mParent = nullptr;
  bool mInteractive = false;
  bool mTransparent = false;
  bool mVisible = true;
  bool mTrigger = false;
  bool mCapturesMouse = false;
  bool mWantsDeltas = true;
  int mTag;
  float mValue = 0.0f;
  float mLastReported = 0.0f;
  float mAltValue = 0.0f;
  float mDefaultValue = 0.0f;
  bool mHasDefault = false;
  CRect mRect;
};

}  // namespace gui
