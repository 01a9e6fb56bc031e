// CClientEditor: the Client's small fixed window. It tells the user the number to choose in a
// Control row's Client menu ("Number of this Instance: 5" for number 4), and on a status line
// what the Client is connected to: the Control and row that link it, or that it waits for a
// row, or that no Control runs in this process. A Client that found no room in the hub shows
// the maximum-instances message instead and nothing else.
//
// Threads: everything runs on the UI thread (the thread that opened the editor), except
// parameterChanged, which hosts and other instances may call from their own threads; such a
// call only stores the number and raises a flag (no lock, no allocation), and the window's next
// tick shows it. The status line is asked of the hub on every tick, on the UI thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "client/client_layout.h"
#include "client/client_status.h"
#include "client/editor_factory.h"
#include "gui/gui_editor.h"

class CPluginClient;

namespace gui {
class CLabel;
}

class CClientEditor : public gui::CGUIEditor {
 public:
  static constexpr int kWidth = client::layout::kWidth;
  static constexpr int kHeight = client::layout::kHeight;
  static constexpr float kRepaintMs = 40.0f;
  static constexpr int kBackgroundImage = 137;
  static constexpr const char* kBundle = "com.korvane.lumoclient";
  // The lines, placed by client::layout::kLines.
  using Line = client::layout::Line;
  static constexpr Line kNumberLine = client::layout::kNumberLine;
  static constexpr Line kStatusLine = client::layout::kStatusLine;
  static constexpr Line kVersionLine = client::layout::kVersionLine;
  static constexpr Line kProductLine = client::layout::kProductLine;
  static constexpr Line kCreditLine = client::layout::kCreditLine;
  static constexpr Line kNoticeLine = client::layout::kNoticeLine;
  static constexpr Line kBlockedLine1 = client::layout::kBlockedLine1;
  static constexpr Line kBlockedLine2 = client::layout::kBlockedLine2;
  static constexpr int kLineCount = client::layout::kLineCount;

  // UI thread. client is the Client this editor shows; its blocked flag is read here.
  CClientEditor(PluginVST* adapter, CPluginClient* client, void* moduleInstance);
  ~CClientEditor() override;

  bool open(void* parentWindow, int width, int height) override;
  void onOpened() override;
  void onClosing() override;
  void onTick() override;
  void buildGui() override;
  // Any thread; see the class comment.
  void parameterChanged(int index, float value) override;

  bool isBlocked() const { return mBlocked; }
  // The label of a line while the window is open; null otherwise and for lines of the other
  // state.
  gui::CLabel* label(Line line) const;
  // What the status line shows now (empty while closed or blocked).
  const client::ClientStatus& status() const { return mStatus; }

 private:
  bool onUiThread() const;
  void showNumber(float value);
  void refreshStatus();

  CPluginClient* mClient;
  const bool mBlocked;
  const int mNumberIndex;  // the host index of the number identifier
  gui::CLabel* mLabels[kLineCount] = {};
  client::ClientStatus mStatus;
  bool mStatusShown = false;
  std::atomic<std::thread::id> mUiThread{};

  // A number shown from another thread: the value, then the flag (release).
  std::atomic<float> mPendingNumber{0.0f};
  std::atomic<bool> mNumberPending{false};
};
