// Where a story stands, as one plain record: the heroine's route and chapter, the script's
// cursor, the pictures seen, the turn order chosen and the pages shown since 最初から
// (for looking back). Taken whole from the game on a story page and put back whole, so a
// saved game can resume exactly: the same page over the same scene, and looking back
// shows the same earlier pages. The settings, the pages read and the pictures seen in
// earlier runs are not part of it: they are kept on their own (app/keep.h).
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

#include <QByteArray>
#include <vector>

#include "app/reader.h"

class TForm1;
namespace plat {
class StringList;
}

struct Progress {
  uint8_t Route = 0;          // rtHeroine while a heroine's story is read
  uint8_t Heroine = 0;        // 0 the first sister, 1 the second
  uint8_t Chapter = 0;
  uint16_t ScriptCursor = 0;  // the next script line to interpret: past the page shown
  uint8_t PictureNo = 0;      // the last picture shown (0: none yet)
  bool PictureSeen[2] = {};   // pictures 1 and 2
  uint8_t OrderMode = 0;      // 0 not chosen, 1 random, 2 the player first
  // The pages shown since 最初から, oldest first; the last is the page on the screen.
  std::deque<Reader::PageRecord> Pages;

  bool operator==(const Progress& o) const;
  bool operator!=(const Progress& o) const { return !(*this == o); }

  // The place of the story on the screen: only a ready story page is a place (not a
  // picture, a match, a scene change, the title), and elsewhere there is none.
  static std::optional<Progress> Capture(const TForm1& form);

  // Puts this place back into the game: the scene behind the page (the backdrop or the
  // last picture's final view, as the script has it before the page), the story's state
  // and the earlier pages; the story then enters as after a picture, and its ready phase
  // draws the page. A record that does not fit the script in use (another route or
  // heroine, a chapter without its label, a page outside the chapter or the script, a
  // cursor that is not past the last page) is refused with an error that says why,
  // before anything changes. Returns false, changing nothing, while the game is busy: a
  // scene change, a picture's scroll or a match's move or animation under way.
  bool Restore(TForm1& form) const;
  // Only the check of Restore: throws the error Restore would refuse the record with, and
  // changes nothing. Returns the scene behind the page: 0 the backdrop, n picture n.
  int Check(TForm1& form) const;
};

// The pages of a chapter as the story shows them, in order: the chapter starts at
// `start`, the line after its label. Its opening line is carried out (or passed over),
// then each "<B>", "<CG>" and "<CG2>" with its parameter, and every run of up to three
// text lines before a tag is one page, until "<GAME>", "<END>" or the script's end.
std::vector<Reader::PageRecord> ChapterPages(const plat::StringList& script, uint16_t start);

// A page's text lines, hashed: 16 lowercase hex digits. Two pages with the same text have
// the same hash, whichever lines of whichever script they stand on.
QByteArray PageHash(const plat::StringList& script, const Reader::PageRecord& page);
