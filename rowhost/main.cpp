// LumoRowHost: runs one Control row's plug-in in a process of its own. Started by the Control
// with the name of the row's shared segment; ends when the Control says so or goes away.
#include <cstring>

#include "hosting/row_channel.h"
#include "rowhost/row_server.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--segment") != 0) return 2;
  PrepareForPluginFaults();
  rowchannel::CRowChannel channel;
  if (!channel.Attach(argv[2])) return 3;
  CRowServer server(channel);
  return server.Run();
}
