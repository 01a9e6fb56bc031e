#include "hosting/hosted_plugin.h"
#include "rowhost/row_server.h"

// The editor windows here are X11 windows without a timer of their own.
void PumpUserInterface() {
  CHostedPlugin::IdleEditors();
}
