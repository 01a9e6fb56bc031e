// The Client's editor on the headless window: the number it shows (also after a restored
// chunk), the maximum-instances message of a blocked Client, and the status line in each of its
// states while Controls come, link, unlink and go. The editor opens and closes while the Client
// processes on another thread.
#include "client/client_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/plugin_entry.h"
#include "framework/plugin_vst.h"
#include "framework/version.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/label.h"
#include "gui/native_window_headless.h"
#include "tests/unit/client/client_test_support.h"
#include "tests/unit/framework/support.h"
#include "vst/effect_base.h"

namespace {

using clienttest::Bytes;

// ---- the editor

// A LumoClient as a host has it, made through the deliverable's identity so that its adapter
// creates the real editor.
class CEditedClient {
 public:
  CEditedClient() {
    setenv(gui::kHeadlessEditorVariable, "1", 1);
    effect = framework::createEffect(fwtest::hostCallback, clientIdentity(), "LumoClient.dll");
    if (!effect) return;
    adapter = static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(effect));
    client = static_cast<CPluginClient*>(adapter->getPlugin());
    editor = dynamic_cast<CClientEditor*>(adapter->getEditorView());
  }
  ~CEditedClient() {
    if (effect) fwtest::closeEffect(effect);
  }
  CEditedClient(const CEditedClient&) = delete;
  CEditedClient& operator=(const CEditedClient&) = delete;

  bool open() {
    if (!editor || !editor->open(&host, -1, -1)) return false;
    tick();
    return true;
  }
  void tick() {
    auto* native = static_cast<gui::CHeadlessWindow*>(editor->getWindow()->getNative());
    native->advanceClock(100.0);
    native->tick();
  }
  std::string text(CClientEditor::Line line) {
    gui::CLabel* l = editor->label(line);
    return l ? l->getText() : "<none>";
  }
  std::string status() {
    tick();
    return text(CClientEditor::kStatusLine);
  }
  // Every label's text from the top of the window down.
  std::vector<std::string> shownLines() {
    std::vector<std::pair<int, std::string>> byY;
    for (int i = 0; i < CClientEditor::kLineCount; ++i) {
      if (gui::CLabel* l = editor->label(static_cast<CClientEditor::Line>(i)))
        byY.emplace_back(l->getRect().y, l->getText());
    }
    std::sort(byY.begin(), byY.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> lines;
    for (const auto& e : byY) lines.push_back(e.second);
    return lines;
  }
  Bytes chunk() {
    void* data = nullptr;
    const auto size = effect->dispatcher(effect, vst::effGetChunk, 0, 0, &data, 0.0f);
    if (size <= 0 || !data) return Bytes();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return Bytes(bytes, bytes + size);
  }
  int restore(const Bytes& chunk) {
    return static_cast<int>(effect->dispatcher(effect, vst::effSetChunk, 0,
                                               static_cast<vst::intptr>(chunk.size()),
                                               const_cast<std::uint8_t*>(chunk.data()), 0.0f));
  }

  gui::CHeadlessHost host;
  vst::AEffect* effect = nullptr;
  PluginVST* adapter = nullptr;
  CPluginClient* client = nullptr;
  CClientEditor* editor = nullptr;
};

class ClientEditor : public clienttest::HubTest {};

TEST_F(ClientEditor, ShowsItsLinesInPlaceOverTheBackground) {
  CEditedClient c;
  ASSERT_NE(c.editor, nullptr);
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.editor->getWindow()->getWidth(), 451);
  EXPECT_EQ(c.editor->getWindow()->getHeight(), 300);
  const std::string version = std::string("Version ") + framework::kVersionText;
  const struct {
    CClientEditor::Line line;
    int y, size;
    const char* text;
  } lines[] = {
      {CClientEditor::kNumberLine, 80, 16, "Number of this Instance: 1"},
      {CClientEditor::kStatusLine, 60, 12, "No LumoControl in this process"},
      {CClientEditor::kVersionLine, 110, 12, version.c_str()},
      {CClientEditor::kProductLine, 130, 12, "LumoClient"},
      {CClientEditor::kCreditLine, 20, 12, "VST PlugIn Technology by Steinberg"},
      {CClientEditor::kNoticeLine, 40, 12, "(c) 2026 Korvane. All rights reserved."},
  };
  for (const auto& l : lines) {
    gui::CLabel* label = c.editor->label(l.line);
    ASSERT_NE(label, nullptr) << l.text;
    EXPECT_EQ(label->getRect(), (gui::CRect{1, l.y, 441, 16})) << l.text;
    EXPECT_EQ(label->getFontSize(), l.size) << l.text;
    EXPECT_EQ(label->getText(), l.text);
  }
  EXPECT_EQ(c.editor->label(CClientEditor::kBlockedLine1), nullptr);
  c.editor->close();
  EXPECT_EQ(c.editor->label(CClientEditor::kNumberLine), nullptr);
}

// A chunk saved by the Client numbered 4, restored into a fresh Client that got 0 while no other
// Client has 4, with the editor opened before the restore (the renumber shows it) or after (the
// editor reads the number when it opens).
TEST_F(ClientEditor, RestoredNumberFourShowsAsFive) {
  for (const bool openFirst : {true, false}) {
    SCOPED_TRACE(openFirst ? "editor open before the restore" : "editor opened after");
    Bytes saved;
    {
      std::vector<std::unique_ptr<CEditedClient>> five;
      for (int i = 0; i < 5; ++i) five.push_back(std::make_unique<CEditedClient>());
      ASSERT_EQ(five[4]->client->getNumber(), 4);
      saved = five[4]->chunk();
    }
    ASSERT_EQ(saved.size(), CPluginClient::kChunkSize);
    CEditedClient fresh;
    ASSERT_EQ(fresh.client->getNumber(), 0);
    if (openFirst) {
      ASSERT_TRUE(fresh.open());
      EXPECT_EQ(fresh.text(CClientEditor::kNumberLine), "Number of this Instance: 1");
    }
    ASSERT_EQ(fresh.restore(saved), 1);
    EXPECT_EQ(fresh.client->getNumber(), 4);
    if (!openFirst) {
      ASSERT_TRUE(fresh.open());
    }
    fresh.tick();
    EXPECT_EQ(fresh.text(CClientEditor::kNumberLine), "Number of this Instance: 5");
    EXPECT_EQ(fresh.status(), "No LumoControl in this process");
  }
}

// b restores the number a carries: the two swap, and the row that linked that number now
// reaches b. Both windows show it, a's through the renumber message b sent.
TEST_F(ClientEditor, SwappedNumbersAndTheRowThatFollowsShowInBothWindows) {
  CEditedClient a, b;
  ASSERT_EQ(a.client->getNumber(), 0);
  ASSERT_EQ(b.client->getNumber(), 1);
  auto control = std::make_unique<CTestControl>();
  control->rowNames[4] = "ZamComp";
  control->setParameter(CTestControl::kClientBase + 4, 1.0f, 0, false);
  ASSERT_TRUE(a.open());
  ASSERT_TRUE(b.open());
  EXPECT_EQ(a.status(), "Linked to LumoControl 1, row 5: ZamComp");
  EXPECT_EQ(b.status(), "Not linked: choose 2 in a LumoControl row's Client menu");

  ASSERT_EQ(b.restore(clienttest::clientChunk(0)), 1);
  EXPECT_EQ(a.text(CClientEditor::kNumberLine), "Number of this Instance: 2");
  EXPECT_EQ(b.text(CClientEditor::kNumberLine), "Number of this Instance: 1");
  EXPECT_EQ(a.status(), "Not linked: choose 2 in a LumoControl row's Client menu");
  EXPECT_EQ(b.status(), "Linked to LumoControl 1, row 5: ZamComp");
}

TEST_F(ClientEditor, BlockedClientShowsTheMaximumInstancesMessageAndGivesNoChunk) {
  hub.setClientCount(128);  // the hub is full
  {
    CEditedClient c;
    ASSERT_NE(c.editor, nullptr);
    ASSERT_TRUE(c.client->isBlocked());
    ASSERT_TRUE(c.editor->isBlocked());
    ASSERT_TRUE(c.open());
    const std::vector<std::string> expected = {"LumoClient",
                                               "You have reached the maximum number of instances.",
                                               "Please close this instance."};
    EXPECT_EQ(c.shownLines(), expected);
    EXPECT_EQ(c.editor->label(CClientEditor::kBlockedLine1)->getRect(),
              (gui::CRect{1, 90, 441, 16}));
    EXPECT_EQ(c.editor->label(CClientEditor::kBlockedLine2)->getRect(),
              (gui::CRect{1, 50, 441, 16}));
    // A number shown by the Client changes nothing.
    c.client->setParameter(CPluginClient::kNumberId, 0.0f, 0, false);
    c.tick();
    EXPECT_EQ(c.shownLines(), expected);
    EXPECT_TRUE(c.chunk().empty());
  }
  hub.setClientCount(0);
}

// The status line follows the hub on the editor's ticks while Controls come, link the Client,
// unlink it and close.
TEST_F(ClientEditor, StatusLineFollowsControlsThatComeLinkUnlinkAndClose) {
  auto other = clienttest::makeClient();  // number 0
  CEditedClient c;
  ASSERT_EQ(c.client->getNumber(), 1);
  ASSERT_TRUE(c.open());
  const int link = c.client->getNumber() + 1;
  EXPECT_EQ(c.status(), "No LumoControl in this process");

  auto first = std::make_unique<CTestControl>();
  EXPECT_EQ(c.status(), "Not linked: choose 2 in a LumoControl row's Client menu");
  auto second = std::make_unique<CTestControl>();
  ASSERT_EQ(second->number(), 1);

  second->rowNames[2] = "ZamComp";
  second->setParameter(CTestControl::kClientBase + 2, static_cast<float>(link), 0, false);
  EXPECT_EQ(c.status(), "Linked to LumoControl 2, row 3: ZamComp");
  // Another row of another Control links the other Client: nothing changes here.
  first->setParameter(CTestControl::kClientBase + 0, 1.0f, 0, false);
  EXPECT_EQ(c.status(), "Linked to LumoControl 2, row 3: ZamComp");
  // The row's plug-in changes.
  second->rowNames[2] = "Delay";
  EXPECT_EQ(c.status(), "Linked to LumoControl 2, row 3: Delay");

  second->setParameter(CTestControl::kClientBase + 2, 0.0f, 0, false);
  EXPECT_EQ(c.status(), "Not linked: choose 2 in a LumoControl row's Client menu");
  first->setParameter(CTestControl::kClientBase + 5, static_cast<float>(link), 0, false);
  EXPECT_EQ(c.status(), "Linked to LumoControl 1, row 6: no plug-in loaded");

  // The linking Control closes (its rows are unlinked first); the other stays.
  first.reset();
  EXPECT_EQ(c.status(), "Not linked: choose 2 in a LumoControl row's Client menu");
  second.reset();
  EXPECT_EQ(c.status(), "No LumoControl in this process");

  // The editor closed and opened again starts from the hub as it is.
  c.editor->close();
  auto third = std::make_unique<CTestControl>();
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.text(CClientEditor::kStatusLine),
            "Not linked: choose 2 in a LumoControl row's Client menu");
}

// A number shown from another thread is kept for the UI thread's next tick.
TEST_F(ClientEditor, NumberShownFromAnotherThreadAppearsOnTheNextTick) {
  CEditedClient c;
  ASSERT_TRUE(c.open());
  c.client->registry().sendRenumber(0, 0, 6);  // the Client is now 6; shown at once on this thread
  EXPECT_EQ(c.text(CClientEditor::kNumberLine), "Number of this Instance: 7");
  std::thread([&] { c.editor->parameterChanged(CPluginClient::kNumberId, 9.0f); }).join();
  EXPECT_EQ(c.text(CClientEditor::kNumberLine), "Number of this Instance: 7");
  c.tick();
  EXPECT_EQ(c.text(CClientEditor::kNumberLine), "Number of this Instance: 10");
  // Values no Client number takes are not shown.
  for (float bad : {-1.0f, 128.0f, 1e30f, std::nanf("")}) {
    c.editor->parameterChanged(CPluginClient::kNumberId, bad);
    EXPECT_EQ(c.text(CClientEditor::kNumberLine), "Number of this Instance: 10") << bad;
  }
}

// The editor opens, ticks and closes again and again while the Client's track plays on another
// thread, linked to a Control row and unlinked, and while its number is shown from yet another.
TEST_F(ClientEditor, OpensAndClosesWhileTheClientProcessesOnAnotherThread) {
  CEditedClient c;
  auto control = std::make_unique<CTestControl>();
  for (std::string& name : control->rowNames) name = "Gain";
  const int link = c.client->getNumber() + 1;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    float in[2][64] = {}, out[2][64] = {};
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    while (!stop.load()) c.effect->processReplacing(c.effect, inputs, outputs, 64);
  });
  std::thread shower([&] {
    while (!stop.load())
      c.client->showParameter(CPluginClient::kNumberId, static_cast<float>(c.client->getNumber()));
  });
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(c.open());
    const int row = (round / 2) % 8;  // linked on even rounds, unlinked on odd ones
    control->setParameter(CTestControl::kClientBase + row,
                          round % 2 ? 0.0f : static_cast<float>(link), 0, false);
    for (int t = 0; t < 3; ++t) c.tick();
    const std::string status = c.text(CClientEditor::kStatusLine);
    if (round % 2) {
      EXPECT_EQ(status, "Not linked: choose 1 in a LumoControl row's Client menu");
    } else {
      EXPECT_EQ(status, "Linked to LumoControl 1, row " + std::to_string(row + 1) + ": Gain");
    }
    EXPECT_EQ(c.text(CClientEditor::kNumberLine), "Number of this Instance: 1");
    c.editor->close();
  }
  stop.store(true);
  audio.join();
  shower.join();
  EXPECT_GT(control->blocks.load(), 0);
}

}  // namespace
