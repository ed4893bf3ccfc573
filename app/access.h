// What the screen says to assistive technology: the screen's name, its words (a story
// page's lines as drawn, a prompt, the counters and whose turn it is), its buttons and
// choices with the keyboard's focus, and in a match the board's 64 cells. The host asks
// after every event; it tells the desktop's screen reader what changed.
#pragma once
#include "platform/access.h"

class TForm1;

class Access {
 public:
  explicit Access(const TForm1& form) : f_(form) {}
  void Describe(plat::SpokenScreen& out) const;

 private:
  QString PageText() const;
  void DescribeBoard(plat::SpokenScreen& out) const;
  const TForm1& f_;
};
