// The scenario interpreter and the message window.
//
// The script is a list of raw Shift-JIS lines. A chapter is its label ("*rinoha_0",
// "*yuzeri_1", ...), an opening line (normally "<B>" and its parameter), then pages of
// up to three text lines with tags between them, and last "<GAME>" or "<END>". The
// cursor (State.ScriptCursor) is the next line to interpret; 0 means that it has not yet
// been placed in the current chapter. Every line is read through ScriptLines->Get, so a
// chapter that runs off the end of the script stops with the list's index error, shown
// by the event boundary, and never reads memory the list does not own.
#include <stdexcept>
#include <string>

#include "app/form.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace {

// The tags, in the order a line is compared with them; a tag's number is its place + 1.
const char* const kTags[] = {"<B>", "<CG>", "<GAME>", "<END>", "<CG2>"};
enum { tgNone = 0, tgBackdrop = 1, tgPicture = 2, tgGame = 3, tgEnd = 4, tgClear = 5 };

// The cursor is 16 bits wide: it cannot stand on line 65536 or beyond. Moving it there
// would wrap it back to the top of the script, so it is refused with the same error as
// reading that line.
uint16_t CursorAt(long line) {
  if (line > 0xFFFF) throw plat::ListIndexError("List index out of bounds (" + std::to_string(line) + ")");
  return static_cast<uint16_t>(line);
}

// A text line drawn from x >= 45 on a 640-pixel screen: every character advances the
// pen by at least one pixel, so no character past the 640th can reach the message
// window. Only that much of a line is decoded and drawn; the screen shows the same.
constexpr int kMaxVisibleChars = 640;

}  // namespace

uint16_t TForm1::FindLabel(uint8_t chapter) const {
  if (State.Route != rtHeroine) return 0;
  // Heroine 2 (none picked) has no chapters: no label.
  const char* stem = State.Heroine == 0 ? "*rinoha_" : State.Heroine == 1 ? "*yuzeri_" : nullptr;
  if (!stem) return 0;
  const int index = ScriptLines->IndexOfCaseless(stem + std::to_string(chapter));
  if (index < 0) return 0;
  // A label on the script's very last line has no chapter after it.
  return CursorAt(long(index) + 1);
}

int TForm1::TagIndex(const std::string& line) {
  for (int i = 0; i < 5; ++i)
    if (line == kTags[i]) return i + 1;
  return tgNone;
}

void TForm1::RunTag(int tag) {
  if (tag < 0 || tag > 5) return;
  const bool entry = tag == 0;
  if (entry) {
    // The story resumes where it stopped (after a picture, a "<B>", a "<CG2>"): the
    // entry then only wipes to what BackBuffer holds.
    if (State.ScriptCursor != 0) return;
    State.ScriptCursor = FindLabel(State.Chapter);
    tag = TagIndex(ScriptLines->Get(State.ScriptCursor));
    if (tag == tgGame || tag == tgEnd) {
      // A chapter that opens with "<GAME>" or "<END>" would leave the story during its
      // own entry, and the ready phase would then belong to a match set-up or an ending
      // that was never drawn. Instead the cursor stays on that line and the entry wipes
      // to the plain backdrop; the ready phase's ShowPage then meets the tag and carries
      // it out as after any page, with a proper entry of the next scene.
      LoadScreen(ofsBackdrop);
      return;
    }
  }
  // Past the tag line; in entry mode also past an opening line that is not a tag, which
  // is therefore never shown. "<GAME>" and "<END>" set the cursor back to 0 instead, so
  // they work on the script's last line too, where there is no line after them.
  if (tag != tgGame && tag != tgEnd) State.ScriptCursor = CursorAt(long(State.ScriptCursor) + 1);
  switch (tag) {
    case tgBackdrop:
      State.ScriptCursor = CursorAt(long(State.ScriptCursor) + 1);  // its parameter, unread
      LoadScreen(ofsBackdrop);
      break;
    case tgPicture: {
      // The backdrop first, so that a picture narrower than the screen leaves it showing.
      LoadScreen(ofsBackdrop);
      const std::string& param = ScriptLines->Get(State.ScriptCursor);
      const uint8_t n = static_cast<uint8_t>(plat::StrToInt(param));
      // Only pictures 1 and 2 exist. Any other number is refused exactly like a parameter
      // that is not a number: the error ends the tag here, with the cursor on the
      // parameter line, the backdrop in BackBuffer and the scene unchanged, so the next
      // page begins with the parameter shown as text. PictureNo and PictureSeen are not
      // touched.
      if (n != 1 && n != 2)
        throw std::runtime_error(plat::QuoteExcerpt(param).toStdString() + " is not a picture number (1 or 2)");
      State.PictureNo = n;
      Reading.PictureShown(static_cast<uint16_t>(State.ScriptCursor - 1));  // the tag's line
      State.ScriptCursor = CursorAt(long(State.ScriptCursor) + 1);
      if (State.PictureSeen[n] == 0) State.PictureSeen[n] = 1;
      Kept.MarkPictureSeen(n);
      State.Scene = scPicture;
      // A chapter that opens with a picture: the entry in progress wipes to it.
      if (entry) ShowPicture(State.PictureNo);
      break;
    }
    case tgGame:
      State.Chapter = static_cast<uint8_t>(State.Chapter + 1);
      State.ScriptCursor = 0;
      State.Scene = scMatchSetup;
      break;
    case tgEnd:
      State.ScriptCursor = 0;
      State.Scene = scEnding;
      break;
    default:  // "<CG2>", or an opening line that is not a tag
      break;
  }
  // A tag met at a click asks for a fresh entry of the scene it chose: the picture, the
  // match set-up, the ending, or the story again over its unchanged background. The
  // entry in progress goes on by itself.
  if (!entry) UpdateMenus(0);
}

void TForm1::ShowPage() {
  if (State.ScriptCursor == 0) State.ScriptCursor = FindLabel(State.Chapter);
  const long cursor = State.ScriptCursor;
  Reading.PageLeaving();
  const int tag = TagIndex(ScriptLines->Get(cursor));
  if (tag > 0) {
    RunTag(tag);
    return;
  }
  int chars = 0;
  const int drawn = DrawPage(cursor, 0, &chars);
  State.ScriptCursor = CursorAt(cursor + drawn);
  Reading.PageShown(static_cast<uint16_t>(cursor), drawn, chars);
  Saving.PageShown();  // the place 続きから resumes at
}

int TForm1::DrawPage(long first, int lines, int* chars) {
  SetTextStyle(0);
  int x = 25;
  const int y = 380;
  DrawMessageWindow();
  // "end" as the page's second line: no window, larger boxed text further right.
  if (ScriptLines->Get(first + 1) == "end") {
    ImageBa.CopyRect(plat::Rect{25, 380, 615, 460}, *BackBuffer, plat::Rect{25, 380, 615, 460});
    SetTextStyle(6);
    x = 175;
  }
  DrawButton(bsNormal, hcNextPage);
  // Up to three lines; a page ends before a tag line, which the next click carries out.
  int drawn = 0;
  while (true) {
    const QString text = plat::FromShiftJisHead(ScriptLines->Get(first + drawn), kMaxVisibleChars);
    ImageBa.TextOut(x + 20, y + 10 + 20 * drawn, text);
    if (chars) *chars += text.size();
    ++drawn;
    if (lines > 0 ? drawn >= lines : (TagIndex(ScriptLines->Get(first + drawn)) > 0 || drawn == 3)) break;
  }
  return drawn;
}

void TForm1::DrawMessageWindow() {
  // The window is the background under it darkened to 80/255, which also takes the
  // previous page's text away. Only the heroines' route has one.
  if (State.Route == rtHeroine) DrawTintedPanel(25, 380, plat::Rect{25, 380, 615, 460}, 0);
}
