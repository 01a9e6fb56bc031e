// On Windows each hosted editor window's own timer gives the plug-in its idle calls.
#include "hosting/hosted_plugin.h"

void CHostedPlugin::IdleEditors() {}
