#include "tools/lumohost/editor_pages.h"

#include <memory>

#include "tools/hostkit/hostkit.h"
#include "tools/lumohost/session.h"
#include "tools/lumohost/shared_session.h"

namespace lumohost {

namespace {

// The page tabs lie along the top of every page: Main, MIDI, Knobs, About, 69 pixels apart.
constexpr int kTabPitch = 69;
constexpr int kTabRow = 9;
// Client rows from the top: what the Main page shows where (row r at 70 r below row 0).
int rowTop(int row) {
  return 70 * row;
}

std::unique_ptr<hostkit::CPlugin> loadStarted(const char* name, std::string* error) {
  std::unique_ptr<hostkit::CPlugin> plugin = hostkit::load(resolvePlugin(name, ""), error);
  if (plugin) plugin->start();
  return plugin;
}

}  // namespace

bool captureEditorPages(const std::string& folder, std::vector<std::string>* written,
                        std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Presses closer together than the editor's double-press time count as one: a pause first.
  auto click = [](hostkit::CEditorHost& editor, int x, int y) {
    editor.runTicks(3);
    editor.click(x, y);
  };
  auto save = [&](hostkit::CEditorHost& editor, const char* file) {
    editor.runTicks(3);
    const std::string path = folder + "/" + file;
    if (!editor.capturePng(path)) return false;
    if (written) written->push_back(path);
    return true;
  };

  // Two Clients on their tracks, and a Control whose rows host effects linked to them.
  std::string why;
  std::vector<std::unique_ptr<hostkit::CPlugin>> clients;
  for (int i = 0; i < 2; ++i) {
    clients.push_back(loadStarted("LumoClient", &why));
    if (!clients.back()) return fail(why);
  }
  std::vector<std::unique_ptr<hostkit::CPlugin>> controls;
  controls.push_back(loadStarted("LumoControl", &why));
  if (!controls.back()) return fail(why);
  hostkit::CPlugin& control = *controls.front();
  const std::vector<std::string> rows = {
      resolvePlugin("fx_gain", ""), resolvePlugin("fx_delay", ""), resolvePlugin("fx_programs", ""),
      resolvePlugin("fx_midirec", "")};
  if (control.setChunk(buildSetup(rows)) != 1) return fail("the Control refused its set-up");
  // Slot 1 of row 1 moved, row 2 bypassed; row 3 on the Control's own track.
  control.setParameter(8, 0.6f);
  control.setParameter(1, 1.0f);

  {
    std::unique_ptr<hostkit::CEditorHost> editor = hostkit::CEditorHost::open(control, &why);
    if (!editor) return fail("Control: " + why);
    // By hand, as a user: slot 2 of row 1 on the plug-in's first parameter, row 3 on the
    // Control's own track.
    editor->answerMenu("Gain");
    click(*editor, 340 + 70, rowTop(0) + 51);
    click(*editor, 24, rowTop(2) + 69);
    if (!save(*editor, "control-main.png")) return fail("Control: no Main page captured");
    click(*editor, kTabPitch * 1 + 34, kTabRow);
    // Slot 1 of row 1 under MIDI control.
    click(*editor, 95, 48);
    if (!save(*editor, "control-midi.png")) return fail("Control: no MIDI page captured");
    click(*editor, kTabPitch * 2 + 34, kTabRow);
    if (!save(*editor, "control-knobs.png")) return fail("Control: no Knobs page captured");
    click(*editor, kTabPitch * 3 + 34, kTabRow);
    if (!save(*editor, "control-about.png")) return fail("Control: no About page captured");
    // The next session opens on Main again.
    click(*editor, kTabPitch * 0 + 34, kTabRow);
    editor->runTicks(2);
  }
  {
    std::unique_ptr<hostkit::CEditorHost> editor = hostkit::CEditorHost::open(*clients[0], &why);
    if (!editor) return fail("Client: " + why);
    if (!save(*editor, "client.png")) return fail("Client: no page captured");
  }

  // Sixteen Controls fill the process; the 17th says so.
  while (controls.size() < 17) {
    controls.push_back(loadStarted("LumoControl", &why));
    if (!controls.back()) return fail(why);
  }
  std::unique_ptr<hostkit::CEditorHost> editor = hostkit::CEditorHost::open(*controls.back(), &why);
  if (!editor) return fail("17th Control: " + why);
  if (!save(*editor, "control-instances.png")) return fail("17th Control: no page captured");
  return true;
}

}  // namespace lumohost
