/*
 * Keeps an editor window entirely in memory: create() links it to a host record, scripted input
 * goes straight to CWindowEvents, and present() copies the back buffer into mScreen, where scripts
 * read it. Mouse input, ticks and paint requests are ignored unless the window is created. Opening
 * a popup menu or edit box only records it for a later scripted answer, whereas a file dialog
 * takes its answer beforehand and finishes within openFileDialog(). The flag mAlive is shared, so
 * edit boxes and a running dialog can tell that the window was deleted. The table at the end
 * forwards to the same methods.
 */
#include "gui/native_window_headless.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gui {

// ---- CHeadlessMenu

void CHeadlessMenu::appendItem(const char* text, bool checked, bool enabled) {
  mItems.push_back({text ? text : "", checked, enabled, nullptr});
}

void CHeadlessMenu::appendSubmenu(const char* text, CNativeMenu& submenu) {
  // Only the address is kept, so the submenu must stay alive for as long as this menu can be
  // searched.
  mItems.push_back({text ? text : "", false, true, &submenu});
}

void CHeadlessMenu::checkItem(int position, bool checked) {
  // Positions outside the list are ignored. The size is cast to int so that a negative position is
  // compared as signed.
  if (position >= 0 && position < static_cast<int>(mItems.size()))
    mItems[static_cast<std::size_t>(position)].checked = checked;
}

void CHeadlessMenu::enableItem(int position, bool enabled) {
  if (position >= 0 && position < static_cast<int>(mItems.size()))
    mItems[static_cast<std::size_t>(position)].enabled = enabled;
}

// ---- the edit box

class CHeadlessEditBox : public CNativeEditBox {
 public:
  CHeadlessEditBox(CHeadlessWindow* window, std::shared_ptr<bool> alive)
      : mWindow(window), mAlive(std::move(alive)) {}
  ~CHeadlessEditBox() override {
    // The box can outlive the window, so the shared flag is tested before mWindow is touched. The
    // flag falls in the window's destructor, not in destroy(), so a box still deregisters after a
    // plain destroy().
    if (*mAlive) mWindow->editBoxClosed(this);
  }
  std::string text() const override { return *mAlive ? mWindow->mEditText : std::string(); }

 private:
  CHeadlessWindow* mWindow;
  std::shared_ptr<bool> mAlive;
};

// ---- CHeadlessWindow

CHeadlessWindow::CHeadlessWindow() : mSurface(createHeadlessSurface()) {}

CHeadlessWindow::~CHeadlessWindow() {
  destroy();
  *mAlive = false;
}

bool CHeadlessWindow::create(void* parent, std::int32_t width, std::int32_t height,
                             CWindowEvents* events) {
  if (mCreated) return false;
  if (mFailCreate) {
    // The forced failure is used up here, so the following create() runs normally.
    mFailCreate = false;
    return false;
  }
  // The parent is looked at only when the host asked for this window by name.
  const char* optIn = std::getenv(kHeadlessEditorVariable);
  if (!parent || !optIn || std::strcmp(optIn, "1") != 0) return false;
#ifndef _WIN32
  // Never read through what could be an X11 window id (29 bits). Elsewhere there are no such
  // ids, and a 32-bit program's structures live below that line.
  if (reinterpret_cast<std::uintptr_t>(parent) <= 0x1FFFFFFFu) return false;
#endif
  auto* host = static_cast<CHeadlessHost*>(parent);
  // A void* carries no type, so tag and version are compared before the host is written to. The
  // links are set only after the last check, which leaves the host unchanged when create() fails.
  if (host->tag != kHeadlessHostTag || host->version != kHeadlessHostVersion) return false;
  if (width <= 0 || height <= 0 || !mSurface || !mSurface->resize(width, height)) return false;
  mEvents = events;
  mWidth = width;
  mHeight = height;
  // Four bytes per pixel, zeroed: a 10 by 5 window gets 200 bytes. Widening before the
  // multiplication keeps it out of 32-bit range.
  mScreen.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  mHost = host;
  host->window = this;
  host->ops = &sOps;
  mCreated = true;
  return true;
}

// A second call does nothing. Size, screen contents and counters stay readable afterwards.
void CHeadlessWindow::destroy() {
  if (!mCreated) return;
  mTimerRunning = false;
  mOpenMenu = nullptr;
  // If the dialog's hook closes the window, openFileDialog() sees this on return and reports a
  // cancel, even with an answer queued.
  mFileDialogEnded = true;
  if (mHost) {
    mHost->window = nullptr;
    mHost->ops = nullptr;
    mHost = nullptr;
  }
  mEvents = nullptr;
  mMouseCaptured = false;
  mFocused = false;
  mCreated = false;
}

void CHeadlessWindow::startTimer(unsigned periodMs) {
  mTimerPeriod = periodMs;
  mTimerRunning = true;
}

void CHeadlessWindow::present() {
  if (!mCreated) return;
  ++mPresents;
  const std::size_t rowBytes = static_cast<std::size_t>(mWidth) * 4;
#ifdef _WIN32
  // Another system's buffer: through its own read-back, cut to the window.
  std::vector<std::uint8_t> pixels;
  if (!mSurface->readPixels(&pixels)) return;
  const std::int32_t w = std::min(mWidth, mSurface->width()),
                     h = std::min(mHeight, mSurface->height());
  // Source rows are as wide as the surface and target rows as wide as the window, so each side
  // needs its own row length.
  const std::size_t fromRow = static_cast<std::size_t>(mSurface->width()) * 4;
  for (std::int32_t y = 0; y < h; ++y)
    std::memcpy(mScreen.data() + static_cast<std::size_t>(y) * rowBytes,
                pixels.data() + static_cast<std::size_t>(y) * fromRow,
                static_cast<std::size_t>(w) * 4);
#else
  CCairoSurface& surface = cairoSurface();
  const std::uint8_t* data = surface.data();
  const int stride = surface.stride();
  const std::int32_t w = std::min(mWidth, surface.width()), h = std::min(mHeight, surface.height());
  // The whole window in one pass, as the blit to the screen does; the screen is opaque RGBA.
  for (std::int32_t y = 0; y < h; ++y) {
    // The stride is in bytes and can exceed width * 4, so the row is found on the byte pointer
    // before the cast.
    const auto* from = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    std::uint8_t* to = mScreen.data() + static_cast<std::size_t>(y) * rowBytes;
    for (std::int32_t x = 0; x < w; ++x, to += 4) {
      const std::uint32_t word = from[x];
      // Shifting the word's value works in either byte order: 0x00336699 becomes 51, 102, 153,
      // then 255.
      to[0] = static_cast<std::uint8_t>(word >> 16);
      to[1] = static_cast<std::uint8_t>(word >> 8);
      to[2] = static_cast<std::uint8_t>(word);
      to[3] = 255;
    }
  }
#endif
}

void CHeadlessWindow::setSize(std::int32_t width, std::int32_t height) {
  if (!mCreated || width <= 0 || height <= 0) return;
  // When the buffer cannot be resized, the old size and screen stay. On success the screen is zero
  // until the next present().
  if (!mSurface->resize(width, height)) return;
  mWidth = width;
  mHeight = height;
  mScreen.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

void CHeadlessWindow::clientToScreen(std::int32_t* x, std::int32_t* y) const {
  if (x) *x += mScreenX;
  if (y) *y += mScreenY;
}

void CHeadlessWindow::popupMenu(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) {
  ++mMenusOpened;
  mCapturedAtModal = mMouseCaptured;
  mOpenMenu = &menu;
  mMenuX = screenX;
  mMenuY = screenY;
}

std::unique_ptr<CNativeEditBox> CHeadlessWindow::openEditBox(const CEditBoxRequest& request,
                                                             CEditBoxEvents* events) {
  // One box at a time: another request gets null until the first box is deleted and
  // editBoxClosed() clears mEditBox.
  if (!mCreated || mEditBox) return nullptr;
  mCapturedAtModal = mMouseCaptured;
  std::unique_ptr<CNativeEditBox> box(new CHeadlessEditBox(this, mAlive));
  mEditBox = box.get();
  mEditEvents = events;
  mEditRequest = request;
  // The cut counts bytes: "abcdef" with a limit of 4 becomes "abcd". A negative limit counts as 0,
  // not as a huge size_t.
  mEditText = request.text.substr(0, static_cast<std::size_t>(std::max(0, request.maxLength)));
  return box;
}

void CHeadlessWindow::editBoxClosed(CNativeEditBox* box) {
  if (mEditBox != box) return;
  mEditBox = nullptr;
  mEditEvents = nullptr;
}

bool CHeadlessWindow::openFileDialog(CFileDialogRequest* request) {
  if (!mCreated || !request) return false;
  ++mDialogsOpened;
  mCapturedAtModal = mMouseCaptured;
  mLastDialog = *request;
  mFileDialogEnded = false;
  // The answer is taken and cleared before the hook runs, so it serves one dialog and the hook can
  // queue one for the next.
  const bool hasAnswer = mHasDialogAnswer;
  const std::string answer = mDialogAnswer;
  mHasDialogAnswer = false;
  // The dialog's modal loop: the hook may close the editor and delete this window.
  std::shared_ptr<bool> alive = mAlive;
  if (mDialogHook) mDialogHook(mDialogContext);
  // This test must precede any member access, because the hook may have deleted the window; the
  // local copy keeps the flag itself alive.
  if (!*alive) return false;
  if (mFileDialogEnded || !hasAnswer) return false;
  request->path = answer;
  return true;
}

void CHeadlessWindow::answerFileDialog(const char* path) {
  // Null means cancel.
  mHasDialogAnswer = path != nullptr;
  mDialogAnswer = path ? path : "";
}

void CHeadlessWindow::tick() {
  if (!mCreated || !mTimerRunning) return;
  // The clock moves first, so onTimer() already reads the new time from nowMs().
  mClockMs += mTimerPeriod;
  if (mEvents) mEvents->onTimer();
}

void CHeadlessWindow::paintRequest() {
  if (mCreated && mEvents) mEvents->onPaintRequest();
}

void CHeadlessWindow::mouseDown(int button, int modifiers, int x, int y) {
  if (!mCreated || !mEvents) return;
  // Set before the event goes out, so a handler that releases the capture has the last word.
  mMouseCaptured = true;
  mFocused = true;
  mEvents->onMouseDown(button, modifiers, x, y);
}

void CHeadlessWindow::mouseUp(int button, int x, int y) {
  if (!mCreated || !mEvents) return;
  mMouseCaptured = false;
  mEvents->onMouseUp(button, x, y);
}

void CHeadlessWindow::mouseMove(int x, int y, int modifiers) {
  if (!mCreated || !mEvents) return;
  mEvents->onMouseMove(x, y, modifiers);
}

void CHeadlessWindow::loseFocus() {
  if (!mCreated || !mEvents || !mFocused) return;
  mFocused = false;
  mMouseCaptured = false;
  mEvents->onFocusLost();
}

void CHeadlessWindow::chooseMenu(CNativeMenu* menu, int position) {
  // Cleared before the command is delivered, so a popup opened by the handler remains open.
  mOpenMenu = nullptr;
  if (mCreated && mEvents) mEvents->onMenuCommand(menu, position);
}

namespace {

// Searches depth first in item order and returns the position within the menu that directly holds
// the item. An entry with a submenu is searched but never matched itself. The depth limit ends the
// recursion if menus contain each other.
bool findItem(CNativeMenu* menu, const char* text, CNativeMenu** found, int* position, int depth) {
  auto* headless = dynamic_cast<CHeadlessMenu*>(menu);
  if (!headless || depth > 8) return false;
  const auto& items = headless->items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].submenu) {
      if (findItem(items[i].submenu, text, found, position, depth + 1)) return true;
    } else if (items[i].enabled && items[i].text == text) {
      *found = menu;
      *position = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

bool CHeadlessWindow::chooseMenuText(const char* text) {
  CNativeMenu* menu = nullptr;
  int position = -1;
  if (!mOpenMenu || !text || !findItem(mOpenMenu, text, &menu, &position, 0)) return false;
  chooseMenu(menu, position);
  return true;
}

bool CHeadlessWindow::typeText(const char* text) {
  if (!mEditBox || !text) return false;
  mEditText =
      std::string(text).substr(0, static_cast<std::size_t>(std::max(0, mEditRequest.maxLength)));
  return true;
}

bool CHeadlessWindow::pressEnter() {
  if (!mEditBox || !mEditEvents) return false;
  // The box is not closed here; that is left to the handler, and no member is read after the call.
  mEditEvents->editReturn();
  return true;
}

bool CHeadlessWindow::pressEscape() {
  if (!mEditBox || !mEditEvents) return false;
  mEditEvents->editEscape();
  return true;
}

// ---- the host kit's table

namespace {

CHeadlessWindow* self(void* window) {
  return static_cast<CHeadlessWindow*>(window);
}

}  // namespace

// Entries are matched to the struct's members by position, so their order must follow its
// declaration. The lambdas capture nothing, which lets them convert to plain function pointers.
CHeadlessWindowOps CHeadlessWindow::sOps = {
    [](void* w) { self(w)->tick(); },
    [](void* w, double ms) { self(w)->advanceClock(ms); },
    [](void* w, int button, int modifiers, int x, int y) {
      self(w)->mouseDown(button, modifiers, x, y);
    },
    [](void* w, int button, int x, int y) { self(w)->mouseUp(button, x, y); },
    [](void* w, int x, int y, int modifiers) { self(w)->mouseMove(x, y, modifiers); },
    [](void* w) { self(w)->loseFocus(); },
    [](void* w) { return static_cast<int>(self(w)->width()); },
    [](void* w) { return static_cast<int>(self(w)->height()); },
    [](void* w, std::uint8_t* rgba, std::size_t size) {
      const auto& screen = self(w)->screen();
      // A larger buffer is accepted, a smaller one gets nothing: 100 by 50 pixels need 20000
      // bytes.
      if (!rgba || size < screen.size()) return false;
      std::memcpy(rgba, screen.data(), screen.size());
      return true;
    },
    [](void* w, const char* text) { return self(w)->chooseMenuText(text); },
    [](void* w, const char* text, bool enter) {
      if (!self(w)->typeText(text)) return false;
      return enter ? self(w)->pressEnter() : self(w)->pressEscape();
    },
    [](void* w, const char* path) { self(w)->answerFileDialog(path); },
    [](void* w, int modifiers) { self(w)->setModifiers(modifiers); },
    [](void* w) { return self(w)->openMenu() != nullptr; },
    [](void* w) { self(w)->dismissMenu(); },
    [](void* w) { return self(w)->menusOpened(); },
    [](void* w) { return self(w)->fileDialogsOpened(); },
};

}  // namespace gui
