// Damaged outside input, one row each: the data pack (cut short, a wrong signature, absurd
// sizes and offsets, empty, a folder in its place), the script (missing label, a tag as
// the last line, bad picture numbers, long lines, too many lines, NUL bytes, bytes that
// are not Shift-JIS) and the sound files (missing, empty, noise, a header claiming
// gigabytes). Every row plays the game from its start towards the first match with
// pointer events, then checks what the player saw: the message (or none), a game that
// goes on or a window that stays open and inert, bounded boxes of bounded length, and a
// window that closes with nothing ticking after. The rows of the board screen's pictures,
// damaged from the start or once the match is under way, play on through a move and the
// last move of a lost match. The sanitizer build checks that no row reads or writes
// outside an array or leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/form.h"
#include "gfx/pack_layout.h"
#include "platform/sim_host.h"
#include "tests/support/drive.h"
#include "tests/support/fixture_pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kStory =
    "*rinoha_0\r\n<B>\r\n0\r\nline one\r\n<CG>\r\n1\r\nline two\r\n<CG>\r\n2\r\nline three\r\n<GAME>\r\n"
    "*rinoha_1\r\n<B>\r\n0\r\nmore\r\n<END>\r\n";

std::string StoryWithPage(const std::string& page) {
  return "*rinoha_0\r\n<B>\r\n0\r\n" + page + "\r\n<GAME>\r\n";
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A WAV header for `dataBytes` of 16-bit mono sound, with `actual` bytes after it.
Bytes Wav(uint32_t dataBytes, size_t actual) {
  Bytes w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
             1,   0,   1,   0,   0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  Put32(w, 4, dataBytes + 36);
  Put32(w, 40, dataBytes);
  w.resize(w.size() + actual, 0);
  return w;
}

struct Row {
  std::string name;
  std::function<void(Bytes& pack)> damagePack;               // nullptr: the pack as built
  std::string script = kStory;
  std::function<void(const fixture::TempGameDir&)> files;   // other files to damage
  std::string message;       // a text some box must include; empty: no box
  bool either = false;       // the box may or may not come
  bool inert = false;        // the window stays open and inert after creation
  int32_t reaches = scMatch;  // a scene the walk must reach (0: no check)
  int sounds = -1;           // 0 no sound may play, 1 some must, -1 either
  std::function<void(plat::SimHost&, TForm1&)> extra;  // more play and checks for the row
  bool playerFirst = false;    // the walk takes 先攻 at the order choice, else the draw
  int32_t damageInMatch = -1;  // a picture damaged in the pack file once the match is reached
  bool playOn = false;         // after the walk: a move, then the last move of a lost match
};

// Plays from the start towards the first match with pointer events, as far as the
// damage lets it, and returns whether `scene` was reached.
bool Walk(plat::SimHost& host, TForm1& form, int32_t scene, bool playerFirst) {
  drive::Driver walk(host, form);
  walk.choices.orderMode = playerFirst ? 2 : 1;  // first, or random order: the "!" cards too
  bool reached = false;
  for (int step = 0; step < 60 && !host.Closed(); ++step) {
    walk.Settle(100);
    if (form.State.Scene == scPicture) host.Advance(500);
    reached = reached || form.State.Scene == scene;
    if (form.State.Scene == scMatch && host.Idle()) break;
    if (!walk.Answer(drive::SceneByState(form))) host.Advance(500);
  }
  return reached || form.State.Scene == scene;
}

void ClickCell(plat::SimHost& host, int x, int y) {
  const int px = 14 + 51 * (x - 1) + 25, py = 36 + 51 * (y - 1) + 25;
  host.Move(px, py);
  host.Press(px, py);
  host.Release(px, py);
}

// Waits 20 seconds without input, then checks that the game has settled: a few boxes at
// most, nothing ticking, and a way on (最初から on the title, 戻る anywhere else).
void ExpectSettled(plat::SimHost& host, TForm1& form, const char* stage) {
  SCOPED_TRACE(stage);
  const size_t boxes = host.messages.size();
  host.Advance(20000);
  EXPECT_LE(host.messages.size(), boxes + 3) << "a few boxes, not one at every turn";
  EXPECT_TRUE(host.Idle()) << "nothing goes on ticking (scene " << form.State.Scene << ", match phase "
                           << form.Rv.MatchPhase << ")";
  if (form.State.Scene == scTitle)
    EXPECT_TRUE(form.Start_Btn1.IsEnabled());
  else
    EXPECT_TRUE(form.ReSet_Btn1.IsEnabled()) << "戻る leads on (scene " << form.State.Scene << ")";
}

// From where the walk stopped: when the player is to move in the match, a move on the
// first legal cell; when the turn comes back, a board of the computer's pieces with two
// empty cells, where the player's only move, in the corner (8, 8), turns one piece, the
// computer must pass, the player has no move left and the match is lost. After each
// step the game must settle; in the end 戻る, if the game stopped short, leads to the title.
void PlayOn(plat::SimHost& host, TForm1& form) {
  auto playersTurn = [&] { return form.State.Scene == scMatch && host.Idle() && form.Rv.MatchPhase == mpPlayer; };
  ExpectSettled(host, form, "after the walk");
  if (playersTurn()) {
    bool moved = false;
    for (int y = 1; y <= 8 && !moved; ++y)
      for (int x = 1; x <= 8 && !moved; ++x)
        if (form.Rv.Marks[x][y] == 1) {
          ClickCell(host, x, y);
          moved = true;
        }
    ASSERT_TRUE(moved);
    ExpectSettled(host, form, "after a move");
  }
  if (playersTurn()) {
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) form.Rv.Board[x][y] = 2;
    form.Rv.Board[6][8] = 1;
    form.Rv.Board[8][8] = 0;
    form.Rv.Board[2][1] = 0;  // in line with none of the player's pieces: nobody's move
    FindMoves(form.Rv);
    ASSERT_EQ(form.Rv.Marks[8][8], 1);
    ClickCell(host, 8, 8);
    ExpectSettled(host, form, "after the last move");
  }
  if (form.State.Scene != scTitle && form.ReSet_Btn1.IsEnabled()) {
    host.ClickMenu(form.ReSet_Btn1);
    host.Advance(5000);
    EXPECT_EQ(form.State.Scene, scTitle) << "戻る leads back to the title";
  }
}

void DamageInPlace(const std::string& file, int32_t offset) {
  std::FILE* f = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
  ASSERT_NE(std::fputc('X', f), EOF);
  ASSERT_EQ(std::fclose(f), 0);
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  const std::string kInertMessage = "pack";  // every creation error names the pack or a pack offset
  // The pack cut short at each item's start, inside its file header and inside its
  // information header: creation fails, since the script at the end is gone too.
  for (int i = 0; i < kPackPictureCount; ++i)
    for (int cut : {0, 9, 30}) {
      Row r;
      r.name = std::string("pack cut at ") + kPackItems[i].name + " + " + std::to_string(cut);
      const size_t at = size_t(kPackItems[i].offset + cut);
      r.damagePack = [at](Bytes& p) { p.resize(at); };
      r.message = i == 0 && cut == 0 ? "the file header runs past the end of the file" : kInertMessage;
      r.inert = true;
      r.reaches = 0;
      rows.push_back(r);
    }
  // A wrong signature at each item: a box naming the item's offset when the walk draws it,
  // an inert window when creation does (the tally icon, the board screen), none otherwise.
  for (int i = 0; i < kPackPictureCount; ++i) {
    Row r;
    const int32_t ofs = kPackItems[i].offset;
    r.name = std::string("wrong signature at ") + kPackItems[i].name;
    r.damagePack = [ofs](Bytes& p) { p[size_t(ofs)] = 'X'; };
    const bool atCreation = ofs == ofsTallyIcon || ofs == ofsBoardScreen;
    const bool unused = ofs == ofsGallery || ofs == ofsPassButton || ofs == ofsLossBanner || ofs == ofsBoardBack2;
    r.message = unused ? "" : "pack offset " + std::to_string(ofs) + ": no \"BM\" signature";
    r.inert = atCreation;
    r.reaches = unused ? scMatch : 0;
    r.playOn = !atCreation && !unused;  // the unused ones have rows of their own below
    rows.push_back(r);
  }
  // The board screen's pictures, damaged from the start or once the match is under way,
  // the player moving first: the turn cycle may meet the damage at every turn (the
  // counters' digits after each move, the banner of a lost match), and its boxes stop.
  for (int32_t ofs : {ofsPieces, ofsFlipFrames, ofsPassButton, ofsLossBanner, ofsDigits, ofsPartsSheet, ofsBoardBack1}) {
    const int i = fixture::ItemIndex(ofs);
    for (bool inMatch : {false, true}) {
      Row r;
      r.name = std::string(kPackItems[i].name) + (inMatch ? " damaged once the match is under way" : " damaged, 先攻");
      if (!inMatch) r.damagePack = [ofs](Bytes& p) { p[size_t(ofs)] = 'X'; };
      r.either = true;
      r.reaches = inMatch ? scMatch : 0;
      r.playerFirst = true;
      r.damageInMatch = inMatch ? ofs : -1;
      r.playOn = true;
      rows.push_back(r);
    }
  }
  // Absurd sizes and offsets in the title's headers.
  struct Absurd {
    const char* name;
    size_t field;
    uint32_t value;
    const char* message;
  };
  for (const Absurd& a : {Absurd{"width 2^31-1", 18, 0x7FFFFFFF, "is too large"},
                          Absurd{"height -480", 22, uint32_t(-480), "is not positive"},
                          Absurd{"pixel rows at 4 GB", 10, 0xFFFFFFF0, "bytes but the file holds only"},
                          Absurd{"pixel rows inside the headers", 10, 20, "start inside the headers"},
                          Absurd{"information header of 4 GB", 14, 0xFFFFFFFF, "unsupported information header"},
                          Absurd{"1 bit per pixel", 28, 1, "unsupported depth"}}) {
    Row r;
    r.name = std::string("title with ") + a.name;
    r.damagePack = [a](Bytes& p) {
      if (a.field == 28) {
        p[size_t(ofsTitle) + 28] = 1;
        p[size_t(ofsTitle) + 29] = 0;
      } else {
        Put32(p, size_t(ofsTitle) + a.field, a.value);
      }
    };
    r.message = a.message;
    r.reaches = 0;
    rows.push_back(r);
  }
  {
    Row r;
    r.name = "zero-length pack";
    r.damagePack = [](Bytes& p) { p.clear(); };
    r.message = "the file header runs past the end of the file";
    r.inert = true;
    r.reaches = 0;
    rows.push_back(r);
  }
  {
    Row r;
    r.name = "a folder in the pack's place";
    r.files = [](const fixture::TempGameDir& d) {
      d.Remove("data/towareze.red");
      std::filesystem::create_directories(d.Path() + "/data/towareze.red");
    };
    r.message = "ファイルが足りません\n";
    r.inert = true;
    r.reaches = 0;
    rows.push_back(r);
  }
  // A damaged title-buttons picture: the title's entry fails (the two-failure rule stops
  // it), and ten pointer moves over the buttons raise one box, not ten.
  {
    Row r;
    r.name = "title buttons damaged, pointer moves over them";
    r.damagePack = [](Bytes& p) { p[size_t(ofsTitleButtons)] = 'X'; };
    r.message = "no \"BM\" signature";
    r.reaches = 0;
    r.extra = [](plat::SimHost& host, TForm1& form) {
      host.ClickMenu(form.ReSet_Btn1);
      host.Advance(5000);
      const size_t before = host.messages.size();
      ASSERT_EQ(form.State.Scene, scTitle);
      for (int i = 0; i < 10; ++i) host.Move(280 + 8 * i, 237);  // over the start button
      EXPECT_EQ(host.messages.size(), before + 1) << "one box for ten moves";
      // A move that succeeds (beside the buttons) ends the repeat: the next failure shows.
      host.Move(5, 5);
      host.Move(300, 237);
      EXPECT_EQ(host.messages.size(), before + 2);
    };
    rows.push_back(r);
  }
  // The script.
  auto script = [&](const std::string& name, const std::string& text, const char* message, int32_t reaches) {
    Row r;
    r.name = "script: " + name;
    r.script = text;
    r.either = message == nullptr;
    r.message = message ? message : "";
    r.reaches = reaches;
    rows.push_back(r);
    return &rows.back();
  };
  script("no label for the chapter", "<B>\r\n0\r\nno label here\r\n<GAME>\r\n", nullptr, 0);
  script("a tag as the last line", "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<CG>", "List index out of bounds", 0);
  script("<CG> 0", StoryWithPage("a\r\n<CG>\r\n0\r\nb"), "'0' is not a picture number (1 or 2)", scMatch);
  script("<CG> 3", StoryWithPage("a\r\n<CG>\r\n3\r\nb"), "'3' is not a picture number (1 or 2)", scMatch);
  script("<CG> 255", StoryWithPage("a\r\n<CG>\r\n255\r\nb"), "'255' is not a picture number (1 or 2)", scMatch);
  script("<CG> abc", StoryWithPage("a\r\n<CG>\r\nabc\r\nb"), "'abc' is not a valid integer value", scMatch);
  {
    // A megabyte of parameter: a short excerpt in the box, which says where it was cut.
    Row* r = script("<CG> with a 1 MB parameter", StoryWithPage("a\r\n<CG>\r\n" + std::string(1 << 20, 'x') + "\r\nb"),
                    "(cut after 40 characters of a line of 1048576 bytes)", 0);
    r->extra = [](plat::SimHost& host, TForm1&) {
      for (const QString& m : host.messages) EXPECT_LT(m.size(), 200);
    };
  }
  script("a line wider than the message window", StoryWithPage(std::string(600, 'W')), "", scMatch);
  {
    // Ten megabytes of story text on one line: the page shows what the same line cut at
    // its 640th character by hand shows (no character after it can reach the screen), and
    // so do lines of 639, 640 and 641 characters. The line's characters vary, so a cut
    // that kept another part of the line would show.
    Row* r = script("a 10 MB line of story text", StoryWithPage(std::string(10 << 20, 'A')), "", scMatch);
    r->extra = [](plat::SimHost&, TForm1&) {
      auto pageOf = [](const std::string& line) {
        fixture::PackRecipe recipe;
        recipe.script = StoryWithPage(line);
        fixture::Game g(recipe);
        g.host.watchSurface = false;
        g.ToTitle();
        drive::Driver walk(g.host, *g.form);
        EXPECT_TRUE(walk.WalkTo(drive::Scene::Story));
        return g.form->ImageBa.Image();
      };
      std::string line(10 << 20, ' ');
      const std::string pattern = "il1.|:!Wabc ";
      for (size_t i = 0; i < line.size(); ++i) line[i] = pattern[(i * 7 + i / 13) % pattern.size()];
      const QImage cutByHand = pageOf(line.substr(0, 640));
      EXPECT_TRUE(pageOf(line) == cutByHand) << "the 10 MB line";
      for (size_t n : {639, 640, 641}) EXPECT_TRUE(pageOf(line.substr(0, n)) == cutByHand) << n << " characters";
      EXPECT_FALSE(pageOf(line.substr(1, 640)) == cutByHand) << "the page shows the line's own head";
    };
  }
  script("over 65,536 lines", std::string(70000 * 2, '\n'), "the script has more than 65536", 0)->inert = true;
  script("NUL bytes", std::string("*rinoha_0\r\n<B>\r\n0\r\nbe\0fore", 26) + "\r\n<GAME>\r\n", nullptr, 0);
  script("bytes that are not Shift-JIS", StoryWithPage("\x81\x20\xFF\xFE\xA0\x80\xFC"), "", scMatch);
  // The sound files: refused ones are silent, as a missing one is, and the game goes on.
  auto sound = [&](const std::string& name, std::function<void(const fixture::TempGameDir&)> files, int sounds) {
    Row r;
    r.name = "sound: " + name;
    r.files = std::move(files);
    r.sounds = sounds;
    rows.push_back(r);
  };
  auto all = [](Bytes b) {
    return [b](const fixture::TempGameDir& d) {
      for (int i = 1; i <= 4; ++i) d.WriteFile("wav/re_" + std::to_string(i) + ".wav", b);
    };
  };
  sound("all present and sound", all(Wav(400, 400)), 1);
  sound("all missing", [](const fixture::TempGameDir& d) { std::filesystem::remove_all(d.Path() + "/wav"); }, 0);
  sound("all empty", all(Bytes()), 0);
  Bytes noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
  sound("random bytes", all(noise), 0);
  sound("144 bytes claiming 4 GB", all(Wav(0xFFFFFF00u, 100)), 0);
  sound("a header claiming more than the file", all(Wav(400, 399)), 0);
  sound("huge but real (9 MB)", all(Wav(9u << 20, 9u << 20)), 0);
  return rows;
}

TEST(BadInput, EveryRowShowsItsMessageGoesOnOrStaysInertAndCloses) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    static const Bytes pictures = [] {
      Bytes b = fixture::BuildPack();
      b.resize(size_t(ofsScript));
      return b;
    }();
    fixture::TempGameDir dir(false, fixture::PackRecipe(), true);
    Bytes pack = pictures;
    pack.insert(pack.end(), row.script.begin(), row.script.end());
    if (row.damagePack) row.damagePack(pack);
    dir.WriteFile("data/towareze.red", pack);
    if (row.files) row.files(dir);

    plat::SimHost host(dir.Path());
    host.watchSurface = false;
    TForm1 form(host);
    form.Create();
    EXPECT_EQ(form.Tag != 0, row.inert);
    const bool reached = Walk(host, form, row.reaches ? row.reaches : scTitle, row.playerFirst);
    if (row.reaches) {
      EXPECT_TRUE(reached) << "the game went on to scene " << row.reaches;
    }
    if (row.damageInMatch >= 0) {
      ASSERT_EQ(form.State.Scene, scMatch);
      ASSERT_TRUE(host.messages.empty());
      DamageInPlace(dir.Path() + "/data/towareze.red", row.damageInMatch);
    }
    if (row.playOn) PlayOn(host, form);
    if (row.inert) {
      EXPECT_FALSE(host.screenVisible);
      EXPECT_EQ(form.State.Scene, scBoot) << "no scene starts";
    }
    if (row.extra) row.extra(host, form);

    // The boxes: the row's text, few of them, none long.
    if (row.message.empty() && !row.either) {
      EXPECT_TRUE(host.messages.empty()) << host.messages.front().toStdString();
    } else if (!row.message.empty()) {
      bool found = false;
      for (const QString& m : host.messages) found = found || m.contains(QString::fromStdString(row.message));
      EXPECT_TRUE(found) << (host.messages.empty() ? std::string("no box") : host.messages.front().toStdString());
    }
    EXPECT_LE(host.messages.size(), 8u) << "boxes are bounded";
    for (const QString& m : host.messages) EXPECT_LE(m.size(), plat::kMaxErrorChars + 100);
    if (row.sounds == 0) {
      EXPECT_TRUE(host.sounds.empty());
    } else if (row.sounds == 1) {
      EXPECT_FALSE(host.sounds.empty());
    }

    // 終了 (when no scene change runs) or the close box closes the window; nothing ticks after.
    if (!form.G_Timer.Enabled()) host.ClickMenu(form.Exit_Btn1);
    if (!host.Closed()) host.CloseBox();
    EXPECT_TRUE(host.Closed());
    const size_t boxes = host.messages.size(), frames = host.frames.size(), sounds = host.sounds.size();
    host.Advance(10000);
    EXPECT_TRUE(host.Idle());
    EXPECT_EQ(host.messages.size(), boxes);
    EXPECT_EQ(host.frames.size(), frames);
    EXPECT_EQ(host.sounds.size(), sounds);
  }
}

}  // namespace
