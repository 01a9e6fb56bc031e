// CMenuButton: a label that opens a native popup menu below itself and takes the chosen
// item's index as its value (not limited to 0 to 1). Up to 512 items of at most 127
// characters; an item may be a submenu (a CMenuButton built with the zero rectangle). The
// check mark is kept in one place for a whole menu tree: the top menu knows which menu holds
// it (the checked owner). The label shows the chosen item's text, or a custom text.
//
// Opening and choosing are two presses: a press opens the popup and makes this menu the
// window's menu owner; the choice comes back through the window as a second press with the
// window's menu command pending, which finds the item and reports it.
//
// UI thread only: changes made on other threads reach the menu through the editor on the UI
// thread. A menu rebuilt while its popup is showing (a tick inside the popup's modal loop)
// keeps the native menu that is showing alive until the popup's command has come back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/label.h"

namespace gui {

class CNativeMenu;

class CMenuButton : public CLabel {
 public:
  static constexpr int kMaxItems = 512;
  static constexpr std::size_t kMaxItemText = 127;

  // x, y, width and height all 0 make a submenu-only menu: never drawn or opened.
  CMenuButton(CGUIEditor* listener, int tag, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height);
  ~CMenuButton() override;

  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  void draw(int mode, bool force, void* region, bool tick) override;
  // A submenu passes its text on to its parent menu, whose label shows it.
  void setText(const char* text) override;
  void closing() override;

  virtual void setSubmenuOnly(bool on) { mSubmenuOnly = on; }
  // Removes every item, detaches the submenus and starts a new native menu.
  virtual void clearItems();
  // False when the native menu is not ready: the caller then changes and shows nothing.
  virtual bool beginChange();
  virtual void endChange();
  virtual bool isSubmenuOnly() const { return mSubmenuOnly; }
  virtual void setParentMenu(CMenuButton* menu) { mParentMenu = menu; }
  virtual CMenuButton* getParentMenu() const { return mParentMenu; }
  // Kept by the top menu; a submenu passes both on to its parent.
  virtual void setCheckedOwner(CMenuButton* menu);
  virtual CMenuButton* getCheckedOwner() const;
  virtual void setCustomText(const char* text);
  virtual void restoreItemText();
  // Null for an index that names no item.
  virtual const char* getItemText(int index) const;
  virtual CNativeMenu* getMenuHandle() const { return mNative.get(); }
  // Not added: a null text or one longer than 127 characters, a 513th item, a menu that is
  // not ready. True when added.
  virtual bool addItem(const char* text, bool checked = false, bool enabled = true);
  // Not added, besides the cases of addItem: a null submenu, one that is not submenu-only, or
  // this menu being submenu-only itself.
  virtual bool addSubmenu(const char* text, CMenuButton* submenu);
  virtual void checkItem(int index, bool check, bool uncheckOthers);
  virtual void uncheckCurrent();
  virtual void enableItem(int index, bool enable);
  // Makes the item current and shows its text, without reporting.
  virtual void selectItem(int index, bool check);
  virtual int getCurrentIndex() const { return mCurrentIndex; }
  virtual int getPreviousIndex() const { return mPreviousIndex; }
  virtual void setCheckChosen(bool on) { mCheckChosen = on; }
  virtual int getOpenModifiers() const { return mOpenModifiers; }

  int itemCount() const { return static_cast<int>(mItems.size()); }
  int checkedIndex() const { return mCheckedIndex; }
  bool isReady() const { return mReady; }
  bool isBusy() const { return mChangeDepth > 0; }
  bool isSubmenuItem(int index) const;
  CMenuButton* submenuAt(int index) const;

 private:
  struct Item {
    std::string text;
    bool isSubmenu = false;
    CMenuButton* submenu = nullptr;
  };

  void setUpNativeMenu();
  bool popupShowing() const;
  bool acceptsItem(const char* text) const;
  void appended(const std::string& text);
  void uncheckOwnItem();
  void forgetSubmenu(CMenuButton* submenu);
  void openPopup(int modifiers);
  void takeCommand();

  std::unique_ptr<CNativeMenu> mNative;
  // Native menus replaced by clearItems while a change or a popup was running.
  std::vector<std::unique_ptr<CNativeMenu>> mRetired;
  std::shared_ptr<bool> mAlive;  // false once the widget is gone; read after the popup returns
  std::vector<Item> mItems;
  int mChangeDepth = 0;
  bool mReady = false;
  int mCheckedIndex = -1;
  CMenuButton* mCheckedOwner = nullptr;
  int mCurrentIndex = 1;
  int mPreviousIndex = 1;
  bool mCheckChosen = true;
  bool mCustomText = false;
  bool mSubmenuOnly = false;
  CMenuButton* mParentMenu = nullptr;
  int mOpenModifiers = 0;
};

}  // namespace gui
