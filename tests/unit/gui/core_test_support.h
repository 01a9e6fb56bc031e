// An editor on the headless window with a build hook, and a probe widget that records what
// the window and its panel tell it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/canvas.h"
#include "gui/gui_editor.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/native_window_headless.h"
#include "gui/panel.h"
#include "gui/widget.h"

namespace guitest {

// Sets an environment variable, or removes it when value is null.
inline void setVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

class CTestEditor : public gui::CGUIEditor {
 public:
  // module: where the skins are found (a deliverable's resource table).
  CTestEditor(int width = 868, int height = 596, void* module = nullptr)
      : CGUIEditor(nullptr, nullptr, module, width, height) {
    setVariable(gui::kHeadlessEditorVariable, "1");
    setRepaintPeriod(40.0f);
  }
  ~CTestEditor() override { close(); }
  void buildGui() override {
    if (build) build(*this);
  }
  bool openHere() { return open(&host, -1, -1); }
  gui::CHeadlessWindow& native() {
    return *static_cast<gui::CHeadlessWindow*>(getWindow()->getNative());
  }
  // A tick as the timer gives it.
  void tick() { native().tick(); }
  // The pixel at a device position as 0xRRGGBB, read back from the surface the way a capture
  // reads it.
  std::uint32_t pixel(int x, int row) {
    if (!mPixelsValid) {
      getWindow()->getNative()->surface()->readPixels(&mPixels);
      mPixelsValid = true;
    }
    const int width = getWindow()->getNative()->surface()->width();
    const std::size_t i = (static_cast<std::size_t>(row) * width + x) * 4;
    return static_cast<std::uint32_t>(mPixels[i]) << 16 |
           static_cast<std::uint32_t>(mPixels[i + 1]) << 8 | mPixels[i + 2];
  }
  // Drawing happened since the last pixel read.
  void drew() { mPixelsValid = false; }

  std::function<void(CTestEditor&)> build;
  gui::CHeadlessHost host;

 protected:
  // The headless window on every system (on Windows over the GDI back buffer).
  std::unique_ptr<gui::CNativeWindow> createBackEndWindow() override {
    return std::unique_ptr<gui::CNativeWindow>(new gui::CHeadlessWindow());
  }

 private:
  std::vector<std::uint8_t> mPixels;
  bool mPixelsValid = false;
};

// Records every call, in order, as short words ("down 1 5 6", "up ...", "lost", "draw", "area").
class CProbe : public gui::CWidget {
 public:
  CProbe(gui::CGUIEditor* editor, const gui::CRect& rect, std::vector<std::string>* log,
         const char* name, bool captures = true)
      : CWidget(editor, 0), mLog(log), mName(name) {
    setRect(rect);
    setInteractive(true);
    setCapturesMouse(captures);
  }
  void mouseDown(int button, int, std::int32_t x, std::int32_t y) override {
    add("down", button, x, y);
  }
  void mouseUp(int button, std::int32_t x, std::int32_t y) override { add("up", button, x, y); }
  void mouseMove(std::int32_t x, std::int32_t y, int) override { add("move", 0, x, y); }
  void captureLost() override { mLog->push_back(mName + " lost"); }
  void draw(int, bool force, void*, bool) override {
    mLog->push_back(mName + (force ? " draw forced" : " draw"));
  }
  void drawArea(const gui::CRect& area, int, bool, void*, bool) override {
    add("area", area.width, area.x, area.y);
  }
  using CWidget::setWantsDeltas;

 private:
  void add(const char* what, int a, int x, int y) {
    mLog->push_back(mName + " " + what + " " + std::to_string(a) + " " + std::to_string(x) + " " +
                    std::to_string(y));
  }
  std::vector<std::string>* mLog;
  std::string mName;
};

}  // namespace guitest
