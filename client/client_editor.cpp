/*
 * Builds the Client's editor window and keeps two of its lines current, the number and the link
 * status. buildGui files each label in mLabels under its Line, and the methods that write text
 * later go through that array and give up on a null entry, so a blocked window or a closed one
 * needs no special case there. A number change reaches its label directly on the thread that
 * opened the editor, and through a stored value and a flag that onTick collects from any other.
 * The status is polled instead, by onOpened and onTick.
 */
#include "client/client_editor.h"

#include <cmath>
#include <cstdio>

#include "client/plugin_client.h"
#include "framework/param.h"
#include "framework/version.h"
#include "gui/gui_window.h"
#include "gui/image_view.h"
#include "gui/label.h"
#include "gui/panel.h"
#include "gui/skin_image.h"

namespace {

using client::layout::kBlockedLines;
using client::layout::kLabelHeight;
using client::layout::kLabelWidth;
using client::layout::kLabelX;
using client::layout::kLines;
using client::layout::kNormalLines;
using client::layout::LineLook;

constexpr const char* kVersionFormat = "Version %ld.%ld.%ld";
constexpr long kVersion[3] = {framework::kVersionMajor, framework::kVersionMinor,
                              framework::kVersionPatch};

// The status line in the skin's colours: the logo's teal while linked, orange while the track
// passes its audio through.
struct Colour {
  float red, green, blue;
};
Colour statusColour(client::LinkState state) {
  if (state == client::LinkState::kLinked) return {0x35 / 255.0f, 0xb8 / 255.0f, 0xc9 / 255.0f};
  // Every state but kLinked lands here, so kWaiting and kAlone are orange as well.
  return {0xf2 / 255.0f, 0x8c / 255.0f, 0x28 / 255.0f};
}

// Falls back to the identifier itself when there is no client, parameter container or index table.
int numberIndexOf(CPluginClient* client) {
  CParamContainer* params = client ? client->getParamContainer() : nullptr;
  const std::uint32_t* table = params ? params->getIndexTable() : nullptr;
  return table ? static_cast<int>(table[CPluginClient::kNumberId]) : CPluginClient::kNumberId;
}

}  // namespace

CEditorView* createClientEditorView(PluginVST* adapter, CPluginBase* plugin, void* moduleInstance,
                                    int, int) {
  return new CClientEditor(adapter, static_cast<CPluginClient*>(plugin), moduleInstance);
}

CClientEditor::CClientEditor(PluginVST* adapter, CPluginClient* client, void* moduleInstance)
    : CGUIEditor(adapter, client, moduleInstance, kWidth, kHeight),
      mClient(client),
      mBlocked(client && client->isBlocked()),
      mNumberIndex(numberIndexOf(client)) {
  setRepaintPeriod(kRepaintMs);
}

CClientEditor::~CClientEditor() {
  // Closed while this object is still a CClientEditor: once the base destructor runs, virtual
  // calls no longer reach the onClosing override.
  close();
}

gui::CLabel* CClientEditor::label(Line line) const {
  return isOpen() && line >= 0 && line < kLineCount ? mLabels[line] : nullptr;
}

bool CClientEditor::onUiThread() const {
  // Relaxed order is enough, since only the thread that stored its own id can find it equal.
  // Before the first open the stored id matches no running thread.
  return mUiThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// ---- opening and closing

bool CClientEditor::open(void* parentWindow, int width, int height) {
  if (isOpen()) close();
  mUiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // The number is read after opening; what arrived while closed is stale.
  mNumberPending.store(false, std::memory_order_relaxed);
  mStatusShown = false;
  return CGUIEditor::open(parentWindow, width, height);
}

void CClientEditor::buildGui() {
  gui::CGUIWindow* window = getWindow();
  gui::CCanvas* canvas = getCanvas();
  if (!window || !canvas) return;
  // A state adds only its own lines; the entries of the other state must stay null for label() and
  // the writers.
  for (gui::CLabel*& l : mLabels) l = nullptr;

  gui::CSkinImage* background = new gui::CSkinImage(canvas, kBackgroundImage, kBundle);
  window->addImage(background);
  gui::CPage* page = new gui::CPage();
  window->addPage(page);
  gui::CPanel* panel = new gui::CPanel(this, {0, 0, kWidth, kHeight}, {0, 0, 0, 0});
  page->add(panel);
  panel->add(new gui::CImageView(this, {0, 0}, background));

  char version[64];
  std::snprintf(version, sizeof(version), kVersionFormat, kVersion[0], kVersion[1], kVersion[2]);
  auto addLine = [&](Line line) {
    const LineLook& look = kLines[line];
    gui::CLabel* l = new gui::CLabel(this, {kLabelX, look.y, kLabelWidth, kLabelHeight}, 0, 0);
    l->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    l->setFontSize(look.size);
    l->setText(line == kVersionLine ? version : look.text ? look.text : "");
    panel->add(l);
    mLabels[line] = l;
  };
  if (mBlocked) {
    for (Line line : kBlockedLines) addLine(line);
  } else {
    for (Line line : kNormalLines) addLine(line);
  }
}

void CClientEditor::onOpened() {
  if (mBlocked || !mClient) return;
  // The host index is passed back in, so the value takes the same path as a later change and is
  // shown at once on this thread.
  parameterChanged(mNumberIndex, mClient->getParameter(mNumberIndex, false));
  refreshStatus();
}

void CClientEditor::onClosing() {
  // The window deletes the labels next.
  for (gui::CLabel*& l : mLabels) l = nullptr;
  mStatus = client::ClientStatus();
  mStatusShown = false;
}

void CClientEditor::onTick() {
  if (!isOpen() || mBlocked) return;
  // The flag is lowered before the value is read: a number stored in between raises it again and
  // is shown by the next tick, not lost.
  if (mNumberPending.exchange(false, std::memory_order_acquire))
    showNumber(mPendingNumber.load(std::memory_order_relaxed));
  refreshStatus();
}

// ---- the Client's changes

void CClientEditor::parameterChanged(int index, float value) {
  if (mBlocked || index != mNumberIndex) return;
  if (onUiThread()) {
    if (isOpen()) showNumber(value);
    return;
  }
  // Another thread: the UI thread's next tick shows it.
  mPendingNumber.store(value, std::memory_order_relaxed);
  // Raised after the value is stored; release here pairs with the acquire in onTick, which
  // therefore reads this value or a newer one.
  mNumberPending.store(true, std::memory_order_release);
}

void CClientEditor::showNumber(float value) {
  gui::CLabel* l = mLabels[kNumberLine];
  // Numbers are 0..127; anything else (no number, or a value no Client has) is not shown.
  if (!l || !std::isfinite(value) || value < 0.0f || value >= 128.0f) return;
  // The 0.1 keeps a float just under a whole number from being cut to the one below: 3.95 becomes
  // 4.05, then 4, and is shown as 5.
  const unsigned long number = static_cast<unsigned long>(value + 0.1f) + 1;
  char text[64];
  std::snprintf(text, sizeof(text), "Number of this Instance: %lu", number);
  l->setText(text);
}

void CClientEditor::refreshStatus() {
  gui::CLabel* l = mLabels[kStatusLine];
  if (!l || !mClient) return;
  const client::ClientStatus now = client::queryStatus(*mClient);
  // An unchanged status leaves the label alone; mStatusShown forces the first write after opening,
  // even when the status equals the default record.
  if (mStatusShown && now == mStatus) return;
  mStatus = now;
  mStatusShown = true;
  const Colour colour = statusColour(now.state);
  l->setColor(colour.red, colour.green, colour.blue, 1.0f);
  l->setText(client::statusText(now).c_str());
}
