// Pictures between story pages, the slow scroll of the tall one, and the gallery.
//
// ShowPicture loads a picture into the hidden picture view ImageCG and puts its first
// view into BackBuffer, so the scene's wipe brings it on. The tall picture then scrolls
// upwards on CG_Timer until its top has been shown or the player presses; EndPicture
// puts its final view into BackBuffer, and the story's pages go on over it. A picture of
// the screen's size is still and hands over to the story at once.
#include "app/form.h"

namespace {

struct TPictureEntry {
  int32_t offset;
  int32_t scrollMode;  // -2: scroll upwards from the picture's bottom; 0: still
  int32_t finalX;      // the final view's top-left, in the picture's pixels
  int32_t finalY;
};

// Indexed by picture number, 1 and 2; entry 0 is no picture.
constexpr TPictureEntry kPictureTable[3] = {
    {0, 0, 0, 0},
    {ofsPicture1, -2, 0, 50},
    {ofsPicture2, 0, 0, 0},
};

// The entry of picture n, or nullptr for a number the table does not hold.
const TPictureEntry* PictureEntry(int n) { return (n == 1 || n == 2) ? &kPictureTable[n] : nullptr; }

plat::Rect View(int x, int y) { return plat::Rect{x, y, x + 640, y + 480}; }
const plat::Rect kScreen{0, 0, 640, 480};

}  // namespace

void TForm1::ShowPicture(uint8_t n) {
  ImageCG = plat::Bitmap();
  // The script refuses other numbers before it gets here; a picture scene entered
  // without a picture shows what BackBuffer holds, and its first tick or a press ends it.
  const TPictureEntry* e = PictureEntry(n);
  if (!e) {
    ScrollX = 0;
    ScrollY = 0;
    return;
  }
  LoadPicture(e->offset, 1);
  ScrollX = 0;
  ScrollY = 0;
  switch (e->scrollMode) {
    case -2:
      ScrollY = ImageCG.Height() - 480;  // the picture's bottom
      break;
    case 0:
      // Still: the running entry goes on with its wipe, and its ready phase belongs to
      // the story, which draws the next page over the picture. No scroll is started.
      State.Scene = scStory;
      break;
    default:
      break;
  }
  BackBuffer->CopyRect(kScreen, ImageCG, View(ScrollX, ScrollY));
}

void TForm1::CG_TimerTimer() {
  // Show the view, then step: the last view shown is the picture's top. When the
  // screen still shows the view of the last tick, nothing having drawn on it or on the
  // picture since, the screen's rows move down and only the rows that come into view
  // are copied: the same pixels as a copy of the whole view.
  const bool untouched = LastView.x == ScrollX && LastView.screen == ImageBa.Version() &&
                         LastView.picture == ImageCG.Version() && ImageBa.Width() == 640 && ImageBa.Height() == 480;
  const int d = LastView.y - ScrollY;  // rows the view went up since
  if (untouched && d > 0 && d < 480) {
    ImageBa.Scroll(kScreen, 0, d);
    ImageBa.CopyRect(plat::Rect{0, 0, 640, d}, ImageCG, plat::Rect{ScrollX, ScrollY, ScrollX + 640, ScrollY + d});
  } else if (!(untouched && d == 0)) {
    ImageBa.CopyRect(kScreen, ImageCG, View(ScrollX, ScrollY));
  }
  LastView = ShownView{ScrollX, ScrollY, ImageBa.Version(), ImageCG.Version()};
  ScrollY -= 2;
  if (ScrollY < 0) EndPicture();
}

void TForm1::NoteViewShown() {
  // The screen shows BackBuffer's top-left 640×480, which ShowPicture made the view.
  if (ImageCG.Empty() || BackBuffer->Width() < 640 || BackBuffer->Height() < 480) return;
  LastView = ShownView{ScrollX, ScrollY, ImageBa.Version(), ImageCG.Version()};
}

void TForm1::EndPicture() {
  if (CG_Timer.Enabled()) CG_Timer.SetEnabled(false);
  if (const TPictureEntry* e = PictureEntry(State.PictureNo))
    BackBuffer->CopyRect(kScreen, ImageCG, View(e->finalX, e->finalY));
  ImageCG = plat::Bitmap();
  // The story's entry finds the cursor set and only wipes from the last view shown to
  // the final view; its ready phase draws the next page over it.
  State.Scene = scStory;
  UpdateMenus(0);
}

void TForm1::ShowGallery() {
  State.PictureNo = 0;
  State.ScriptCursor = 0;
  if (Gallery.Compose()) return;  // a thumbnail was clicked: its picture, shown whole
  LoadScreen(ofsGallery);
  for (int n = 1; n <= 2; ++n) {
    if (State.PictureSeen[n] > 0) {
      State.PictureNo = static_cast<uint8_t>(n);
      DrawButton(bsNormal, 6);  // thumbnail n into BackBuffer
    }
  }
  State.PictureNo = 0;
}
