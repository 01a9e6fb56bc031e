// An owner for hosted plug-ins that records what it is told, in fixed arrays so that it may be
// told from the audio thread too.
#pragma once

#include <atomic>

#include "hosting/hosted_owner.h"

class CTestOwner final : public CHostedOwner {
 public:
  static constexpr int kMaxNotes = 64;
  struct Automation {
    int row;
    int index;
    float value;
  };
  struct EditorState {
    int row;
    int open;
  };

  double rate = 44100.0;
  Automation automation[kMaxNotes] = {};
  std::atomic<int> automations{0};
  EditorState editorStates[kMaxNotes] = {};
  int editorStateCount = 0;

  double hostedSampleRate() override { return rate; }
  void hostedParameterChanged(int row, int index, float value) override {
    int n = automations.load(std::memory_order_relaxed);
    if (n < kMaxNotes) automation[n] = {row, index, value};
    automations.store(n + 1, std::memory_order_release);
  }
  void editorStateChanged(int row, int open) override {
    if (editorStateCount < kMaxNotes) editorStates[editorStateCount] = {row, open};
    ++editorStateCount;
  }
};
