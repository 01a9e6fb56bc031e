/*
 * Draws popup menus and a one-line edit box on cairo surfaces and copies them into bare X windows
 * that use the owner window's display, visual and graphics context. A popup is a stack of levels
 * with the top menu first: open() makes the first level and takes the grabs, then the caller feeds
 * events to handle(), which finds the level and item concerned and grows or shrinks the stack
 * through setHot() and closeFrom(). The edit box has no such stack; its state is a text, a cursor
 * and a flag saying the whole text is selected, and it repaints after a key that edits or moves.
 */
#include "gui/menu_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "gui/native_window_headless.h"
#include "gui/native_window_x11.h"
#include "gui/x11_palette.h"
#include "gui/x11_support.h"

namespace gui {

namespace {

using namespace x11palette;

constexpr int kMarkWidth = 22;   // the check mark's column
constexpr int kArrowWidth = 20;  // the submenu arrow's column

// Override-redirect keeps the window manager from placing or framing the window. Colormap and
// border pixel are given explicitly because X rejects a window whose visual or depth differs from
// its parent's when they are left to default. X also rejects a zero size, hence the minimum of 1.
Window makePopupWindow(Display* display, int screen, Visual* visual, int depth,
                       unsigned long colormap, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, long events) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.event_mask = events;
  attributes.colormap = colormap;
  const unsigned long mask =
      CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWBorderPixel | CWEventMask | CWColormap;
  return XCreateWindow(
      display, RootWindow(display, screen), x, y, static_cast<unsigned>(std::max(1, width)),
      static_cast<unsigned>(std::max(1, height)), 0, depth, InputOutput, visual, mask, &attributes);
}

}  // namespace

// Measures on a 1 by 1 scratch surface that is made once and kept, since only the font state
// matters and nothing is drawn. The result is the advance, not the ink width, so trailing spaces
// count, which the caret position in the edit box depends on. A pixel height of 0 or less is
// measured as 12.
double x11TextWidth(const CFontSpec& font, const std::string& text) {
  static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cairo = cairo_create(scratch);
  cairo_select_font_face(cairo, "Liberation Sans",
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo, font.pixelHeight > 0 ? font.pixelHeight : 12);
  cairo_text_extents_t extents{};
  cairo_text_extents(cairo, text.c_str(), &extents);
  cairo_destroy(cairo);
  return extents.x_advance;
}

// ---- the popup

CX11Popup::~CX11Popup() {
  Display* display = mOwner->mDisplay;
  // Without a display no request can be sent; the level objects are still freed with mLevels.
  if (!display) return;
  CX11ErrorTrap trap(display);
  if (mGrabbed) {
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
  }
  closeFrom(0);
}

unsigned long CX11Popup::topWindow() const {
  return mLevels.empty() ? 0 : mLevels.front()->window;
}

// Passing screenX as flipX as well makes a top menu that is too wide end at the point where it
// would have started.
bool CX11Popup::open(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) {
  auto* items = dynamic_cast<CHeadlessMenu*>(&menu);
  if (!items || !openLevel(items, screenX, screenY, screenX)) return false;
  Display* display = mOwner->mDisplay;
  const Window window = mLevels.front()->window;
  const unsigned pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // The grab needs a viewable window, so it comes after openLevel() has mapped one. Owner events
  // are on, so events over a submenu may name that window instead of the top one; handle()
  // therefore works with root coordinates. If the grab is refused the popup still shows, without
  // the keyboard grab.
  mGrabbed = XGrabPointer(display, window, True, pointerEvents, GrabModeAsync, GrabModeAsync, None,
                          None, CurrentTime) == GrabSuccess;
  if (mGrabbed) XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  return true;
}

// Adds one level to the stack, or returns false and leaves the stack as it was: the level is
// pushed only once its surface and window exist. The cap of 16 levels also ends a chain of menus
// that contain each other.
bool CX11Popup::openLevel(CHeadlessMenu* menu, std::int32_t x, std::int32_t y, std::int32_t flipX) {
  const auto& items = menu->items();
  if (items.empty() || mLevels.size() >= 16) return false;
  Display* display = mOwner->mDisplay;
  const int screen = mOwner->mScreen;
  double widest = 0.0;
  for (const auto& item : items) widest = std::max(widest, x11TextWidth(kFont, item.text));
  // With a widest text of 50.3 pixels this gives 22 + 51 + 20 + 4 = 97; three items give a height
  // of 3 * 20 + 4 = 64.
  const std::int32_t width =
      kMarkWidth + static_cast<std::int32_t>(std::ceil(widest)) + kArrowWidth + 2 * kBorder;
  const std::int32_t height = static_cast<std::int32_t>(items.size()) * kItemHeight + 2 * kBorder;
  const std::int32_t screenWidth = DisplayWidth(display, screen);
  const std::int32_t screenHeight = DisplayHeight(display, screen);
  // Kept on the screen: to the other side of flipX when too wide, above y when too tall.
  if (x + width > screenWidth) x = std::max(0, flipX - width);
  // On a screen 720 high, a menu 64 high asked for at y 700 would end at 764, so it moves to 636.
  // If there is no room above either, it is pushed up just enough to fit, but not past the top
  // edge.
  if (y + height > screenHeight)
    y = y - height >= 0 ? y - height : std::max(0, screenHeight - height);

  auto level = std::make_unique<CLevel>();
  level->menu = menu;
  level->x = x, level->y = y, level->width = width, level->height = height;
  if (!level->surface.resize(width, height)) return false;
  level->window = makePopupWindow(
      display, screen, static_cast<Visual*>(mOwner->mVisual), mOwner->mDepth, mOwner->mColormap, x,
      y, width, height,
      ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask);
  if (!level->window) return false;
  paint(*level);
  XMapRaised(display, level->window);
  mLevels.push_back(std::move(level));
  return true;
}

// Keeps the first level entries and destroys the rest, deepest first; closeFrom(0) empties the
// popup.
void CX11Popup::closeFrom(std::size_t level) {
  Display* display = mOwner->mDisplay;
  while (mLevels.size() > level) {
    if (display && mLevels.back()->window) XDestroyWindow(display, mLevels.back()->window);
    mLevels.pop_back();
  }
}

void CX11Popup::paint(CLevel& level) {
  CCairoSurface& s = level.surface;
  s.setClip(nullptr);
  s.fillRect({0, 0, level.width, level.height}, kEdge);
  s.fillRect({1, 1, level.width - 1, level.height - 1}, kFace);
  s.setFont(kFont);
  const auto& items = level.menu->items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    const std::int32_t top = kBorder + static_cast<std::int32_t>(i) * kItemHeight;
    // hot is -1 when nothing is highlighted, which matches no row.
    const bool hot = static_cast<int>(i) == level.hot;
    if (hot)
      s.fillRect({kBorder, top, level.width - kBorder, top + kItemHeight},
                 item.enabled ? kHot : kGreyHot);
    const CColour ink = !item.enabled ? kGreyInk : hot ? kHotInk : kInk;
    if (item.checked) {
      // A tick: down to the bottom point, then up to the right.
      const std::int32_t cx = kBorder + 7, cy = top + kItemHeight / 2 + 3;
      // Drawn twice, one pixel apart, to make the stroke thicker. In the first row top is 2, so
      // the point is at (9, 15) and the stroke runs from (5, 11) through it to (16, 8).
      for (int t = 0; t < 2; ++t) {
        s.line(cx - 4, cy - 4 + t, cx, cy + t, ink);
        s.line(cx, cy + t, cx + 7, cy - 7 + t, ink);
      }
    }
    s.text(item.text.c_str(),
           {kBorder + kMarkWidth, top, level.width - kBorder - kArrowWidth, top + kItemHeight}, ink,
           kAlignLeft);
    if (item.submenu) {
      const std::int32_t ax = level.width - kBorder - 12, ay = top + kItemHeight / 2;
      // Four vertical lines spanning 7, 5, 3 and 1 pixels form a triangle pointing right.
      for (int d = 0; d < 4; ++d) s.line(ax + d, ay - 3 + d, ax + d, ay + 4 - d, ink);
    }
  }
  if (level.window)
    putSurface(mOwner->mDisplay, level.window, mOwner->mGc, mOwner->mVisual, mOwner->mDepth,
               level.surface, level.width, level.height);
}

// Searches from the deepest level because a submenu overlaps its parent by a few pixels and must
// win there.
int CX11Popup::levelAt(int rootX, int rootY) const {
  for (std::size_t i = mLevels.size(); i-- > 0;) {
    const CLevel& l = *mLevels[i];
    if (rootX >= l.x && rootX < l.x + l.width && rootY >= l.y && rootY < l.y + l.height)
      return static_cast<int>(i);
  }
  return -1;
}

// A negative row is refused before the division, which rounds towards zero and would turn -1 into
// item 0. With the level at y 100, rootY 145 gives row 43 and item 2; the bottom border falls past
// the last item and gives -1.
int CX11Popup::itemAt(const CLevel& level, int rootX, int rootY) const {
  const int row = rootY - level.y - kBorder;
  if (rootX < level.x + kBorder || rootX >= level.x + level.width - kBorder || row < 0) return -1;
  const int item = row / kItemHeight;
  return item < static_cast<int>(level.menu->items().size()) ? item : -1;
}

// Walks round the list in steps of 1 or -1 and tries from itself last, so a single enabled item
// finds itself. From 1 of 3 going down it tries 2, 0, 1. Adding count keeps the remainder positive
// when going up from 0. An empty or fully greyed menu gives -1.
int CX11Popup::nextEnabled(const CLevel& level, int from, int step) const {
  const auto& items = level.menu->items();
  const int count = static_cast<int>(items.size());
  for (int n = 0, i = from; n < count; ++n) {
    i = ((i + step) % count + count) % count;
    if (items[static_cast<std::size_t>(i)].enabled) return i;
  }
  return -1;
}

void CX11Popup::setHot(std::size_t index, int item, bool openSubmenu) {
  // This reference survives opening and closing deeper levels, because the vector holds pointers
  // and the level itself does not move.
  CLevel& level = *mLevels[index];
  const bool changed = level.hot != item;
  if (changed || mLevels.size() > index + 1) closeFrom(index + 1);
  level.hot = item;
  if (changed) paint(level);
  if (!openSubmenu || item < 0) return;
  const auto& entry = level.menu->items()[static_cast<std::size_t>(item)];
  auto* submenu = dynamic_cast<CHeadlessMenu*>(entry.submenu);
  if (!submenu || !entry.enabled || mLevels.size() > index + 1) return;
  // The two borders cancel out: the submenu starts one border above the item, so its first row
  // lines up with it.
  const std::int32_t top = level.y + kBorder + item * kItemHeight - kBorder;
  // The submenu overlaps its parent by 3 pixels on either side. For a parent at x 800, 200 wide,
  // it starts at 997; if that runs off the screen, a submenu 120 wide goes to 803 - 120 = 683.
  openLevel(submenu, level.x + level.width - 3, top, level.x + 3);
}

CX11Popup::Outcome CX11Popup::handle(XEvent& event, CNativeMenu** menu, int* position) {
  if (mLevels.empty()) return kClosed;
  // Shared by the mouse and Enter. A greyed item leaves the popup open, and an item with a submenu
  // opens it instead of being chosen; menu and position are written only for a real choice.
  auto choose = [&](std::size_t index, int item) {
    CLevel& level = *mLevels[index];
    const auto& entry = level.menu->items()[static_cast<std::size_t>(item)];
    if (!entry.enabled) return kOpen;
    if (entry.submenu) {
      setHot(index, item, true);
      return kOpen;
    }
    *menu = level.menu;
    *position = item;
    return kChosen;
  };
  switch (event.type) {
    case Expose:
      // Expose events come in runs; count 0 marks the last, so a window is repainted once per run.
      for (auto& level : mLevels)
        if (level->window == event.xexpose.window && event.xexpose.count == 0) paint(*level);
      return kOpen;
    case MotionNotify: {
      const int index = levelAt(event.xmotion.x_root, event.xmotion.y_root);
      if (index < 0) return kOpen;
      const auto at = static_cast<std::size_t>(index);
      setHot(at, itemAt(*mLevels[at], event.xmotion.x_root, event.xmotion.y_root), true);
      return kOpen;
    }
    case ButtonPress:
    case ButtonRelease: {
      const int index = levelAt(event.xbutton.x_root, event.xbutton.y_root);
      // Only a press outside closes. A release outside is ignored, so the button that opened the
      // menu can be let go anywhere.
      if (index < 0) return event.type == ButtonPress ? kClosed : kOpen;
      const auto at = static_cast<std::size_t>(index);
      const int item = itemAt(*mLevels[at], event.xbutton.x_root, event.xbutton.y_root);
      if (item < 0) return kOpen;
      return choose(at, item);
    }
    case KeyPress: {
      char text[8];
      KeySym key = NoSymbol;
      XLookupString(&event.xkey, text, sizeof(text), &key, nullptr);
      // Keys act on the innermost level, wherever the pointer is.
      const std::size_t inner = mLevels.size() - 1;
      CLevel& level = *mLevels[inner];
      switch (key) {
        case XK_Up:
        case XK_KP_Up:
          // With no highlight, Up starts from 0 and so wraps to the last item; starting from -1
          // would skip it.
          setHot(inner, nextEnabled(level, level.hot < 0 ? 0 : level.hot, -1), false);
          return kOpen;
        case XK_Down:
        case XK_KP_Down: setHot(inner, nextEnabled(level, level.hot, 1), false); return kOpen;
        case XK_Right:
        case XK_KP_Right:
          if (level.hot >= 0 && level.menu->items()[static_cast<std::size_t>(level.hot)].submenu) {
            setHot(inner, level.hot, true);
            // The submenu may not have opened, for a greyed item or an empty menu, so the size is
            // checked before its first enabled item is highlighted.
            if (mLevels.size() > inner + 1)
              setHot(inner + 1, nextEnabled(*mLevels[inner + 1], -1, 1), false);
          }
          return kOpen;
        case XK_Left:
        case XK_KP_Left:
          if (inner > 0) closeFrom(inner);
          return kOpen;
        case XK_Escape:
          if (inner == 0) return kClosed;
          closeFrom(inner);
          return kOpen;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space: {
          if (level.hot < 0) return kOpen;
          const Outcome outcome = choose(inner, level.hot);
          if (mLevels.size() > inner + 1)
            setHot(inner + 1, nextEnabled(*mLevels[inner + 1], -1, 1), false);
          return outcome;
        }
        default: return kOpen;
      }
    }
    default: return kOpen;
  }
}

// ---- the edit box

CX11EditBox::~CX11EditBox() {
  close();
  if (*mOwnerAlive && mOwner) mOwner->editBoxClosed(this);
}

// close() needs the owner's display, so it runs before the pointer is cleared. After this, paint()
// and handle() return at once and the destructor does not call the owner.
void CX11EditBox::detach() {
  close();
  mOwner = nullptr;
}

// May be called again: the window id is cleared, so a second call does nothing.
void CX11EditBox::close() {
  if (!mOwner || !mOwner->mDisplay || !mWindow) return;
  CX11ErrorTrap trap(mOwner->mDisplay);
  if (mGrabbed) XUngrabKeyboard(mOwner->mDisplay, CurrentTime);
  XDestroyWindow(mOwner->mDisplay, mWindow);
  mWindow = 0;
  mGrabbed = false;
}

bool CX11EditBox::open(const CEditBoxRequest& request) {
  if (request.width <= 0 || request.height <= 0) return false;
  Display* display = mOwner->mDisplay;
  mRequest = request;
  // A text over the limit is cut, and a negative maxLength counts as 0.
  mText = request.text.substr(0, static_cast<std::size_t>(std::max(0, request.maxLength)));
  mCursor = mText.size();
  mSelected = true;
  if (!mSurface.resize(request.width, request.height)) return false;
  // The box covers the label: its bottom row is the request's row.
  mWindow = makePopupWindow(display, mOwner->mScreen, static_cast<Visual*>(mOwner->mVisual),
                            mOwner->mDepth, mOwner->mColormap, request.screenX,
                            request.screenY - request.height + 1, request.width, request.height,
                            ExposureMask | KeyPressMask | ButtonPressMask);
  if (!mWindow) return false;
  XMapRaised(display, mWindow);
  // Makes the server create and map the window before the grab, which fails on a window that is
  // not viewable. A refused grab does not fail open(); mGrabbed only records whether there is one
  // to release.
  XSync(display, False);
  mGrabbed = XGrabKeyboard(display, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
             GrabSuccess;
  paint();
  return true;
}

void CX11EditBox::paint() {
  if (!mOwner || !mOwner->mDisplay || !mWindow) return;
  const std::int32_t w = mRequest.width, h = mRequest.height;
  mSurface.setClip(nullptr);
  mSurface.fillRect({0, 0, w, h}, kField);
  mSurface.setFont(mRequest.font);
  const double textWidth = x11TextWidth(mRequest.font, mText);
  // Must match where the surface's text call puts the text, since the selection and caret are
  // placed from it. In a box 100 wide a text of 40 starts at 1, 58 or 30 for left, right or
  // centre.
  const double left = mRequest.align == kAlignLeft    ? 1.0
                      : mRequest.align == kAlignRight ? w - 2.0 - textWidth
                                                      : (w - textWidth) / 2.0;
  if (mSelected && !mText.empty()) {
    const auto from = static_cast<std::int32_t>(std::floor(left));
    mSurface.fillRect(
        {std::max(0, from), 1,
         std::min(w, from + static_cast<std::int32_t>(std::ceil(textWidth)) + 1), h - 1},
        kHot);
  }
  mSurface.text(mText.c_str(), {0, 0, w, h}, mSelected ? kHotInk : kInk, mRequest.align);
  if (!mSelected) {
    // The caret stands after the text before mCursor, so its x is the left edge plus the width of
    // that part.
    const auto x = static_cast<std::int32_t>(
        std::lround(left + x11TextWidth(mRequest.font, mText.substr(0, mCursor))));
    mSurface.line(x, 2, x, h - 2, kInk);
  }
  putSurface(mOwner->mDisplay, mWindow, mOwner->mGc, mOwner->mVisual, mOwner->mDepth, mSurface, w,
             h);
}

void CX11EditBox::handle(XEvent& event) {
  if (!mOwner || !mWindow) return;
  if (event.type == Expose) {
    if (event.xexpose.count == 0) paint();
    return;
  }
  if (event.type != KeyPress) return;
  char typed[16];
  KeySym key = NoSymbol;
  const int count = XLookupString(&event.xkey, typed, sizeof(typed), &key, nullptr);
  const std::size_t limit = static_cast<std::size_t>(std::max(0, mRequest.maxLength));
  switch (key) {
    case XK_Return:
    case XK_KP_Enter:
      if (mEvents) mEvents->editReturn();  // this box may be gone now
      return;
    case XK_Escape:
      if (mEvents) mEvents->editEscape();
      return;
    case XK_BackSpace:
      if (mSelected)
        mText.clear(), mCursor = 0;
      else if (mCursor > 0)
        mText.erase(--mCursor, 1);
      break;
    case XK_Delete:
    case XK_KP_Delete:
      if (mSelected)
        mText.clear(), mCursor = 0;
      else if (mCursor < mText.size())
        mText.erase(mCursor, 1);
      break;
    case XK_Left:
    case XK_KP_Left:
      // With the text still selected, the key only drops the selection; the cursor stays at the
      // end, where open() put it.
      if (mCursor > 0 && !mSelected) --mCursor;
      break;
    case XK_Right:
    case XK_KP_Right:
      if (mCursor < mText.size() && !mSelected) ++mCursor;
      break;
    case XK_Home:
    case XK_KP_Home: mCursor = 0; break;
    case XK_End:
    case XK_KP_End: mCursor = mText.size(); break;
    default: {
      // Keys such as Shift give no characters. Leaving here keeps the selection; going on would
      // clear it below.
      if (count <= 0) return;
      if (mSelected) mText.clear(), mCursor = 0;
      for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(typed[i]);
        // The limit is tested for each character, so input that would overrun it is cut rather
        // than refused whole.
        if (c < 32 || c == 127 || mText.size() >= limit) continue;
        mText.insert(mCursor++, 1, static_cast<char>(c));
      }
      break;
    }
  }
  // Every key that gets this far ends the initial selection, and only open() sets it again.
  mSelected = false;
  paint();
}

}  // namespace gui
