// Checks the scenario before it goes into the pack: the chapters the game looks for, the
// tags and their parameter lines, the characters, and whether every line fits where the
// story screen draws it. The pages are laid out exactly as the game lays them out, so
// what the lint measures is what the player sees.
#pragma once
#include <vector>

#include "tools/pack/scenario.h"

namespace packtool {

// Where story text is drawn and where it must end (x right of the last pixel, exclusive).
struct PageGeometry {
  static constexpr int kTextX = 45;          // normal page: 12 pt from x 45
  static constexpr int kEndPageTextX = 195;  // page whose second line is "end": 16 pt from x 195
  static constexpr int kTextPoints = 12;
  static constexpr int kEndPagePoints = 16;
  static constexpr int kRightEdge = 615;     // the message window's right edge
  static constexpr int kButtonLeft = 540;    // the page button, beside the third line
};

// Every problem of the script, in script order per kind. Errors stop the pack build;
// warnings are printed only.
std::vector<Issue> LintScript(const std::vector<ScriptLine>& lines);

// The width in pixels of one line of story text in the game's font at `points`, and the
// face that font resolves to on this machine.
int StoryTextWidth(const QString& text, int points);
QString StoryFontFamily();

}  // namespace packtool
