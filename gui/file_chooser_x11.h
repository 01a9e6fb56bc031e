// The file-open chooser of the X11 back end, drawn by the toolkit in a top-level window of the
// editor's connection, transient for the host's window: the folder it shows, a list of its
// folders (and "..") and of the files that pass the chosen filter, the filter (a press moves to
// the next one), the path field, Open and Cancel.
//
// A press selects a list entry and puts a file's name in the field; a second press on the same
// entry within 400 ms opens a folder or chooses the file. Typing edits the field; Enter opens
// the field's folder or chooses its file (a name without a slash is taken in the shown folder),
// or opens the selected entry when the field is empty; Up and Down move the selection; Escape,
// Cancel and the window manager's close box cancel.
//
// Filters come as the Windows dialog takes them (description, pattern; ';' between patterns);
// "*.*" passes every file, and "*.dll", the plug-ins' type on Windows, stands for "*.so" here.
//
// Not modal: the editor's window opens it, hands it the events of its window from the host's
// idle calls and ends it once done() or when the editor's window goes (deleting the chooser
// takes its window along). Meanwhile the editor's ticks go on and its own input is dropped.
#pragma once

#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/surface_cairo.h"

typedef union _XEvent XEvent;

namespace gui {

class CX11Window;

class CX11FileChooser {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 348;
  static constexpr int kRowHeight = 18;
  static constexpr int kListLeft = 8, kListTop = 28, kListRight = 472, kListBottom = 280;

  CX11FileChooser(CX11Window* owner, const CFileDialogRequest& request);
  ~CX11FileChooser();
  CX11FileChooser(const CX11FileChooser&) = delete;
  CX11FileChooser& operator=(const CX11FileChooser&) = delete;

  // Shows the chooser above the host's window; false when its window could not be made.
  bool open();
  unsigned long window() const { return mWindow; }
  // Handles one event of the chooser's window.
  void handle(XEvent& event);
  // The user decided: chosen() with path() set, or cancelled.
  bool done() const { return mDone; }
  bool chosen() const { return mChosen; }
  const std::string& path() const { return mPath; }

  // The parts as they are laid out and read (for tests through the window's title).
  struct CEntry {
    std::string name;
    bool folder = false;
  };
  static std::vector<std::pair<std::string, std::string>> parseFilter(
      const std::vector<char>& filter);
  static bool passes(const std::string& patterns, const std::string& name);

 private:
  void readFolder(const std::string& folder);
  void paint();
  void activate(int index);
  void accept(const std::string& typed);
  void select(int index);

  CX11Window* mOwner;
  std::string mInitialFolder;
  std::string mPath;
  unsigned long mWindow = 0;
  unsigned long mDeleteAtom = 0;
  CCairoSurface mSurface;
  std::vector<std::pair<std::string, std::string>> mFilters;  // description, patterns
  std::size_t mFilter = 0;
  std::string mFolder;
  std::vector<CEntry> mEntries;
  int mSelected = -1;
  int mScroll = 0;
  std::string mField;
  unsigned long mLastPressTime = 0;
  int mLastPressIndex = -1;
  bool mDone = false;
  bool mChosen = false;
};

}  // namespace gui
