// The game's screens as pictures, made without a window: a scripted player runs the game
// from the data in the working directory on the virtual clock of SimHost, and the screen
// is saved as DIR/NAME.png when the game reaches each named scene. The scenes are found
// by the game's state (scene, timers, match phase), not by page numbers, so a rewritten
// scenario or new art makes new pictures with the same command.
#pragma once
#include <string>
#include <vector>

namespace screens {

// The scenes that can be rendered, in the order the player meets them.
const std::vector<std::string>& Names();

// Renders `wanted` (all of Names() when empty) into outDir, which is created when
// missing. The pictures are written once the run has taken them all. Returns an empty
// string on success, else what went wrong, with the system's reason where there is one:
// an unknown name, a folder that cannot be made, a message box the game raised, a scene
// the run never reached (nothing is written then), a file that cannot be written (the
// error names the files written before it and those not written). Each file written is
// reported through `written` when given.
std::string Render(const std::string& outDir, const std::vector<std::string>& wanted,
                   std::vector<std::string>* written = nullptr);

}  // namespace screens
