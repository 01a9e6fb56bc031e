/*
 * Runs a file-open dialog in an X11 window of its own on the owner's display connection. open()
 * makes the window, reads the start folder and paints; from then on handle() turns events into
 * changes of selection, scroll, filter or field and repaints. A double press, Open and Enter lead
 * to accept(), which enters a folder or stores the chosen path and marks the dialog done. Being
 * done does not close the window: that happens when the chooser is deleted. The owner must outlive
 * it, since display, visual and graphics context are read through mOwner.
 */
#include "gui/file_chooser_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "gui/native_window_x11.h"
#include "gui/x11_palette.h"
#include "gui/x11_support.h"

namespace gui {

namespace {

using namespace x11palette;

constexpr CDeviceRect kFilterBox{8, 288, 288, 310};
constexpr CDeviceRect kOpenBox{300, 288, 380, 310};
constexpr CDeviceRect kCancelBox{392, 288, 472, 310};
constexpr CDeviceRect kFieldBox{8, 318, 472, 340};
// (280 - 28) / 18 gives 14 rows; drawing, selecting and wheel scrolling share this number so that
// they agree.
constexpr int kVisibleRows =
    (CX11FileChooser::kListBottom - CX11FileChooser::kListTop) / CX11FileChooser::kRowHeight;

// Right and bottom are exclusive: kOpenBox takes x from 300 to 379.
bool inside(const CDeviceRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// read gives false.
bool isFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An absolute name ignores the folder, so a full path can be typed anywhere. The root is treated
// apart to avoid a double slash: "/" and "usr" give "/usr".
std::string joined(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The path without "." and ".." parts.
std::string tidy(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath also resolves symbolic links, and fails for a path that does not exist; the path is
  // then kept as given.
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

void replaceAll(std::string* text, const char* from, const char* to) {
  // The search resumes behind the inserted text, so a replacement is not itself searched again.
  for (std::size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + std::strlen(to)))
    text->replace(at, std::strlen(from), to);
}

void box(CCairoSurface& s, const CDeviceRect& r, CColour fill) {
  s.fillRect(r, kEdge);
  s.fillRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill);
}

}  // namespace

// Reads two zero-terminated strings per filter and stops at the first empty one; a description
// without a pattern is dropped. The result has at least one pair, which the code indexing mFilters
// relies on.
std::vector<std::pair<std::string, std::string>> CX11FileChooser::parseFilter(
    const std::vector<char>& filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t at = 0;
  auto next = [&](std::string* out) {
    // The bounds test also lets the last string end with the vector instead of a zero.
    if (at >= filter.size() || filter[at] == '\0') return false;
    const std::size_t start = at;
    while (at < filter.size() && filter[at] != '\0') ++at;
    out->assign(filter.data() + start, at - start);
    ++at;
    return true;
  };
  std::string description, patterns;
  while (next(&description) && next(&patterns)) {
    replaceAll(&description, "*.dll", "*.so");
    replaceAll(&patterns, "*.dll", "*.so");
    pairs.emplace_back(description, patterns);
  }
  if (pairs.empty()) pairs.emplace_back("All Files", "*");
  return pairs;
}

// Tries the parts between semicolons until one matches, ignoring case. In "*.wav;*.aif" they start
// at 0 and 6; after the last, start becomes 12, past the size of 11, and the loop ends. Empty
// parts match nothing.
bool CX11FileChooser::passes(const std::string& patterns, const std::string& name) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(start, end - start);
    // fnmatch would insist on a dot and so leave out a name like "README".
    if (pattern == "*.*") pattern = "*";
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    start = end + 1;
  }
  return false;
}

CX11FileChooser::CX11FileChooser(CX11Window* owner, const CFileDialogRequest& request)
    : mOwner(owner), mInitialFolder(request.initialFolder), mFilters(parseFilter(request.filter)) {}

CX11FileChooser::~CX11FileChooser() {
  // mWindow is zero when open() failed or the window's DestroyNotify was handled, so nothing is
  // destroyed twice.
  if (mWindow && mOwner->mDisplay) {
    CX11ErrorTrap trap(mOwner->mDisplay);
    XDestroyWindow(mOwner->mDisplay, mWindow);
  }
}

// Rebuilds the list and drops selection and scroll, as old indexes would point at other entries.
// The field stays, so a filter change keeps typed text. A folder that cannot be opened still shows
// "..", except at the root.
void CX11FileChooser::readFolder(const std::string& folder) {
  // tidy() returns a new string, so the filter press may pass mFolder itself.
  mFolder = tidy(folder);
  mEntries.clear();
  mSelected = -1;
  mScroll = 0;
  std::vector<CEntry> folders, files;
  if (DIR* dir = opendir(mFolder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // Hidden names are skipped as well; ".." is added by hand below to come first.
      if (name == "." || name == ".." || name[0] == '.') continue;
      const std::string path = joined(mFolder, name);
      // Folders bypass the filter, or the user could not walk through them to matching files.
      if (isFolder(path))
        folders.push_back({name, true});
      else if (passes(mFilters[mFilter].second, name))
        files.push_back({name, false});
    }
    closedir(dir);
  }
  // Byte order, so capitals come first: "Zoo" before "alpha".
  auto byName = [](const CEntry& a, const CEntry& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  if (mFolder != "/") mEntries.push_back({"..", true});
  mEntries.insert(mEntries.end(), folders.begin(), folders.end());
  mEntries.insert(mEntries.end(), files.begin(), files.end());
}

// Draws the whole dialog into mSurface and copies it to the window once at the end, so no
// half-drawn state shows.
void CX11FileChooser::paint() {
  CCairoSurface& s = mSurface;
  s.setClip(nullptr);
  s.fillRect({0, 0, kWidth, kHeight}, kFace);
  s.setFont(kFont);
  s.text(mFolder.c_str(), {8, 4, kListRight, 24}, kInk, kAlignLeft);
  box(s, {kListLeft, kListTop, kListRight, kListBottom}, kField);
  for (int row = 0; row < kVisibleRows; ++row) {
    const int index = mScroll + row;
    if (index >= static_cast<int>(mEntries.size())) break;
    const CEntry& entry = mEntries[static_cast<std::size_t>(index)];
    // The extra pixel is the frame's top edge, which a press subtracts again to find its row. Row
    // 2 starts at 28 + 1 + 36 = 65.
    const std::int32_t top = kListTop + 1 + row * kRowHeight;
    const bool hot = index == mSelected;
    if (hot) s.fillRect({kListLeft + 1, top, kListRight - 1, top + kRowHeight}, kHot);
    const std::string shown = entry.folder ? entry.name + "/" : entry.name;
    s.text(shown.c_str(), {kListLeft + 6, top, kListRight - 4, top + kRowHeight},
           hot ? kHotInk : kInk, kAlignLeft);
  }
  box(s, kFilterBox, kFace);
  s.text(mFilters[mFilter].first.c_str(),
         {kFilterBox.left + 6, kFilterBox.top, kFilterBox.right - 4, kFilterBox.bottom}, kInk,
         kAlignLeft);
  box(s, kOpenBox, kFace);
  s.text("Open", kOpenBox, kInk, kAlignCentre);
  box(s, kCancelBox, kFace);
  s.text("Cancel", kCancelBox, kInk, kAlignCentre);
  box(s, kFieldBox, kField);
  s.text(mField.c_str(), {kFieldBox.left + 4, kFieldBox.top, kFieldBox.right - 4, kFieldBox.bottom},
         kInk, kAlignLeft);
  putSurface(mOwner->mDisplay, mWindow, mOwner->mGc, mOwner->mVisual, mOwner->mDepth, s, kWidth,
             kHeight);
}

void CX11FileChooser::select(int index) {
  if (mEntries.empty()) return;
  // Clamping lets Up work with nothing selected: -1 - 1 = -2 becomes entry 0.
  index = std::clamp(index, 0, static_cast<int>(mEntries.size()) - 1);
  mSelected = index;
  if (index < mScroll) mScroll = index;
  // Scrolls just far enough to make the entry the bottom row: index 20 gives 20 - 14 + 1 = 7,
  // showing 7 to 20.
  if (index >= mScroll + kVisibleRows) mScroll = index - kVisibleRows + 1;
  const CEntry& entry = mEntries[static_cast<std::size_t>(index)];
  // Selecting a folder leaves the field as it was, and accept() goes by the field before the
  // selection.
  if (!entry.folder) mField = entry.name;
}

void CX11FileChooser::activate(int index) {
  // Also catches the -1 of no selection, which accept() passes on for an empty field.
  if (index < 0 || index >= static_cast<int>(mEntries.size())) return;
  // A copy, because accept() may enter a folder and readFolder() then clears mEntries.
  const CEntry entry = mEntries[static_cast<std::size_t>(index)];
  accept(entry.name);
}

void CX11FileChooser::accept(const std::string& typed) {
  if (typed.empty()) {
    activate(mSelected);
    return;
  }
  std::string path = typed;
  // Expands "~" and "~/..." but not "~name". With HOME as /home/me, "~/a.wav" becomes
  // "/home/me/a.wav"; without HOME the text is looked up in the shown folder.
  if (path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
    const char* home = std::getenv("HOME");
    if (home) path = std::string(home) + path.substr(1);
  }
  path = joined(mFolder, path);
  // A path that is neither a folder nor a regular file changes nothing, and the dialog stays open
  // with the text in the field.
  if (isFolder(path)) {
    readFolder(path);
    // An empty field lets the next Enter act on the selected entry.
    mField.clear();
  } else if (isFile(path)) {
    mPath = tidy(path);
    mChosen = true;
    mDone = true;
  }
}

// Cases that break are repainted at the end unless the dialog is done; cases that return are not.
void CX11FileChooser::handle(XEvent& event) {
  switch (event.type) {
    case Expose:
      // count is the number of Expose events still to follow; one paint after the last is enough.
      if (event.xexpose.count == 0) paint();
      return;
    case ClientMessage:
      if (static_cast<unsigned long>(event.xclient.data.l[0]) == mDeleteAtom) mDone = true;
      return;
    case DestroyNotify:
      if (event.xdestroywindow.window == mWindow) mWindow = 0, mDone = true;
      return;
    case ButtonPress: {
      const int x = event.xbutton.x, y = event.xbutton.y;
      if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
        const int step = event.xbutton.button == Button4 ? -3 : 3;
        // With 20 entries the scroll stops at 6; a list that fits stays at 0.
        const int last = std::max(0, static_cast<int>(mEntries.size()) - kVisibleRows);
        mScroll = std::clamp(mScroll + step, 0, last);
      } else if (inside({kListLeft, kListTop, kListRight, kListBottom}, x, y)) {
        const int index = mScroll + (y - kListTop - 1) / kRowHeight;
        if (index >= static_cast<int>(mEntries.size())) break;
        const bool again = index == mLastPressIndex && event.xbutton.time - mLastPressTime < 400;
        // After a double press the index is reset, so a quick third press counts as a first one
        // again.
        mLastPressIndex = again ? -1 : index;
        mLastPressTime = event.xbutton.time;
        select(index);
        if (again) activate(index);
      } else if (inside(kFilterBox, x, y)) {
        mFilter = (mFilter + 1) % mFilters.size();
        readFolder(mFolder);
      } else if (inside(kOpenBox, x, y)) {
        accept(mField);
      } else if (inside(kCancelBox, x, y)) {
        mDone = true;
      }
      break;
    }
    case KeyPress: {
      char typed[16];
      KeySym key = NoSymbol;
      const int count = XLookupString(&event.xkey, typed, sizeof(typed), &key, nullptr);
      switch (key) {
        case XK_Escape: mDone = true; return;
        case XK_Return:
        case XK_KP_Enter: accept(mField); break;
        case XK_BackSpace:
          if (!mField.empty()) mField.pop_back();
          break;
        case XK_Up:
        case XK_KP_Up: select(mSelected - 1); break;
        case XK_Down:
        case XK_KP_Down: select(mSelected + 1); break;
        default:
          for (int i = 0; i < count; ++i) {
            const auto c = static_cast<unsigned char>(typed[i]);
            // Leaves out control characters, which keys such as Tab deliver as text.
            if (c >= 32 && c != 127 && mField.size() < PATH_MAX)
              mField.push_back(static_cast<char>(c));
          }
          break;
      }
      break;
    }
    default: return;
  }
  if (!mDone) paint();
}

bool CX11FileChooser::open() {
  Display* display = mOwner->mDisplay;
  if (!display || mWindow || !mSurface.resize(kWidth, kHeight)) return false;
  CX11ErrorTrap trap(display);
  const int screen = mOwner->mScreen;
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask;
  // Border pixel and colormap are set explicitly because inheriting them from the root fails when
  // its depth or visual differs.
  attributes.colormap = mOwner->mColormap;
  const unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWColormap;
  std::int32_t x = 0, y = 0;
  mOwner->clientToScreen(&x, &y);
  mWindow = XCreateWindow(display, RootWindow(display, screen), x + 20, y + 20, kWidth, kHeight, 0,
                          mOwner->mDepth, InputOutput, static_cast<Visual*>(mOwner->mVisual), mask,
                          &attributes);
  // XCreateWindow returns an id before the server has accepted the request, so the id alone proves
  // nothing. Clearing it keeps the destructor from destroying a window that was never made.
  if (!mWindow || trap.failed()) {
    mWindow = 0;
    return false;
  }
  XStoreName(display, mWindow, "Open");
  // Above the host's window, which is the editor's top-level ancestor.
  Window root = 0, parent = mOwner->mWindow, child = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Climbs one parent per query until the parent is the root; child is then the top-level window.
  // Each returned list of children must be freed.
  while (XQueryTree(display, child = parent, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    children = nullptr;
    if (parent == root || parent == 0) break;
  }
  if (child && child != mOwner->mWindow) XSetTransientForHint(display, mWindow, child);
  // Without this protocol a window manager may close the window by cutting the whole connection,
  // which the editor uses too; with it, handle() gets a ClientMessage.
  mDeleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom protocol = static_cast<Atom>(mDeleteAtom);
  XSetWMProtocols(display, mWindow, &protocol, 1);
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize;
  // Equal minimum and maximum ask for a fixed size, as the layout is made of constants.
  hints.min_width = hints.max_width = kWidth;
  hints.min_height = hints.max_height = kHeight;
  XSetWMNormalHints(display, mWindow, &hints);
  std::string start = mInitialFolder;
  // Falls back to the working directory, then to the root.
  if (start.empty() || !isFolder(start)) {
    char here[PATH_MAX];
    start = getcwd(here, sizeof(here)) ? here : "/";
  }
  readFolder(start);
  XMapRaised(display, mWindow);
  paint();
  return true;
}

}  // namespace gui
