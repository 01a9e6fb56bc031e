/*
 * Turns a label into a button that opens a native popup menu and reports the choice. mItems
 * mirrors the native menu entry by entry, so one index serves both. A press leads to openPopup,
 * which registers the button as the window's menu owner; the command comes back as another
 * mouseDown, and takeCommand finds the menu it belongs to. Work on the menu runs between
 * beginChange and endChange, which keeps a replaced native menu alive while it is in use. Submenus
 * are menu buttons too and pass text and the checked owner up to their parent.
 */
#include "gui/menu_button.h"

#include <cstring>

#include "gui/backend.h"
#include "gui/gui_window.h"

namespace gui {

CMenuButton::CMenuButton(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height)
    : CLabel(listener, {x, y, width, height}, 0, tag), mAlive(std::make_shared<bool>(true)) {
  setInteractive(true);
  setTransparent(true);
  // An all-zero rectangle marks a menu that serves only as a submenu: it neither draws nor reacts
  // to presses.
  mSubmenuOnly = x == 0 && y == 0 && width == 0 && height == 0;
  mItems.reserve(16);
  setUpNativeMenu();
}

CMenuButton::~CMenuButton() {
  *mAlive = false;
  // The links are raw pointers in both directions. A submenu since attached to another menu keeps
  // that parent.
  for (Item& item : mItems)
    if (item.submenu && item.submenu->getParentMenu() == this) item.submenu->setParentMenu(nullptr);
  if (mParentMenu) mParentMenu->forgetSubmenu(this);
}

void CMenuButton::setUpNativeMenu() {
  mNative = createNativeMenu();
  // While mReady is false beginChange refuses, which keeps callers from using a null mNative.
  mReady = mNative && mNative->ready();
}

void CMenuButton::forgetSubmenu(CMenuButton* submenu) {
  for (Item& item : mItems)
    if (item.submenu == submenu) item.submenu = nullptr;
  if (mCheckedOwner == submenu) mCheckedOwner = nullptr;
  // Passed on upward because the checked owner is kept in the topmost menu.
  if (mParentMenu) mParentMenu->forgetSubmenu(submenu);
}

bool CMenuButton::beginChange() {
  if (!mReady) return false;
  // Changes nest: checkItem holds one while uncheckCurrent opens another, and only the outermost
  // end may free retired menus.
  ++mChangeDepth;
  return true;
}

void CMenuButton::endChange() {
  if (mChangeDepth > 0) --mChangeDepth;
  if (mChangeDepth == 0 && !popupShowing()) mRetired.clear();
}

bool CMenuButton::popupShowing() const {
  const CGUIWindow* window = getWindow();
  return window && window->getMenuOwner() == this;
}

void CMenuButton::clearItems() {
  mReady = false;
  mCheckedIndex = -1;
  mCheckedOwner = nullptr;
  mCurrentIndex = 1;
  for (Item& item : mItems)
    if (item.submenu && item.submenu->getParentMenu() == this) item.submenu->setParentMenu(nullptr);
  mItems.clear();
  // A change still running or a popup still showing uses the old native menu: it goes when
  // that ends (a choice made in it then names no menu of this widget and is dropped).
  if ((mChangeDepth > 0 || popupShowing()) && mNative) mRetired.push_back(std::move(mNative));
  setUpNativeMenu();
}

bool CMenuButton::acceptsItem(const char* text) const {
  return mReady && text && std::strlen(text) <= kMaxItemText &&
         mItems.size() < static_cast<std::size_t>(kMaxItems);
}

void CMenuButton::appended(const std::string& text) {
  // showText sets this menu's own text; setText would let the first item of a submenu replace the
  // parent's caption.
  if (mItems.size() == 1 && !mCustomText) showText(text.c_str());
}

bool CMenuButton::addItem(const char* text, bool checked, bool enabled) {
  if (!acceptsItem(text) || !beginChange()) return false;
  mItems.push_back({text, false, nullptr});
  if (checked) mCheckedIndex = itemCount() - 1;
  mNative->appendItem(text, checked, enabled);
  appended(mItems.back().text);
  endChange();
  return true;
}

bool CMenuButton::addSubmenu(const char* text, CMenuButton* submenu) {
  // A submenu cannot take submenus itself, so menus nest one level deep, and takeCommand needs to
  // search only its direct items.
  if (!submenu || !submenu->isSubmenuOnly() || mSubmenuOnly || submenu == this) return false;
  if (!acceptsItem(text) || !submenu->getMenuHandle() || !beginChange()) return false;
  mItems.push_back({text, true, submenu});
  submenu->setParentMenu(this);
  mNative->appendSubmenu(text, *submenu->getMenuHandle());
  appended(mItems.back().text);
  endChange();
  return true;
}

bool CMenuButton::isSubmenuItem(int index) const {
  return index >= 0 && index < itemCount() && mItems[static_cast<std::size_t>(index)].isSubmenu;
}

CMenuButton* CMenuButton::submenuAt(int index) const {
  return isSubmenuItem(index) ? mItems[static_cast<std::size_t>(index)].submenu : nullptr;
}

const char* CMenuButton::getItemText(int index) const {
  if (index < 0 || index >= itemCount()) return nullptr;
  return mItems[static_cast<std::size_t>(index)].text.c_str();
}

// The whole tree shares one checked owner, so checking an item in one submenu can remove the mark
// in another.
void CMenuButton::setCheckedOwner(CMenuButton* menu) {
  if (mParentMenu)
    mParentMenu->setCheckedOwner(menu);
  else
    mCheckedOwner = menu;
}

CMenuButton* CMenuButton::getCheckedOwner() const {
  return mParentMenu ? mParentMenu->getCheckedOwner() : mCheckedOwner;
}

void CMenuButton::checkItem(int index, bool check, bool uncheckOthers) {
  if (index < 0 || index >= itemCount() || isSubmenuItem(index)) return;
  if (!beginChange()) return;
  // Must come before the new index and owner are stored: with item 2 checked and 5 requested, this
  // still finds 2 and clears its mark.
  if (uncheckOthers) uncheckCurrent();
  mCheckedIndex = index;
  setCheckedOwner(this);
  mNative->checkItem(index, check);
  endChange();
}

void CMenuButton::uncheckOwnItem() {
  if (mCheckedIndex < 0 || mCheckedIndex >= itemCount() || !beginChange()) return;
  mNative->checkItem(mCheckedIndex, false);
  endChange();
}

void CMenuButton::uncheckCurrent() {
  // Without a recorded owner, as when the mark came from addItem, the menu's own item is
  // unchecked.
  CMenuButton* owner = getCheckedOwner();
  if (owner && owner != this)
    owner->uncheckOwnItem();
  else
    uncheckOwnItem();
}

void CMenuButton::enableItem(int index, bool enable) {
  if (index < 0 || index >= itemCount() || !beginChange()) return;
  mNative->enableItem(index, enable);
  endChange();
}

void CMenuButton::selectItem(int index, bool check) {
  if (index < 0 || index >= itemCount() || isSubmenuItem(index)) return;
  mCurrentIndex = index;
  if (!mCustomText) setText(getItemText(index));
  if (check) checkItem(index, true, true);
}

void CMenuButton::setText(const char* text) {
  if (mParentMenu)
    mParentMenu->setText(text);
  else
    showText(text);
}

void CMenuButton::setCustomText(const char* text) {
  setText(text);
  mCustomText = true;
}

void CMenuButton::restoreItemText() {
  mCustomText = false;
  const char* text = getItemText(mCurrentIndex);
  setText(text ? text : "");
}

void CMenuButton::draw(int mode, bool force, void* region, bool tick) {
  if (mSubmenuOnly || !beginChange()) return;
  CLabel::draw(mode, force, region, tick);
  endChange();
}

void CMenuButton::closing() {
  CGUIWindow* window = getWindow();
  // Keeps the window from holding a pointer to a widget that is about to go.
  if (window && window->getMenuOwner() == this) window->setMenuOwner(nullptr);
}

void CMenuButton::mouseDown(int, int modifiers, std::int32_t, std::int32_t) {
  if (mSubmenuOnly) return;
  CGUIWindow* window = getWindow();
  if (!window) return;
  // A negative index means a real press; otherwise onMenuCommand has stored a choice and is
  // delivering it.
  if (window->getMenuCommandIndex() < 0)
    openPopup(modifiers);
  else
    takeCommand();
}

void CMenuButton::openPopup(int modifiers) {
  CGUIWindow* window = getWindow();
  CNativeWindow* native = window->getNative();
  if (!native || !beginChange()) return;
  mRetired.clear();  // an earlier popup is no longer showing
  // Below the widget, left-aligned with it: its bottom-left corner on the screen.
  const CPoint client = window->toClient(drawOrigin());
  std::int32_t screenX = client.x, screenY = client.y;
  native->clientToScreen(&screenX, &screenY);
  // The old command is cleared and the owner set before the popup opens, since the choice may
  // arrive while popupMenu is still running.
  window->setMenuCommandMenu(nullptr);
  window->setMenuCommandIndex(-1);
  window->setMenuOwner(this);
  mOpenModifiers = modifiers;
  // The popup may run a modal loop in which the editor closes and this widget goes.
  const std::shared_ptr<bool> alive = mAlive;
  // Refers to the menu itself, not to mNative: clearItems may replace mNative during the popup,
  // but the open change makes it retire this menu instead of deleting it.
  CNativeMenu& menu = *mNative;
  window->yieldMouse();
  native->popupMenu(menu, screenX, screenY);
  if (!*alive) return;
  endChange();
}

void CMenuButton::takeCommand() {
  CGUIWindow* window = getWindow();
  if (!beginChange()) return;
  window->setMenuOwner(nullptr);
  // The popup has closed: menus replaced while it showed may go once this change ends.
  CNativeMenu* commandMenu = window->getMenuCommandMenu();
  const int commandIndex = window->getMenuCommandIndex();
  // Reset before the early return below, so the next press opens the popup again.
  window->setMenuCommandMenu(nullptr);
  window->setMenuCommandIndex(-1);

  // position counts from 1, so 0 and -1 both mean no item. Command index 2 gives position 3 and is
  // stored as mCurrentIndex 2.
  int position = 0;
  CMenuButton* holder = this;
  if (commandMenu) {
    position = -1;
    if (commandMenu == mNative.get()) {
      position = commandIndex + 1;
    } else {
      for (const Item& item : mItems) {
        if (item.submenu && item.submenu->getMenuHandle() == commandMenu) {
          position = commandIndex + 1;
          holder = item.submenu;
          break;
        }
      }
    }
  }
  if (position < 1 || position - 1 >= holder->itemCount()) {
    endChange();
    return;
  }
  mPreviousIndex = mCurrentIndex;
  mCurrentIndex = position - 1;
  const int index = mCurrentIndex;
  if (!mCustomText) {
    const char* text = holder->getItemText(index);
    // The button shows the chosen text even when the item belongs to a submenu.
    showText(text ? text : "?");
  }
  endChange();

  if (mCheckChosen) holder->checkItem(index, true, true);
  if (holder != this) {
    holder->setValueRaw(static_cast<float>(index));
    holder->selectItem(index, true);
  } else {
    setValueRaw(static_cast<float>(index));
  }
  setDirty();
  // Reported last, when values, text and marks are settled. The holder reports, so for a submenu's
  // item the listener hears from the submenu, not the button.
  holder->notify(true);
}

}  // namespace gui
