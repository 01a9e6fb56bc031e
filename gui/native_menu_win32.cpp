// Popup menus on Windows: one popup HMENU per menu, with MNS_NOTIFYBYPOS so that a choice comes
// back to the window as WM_MENUCOMMAND with the position and the HMENU that holds the item, and
// the menu object as the HMENU's menu data.
//
// A submenu's HMENU hangs in its parent's item; DestroyMenu would take it along. So a menu that
// goes away first unhooks its submenus and itself from its parent, and every HMENU is destroyed
// by its own object only. A menu that goes away while a popup runs (the editor closes inside the
// popup's modal loop) ends the popup and leaves its handle to the end of the popup.
#include "gui/native_menu_win32.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace gui {
namespace {

class CWin32Menu;

std::vector<CWin32Menu*> sLiveMenus;  // UI thread
int sTrackingDepth = 0;
std::vector<HMENU> sMenusToDestroy;

// Turns the item at position of menu into a plain item, leaving the submenu's HMENU alone.
void unhookSubmenu(HMENU menu, int position) {
  MENUITEMINFOA item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_SUBMENU;
  item.hSubMenu = nullptr;
  SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item);
}

class CWin32Menu : public CNativeMenu {
 public:
  CWin32Menu() {
    mMenu = CreatePopupMenu();
    if (mMenu) {
      MENUINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = MIM_APPLYTOSUBMENUS | MIM_STYLE | MIM_MENUDATA;
      info.dwStyle = MNS_NOTIFYBYPOS;
      info.dwMenuData = reinterpret_cast<ULONG_PTR>(this);
      mReady = SetMenuInfo(mMenu, &info) != 0;
    }
    sLiveMenus.push_back(this);
  }

  ~CWin32Menu() override {
    sLiveMenus.erase(std::find(sLiveMenus.begin(), sLiveMenus.end(), this));
    if (mParent) mParent->detachChild(this);
    for (const Child& child : mChildren) {
      unhookSubmenu(mMenu, child.position);
      child.menu->mParent = nullptr;
    }
    if (!mMenu) return;
    if (sTrackingDepth > 0) {
      EndMenu();
      sMenusToDestroy.push_back(mMenu);
    } else {
      DestroyMenu(mMenu);
    }
  }

  bool ready() const override { return mReady; }

  void appendItem(const char* text, bool checked, bool enabled) override {
    if (!mMenu) return;
    UINT flags = MF_STRING;
    if (checked) flags |= MF_CHECKED;
    if (!enabled) flags |= MF_GRAYED;
    const int count = GetMenuItemCount(mMenu);
    AppendMenuA(mMenu, flags, static_cast<UINT_PTR>(count + 1), text ? text : "");
  }

  void appendSubmenu(const char* text, CNativeMenu& submenu) override {
    if (!mMenu) return;
    auto& child = static_cast<CWin32Menu&>(submenu);
    const int position = GetMenuItemCount(mMenu);
    // An HMENU hangs in one place only; a second attachment becomes a greyed item, so that the
    // positions still match the caller's items.
    if (&child == this || child.mParent || !child.mMenu || child.isAncestorOf(this)) {
      AppendMenuA(mMenu, MF_STRING | MF_GRAYED, static_cast<UINT_PTR>(position + 1),
                  text ? text : "");
      return;
    }
    MENUITEMINFOA item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_SUBMENU | MIIM_STRING;
    item.hSubMenu = child.mMenu;
    item.dwTypeData = const_cast<char*>(text ? text : "");
    if (!InsertMenuItemA(mMenu, static_cast<UINT>(position), TRUE, &item)) return;
    child.mParent = this;
    mChildren.push_back({position, &child});
  }

  void checkItem(int position, bool checked) override {
    if (mMenu && position >= 0)
      CheckMenuItem(mMenu, static_cast<UINT>(position),
                    MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
  }

  void enableItem(int position, bool enabled) override {
    if (mMenu && position >= 0)
      EnableMenuItem(mMenu, static_cast<UINT>(position),
                     MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
  }

  HMENU handle() const { return mMenu; }

 private:
  struct Child {
    int position;
    CWin32Menu* menu;
  };

  void detachChild(CWin32Menu* child) {
    auto it = std::find_if(mChildren.begin(), mChildren.end(),
                           [child](const Child& c) { return c.menu == child; });
    if (it == mChildren.end()) return;
    unhookSubmenu(mMenu, it->position);
    mChildren.erase(it);
  }

  bool isAncestorOf(const CWin32Menu* menu) const {
    for (const CWin32Menu* m = menu; m; m = m->mParent)
      if (m == this) return true;
    return false;
  }

  HMENU mMenu = nullptr;
  bool mReady = false;
  CWin32Menu* mParent = nullptr;
  std::vector<Child> mChildren;
};

}  // namespace

std::unique_ptr<CNativeMenu> createNativeMenu() {
  return std::make_unique<CWin32Menu>();
}

void* nativeMenuHandle(CNativeMenu& menu) {
  return static_cast<CWin32Menu&>(menu).handle();
}

CNativeMenu* findNativeMenu(void* handle) {
  if (!handle) return nullptr;
  for (CWin32Menu* menu : sLiveMenus)
    if (menu->handle() == handle) return menu;
  return nullptr;
}

void beginMenuTracking() {
  ++sTrackingDepth;
}

void endMenuTracking() {
  if (sTrackingDepth > 0) --sTrackingDepth;
  if (sTrackingDepth > 0) return;
  for (HMENU menu : sMenusToDestroy) DestroyMenu(menu);
  sMenusToDestroy.clear();
}

}  // namespace gui
