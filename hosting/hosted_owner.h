// CHostedOwner: what a hosted plug-in's object tells the object that owns it (the Control), and
// what it asks of it. hosting/ knows its owner only through this.
#pragma once

#include "platform/realtime.h"
#include "vst/aeffect.h"

// The host whose block a row's plug-in is processing right now: the plug-in's questions about
// that block (audioMasterGetTime with its flags, audioMasterGetCurrentProcessLevel,
// audioMasterGetAutomationState) get that host's own answers, asked at the moment the plug-in
// asks. A Client's block is answered by the Client's host, the Control's own track by the
// Control's.
class CHostedTransport {
 public:
  // Whatever thread the plug-in asks from, audio threads included: opcode is one of the three
  // above, value the plug-in's (the time flags). The host's answer, 0 when it gives none.
  virtual vst::intptr askHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME = 0;

 protected:
  ~CHostedTransport() = default;
};

class CHostedOwner {
 public:
  // Whatever thread the plug-in reports from (its editor, its audio thread, effSetChunk): the
  // plug-in moved one of its own parameters.
  virtual void hostedParameterChanged(int row, int parameter, float value) LUMO_REALTIME = 0;
  // The thread the plug-in's editor runs on: the user took hold of (begin) or let go of one of
  // the plug-in's parameters. By default nobody hears of it.
  virtual void hostedParameterGesture(int row, int parameter, bool begin) {
    (void)row, (void)parameter, (void)begin;
  }
  // Any thread, audio threads included: the plug-in changed what it shows or reports (its
  // program and parameter names, its latency). The owner looks again on its next UI turn.
  virtual void hostedDisplayChanged(int row) LUMO_REALTIME { (void)row; }
  // UI thread: the row's editor window opened (1) or closed (0).
  virtual void editorStateChanged(int row, int open) = 0;
  // Any thread: the rate the owner's host runs at, which the hosted plug-in runs at too.
  virtual double hostedSampleRate() = 0;
  // UI thread: the row's plug-in, which runs in a process of its own, stopped (crashed, ended or
  // stopped answering); the row passes its audio through from then on. The row's object says
  // which plug-in and how (CRemoteHostedPlugin::GetStopText).
  virtual void hostedProcessStopped(int /*row*/) {}
  // The host that answers the plug-in when no one is processing its row (its editor and idle
  // calls, or no block under way): the owner's own. Null answers 0 to everything.
  virtual CHostedTransport* hostedOwnHost() LUMO_REALTIME { return nullptr; }

 protected:
  ~CHostedOwner() = default;
};
