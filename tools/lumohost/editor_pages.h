// Pictures of the editors as a user sees them: every page of the Control's editor (Main, MIDI,
// Knobs, About) with rows loaded, linked and assigned, the page a 17th Control shows, and the
// Client's editor, each written as a PNG.
#pragma once

#include <string>
#include <vector>

namespace lumohost {

// Writes control-main.png, control-midi.png, control-knobs.png, control-about.png,
// control-instances.png and client.png into folder, in the process this runs in (the 17th
// Control needs 16 others in the same process). False with one line in *error when something
// could not be done; *written lists the files written so far.
bool captureEditorPages(const std::string& folder, std::vector<std::string>* written,
                        std::string* error);

}  // namespace lumohost
