#include "rowhost/row_server.h"

// A plug-in's fault ends the process by its signal, which the Control reads as a crash.
void PrepareForPluginFaults() {}
