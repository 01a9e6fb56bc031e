// CMessagePanel: a box with a title, a message and an optional detail line that the window
// shows as its modal overlay: drawn on top on every tick and, while shown, taking every press
// (presses outside it are swallowed by the window). With dismiss on click a press inside hides
// it and the page is redrawn whole on the next tick. Its rectangle is in window coordinates.
// Hidden at construction. UI thread only.
#pragma once

#include <string>

#include "gui/widget.h"

namespace gui {

class CMessagePanel : public CWidget {
 public:
  static constexpr const char* kContinueText = "Click to continue...";

  CMessagePanel(CGUIEditor* listener, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height);

  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  void draw(int mode, bool force, void* region, bool tick) override;
  void closing() override;

  virtual void setFillColor(float red, float green, float blue, float alpha);
  virtual void setTextColor(float red, float green, float blue, float alpha);
  virtual void setTitleFont(int index, int style, int size);
  virtual void setMessageFont(int index, int style, int size);
  virtual void setDismissOnClick(bool on) { mDismissOnClick = on; }
  // detail may be null: no detail line.
  virtual void show(const char* title, const char* message, const char* detail);
  virtual void hide();

  bool isShown() const { return mShown; }

 private:
  struct Colour {
    float red, green, blue, alpha;
  };
  struct Font {
    int index, style, size;
  };

  bool mShown = false;
  bool mIsOverlay = false;  // the window was given this widget as its overlay
  Colour mFill{0.8f, 0.8f, 0.8f, 1.0f};
  Colour mText{0.0f, 0.0f, 0.0f, 1.0f};
  std::string mTitle;
  std::string mMessage;
  std::string mDetail;
  bool mHasDetail = false;
  bool mDismissOnClick = true;
  Font mTitleFont{3, 1, 12};
  Font mMessageFont{3, 0, 11};
};

}  // namespace gui
