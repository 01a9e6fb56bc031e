// Popup menus and the edit box of the X11 back end, drawn by the toolkit in override-redirect
// windows of the editor's connection.
//
// A popup shows a CHeadlessMenu (the plain item list that createNativeMenu makes natively) below
// a screen point, its submenus to the side of their item, check marks and greyed items. It
// holds the pointer and the keyboard while it shows: moving over an item highlights it (and opens
// its submenu), releasing or pressing on an enabled item chooses it, a press outside every level
// closes the menu without a choice; Up and Down move the highlight over the enabled items, Right
// and Enter open a submenu, Left and Escape close the innermost level (Escape closes the last
// one too), Enter chooses. A choice comes back as (the menu that holds the item, its position),
// as the system's menus report it.
//
// The edit box holds the keyboard while open: its text starts selected (typing replaces it),
// at most maxLength characters; Enter commits and Escape cancels through CEditBoxEvents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/surface_cairo.h"

typedef union _XEvent XEvent;

namespace gui {

class CHeadlessMenu;
class CX11Window;

// The width cairo gives text in the toolkit's face for font.
double x11TextWidth(const CFontSpec& font, const std::string& text);

class CX11Popup {
 public:
  static constexpr int kItemHeight = 20;
  static constexpr int kBorder = 2;
  enum Outcome { kOpen, kClosed, kChosen };

  explicit CX11Popup(CX11Window* owner) : mOwner(owner) {}
  ~CX11Popup();  // closes every level and lets the pointer and keyboard go
  CX11Popup(const CX11Popup&) = delete;
  CX11Popup& operator=(const CX11Popup&) = delete;

  // False when the menu has no items or no window could be made.
  bool open(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY);
  // An event while the popup shows; a choice sets menu and position.
  Outcome handle(XEvent& event, CNativeMenu** menu, int* position);
  unsigned long topWindow() const;
  int levels() const { return static_cast<int>(mLevels.size()); }

 private:
  struct CLevel {
    CHeadlessMenu* menu = nullptr;
    unsigned long window = 0;
    CCairoSurface surface;
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // on the screen
    int hot = -1;
  };
  bool openLevel(CHeadlessMenu* menu, std::int32_t x, std::int32_t y, std::int32_t flipX);
  void closeFrom(std::size_t level);
  void paint(CLevel& level);
  int levelAt(int rootX, int rootY) const;
  int itemAt(const CLevel& level, int rootX, int rootY) const;
  // Highlights item in level (opening its submenu, closing deeper levels).
  void setHot(std::size_t level, int item, bool openSubmenu);
  int nextEnabled(const CLevel& level, int from, int step) const;

  CX11Window* mOwner;
  std::vector<std::unique_ptr<CLevel>> mLevels;
  bool mGrabbed = false;
};

class CX11EditBox : public CNativeEditBox {
 public:
  CX11EditBox(CX11Window* owner, CEditBoxEvents* events, std::shared_ptr<bool> ownerAlive)
      : mOwner(owner), mEvents(events), mOwnerAlive(std::move(ownerAlive)) {}
  ~CX11EditBox() override;
  bool open(const CEditBoxRequest& request);
  std::string text() const override { return mText; }
  unsigned long window() const { return mWindow; }
  // The owner closes: the box's window goes now, the object later.
  void detach();
  // A key or an expose; Enter and Escape may delete this box.
  void handle(XEvent& event);

 private:
  void paint();
  void close();

  CX11Window* mOwner;
  CEditBoxEvents* mEvents;
  std::shared_ptr<bool> mOwnerAlive;
  unsigned long mWindow = 0;
  CCairoSurface mSurface;
  CEditBoxRequest mRequest;
  std::string mText;
  std::size_t mCursor = 0;
  bool mSelected = true;
  bool mGrabbed = false;
};

}  // namespace gui
