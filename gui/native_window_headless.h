// The native back end without a system window: the back buffer is a cairo image, and ticks,
// mouse input, focus, popup-menu choices, typed text and file-dialog answers come from a test
// or the host kit through the scripting operations below (in-process) or the CHeadlessHost
// table (across a plug-in library's boundary, see headless_host.h). Its clock is scripted too:
// it moves only with ticks and advanceClock, so time rules are tested without sleeping.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/headless_host.h"
#include "gui/surface_cairo.h"

namespace gui {

class CHeadlessMenu : public CNativeMenu {
 public:
  struct CItem {
    std::string text;
    bool checked = false;
    bool enabled = true;
    CNativeMenu* submenu = nullptr;  // not owned
  };
  bool ready() const override { return true; }
  void appendItem(const char* text, bool checked, bool enabled) override;
  void appendSubmenu(const char* text, CNativeMenu& submenu) override;
  void checkItem(int position, bool checked) override;
  void enableItem(int position, bool enabled) override;
  const std::vector<CItem>& items() const { return mItems; }

 private:
  std::vector<CItem> mItems;
};

// The back buffer of a headless window: natively a cairo image (CCairoSurface); a program
// that runs the headless window elsewhere (the core tests on Windows) brings its own.
std::unique_ptr<CSurface> createHeadlessSurface();

class CHeadlessWindow : public CNativeWindow {
 public:
  CHeadlessWindow();
  ~CHeadlessWindow() override;

  // parent is read only as described in headless_host.h; the in-process tests pass a
  // CHeadlessHost too (with the variable set).
  bool create(void* parent, std::int32_t width, std::int32_t height,
              CWindowEvents* events) override;
  void destroy() override;
  void* handle() const override { return mCreated ? const_cast<CHeadlessWindow*>(this) : nullptr; }
  CSurface* surface() override { return mCreated ? mSurface.get() : nullptr; }
  void startTimer(unsigned periodMs) override;
  void stopTimer() override { mTimerRunning = false; }
  void present() override;
  void setSize(std::int32_t width, std::int32_t height) override;
  void captureMouse() override { mMouseCaptured = true; }
  void releaseMouse() override { mMouseCaptured = false; }
  void setFocus() override { mFocused = true; }
  void clientToScreen(std::int32_t* x, std::int32_t* y) const override;
  double nowMs() const override { return mClockMs; }
  int modifiers() const override { return mModifiers; }
  bool canBlend() const override { return true; }
  void popupMenu(CNativeMenu& menu, std::int32_t screenX, std::int32_t screenY) override;
  std::unique_ptr<CNativeEditBox> openEditBox(const CEditBoxRequest& request,
                                              CEditBoxEvents* events) override;
  bool openFileDialog(CFileDialogRequest* request) override;
  void endFileDialog() override { mFileDialogEnded = true; }

  // ---- scripting (UI thread)
  // One timer tick: the clock moves on by the timer period, then the window paints.
  void tick();
  void advanceClock(double ms) { mClockMs += ms; }
  // Client positions, rows from the top. A press takes the focus and the capture, as a click
  // on a system window does.
  void mouseDown(int button, int modifiers, int x, int y);
  void mouseUp(int button, int x, int y);
  void mouseMove(int x, int y, int modifiers);
  void loseFocus();
  void setModifiers(int modifiers) { mModifiers = modifiers; }
  void setScreenOrigin(std::int32_t x, std::int32_t y) { mScreenX = x, mScreenY = y; }
  // A system paint request (it draws nothing).
  void paintRequest();

  // The popup menu opened last, null when it was answered or none was opened; where it opened.
  CNativeMenu* openMenu() const { return mOpenMenu; }
  std::int32_t menuX() const { return mMenuX; }
  std::int32_t menuY() const { return mMenuY; }
  int menusOpened() const { return mMenusOpened; }
  // Delivers a choice of (menu, position) and closes the open menu.
  void chooseMenu(CNativeMenu* menu, int position);
  // Finds the item by its text in the open menu and its submenus; false when not found.
  bool chooseMenuText(const char* text);
  void dismissMenu() { mOpenMenu = nullptr; }

  // The open edit box and what it was asked to show; typing replaces its text (cut to the
  // box's length), enter commits, escape cancels.
  bool editBoxOpen() const { return mEditBox != nullptr; }
  const CEditBoxRequest& editBoxRequest() const { return mEditRequest; }
  bool typeText(const char* text);
  bool pressEnter();
  bool pressEscape();

  // The next file dialog's answer: a path, or cancel (the default). While the dialog runs,
  // whileFileDialog is called (a test closes the editor there).
  void answerFileDialog(const char* path);
  void setWhileFileDialog(void (*hook)(void* context), void* context) {
    mDialogHook = hook, mDialogContext = context;
  }
  const CFileDialogRequest& lastFileDialog() const { return mLastDialog; }
  int fileDialogsOpened() const { return mDialogsOpened; }

  // What the window shows (the back buffer's copy at the last present), RGBA rows from the top.
  std::int32_t width() const { return mWidth; }
  std::int32_t height() const { return mHeight; }
  const std::vector<std::uint8_t>& screen() const { return mScreen; }
  int presents() const { return mPresents; }
  bool timerRunning() const { return mTimerRunning; }
  unsigned timerPeriod() const { return mTimerPeriod; }
  bool mouseCaptured() const { return mMouseCaptured; }
  // Whether the capture was held when the last popup, edit box or file dialog opened.
  bool capturedAtLastModal() const { return mCapturedAtModal; }
  bool focused() const { return mFocused; }
  bool isCreated() const { return mCreated; }
  // Natively the back buffer is a cairo surface.
  CCairoSurface& cairoSurface() { return *static_cast<CCairoSurface*>(mSurface.get()); }

  // Test seam: the next create fails, as a system that refuses a window does.
  void failNextCreate() { mFailCreate = true; }

 private:
  friend class CHeadlessEditBox;
  void editBoxClosed(CNativeEditBox* box);
  static CHeadlessWindowOps sOps;

  CWindowEvents* mEvents = nullptr;
  CHeadlessHost* mHost = nullptr;
  std::unique_ptr<CSurface> mSurface;
  std::vector<std::uint8_t> mScreen;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::int32_t mScreenX = 0;
  std::int32_t mScreenY = 0;
  double mClockMs = 0.0;
  unsigned mTimerPeriod = 0;
  bool mTimerRunning = false;
  bool mCreated = false;
  bool mFailCreate = false;
  bool mMouseCaptured = false;
  bool mCapturedAtModal = false;
  bool mFocused = false;
  int mModifiers = 0;
  int mPresents = 0;
  CNativeMenu* mOpenMenu = nullptr;
  int mMenusOpened = 0;
  std::int32_t mMenuX = 0;
  std::int32_t mMenuY = 0;
  CNativeEditBox* mEditBox = nullptr;
  CEditBoxEvents* mEditEvents = nullptr;
  CEditBoxRequest mEditRequest;
  std::string mEditText;
  bool mHasDialogAnswer = false;
  std::string mDialogAnswer;
  bool mFileDialogEnded = false;
  CFileDialogRequest mLastDialog;
  int mDialogsOpened = 0;
  void (*mDialogHook)(void*) = nullptr;
  void* mDialogContext = nullptr;
  // Cleared when this object is deleted: a modal call checks it after its hook ran.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace gui
