// The editor's paint loop under Windows (wine): the Control's Main page (868 x 596, its skins
// and widgets) in a real window, drawn by the GDI back end. One timer tick with nothing dirty
// against one full redraw, and against one blit of the back buffer to the window, as ratios
// measured in the same run. Google Benchmark is not built for Windows here, so the rounds are
// timed by the program itself.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "control/plugin.h"
#include "framework/plugin_entry.h"
#include "framework/plugin_vst.h"
#include "gui/backend.h"
#include "gui/gui_editor.h"
#include "gui/gui_window.h"
#include "vst/effect_base.h"

namespace {

vst::intptr VST_CALL host(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float) {
  return opcode == vst::audioMasterVersion ? vst::kHostVersion : 0;
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

template <typename F>
double secondsPer(F&& f, int rounds) {
  for (int i = 0; i < rounds / 10 + 1; ++i) f();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return d.count() / rounds;
}

}  // namespace

int main() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = hostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LumoGuiBenchHost";
  if (!RegisterClassA(&wc)) return std::fprintf(stderr, "gui_bench: no window class\n"), 1;
  HWND parent = CreateWindowExA(0, wc.lpszClassName, "gui_bench", WS_POPUP, 0, 0, 868, 596, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (!parent) return std::fprintf(stderr, "gui_bench: no host window (no display?)\n"), 1;
  ShowWindow(parent, SW_SHOWNOACTIVATE);

  vst::AEffect* effect = framework::createEffect(host, controlIdentity(), "LumoControl.dll");
  if (!effect) return std::fprintf(stderr, "gui_bench: no Control\n"), 1;
  auto* adapter = static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(effect));
  auto* editor = dynamic_cast<gui::CGUIEditor*>(adapter->getEditorView());
  if (!editor || !editor->open(parent, -1, -1))
    return std::fprintf(stderr, "gui_bench: the editor did not open\n"), 1;
  gui::CGUIWindow* window = editor->getWindow();
  pump();
  // The timer's own ticks are left in the queue: the rounds below call the tick directly.
  for (int i = 0; i < 3; ++i) window->onTimer();

  const int rounds = 200;
  const double full = secondsPer(
      [&] {
        window->requestFullRedraw();
        window->onTimer();
      },
      rounds);
  const double blit = secondsPer([&] { window->getNative()->present(); }, rounds);
  const double idle = secondsPer([&] { window->onTimer(); }, rounds * 5);
  std::printf("full redraw %.3f ms, idle tick %.3f ms, blit %.3f ms\n", full * 1e3, idle * 1e3,
              blit * 1e3);
  std::printf("idle tick / full redraw = %.4f\nidle tick / blit = %.3f\n", idle / full,
              idle / blit);

  editor->close();
  effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
  DestroyWindow(parent);
  pump();
  return 0;
}
