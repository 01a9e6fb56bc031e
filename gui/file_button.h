// CFileButton: an area that opens the system's file-open dialog on a left press, with a table
// of up to 32 filters, and calls its chosen handler after the user picked a file: when the
// modal dialog returns, or from a later idle call where the dialog runs without a modal loop
// (X11). A dialog starts in the folder of the last file chosen through any file button of the
// deliverable, and before any was chosen in the button's initial folder. Closing the window
// ends an open dialog as cancelled; no handler runs then and the widget, deleted by the time a
// modal dialog call returns, is not touched again. UI thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/widget.h"

namespace gui {

class CFileDialogEvents;

class CFileButton : public CWidget {
 public:
  using ChosenHandler = bool (*)(CGUIEditor* editor, CFileButton* button);

  static constexpr int kMaxFilters = 32;
  static constexpr std::size_t kMaxFilterText = 1022;
  static constexpr std::size_t kFilterBytes = 1024;
  static constexpr std::size_t kPathBytes = kFileDialogPathBytes;

  CFileButton(CGUIEditor* listener, int tag, const CRect& rect);
  ~CFileButton() override;

  void mouseDown(int button, int modifiers, std::int32_t x, std::int32_t y) override;
  // Ends an open dialog; no dialog opens after this.
  void closing() override;

  virtual void setFlag(bool on) { mFlag = on; }
  bool getFlag() const { return mFlag; }
  // Where the dialog starts while no file was chosen yet (the plug-in folder, say).
  virtual void setInitialFolder(const char* folder);
  // False (nothing stored) for a null text, a text longer than 1,022 characters, or when 32
  // filters exist already.
  virtual bool addFilter(const char* pattern, const char* description);
  virtual void clearFilters();
  // The chosen path; the buffer form copies at most size - 1 characters and a zero.
  virtual std::string getFileName() const { return mPath; }
  virtual void getFileName(char* buffer, std::size_t size) const;
  virtual void setChosenHandler(ChosenHandler handler) { mHandler = handler; }
  // Runs the dialog now. True when a file was chosen and the handler (if any) answered true;
  // false meanwhile when the dialog runs on without a modal loop.
  virtual bool open();
  virtual void setOwnerValue1(int value) { mOwnerValue1 = value; }
  virtual int getOwnerValue1() const { return mOwnerValue1; }
  virtual void setOwnerValue2(int value) { mOwnerValue2 = value; }
  virtual int getOwnerValue2() const { return mOwnerValue2; }

  // The dialog's filter: description, zero, pattern, zero for each filter that fits in 1,023
  // bytes, then a final zero.
  std::vector<char> filterText() const;
  int filterCount() const { return static_cast<int>(mFilters.size()); }
  bool isCancelled() const { return mCancelled; }
  bool isDialogOpen() const { return mDialogOpen; }
  // The folder of the last chosen file, shared by every file button of the deliverable; empty
  // before the first choice and after forgetLastFolder.
  static const std::string& lastFolder();
  static void forgetLastFolder();

 private:
  struct CAnswer;
  // The dialog's answer, modal or not.
  bool ended(bool chosen, const std::string& path);
  struct Filter {
    std::string pattern;
    std::string description;
  };
  void buildFilterText();

  std::shared_ptr<bool> mAlive;                // false once closing; read after the dialog returns
  std::shared_ptr<CFileDialogEvents> mAnswer;  // what a dialog without a modal loop calls
  bool mCancelled = false;
  bool mDialogOpen = false;
  std::vector<Filter> mFilters;
  std::vector<char> mFilterText;
  std::size_t mFilterUsed = 0;
  std::string mPath;
  ChosenHandler mHandler = nullptr;
  int mOwnerValue1 = 0;
  int mOwnerValue2 = 0;
  std::string mInitialFolder;
  bool mFlag = false;
};

}  // namespace gui
