/*
 * Runs one edit at a time: a press places a native box over the label, and Enter, Escape or the
 * owner's calls end it. Without a native window nothing opens. The typed text reaches the listener
 * only on a commit, after the box has been closed.
 */
#include "gui/edit_label.h"

#include <utility>

#include "gui/canvas.h"
#include "gui/gui_window.h"

namespace gui {

CEditLabel::CEditLabel(CGUIEditor* listener, int tag, const CRect& rect, int)
    : CLabel(listener, rect, 0, tag) {
  setInteractive(true);
}

CEditLabel::~CEditLabel() {
  // The box reports to this widget: it goes first.
  mBox.reset();
}

std::string CEditLabel::getInitialText() const {
  return mUseInitialText ? mInitialText : getText();
}

void CEditLabel::mouseDown(int, int, std::int32_t, std::int32_t) {
  beginEditing();
}

bool CEditLabel::getScreenPoint(CPoint* point) const {
  CGUIWindow* window = getWindow();
  CNativeWindow* native = window ? window->getNative() : nullptr;
  if (!point || !native) return false;
  const CPoint client = window->toClient(drawOrigin());
  std::int32_t x = client.x, y = client.y;
  native->clientToScreen(&x, &y);
  *point = {x, y};
  return true;
}

void CEditLabel::beginEditing() {
  if (mEditing) endEditing(false);
  CGUIWindow* window = getWindow();
  CNativeWindow* native = window ? window->getNative() : nullptr;
  CPoint at;
  if (!native || !getScreenPoint(&at)) return;

  CEditBoxRequest request;
  request.width = getRect().width;
  request.height = getRect().height;
  if (mUseEditRect) {
    request.width = mEditRect.width;
    request.height = mEditRect.height;
    at.x += mEditRect.x;
    // Subtracted because screen rows grow downwards while the edit rectangle's y grows upwards: a
    // corner at row 300 with y 5 gives row 295.
    at.y -= mEditRect.y;
  }
  request.screenX = at.x;
  request.screenY = at.y;
  request.text = getInitialText();
  request.align = mEditAlign;
  const int index = fontIndex() >= 0 && fontIndex() <= 7 ? fontIndex() : 0;
  request.font = CCanvas::fontSpec(index, fontStyle(), getFontSize());
  request.maxLength = kMaxTypedText;

  window->yieldMouse();
  mBox = native->openEditBox(request, this);
  // When no box comes back the flag stays false, and a later endEditing does nothing.
  mEditing = mBox != nullptr;
}

void CEditLabel::endEditing(bool commit) {
  if (!mEditing) return;
  // Cleared first, so that a nested call returns at once. On a cancel the box is destroyed when
  // the local pointer goes out of scope.
  mEditing = false;
  // Closed before the report, so that the listener finds no box open.
  std::unique_ptr<CNativeEditBox> box = std::move(mBox);
  if (!box || !commit) return;
  std::string text = box->text();
  if (text.size() > static_cast<std::size_t>(kMaxTypedText)) text.resize(kMaxTypedText);
  box.reset();
  // Stored before the report, so a listener that asks for the typed text gets the new one. An
  // empty text is committed like any other.
  mTypedText = text;
  if (mApplyToLabel) setText(mTypedText.c_str());
  notify(true);
}

void CEditLabel::closing() {
  endEditing(false);
}

void CEditLabel::stopEditing(bool quiet) {
  if (!quiet && mEditing) endEditing(false);
  mEditing = false;
  mBox.reset();
}

}  // namespace gui
