// LumoClient's editor as a host opens it: loaded from its file through the host kit, in a host
// window (on Windows the real one on the virtual display, natively the headless one), looked at
// in captures. The status line says in colour and length what the Client is connected to: teal
// while a LumoControl row of this process links it, orange and long while it waits for a row,
// orange and short while no LumoControl runs in the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/client_layout.h"
#include "framework/byte_layout.h"
#include "tests/integration/control_setup.h"
#include "tools/hostkit/hostkit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using PluginPtr = std::unique_ptr<hostkit::CPlugin>;

constexpr int kWidth = 451, kHeight = 300;
constexpr int kClientRowBase = 112;  // the Control's parameter of row 0's Client link

PluginPtr openPlugin(const char* name) {
  std::string error;
  PluginPtr plugin = hostkit::load(hostkit::libraryPath(name), &error);
  if (!plugin) {
    ADD_FAILURE() << error;
    return plugin;
  }
  plugin->start();
  return plugin;
}

Bytes clientChunk(std::int32_t number) {
  Bytes chunk(4116, 0);
  framework::CLayoutWriter w(chunk.data(), chunk.size());
  w.u32(0, 1);
  w.u32(4, 4116);
  w.i32(8, ('L' << 24) | ('u' << 16) | ('m' << 8) | 'o');
  w.i32(12, 0x10102);
  w.i32(16, number);
  return chunk;
}

// What the pixels of a line's band (toolkit y up to y + 15) show.
struct Band {
  int teal = 0, orange = 0;
  int left = kWidth, right = -1;  // columns with coloured text
  std::vector<std::uint8_t> pixels;
};

class EditorView {
 public:
  explicit EditorView(hostkit::CPlugin& plugin) {
    std::string error;
    editor = hostkit::CEditorHost::open(plugin, &error);
    EXPECT_NE(editor, nullptr) << error;
  }
  Band band(int toolkitY) {
    Band b;
    if (!editor) return b;
    editor->runTicks(3);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!editor->capture(&rgba, &w, &h) || w != kWidth || h != kHeight) {
      ADD_FAILURE() << "no capture of " << kWidth << " x " << kHeight << " (" << w << " x " << h
                    << ")";
      return b;
    }
    for (int row = editor->clientRow(toolkitY + 15); row <= editor->clientRow(toolkitY); ++row) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(row) * w + x)];
        b.pixels.insert(b.pixels.end(), p, p + 3);
        const int r = p[0], g = p[1], bl = p[2];
        const bool teal = bl > r + 60 && g > r + 50;
        const bool orange = r > bl + 80 && r > g + 20;
        b.teal += teal;
        b.orange += orange;
        if (teal || orange) {
          b.left = std::min(b.left, x);
          b.right = std::max(b.right, x);
        }
      }
    }
    return b;
  }
  Band status() { return band(client::layout::kLines[client::layout::kStatusLine].y); }

  std::unique_ptr<hostkit::CEditorHost> editor;
};

void expectAlone(Band b) {
  EXPECT_GT(b.orange, 50);
  EXPECT_EQ(b.teal, 0);
  EXPECT_LT(b.right - b.left, 200) << "a short orange line";
}
void expectWaiting(Band b) {
  EXPECT_GT(b.orange, 50);
  EXPECT_EQ(b.teal, 0);
  EXPECT_GT(b.right - b.left, 250) << "a long orange line";
}
void expectLinked(Band b) {
  EXPECT_GT(b.teal, 50);
  EXPECT_EQ(b.orange, 0);
}

TEST(ClientEditorInAHost, ShowsTheRestoredNumberAndWhatTheClientIsConnectedTo) {
  PluginPtr client = openPlugin("LumoClient");
  ASSERT_TRUE(client);
  EditorView view(*client);
  ASSERT_TRUE(view.editor);
  EXPECT_EQ(view.editor->width(), kWidth);
  EXPECT_EQ(view.editor->height(), kHeight);
  expectAlone(view.status());

  // Number 0 shows as 1; number 4, restored from a chunk, as 5: the number's band changes and
  // nothing else does.
  const Band one = view.band(80), version = view.band(110);
  ASSERT_EQ(client->setChunk(clientChunk(4)), 1);
  EXPECT_NE(view.band(80).pixels, one.pixels);
  EXPECT_EQ(view.band(110).pixels, version.pixels);

  // A Control whose row 3 links number 4 (link value 5).
  PluginPtr control = openPlugin("LumoControl");
  ASSERT_TRUE(control);
  expectWaiting(view.status());
  control->setParameter(kClientRowBase + 2, 5.0f);
  expectLinked(view.status());
  control->setParameter(kClientRowBase + 2, 0.0f);
  expectWaiting(view.status());
  control->setParameter(kClientRowBase + 5, 5.0f);
  expectLinked(view.status());
  // The linking Control closes while the editor is open.
  control.reset();
  expectAlone(view.status());
}

// The 129th Client finds no room: its window shows the maximum-instances lines, no number and no
// status line.
TEST(ClientEditorInAHost, BlockedClientShowsNoNumberAndNoStatus) {
  std::vector<PluginPtr> clients;
  for (int i = 0; i < 129; ++i) {
    clients.push_back(openPlugin("LumoClient"));
    ASSERT_TRUE(clients.back());
  }
  EXPECT_TRUE(clients.back()->getChunk().empty());
  EditorView blocked(*clients.back());
  ASSERT_TRUE(blocked.editor);
  const Band status = blocked.status();
  EXPECT_EQ(status.teal + status.orange, 0);
  EditorView normal(*clients.front());
  ASSERT_TRUE(normal.editor);
  // The number line's band is empty in the blocked window, and the line at 90 is not.
  EXPECT_NE(blocked.band(80).pixels, normal.band(80).pixels);
  EXPECT_NE(blocked.band(90).pixels, normal.band(90).pixels);
}

}  // namespace
