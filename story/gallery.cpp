// The gallery's pictures, shown whole (see gallery.h).
#include "story/gallery.h"

#include <algorithm>

#include "app/form.h"

namespace {

const plat::Rect kScreen{0, 0, 640, 480};
constexpr unsigned kScrollMs = 40;  // the story's scroll: 2 rows every 40 ms
constexpr int kScrollRows = 2;

int32_t PictureOffset(int n) { return n == 1 ? ofsPicture1 : ofsPicture2; }

}  // namespace

GalleryViewer::GalleryViewer(TForm1& form) : form_(form), scroll_(form.host, kScrollMs) {
  scroll_.OnTimer = [this] { Tick(); };
}

bool GalleryViewer::Press(plat::MouseButton button, int x, int y) {
  if (form_.State.Scene != scGallery) return false;
  if (form_.G_Timer.Enabled()) return true;  // the gallery is being wiped in or out
  if (number_ != 0) {
    Back();  // any button, anywhere, also while the picture scrolls
    return true;
  }
  if (button == plat::MouseButton::Right) {
    form_.ReSet_Btn1Click();
    return true;
  }
  if (button != plat::MouseButton::Left) return true;
  for (int n = 1; n <= 2; ++n) {
    const TForm1::Point at = TForm1::ThumbPos(n, 3);
    if (form_.State.PictureSeen[n] > 0 && x >= at.x && x < at.x + 74 && y >= at.y && y < at.y + 74) {
      Open(n);
      break;
    }
  }
  return true;
}

bool GalleryViewer::Key(plat::Key key) {
  if (form_.State.Scene != scGallery || key != plat::Key::Escape) return false;
  if (form_.G_Timer.Enabled()) return true;
  if (number_ != 0)
    Back();
  else
    form_.ReSet_Btn1Click();
  return true;
}

void GalleryViewer::Open(int n) {
  // Read first: a damaged picture fails here, and the gallery stays as it is.
  auto picture = form_.ReadPackPicture(PictureOffset(n));
  picture_ = std::move(picture);
  number_ = n;
  top_ = std::max(0, picture_->Height() - 480);  // the tall one starts at its bottom
  opening_ = true;
  form_.PlayEffect(1);
  form_.SetScene(scGallery, rtNone);
}

void GalleryViewer::Back() {
  Close();
  form_.SetScene(scGallery, rtNone);
}

bool GalleryViewer::Compose() {
  if (!opening_ || !picture_) {
    Close();  // back from a picture, or the gallery entered from the title
    return false;
  }
  opening_ = false;
  plat::Bitmap& back = *form_.BackBuffer;
  back.SetSize(640, 480);
  back.Image().fill(Qt::black);  // a picture narrower or shorter than the screen shows on black
  back.CopyRect(kScreen, *picture_, plat::Rect{0, top_, 640, top_ + 480});
  return true;
}

void GalleryViewer::Ready() {
  if (number_ != 0 && picture_ && top_ > 0) scroll_.SetEnabled(true);
}

void GalleryViewer::Close() {
  if (scroll_.Enabled()) scroll_.SetEnabled(false);
  picture_.reset();
  number_ = 0;
  opening_ = false;
}

void GalleryViewer::Tick() {
  // The gallery was left (戻る) while the picture scrolled: nothing more to show.
  if (form_.State.Scene != scGallery || !picture_) return Close();
  if (form_.G_Timer.Enabled()) return;
  top_ = std::max(0, top_ - kScrollRows);
  form_.ImageBa.CopyRect(kScreen, *picture_, plat::Rect{0, top_, 640, top_ + 480});
  if (top_ == 0) scroll_.SetEnabled(false);  // the picture's top stays until a click or Esc
}
