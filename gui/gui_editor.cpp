/*
 * Connects a plug-in's editor window with the host adapter and the plug-in's parameters. open()
 * settles the size, builds a window around a back-end window and calls onOpened(); close() calls
 * onClosing() while that window still exists and then destroys it. Parameter values reach the
 * editor through parameterChanged(), from a single message or a bulk refresh, and edits go out
 * through the adapter or directly to the plug-in. Most calls tolerate a missing window, adapter or
 * plug-in and then do nothing or return a default.
 */
#include "gui/gui_editor.h"

#include <cstring>

#include "framework/plugin_base.h"
#include "framework/plugin_vst.h"
#include "gui/backend.h"
#include "gui/gui_window.h"
#include "gui/host_window.h"

namespace gui {

CGUIEditor::CGUIEditor(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance, int width,
                       int height, int kind)
    : mFrameworkArea(new std::int32_t[kFrameworkAreaWords]()),
      mAdapter(adapter),
      mPlugin(plugin),
      mModuleInstance(moduleInstance),
      mKind(kind),
      mWidth(width),
      mHeight(height) {
  // Null outputs are fine here: the call is made for its side effect of replacing the given size
  // by the plug-in's hint.
  getStoredSize(nullptr, nullptr);
  if (mPlugin) mParameterCount = mPlugin->getNumParams();
}

CGUIEditor::~CGUIEditor() {
  close();
}

CRect CGUIEditor::getRect() const {
  if (mWindow) return {0, 0, mWindow->getWidth(), mWindow->getHeight()};
  return {0, 0, mWidth, mHeight};
}

CCanvas* CGUIEditor::getCanvas() const {
  return mWindow ? mWindow->getCanvas() : nullptr;
}

float CGUIEditor::getRepaintPeriod() const {
  return mWindow ? mWindow->getRepaintPeriod() : 100.0f;
}

void CGUIEditor::getSize(int* width, int* height) {
  if (width) *width = mWidth;
  if (height) *height = mHeight;
}

bool CGUIEditor::open(void* parentWindow, int width, int height) {
  // A second open (a host moving the editor to another parent) starts from a closed editor.
  if (mOpen) close();
  // The plug-in's hint is read first, so a size passed by the host wins when both of its numbers
  // are positive.
  getStoredSize(nullptr, nullptr);
  if (width > 0 && height > 0) {
    mWidth = width;
    mHeight = height;
  }
  mWindow.reset();
  if (!parentWindow) return false;
  std::unique_ptr<CNativeWindow> native = createBackEndWindow();
  if (!native) return false;
  mWindow.reset(new CGUIWindow(this, mKind, mWidth, mHeight, parentWindow, mModuleInstance,
                               std::move(native)));
  mWindow->setRepaintPeriod(mRepaintPeriod);
  // create() returns true on failure.
  if (mWindow->create(-1, -1)) {
    mWindow.reset();
    mOpen = false;
    return false;
  }
  // Set before onOpened(), so code run from there already finds the editor open.
  mOpen = true;
  onOpened();
  return true;
}

void CGUIEditor::close() {
  if (!mOpen) return;
  if (mWindow) {
    // Runs before destroy(), while the canvas and window can still be reached.
    onClosing();
    mWindow->destroy();
    mWindow.reset();
  }
  mOpen = false;
}

void CGUIEditor::idle() {
  if (mWindow && mWindow->getNative()) mWindow->getNative()->idle();
}

bool CGUIEditor::announcesEditor() const {
  return editorsAnnounced();
}

void CGUIEditor::resizeHostWindows(int width, int height) {
  if (mWindow && mWindow->getNative())
    resizeHostWindowsByHand(mWindow->getNative()->handle(), width, height);
}

std::unique_ptr<CNativeWindow> CGUIEditor::createBackEndWindow() {
  return createNativeWindow(mModuleInstance);
}

void CGUIEditor::parameterChanged(int, float) {}
void CGUIEditor::onOpened() {}
void CGUIEditor::onClosing() {}
void CGUIEditor::onTick() {}
void CGUIEditor::buildGui() {}
void CGUIEditor::valueChanged(int, float) {}

// Resizes the own window first, then asks the host. If the host declines or there is no adapter,
// an open editor keeps the new size and resizes the host's windows by hand, while a closed one
// goes back to its old size.
void CGUIEditor::setEditorSize(int width, int height, bool redraw, double intervalMs, int count) {
  if (width == mWidth && height == mHeight) return;
  const int oldWidth = mWidth, oldHeight = mHeight;
  // Stored before the host is asked, so a getSize() during sizeWindow() gives the new size.
  mWidth = width;
  mHeight = height;
  if (mWindow) mWindow->setSize(width, height);
  bool hostResized = false;
  if (mAdapter) {
    mAdapter->canHostResize();  // asked as hosts expect; the answer to sizeWindow decides
    hostResized = mAdapter->sizeWindow(width, height);
  }
  if (!hostResized) {
    if (!mWindow) {
      mWidth = oldWidth;
      mHeight = oldHeight;
    } else {
      resizeHostWindows(width, height);
    }
  }
  if (mWindow) {
    if (redraw) mWindow->requestFullRedraw();
    mWindow->scheduleRedraws(intervalMs, count);
  }
}

// The outputs get the raw hint, -1 where the plug-in gave none; the editor's own size changes only
// if both numbers are positive.
void CGUIEditor::getStoredSize(int* width, int* height) {
  int w = -1, h = -1;
  if (mPlugin) mPlugin->getWindowSizeHint(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
  if (w > 0 && h > 0) {
    mWidth = w;
    mHeight = h;
  }
}

void CGUIEditor::setParameterFlags(int index, int flags) {
  if (mPlugin) mPlugin->setParameterFlags(index, flags);
}

int CGUIEditor::getParameterFlags(int index) {
  return mPlugin ? mPlugin->getParameterFlags(index) : 0;
}

void CGUIEditor::setParameterFromEditor(int index, float value) {
  if (mAdapter) mAdapter->setParameterFromEditor(index, value);
}

void CGUIEditor::setParameterValue(int index, float value, int mode, bool storeInProgram) {
  if (mPlugin) mPlugin->setParameterValue(index, value, mode, storeInProgram);
}

// Takes four 32-bit words: 16, 4, the parameter index and the bits of a float. The record must
// have 16 readable bytes; memcpy lets it be unaligned.
bool CGUIEditor::reportParameterMessage(const void* record) {
  if (!record) return false;
  std::int32_t words[4];
  std::memcpy(words, record, sizeof(words));
  if (words[0] != 16 || words[1] != 4) return false;
  float value;
  std::memcpy(&value, &words[3], sizeof(value));
  parameterChanged(words[2], value);
  return true;
}

// Fetches the values in one call and reports them one by one. The request puts count + 1 in word 0
// and the kind in word 1; the answer's values start at word 1, over the kind. For 3 values word 0
// is 4 and words 1 to 3 are read.
bool CGUIEditor::refreshAll(int kind, int count) {
  // The buffer holds the count word and count values: larger sets are not fetched.
  if (!mPlugin || count < 0 || count >= 65536 || count + 1 > kRefreshBufferWords) return false;
  std::int32_t* buffer = mFrameworkArea.get();
  buffer[0] = count + 1;
  buffer[1] = kind;
  if (!mPlugin->getAllParameterValues(buffer)) return false;
  for (int i = 0; i < count; ++i) {
    float value;
    std::memcpy(&value, &buffer[i + 1], sizeof(value));
    // An override must not start another refresh from here, as that would refill the buffer this
    // loop is still reading.
    parameterChanged(i, value);
  }
  return true;
}

bool CGUIEditor::refreshAllParameters() {
  return mPlugin && refreshAll(2, mPlugin->getNumParams());
}

bool CGUIEditor::refreshAllValues() {
  return mPlugin && refreshAll(3, mPlugin->getParamCount());
}

bool CGUIEditor::beginEdit(int tag) {
  // The count was taken in the constructor, so a parameter added later is refused.
  if (!mPlugin || !mAdapter || tag < 0 || tag >= mParameterCount) return false;
  if (!(getParameterFlags(tag) & 2)) return false;
  return mAdapter->beginEdit(tag);
}

bool CGUIEditor::endEdit(int tag) {
  if (!mPlugin || !mAdapter || tag < 0 || tag >= mParameterCount) return false;
  // The same tests as in beginEdit(), so a begin that was refused has its end refused too while
  // the flags stay unchanged.
  if (!(getParameterFlags(tag) & 2)) return false;
  return mAdapter->endEdit(tag);
}

}  // namespace gui
