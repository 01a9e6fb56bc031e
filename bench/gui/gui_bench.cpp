// The editor's paint loop on the Control's Main page (868 x 596, the real skins and widgets):
// one tick with nothing dirty against one full redraw, and against one blit of the back buffer
// to the window, as ratios measured in the same run. An idle editor should cost about one blit
// per tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "control/plugin.h"
#include "framework/plugin_entry.h"
#include "framework/plugin_vst.h"
#include "gui/gui_editor.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/native_window_headless.h"
#include "gui/panel.h"
#include "gui/widget.h"
#include "vst/effect_base.h"

namespace {

vst::intptr VST_CALL host(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float) {
  return opcode == vst::audioMasterVersion ? vst::kHostVersion : 0;
}

// A Control made through the deliverable's identity, its editor open on the headless window.
struct OpenEditor {
  OpenEditor() {
    setenv(gui::kHeadlessEditorVariable, "1", 1);
    effect = framework::createEffect(host, controlIdentity(), "LumoControl.so");
    if (!effect) return;
    auto* adapter = static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(effect));
    editor = dynamic_cast<gui::CGUIEditor*>(adapter->getEditorView());
    if (!editor || !editor->open(&parent, -1, -1)) {
      editor = nullptr;
      return;
    }
    window = editor->getWindow();
    native = static_cast<gui::CHeadlessWindow*>(window->getNative());
    for (int i = 0; i < 3; ++i) native->tick();  // the first tick draws everything
  }
  ~OpenEditor() {
    if (editor) editor->close();
    if (effect) effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
  }
  bool ready() const { return native != nullptr; }
  void idleTick() { native->tick(); }
  void fullRedraw() {
    window->requestFullRedraw();
    native->tick();
  }

  vst::AEffect* effect = nullptr;
  gui::CGUIEditor* editor = nullptr;
  gui::CGUIWindow* window = nullptr;
  gui::CHeadlessWindow* native = nullptr;
  gui::CHeadlessHost parent;
};

template <typename F>
double secondsPer(F&& f, int rounds) {
  for (int i = 0; i < rounds / 10 + 1; ++i) f();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return d.count() / rounds;
}

void BM_FullRedraw(benchmark::State& state) {
  OpenEditor e;
  if (!e.ready()) return state.SkipWithError("the editor did not open");
  for (auto _ : state) e.fullRedraw();
  state.counters["presents"] = e.native->presents();
}
BENCHMARK(BM_FullRedraw);

// Per idle tick: x_full_redraw (idle / full redraw) and x_blit (idle / one present).
void BM_IdleTick(benchmark::State& state) {
  OpenEditor e;
  if (!e.ready()) return state.SkipWithError("the editor did not open");
  const double full = secondsPer([&] { e.fullRedraw(); }, 200);
  const double blit = secondsPer([&] { e.native->present(); }, 200);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) e.idleTick();
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  const double idle = d.count() / static_cast<double>(state.iterations());
  state.counters["x_full_redraw"] = idle / full;
  state.counters["x_blit"] = idle / blit;
}
BENCHMARK(BM_IdleTick);

// Every widget of the page changed at once (a restored project): each is repainted in its own
// place with what lies under and over it. x_full_redraw: that tick / one full redraw.
void BM_EveryWidgetChanged(benchmark::State& state) {
  OpenEditor e;
  if (!e.ready()) return state.SkipWithError("the editor did not open");
  gui::CPanel* panel = e.window->getShownPage()->at(0);
  auto markAll = [&] {
    for (int i = 0; i < panel->count(); ++i) panel->at(i)->setDirty();
  };
  const double full = secondsPer([&] { e.fullRedraw(); }, 200);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    markAll();
    e.idleTick();
  }
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  const double every = d.count() / static_cast<double>(state.iterations());
  state.counters["widgets"] = panel->count();
  state.counters["x_full_redraw"] = every / full;
}
BENCHMARK(BM_EveryWidgetChanged);

}  // namespace

BENCHMARK_MAIN();
