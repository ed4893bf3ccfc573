// The gallery's pictures, shown whole. On the gallery, a click on the thumbnail of a
// picture seen wipes that picture in, as a scene is wiped in: the still one as it is, the
// tall one from its bottom, scrolling up to its top at the story's pace (2 rows every
// 40 ms). Any click or Esc wipes the gallery back in, also in the middle of the scroll.
// On the gallery itself Esc or a right click goes back to the title, as 戻る does.
//
// The gallery stays the scene throughout: the viewer only decides what the gallery's
// entry composes (ShowGallery asks it first) and starts the scroll at its ready phase.
#pragma once
#include <memory>

#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/timer.h"

class TForm1;

class GalleryViewer {
 public:
  explicit GalleryViewer(TForm1& form);

  // Input on the gallery: true when the gallery took it (every button on the gallery,
  // and Esc), false on any other screen or for another key.
  bool Press(plat::MouseButton button, int x, int y);
  bool Key(plat::Key key);

  // The gallery's entry: when a thumbnail has just been clicked, that picture's first
  // view goes into BackBuffer and this returns true; otherwise the viewer puts away any
  // picture and the gallery itself is composed.
  bool Compose();
  // The gallery's ready phase: the tall picture starts to scroll.
  void Ready();
  // Puts the picture away and stops the scroll.
  void Close();

  // The picture shown (1 or 2), or 0 while the gallery itself shows.
  int Showing() const { return number_; }

 private:
  void Open(int n);
  void Back();
  void Tick();

  TForm1& form_;
  plat::Timer scroll_;
  int number_ = 0;
  bool opening_ = false;  // a thumbnail was clicked: the gallery's next entry shows its picture
  std::unique_ptr<plat::Bitmap> picture_;
  int top_ = 0;  // the picture's row at the top of the screen
};
