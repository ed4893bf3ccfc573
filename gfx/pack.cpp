// The asset pack and the drawing primitives over it. Every draw reads its picture from
// the pack again: one positioned read of the headers, one of the rows (only the rows a
// copy or a sprite takes from), turned straight into a new picture. Nothing is cached,
// and temporary pictures live in unique_ptrs, so they are released on every path.
#include <algorithm>
#include <vector>

#include "app/form.h"
#include "platform/bmp.h"
#include "platform/errors.h"
#include "platform/script_text.h"

using plat::Bitmap;
using plat::Rect;

std::unique_ptr<Bitmap> TForm1::ReadPackPicture(int32_t offset) {
  if (!AssetPack) throw plat::PackError("the data pack is not open");
  auto pic = std::make_unique<Bitmap>();
  pic->ReadBmp(*AssetPack, offset);
  return pic;
}

std::unique_ptr<Bitmap> TForm1::ReadPackRows(int32_t offset, const Rect& src, Rect& inRows) {
  if (!AssetPack) throw plat::PackError("the data pack is not open");
  auto pic = std::make_unique<Bitmap>();
  const plat::BmpLayout l = pic->ReadBmp(*AssetPack, offset, src.Top, src.Bottom);
  const int first = std::clamp(src.Top, 0, l.height);
  inRows = Rect{src.Left, src.Top - first, src.Right, src.Bottom - first};
  return pic;
}

void TForm1::OpenAssets() {
  AssetPack = host.OpenRead(kPackPath);
  BackBuffer = std::make_unique<Bitmap>(640, 480);
  MiniBoard = std::make_unique<Bitmap>(184, 184);
  TallyIcon = ReadPackPicture(ofsTallyIcon);
  TurnMarker = std::make_unique<Bitmap>(12, 66);
  // Only the 66 rows of the board's lit slot, not the whole picture: this runs before
  // the window is first shown.
  Rect from;
  auto slot = ReadPackRows(ofsBoardScreen, Rect{429, 369, 441, 435}, from);
  TurnMarker->CopyRect(Rect{0, 0, 12, 66}, *slot, from);
}

void TForm1::LoadScreen(int32_t offset) {
  auto pic = ReadPackPicture(offset);
  // BackBuffer takes the picture's size and pixels; it keeps its own text settings.
  BackBuffer->SetSize(pic->Width(), pic->Height());
  BackBuffer->Draw(0, 0, *pic);
}

void TForm1::CopyPackRect(const Rect& src, const Rect& dst, int32_t offset, uint8_t target) {
  Rect from;
  auto rows = ReadPackRows(offset, src, from);
  Target(target).CopyRect(dst, *rows, from);
}

void TForm1::DrawPackImage(int x, int y, int32_t offset, uint8_t target) {
  auto pic = ReadPackPicture(offset);
  Target(target).Draw(x, y, *pic);
}

void TForm1::DrawPackSprite(const Rect& src, const Rect& dst, int32_t offset, uint8_t target) {
  Rect from;
  auto rows = ReadPackRows(offset, src, from);
  const int w = dst.Width(), h = dst.Height();
  if (w <= 0 || h <= 0) return;
  // The cut-out starts white, so a cut from beyond the sheet's edge is all key colour.
  Bitmap cut(w, h);
  cut.CopyRect(Rect{0, 0, w, h}, *rows, from);
  Target(target).DrawTransparent(dst.Left, dst.Top, cut, cut.Pixel(0, 0));
}

void TForm1::LoadPicture(int32_t offset, int kind) {
  auto pic = ReadPackPicture(offset);
  switch (kind) {
    case 1:
      ImageCG.SetSize(pic->Width(), pic->Height());
      ImageCG.Draw(0, 0, *pic);
      break;
    case 2:
      BackBuffer->Draw(0, 0, *pic);
      break;
    case 3:
      BackBuffer->Draw(13, 35, *pic);
      break;
    default:
      break;
  }
}

void TForm1::LoadScript() {
  ScriptLines->Clear();
  Kept.marks().Forget();  // line numbers of another script mean other pages
  Reading.NewStory();      // and so do the pages kept for looking back
  if (!AssetPack) throw plat::PackError("the data pack is not open");
  const int64_t size = AssetPack->Size();
  if (size < ofsScript)
    throw plat::PackError("the data pack ends at byte " + std::to_string(size) + ", before the script at offset " +
                          std::to_string(ofsScript));
  if (size - ofsScript > plat::kMaxScriptBytes)
    throw plat::PackError("the script at offset " + std::to_string(ofsScript) + " is " +
                          std::to_string(size - ofsScript) + " bytes long, too long to be a script");
  std::vector<char> text(static_cast<size_t>(size - ofsScript));
  AssetPack->Seek(0);
  AssetPack->Seek(ofsScript);
  const size_t got = text.empty() ? 0 : AssetPack->Read(text.data(), text.size());
  ScriptLines->Assign(plat::SplitScriptText(text.data(), got));
  // The pages read in earlier runs of this same script text.
  Kept.marks().UseScenario(text.data(), got);
}
