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

  struct Gesture {
    int row;
    int index;
    bool begin;
  };
  // The owner's own host: answers each question with the opcode plus the value asked, so that
  // a test sees which host answered and with what it was asked.
  class COwnHost final : public CHostedTransport {
   public:
    vst::intptr base = 0;  // 0: the owner has no host
    vst::intptr askHost(vst::int32 opcode, vst::intptr value) override {
      return base ? base + 100 * opcode + value : 0;
    }
  };

  double rate = 44100.0;
  COwnHost ownHost;
  Gesture gestures[kMaxNotes] = {};
  int gestureCount = 0;
  std::atomic<int> displayChanges{0};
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
  void hostedParameterGesture(int row, int index, bool begin) override {
    if (gestureCount < kMaxNotes) gestures[gestureCount] = {row, index, begin};
    ++gestureCount;
  }
  void hostedDisplayChanged(int) override { displayChanges.fetch_add(1); }
  CHostedTransport* hostedOwnHost() override { return &ownHost; }
  void editorStateChanged(int row, int open) override {
    if (editorStateCount < kMaxNotes) editorStates[editorStateCount] = {row, open};
    ++editorStateCount;
  }
};
