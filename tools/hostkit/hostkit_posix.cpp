// The parts of the kit that depend on the system, for Linux. There is no window system here: an
// editor opens on its headless window, which the kit asks for by setting LUMO_HEADLESS_EDITOR
// and handing a tagged host structure to effEditOpen. The window's clock moves only with the
// kit's ticks, so what a test drives happens the same way on every run.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gui/headless_host.h"
#include "tools/hostkit/hostkit.h"

namespace hostkit {
namespace {

// What CEditorHost's window handle points to here: the structure the editor's window fills,
// and how many menus and dialogs the kit has seen open.
struct HeadlessHostWindow {
  gui::CHeadlessHost host;
  int menusSeen = 0;
  int dialogsSeen = 0;
};

HeadlessHostWindow* headless(void* window) {
  return static_cast<HeadlessHostWindow*>(window);
}

// The window's table while it is open; null once the editor closed it (effEditClose, or the
// plug-in closing its own editor).
const gui::CHeadlessWindowOps* opsOf(void* window, void** handle) {
  HeadlessHostWindow* host = headless(window);
  if (!host || !host->host.ops || !host->host.window) return nullptr;
  *handle = host->host.window;
  return host->host.ops;
}

bool writeRgbaPng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width,
                  int height) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* line = rgba.data() + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        row[3 * x + 0] = line[4 * x + 0];
        row[3 * x + 1] = line[4 * x + 1];
        row[3 * x + 2] = line[4 * x + 2];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

std::string binDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "./";
  path[n] = 0;
  std::string text(path);
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? "./" : text.substr(0, slash + 1);
}

bool CPlugin::captureEditor(const std::string& pngPath, int) {
  std::unique_ptr<CEditorHost> host = CEditorHost::open(*this, nullptr);
  if (!host) return false;
  host->runTicks(2);  // the first tick draws everything; the second shows it settled
  return host->capturePng(pngPath);
}

// The headless window follows the editor's own size changes.
void CPlugin::resizeEditorWindow(int, int) {}

// ---------------------------------------------------------------- CEditorHost (headless)

std::unique_ptr<CEditorHost> CEditorHost::open(CPlugin& plugin, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  if (!plugin.effect()) return fail("the plug-in is closed");
  // Natively the deliverables do not announce their editor, so the flag is not asked: the
  // open itself tells.
  setenv(gui::kHeadlessEditorVariable, "1", 1);
  std::unique_ptr<HeadlessHostWindow> window(new HeadlessHostWindow());
  std::unique_ptr<CEditorHost> host(new CEditorHost(plugin));
  const bool opened = plugin.dispatch(vst::effEditOpen, 0, 0, &window->host) != 0;
  if (!opened || !window->host.window || !window->host.ops) {
    if (opened) plugin.dispatch(vst::effEditClose);
    return fail("the editor did not open (no editor, or none on the headless window)");
  }
  host->mWindow = window.release();
  return host;
}

CEditorHost::~CEditorHost() {
  HeadlessHostWindow* window = headless(mWindow);
  if (!window) return;
  if (mPlugin.effect()) mPlugin.dispatch(vst::effEditClose);
  mWindow = nullptr;
  delete window;
}

int CEditorHost::width() const {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  return ops ? ops->width(w) : 0;
}

int CEditorHost::height() const {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  return ops ? ops->height(w) : 0;
}

void CEditorHost::runTicks(int count) {
  for (int i = 0; i < count; ++i) {
    void* w = nullptr;
    const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
    if (!ops) return;
    ops->tick(w);
    mPlugin.dispatch(vst::effEditIdle);
  }
}

// The kit's bookkeeping after each input.
class CEditorHostDriver {
 public:
  // A popup menu that the input opened is answered as the test asked, or closed without a
  // choice, before the call returns: as on a system whose popup runs modal inside the click.
  static void answerOpenMenu(CEditorHost& host) {
    void* w = nullptr;
    const gui::CHeadlessWindowOps* ops = opsOf(host.mWindow, &w);
    if (!ops) return;
    HeadlessHostWindow* window = headless(host.mWindow);
    const int opened = ops->menusOpened(w);
    if (opened == window->menusSeen) return;
    host.mMenusOpened += opened - window->menusSeen;
    window->menusSeen = opened;
    const bool chosen = host.mHasMenuAnswer && ops->chooseMenuItem(w, host.mMenuAnswer.c_str());
    host.mHasMenuAnswer = false;
    ops = opsOf(host.mWindow, &w);  // the choice may have closed the editor
    if (!chosen && ops && ops->menuOpen(w)) ops->dismissMenu(w);
  }

  // A file dialog that the input opened took the answer.
  static void countDialogs(CEditorHost& host) {
    void* w = nullptr;
    const gui::CHeadlessWindowOps* ops = opsOf(host.mWindow, &w);
    if (!ops) return;
    HeadlessHostWindow* window = headless(host.mWindow);
    const int opened = ops->fileDialogsOpened(w);
    if (opened == window->dialogsSeen) return;
    host.mDialogsOpened += opened - window->dialogsSeen;
    window->dialogsSeen = opened;
    host.mHasDialogAnswer = false;
  }

  static void afterInput(CEditorHost& host) {
    countDialogs(host);
    answerOpenMenu(host);
  }
};

void CEditorHost::mouseDown(int x, int y, int button, int modifiers) {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  if (!ops) return;
  // The keys are held from the press through its release, as a user holds Shift while clicking.
  ops->setModifiers(w, modifiers);
  ops->mouseDown(w, button, modifiers, x, y);
  CEditorHostDriver::afterInput(*this);
}

void CEditorHost::mouseMove(int x, int y, int modifiers) {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  if (!ops) return;
  ops->setModifiers(w, modifiers);
  ops->mouseMove(w, x, y, modifiers);
}

void CEditorHost::mouseUp(int x, int y, int button) {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  if (!ops) return;
  ops->mouseUp(w, button, x, y);
  CEditorHostDriver::afterInput(*this);
  ops = opsOf(mWindow, &w);
  if (ops) ops->setModifiers(w, 0);
}

void CEditorHost::click(int x, int y, int button, int modifiers) {
  mouseDown(x, y, button, modifiers);
  mouseUp(x, y, button);
}

void CEditorHost::answerMenu(const char* text) {
  mHasMenuAnswer = text != nullptr;
  mMenuAnswer = text ? text : "";
}

void CEditorHost::answerFileDialog(const char* path) {
  mHasDialogAnswer = path != nullptr;
  mDialogAnswer = path ? path : "";
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  if (ops) ops->answerFileDialog(w, path);
}

bool CEditorHost::typeText(const char* text, bool enter) {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  if (!ops || !ops->typeText(w, text ? text : "", enter)) return false;
  CEditorHostDriver::afterInput(*this);
  return true;
}

bool CEditorHost::capture(std::vector<std::uint8_t>* rgba, int* width, int* height) {
  void* w = nullptr;
  const gui::CHeadlessWindowOps* ops = opsOf(mWindow, &w);
  if (!ops || !rgba) return false;
  const int cw = ops->width(w), ch = ops->height(w);
  if (cw <= 0 || ch <= 0) return false;
  rgba->assign(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch) * 4, 0);
  if (!ops->capture(w, rgba->data(), rgba->size())) return false;
  if (width) *width = cw;
  if (height) *height = ch;
  return true;
}

bool CEditorHost::capturePng(const std::string& path) {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  return capture(&rgba, &width, &height) && writeRgbaPng(path, rgba, width, height);
}

}  // namespace hostkit
