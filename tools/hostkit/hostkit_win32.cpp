// The parts of the kit that depend on the system, for Windows: the executable's folder and the
// editor capture into a host window of our own.
#include <windows.h>

#include <png.h>

#include <cstdio>
#include <vector>

#include "tools/hostkit/hostkit.h"

namespace hostkit {
namespace {

const char kWindowClass[] = "LumoHostkitEditorHost";
// A frameless window: a captioned one cannot be narrower than its caption buttons, and the
// capture must be exactly the editor's size.
constexpr DWORD kWindowStyle = WS_POPUP;
constexpr int kIdleMs = 20;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;  // the kit closes the window itself
  return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Outer size of a host window whose client area is width by height.
SIZE outerSize(int width, int height) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, kWindowStyle, FALSE, 0);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Dispatches window messages and gives the editor its idle time for about ms milliseconds.
void pumpMessages(CPlugin& plugin, int ms) {
  DWORD start = GetTickCount();
  DWORD lastIdle = start;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    DWORD now = GetTickCount();
    if (now - lastIdle >= static_cast<DWORD>(kIdleMs)) {
      plugin.dispatch(vst::effEditIdle);
      lastIdle = now;
    }
    if (now - start >= static_cast<DWORD>(ms)) break;
    Sleep(5);
  }
}

bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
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
      const std::uint32_t* line = pixels + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        std::uint32_t bgra = line[x];
        row[3 * x + 0] = static_cast<png_byte>((bgra >> 16) & 0xFF);
        row[3 * x + 1] = static_cast<png_byte>((bgra >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<png_byte>(bgra & 0xFF);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  std::fclose(file);
  return ok;
}

// Copies the client area of window, child windows included, as top-down 0x00RRGGBB pixels.
bool captureClient(HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  RECT client;
  if (!GetClientRect(window, &client)) return false;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
  if (*width <= 0 || *height <= 0) return false;
  HDC source = GetDC(window);
  if (!source) return false;
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO bitmap{};
  bitmap.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bitmap.bmiHeader.biWidth = *width;
  bitmap.bmiHeader.biHeight = -*height;  // top-down
  bitmap.bmiHeader.biPlanes = 1;
  bitmap.bmiHeader.biBitCount = 32;
  bitmap.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(source, &bitmap, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (memory && dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    ok = BitBlt(memory, 0, 0, *width, *height, source, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    pixels->assign(first, first + static_cast<std::size_t>(*width) * *height);
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  ReleaseDC(window, source);
  return ok;
}

}  // namespace

std::string binDir() {
  char path[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path) - 1);
  if (n == 0 || n >= sizeof(path) - 1) return ".\\";
  std::string text(path, n);
  std::size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? ".\\" : text.substr(0, slash + 1);
}

void CPlugin::resizeEditorWindow(int width, int height) {
  HWND window = static_cast<HWND>(mEditorWindow);
  if (!window || width <= 0 || height <= 0) return;
  SIZE outer = outerSize(width, height);
  SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool CPlugin::captureEditor(const std::string& pngPath, int settleMs) {
  if (!mEffect || !(mEffect->flags & vst::kFlagHasEditor) || !registerWindowClass()) return false;

  vst::ERect* rect = nullptr;
  dispatch(vst::effEditGetRect, 0, 0, &rect);
  int width = 320, height = 240;  // for editors that know their size only once open
  if (rect && rect->right > rect->left && rect->bottom > rect->top) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  SIZE outer = outerSize(width, height);
  HWND window = CreateWindowExA(0, kWindowClass, "hostkit", kWindowStyle, 0, 0, outer.cx,
                                outer.cy, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return false;
  mEditorWindow = window;
  ShowWindow(window, SW_SHOWNOACTIVATE);

  dispatch(vst::effEditOpen, 0, 0, window);
  rect = nullptr;
  dispatch(vst::effEditGetRect, 0, 0, &rect);
  if (rect && rect->right > rect->left && rect->bottom > rect->top)
    resizeEditorWindow(rect->right - rect->left, rect->bottom - rect->top);
  UpdateWindow(window);
  pumpMessages(*this, settleMs);

  std::vector<std::uint32_t> pixels;
  int capturedWidth = 0, capturedHeight = 0;
  bool ok = captureClient(window, &pixels, &capturedWidth, &capturedHeight) &&
            writePng(pngPath, pixels.data(), capturedWidth, capturedHeight);

  dispatch(vst::effEditClose);
  mEditorWindow = nullptr;
  DestroyWindow(window);
  pumpMessages(*this, 0);
  return ok;
}

}  // namespace hostkit
