// fx_editor and its variants: an effect with an editor, processing like fx_gain on two
// channels. FX_EDITOR_WIDTH/HEIGHT set the size, FX_EDITOR_LAZY hides the rectangle until the
// editor is open, FX_EDITOR_NO_RECT never gives one (its window keeps the default size),
// FX_EDITOR_RESIZES asks the host for kResizeWidth x kResizeHeight while opening.
#include <cstdio>

#include "tests/plugins/editor_window.h"
#include "tests/plugins/fixture_base.h"

#ifndef FX_EDITOR_WIDTH
#define FX_EDITOR_WIDTH kEditorWidth
#endif
#ifndef FX_EDITOR_HEIGHT
#define FX_EDITOR_HEIGHT kEditorHeight
#endif

namespace fixtures {
namespace {

vst::ERect makeRect(int width, int height) {
  return vst::ERect{0, 0, static_cast<vst::int16>(height), static_cast<vst::int16>(width)};
}

class CEditor : public vst::CVstEditor {
 public:
  explicit CEditor(vst::CVstEffect* effect)
      : CVstEditor(effect), mRect(makeRect(FX_EDITOR_WIDTH, FX_EDITOR_HEIGHT)) {}
  ~CEditor() override { closeEditorWindow(mWindow); }

  bool getRect(vst::ERect** rect) override {
#ifdef FX_EDITOR_NO_RECT
    *rect = nullptr;
    return false;
#endif
#ifdef FX_EDITOR_LAZY
    if (!mParent) {
      *rect = nullptr;
      return false;
    }
#endif
    *rect = &mRect;
    return true;
  }

  bool open(void* parent) override {
    CVstEditor::open(parent);
    closeEditorWindow(mWindow);
    mWindow = openEditorWindow(parent, mRect.right - mRect.left, mRect.bottom - mRect.top);
#ifdef FX_EDITOR_RESIZES
    mEffect->sizeWindow(kResizeWidth, kResizeHeight);
    mRect = makeRect(kResizeWidth, kResizeHeight);
    resizeEditorWindow(mWindow, kResizeWidth, kResizeHeight);
#endif
    return true;
  }

  void close() override {
    closeEditorWindow(mWindow);
    mWindow = nullptr;
    CVstEditor::close();
  }

 private:
  vst::ERect mRect;
  void* mWindow = nullptr;
};

class CEditorEffect : public CFixture {
 public:
  explicit CEditorEffect(vst::HostCallback host) : CFixture(host, kEditorId, 1, 1, 2, 2) {
    setParameter(0, kGainDefault);
    setEditor(new CEditor(this));
  }

  void getParameterName(vst::int32, char* text) override { std::snprintf(text, 8, "Gain"); }

 protected:
  void render(float** in, float** out, int frames) override {
    const float gain = 2.0f * param(0);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < frames; ++i) out[k][i] = in[k][i] * gain;
  }
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CEditorEffect>(host); }
VST_MAIN_ALIAS()
