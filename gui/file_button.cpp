/*
 * Lets the user pick a file with a left press and hands the result to a handler. The request first
 * goes to a dialog that answers later through CAnswer; if that does not start, a modal one runs
 * and answers on return. Both ways finish in ended, which stores the path and remembers its folder
 * for every button. After closing, answers are dropped and no new dialog opens.
 */
#include "gui/file_button.h"

#include <cstring>

#include "gui/backend.h"
#include "gui/gui_window.h"
#include "platform/bounded_text.h"

namespace gui {

namespace {

std::string& sharedFolder() {
  static std::string folder;
  return folder;
}

// The folder a path lies in, with its separator where it is a root ("/", "C:\\"); empty for a
// bare name.
std::string folderOf(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string::npos) return "";
  // "/a.wav" gives "/" and "C:\a.wav" gives "C:\", where dropping the separator would leave
  // nothing or a bare drive. "/x/a.wav" gives "/x".
  if (at == 0 || (at == 2 && path[1] == ':')) return path.substr(0, at + 1);
  return path.substr(0, at);
}

}  // namespace

// Passes a later answer on to the button. It does not own the button, so it must not be called
// once the button is gone.
struct CFileButton::CAnswer : CFileDialogEvents {
  explicit CAnswer(CFileButton* button) : mButton(button) {}
  void fileDialogEnded(bool chosen, const std::string& path) override {
    mButton->ended(chosen, path);
  }
  CFileButton* mButton;
};

const std::string& CFileButton::lastFolder() {
  return sharedFolder();
}

void CFileButton::forgetLastFolder() {
  sharedFolder().clear();
}

CFileButton::CFileButton(CGUIEditor* listener, int tag, const CRect& rect)
    : CWidget(listener, tag), mAlive(std::make_shared<bool>(true)) {
  setInteractive(true);
  setRect(rect);
  buildFilterText();
}

CFileButton::~CFileButton() {
  *mAlive = false;
}

void CFileButton::setInitialFolder(const char* folder) {
  mInitialFolder = folder ? folder : "";
  // A folder too long for the dialog is no folder.
  if (mInitialFolder.size() >= kPathBytes - 1) mInitialFolder.clear();
}

bool CFileButton::addFilter(const char* pattern, const char* description) {
  if (!pattern || !description || filterCount() >= kMaxFilters) return false;
  if (std::strlen(pattern) > kMaxFilterText || std::strlen(description) > kMaxFilterText)
    return false;
  mFilters.push_back({pattern, description});
  buildFilterText();
  return true;
}

void CFileButton::clearFilters() {
  mFilters.clear();
  buildFilterText();
}

void CFileButton::buildFilterText() {
  mFilterText.assign(kFilterBytes, 0);
  std::size_t at = 0;
  for (const Filter& filter : mFilters) {
    const std::size_t d = filter.description.size(), p = filter.pattern.size();
    // The 3 covers both terminators and the closing zero. The first filter that does not fit ends
    // the list, so those after it are left out too.
    if (at + d + p + 3 > kFilterBytes - 1) break;
    // The buffer is already zeroed, so stepping one past each text leaves its terminator: "Wave"
    // and "*.wav" take 5 + 6 = 11 bytes, and filterText returns 12 with the closing zero.
    std::memcpy(mFilterText.data() + at, filter.description.data(), d);
    at += d + 1;
    std::memcpy(mFilterText.data() + at, filter.pattern.data(), p);
    at += p + 1;
  }
  mFilterUsed = at;
}

std::vector<char> CFileButton::filterText() const {
  return {mFilterText.begin(), mFilterText.begin() + static_cast<std::ptrdiff_t>(mFilterUsed + 1)};
}

void CFileButton::getFileName(char* buffer, std::size_t size) const {
  platform::copyBounded(buffer, size, mPath.c_str());
}

void CFileButton::mouseDown(int button, int, std::int32_t, std::int32_t) {
  if (isTrigger()) {
    notify(false);
    return;
  }
  if (button == kButtonLeft) open();
}

bool CFileButton::open() {
  if (mCancelled || mDialogOpen) return false;
  CGUIWindow* window = getWindow();
  CNativeWindow* native = window ? window->getNative() : nullptr;
  if (!native) return false;

  CFileDialogRequest request;
  request.filter = filterText();
  // The folder last used by whichever button wins over this button's own initial folder.
  request.initialFolder = sharedFolder().empty() ? mInitialFolder : sharedFolder();
  window->yieldMouse();
  mDialogOpen = true;
  // Gone with this widget: a dialog that outlives it answers no one.
  if (!mAnswer) mAnswer = std::make_shared<CAnswer>(this);
  // False here only says that no file has been chosen yet; the answer comes through mAnswer.
  if (native->startFileDialog(request, mAnswer)) return false;
  // The dialog runs a modal loop in which the editor may close and delete this widget.
  const std::shared_ptr<bool> alive = mAlive;
  const bool chosen = native->openFileDialog(&request);
  // Read through the local copy, since the members may be gone. closing clears the flag too, so a
  // closed button takes no answer.
  if (!*alive) return false;
  return ended(chosen, request.path);
}

bool CFileButton::ended(bool chosen, const std::string& path) {
  mDialogOpen = false;
  if (!chosen || mCancelled) return false;
  mPath = path.substr(0, kPathBytes - 1);
  sharedFolder() = folderOf(mPath);
  // Path and folder are stored before the handler runs, so it can read both. Its result becomes
  // the result of this method.
  if (!mHandler) return true;
  return mHandler(getListener(), this);
}

void CFileButton::closing() {
  const bool dialogOpen = mDialogOpen;
  *mAlive = false;
  // Set before endFileDialog, so that an answer arriving during that call is dropped by ended.
  mCancelled = true;
  if (!dialogOpen) return;
  CGUIWindow* window = getWindow();
  CNativeWindow* native = window ? window->getNative() : nullptr;
  if (native) native->endFileDialog();
}

}  // namespace gui
