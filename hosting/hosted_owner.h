// CHostedOwner: what a hosted plug-in's object tells the object that owns it (the Control), and
// the one thing it asks of it. hosting/ knows its owner only through this.
#pragma once

#include "platform/realtime.h"

class CHostedOwner {
 public:
  // Whatever thread the plug-in reports from (its editor, its audio thread, effSetChunk): the
  // plug-in moved one of its own parameters.
  virtual void hostedParameterChanged(int row, int parameter, float value) LUMO_REALTIME = 0;
  // UI thread: the row's editor window opened (1) or closed (0).
  virtual void editorStateChanged(int row, int open) = 0;
  // Any thread: the rate the owner's host runs at, which the hosted plug-in runs at too.
  virtual double hostedSampleRate() = 0;
  // UI thread: the row's plug-in, which runs in a process of its own, stopped (crashed, ended or
  // stopped answering); the row passes its audio through from then on. The row's object says
  // which plug-in and how (CRemoteHostedPlugin::GetStopText).
  virtual void hostedProcessStopped(int /*row*/) {}

 protected:
  ~CHostedOwner() = default;
};
