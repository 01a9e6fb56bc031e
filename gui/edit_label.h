// CEditLabel: a label that opens a native single-line edit box over itself on a press. Enter
// commits (the typed text is kept, shown when apply to label is set, and reported with force,
// the value unchanged); Escape cancels and reports nothing. Clicks elsewhere and focus changes
// do not end an edit. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "gui/backend.h"
#include "gui/label.h"

namespace gui {

class CEditLabel : public CLabel, private CEditBoxEvents {
 public:
  static constexpr int kMaxTypedText = 255;

  // The fourth argument is not used.
  CEditLabel(CGUIEditor* listener, int tag, const CRect& rect, int unused);
  ~CEditLabel() override;

  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  // Cancels an open edit.
  void closing() override;

  // A text the widget keeps for its owner.
  virtual void setSpareText(const char* text) { mSpareText = text ? text : ""; }
  virtual std::string getSpareText() const { return mSpareText; }
  virtual void setUseInitialText(bool on) { mUseInitialText = on; }
  virtual void setApplyToLabel(bool on) { mApplyToLabel = on; }
  virtual void setInitialText(const char* text) { mInitialText = text ? text : ""; }
  // What the box starts with: the initial text when use initial text is set, else the label's.
  virtual std::string getInitialText() const;
  virtual std::string getTypedText() const { return mTypedText; }
  virtual bool isEditing() const { return mEditing; }
  // Ends an open edit (cancelled), then opens the box. Not editing when the box cannot open.
  virtual void beginEditing();
  virtual void endEditing(bool commit);
  virtual void setEditAlign(int align) { mEditAlign = align; }
  virtual int getEditAlign() const { return mEditAlign; }
  // Relative to the label's bottom-left corner (x right, y up) and the box's size.
  virtual void setEditRect(const CRect& rect) { mEditRect = rect; }
  virtual void setUseEditRect(bool on) { mUseEditRect = on; }
  // The label's bottom-left corner on the screen (x right, rows from the top of the screen).
  virtual bool getScreenPoint(CPoint* point) const;
  // Closes an open box; quiet false cancels it as Escape would (nothing is reported either way).
  virtual void stopEditing(bool quiet);

 private:
  void editReturn() override { endEditing(true); }
  void editEscape() override { endEditing(false); }

  bool mEditing = false;
  int mEditAlign = kAlignCentre;
  bool mUseInitialText = false;
  bool mApplyToLabel = true;
  std::string mSpareText;
  std::string mInitialText;
  std::string mTypedText;
  CRect mEditRect;
  bool mUseEditRect = false;
  std::unique_ptr<CNativeEditBox> mBox;
};

}  // namespace gui
