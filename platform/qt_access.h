// The game's screen on the desktop's accessibility bus (QAccessible, which Qt bridges to
// AT-SPI, what a screen reader such as Orca reads): the view widget gets an interface
// that says what platform/access.h describes, and tells the bus what changed after
// every event the game handled.
#pragma once

class QWidget;

namespace plat {

class QtHost;

// Gives the host's view its accessible interface; call once per host, with its view.
void InstallAccess(QtHost& host, QWidget* view);

}  // namespace plat
