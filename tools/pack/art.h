// The game's pictures: every pack picture is rendered here from content/art/ (hand-written
// SVG) and from drawing code for the sheets that are pure geometry (pieces, flip cards,
// digits, buttons) and for everything that must sit on an exact pixel grid.
#pragma once
#include <QImage>
#include <QString>

// Renders pack picture `index` (pack order 0..18, see kPackItems in gfx/pack_layout.h) from the
// content folder, at exactly that item's width and height, as QImage::Format_RGB888. Throws
// std::runtime_error naming the file when a source is missing or unreadable.
QImage RenderPackItem(int index, const QString& contentDir);

namespace art {

// The see-through colour of the keyed sheets (page button, pieces, flip cards): every
// cell carries it in its top-left pixel, and no other pixel of those sheets uses it.
constexpr unsigned kKey = 0xFF00FF;

// The flat felt of the set-up board's cells on the board screen; the flip cards use it
// around their card so that each frame hides the one before.
constexpr unsigned kFelt = 0x2F6B5E;

// The field behind the piece counters, shared by the digit sheet and the board screen.
constexpr unsigned kCounterGround = 0x161A30;

// The tray behind the tally rows, shared by the tally icon and the board screen.
constexpr unsigned kTallyTray = 0x2A2440;

}  // namespace art
