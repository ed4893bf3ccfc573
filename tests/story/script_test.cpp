// The scenario interpreter: chapter entry, pages of up to three lines, the tags, the
// "end" layout, and what a faulty script does (one message, never a crash).
#include <gtest/gtest.h>

#include "tests/story/story_fixture.h"

namespace {

using namespace story_test;

// Lines filler0, filler1, ... up to (not including) line n.
Lines Filler(int n) {
  Lines l;
  for (int i = 0; i < n; ++i) l.push_back("filler" + std::to_string(i));
  return l;
}
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TagIndex, WholeLinesByteForByte) {
  struct Case {
    const char* line;
    int tag;
  } cases[] = {{"<B>", 1},   {"<CG>", 2},  {"<GAME>", 3}, {"<END>", 4},  {"<CG2>", 5}, {"<b>", 0},
               {"<Game>", 0}, {"<END> ", 0}, {" <B>", 0},   {"<CG>2", 0}, {"", 0},     {"end", 0}};
  for (const Case& c : cases) EXPECT_EQ(TForm1::TagIndex(c.line), c.tag) << '"' << c.line << '"';
}

TEST(FindLabel, HeroineChapterAndRoute) {
  StoryGame s({"text", "*rinoha_0", "<B>", "*YUZERI_0", "*Rinoha_1", "*rinoha_10", "*yuzeri_255", "*rinoha_01"});
  struct Case {
    uint8_t route, heroine, chapter;
    uint16_t line;
  } cases[] = {
      {rtHeroine, 0, 0, 2},   {rtHeroine, 1, 0, 4},  // letters compared without regard to case
      {rtHeroine, 0, 1, 5},   {rtHeroine, 0, 10, 6}, {rtHeroine, 1, 255, 7},
      {rtHeroine, 1, 1, 0},   {rtHeroine, 0, 2, 0},  // missing labels
      {rtNone, 0, 0, 0},      {rtHeroine, 2, 0, 0},  // off the route, or no heroine picked
  };
  for (const Case& c : cases) {
    s.F().State.Route = c.route;
    s.F().State.Heroine = c.heroine;
    EXPECT_EQ(s.F().FindLabel(c.chapter), c.line) << int(c.route) << " " << int(c.heroine) << " " << int(c.chapter);
  }
}

// The entry places the cursor after the label and carries out the opening line; the
// ready phase shows the first page.
TEST(ChapterEntry, OpeningLineThenFirstPage) {
  struct Case {
    const char* name;
    Lines script;
    uint8_t heroine, chapter;
    std::vector<QString> page;
    uint16_t cursor;      // after the first page
    int32_t background;  // what BackBuffer holds: the opening "<B>" loads the backdrop
  } cases[] = {
      {"label on line 100, <B> on 101: the page starts at 103",
       Filler(100) + Lines{"*rinoha_0", "<B>", "param", "one", "two", "three", "four", "<GAME>"}, 0, 0,
       {"one", "two", "three"}, 106, ofsBackdrop},
      {"an opening text line is never shown", {"*rinoha_0", "opening", "first", "<GAME>"}, 0, 0, {"first"}, 3, ofsTitle},
      {"a label in capitals is found", {"*YUZERI_0", "<B>", "0", "hi", "<END>"}, 1, 0, {"hi"}, 4, ofsBackdrop},
      {"the next chapter after a won match", {"*rinoha_0", "<B>", "0", "a", "<GAME>", "*rinoha_1", "<B>", "0", "b", "<END>"},
       0, 1, {"b"}, 9, ofsBackdrop},
      {"a missing label: line 0 opens, the story goes on from line 1", {"zero", "one", "*rinoha_0", "<END>"}, 1, 0,
       {"one", "*rinoha_0"}, 3, ofsTitle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoryGame s(c.script);
    s.Begin(c.heroine, c.chapter);
    EXPECT_EQ(s.F().State.Scene, scStory);
    EXPECT_EQ(s.F().State.ScriptCursor, c.cursor);
    EXPECT_EQ(s.Screen(5, 5), Colour(c.background));
    EXPECT_EQ(s.Screen(30, 385), Dark(Colour(c.background)));
    s.ExpectPage(c.page);
    EXPECT_TRUE(s.H().messages.empty());
  }
}

// Five lines make a page of three and one of two; the click after them carries out
// "<GAME>": the chapter goes up, the cursor is cleared and the match set-up is entered.
TEST(Pages, FiveLinesThenGame) {
  StoryGame s({"*rinoha_0", "<B>", "0", "l1", "l2", "l3", "l4", "l5", "<GAME>"});
  s.Begin();
  s.ExpectPage({"l1", "l2", "l3"});
  s.NextPage();
  EXPECT_FALSE(s.F().G_Timer.Enabled()) << "a page is drawn at once, without a scene change";
  s.ExpectPage({"l4", "l5"});
  EXPECT_EQ(s.F().State.ScriptCursor, 8);
  EXPECT_EQ(s.H().sounds.size(), 1u);  // the page button's click
  s.NextPage();
  EXPECT_EQ(s.F().State.Chapter, 1);
  EXPECT_EQ(s.F().State.ScriptCursor, 0);
  EXPECT_EQ(s.F().State.Scene, scMatchSetup);
  EXPECT_TRUE(s.F().G_Timer.Enabled());
  EXPECT_FALSE(s.F().ReSet_Btn1.IsEnabled());
}

TEST(Pages, OnlyThePageButtonTurnsThePage) {
  StoryGame s({"*rinoha_0", "<B>", "0", "a", "<GAME>", "b", "<END>"});
  s.Begin();
  s.H().Click(300, 200);
  s.H().Click(539, 445);
  EXPECT_EQ(s.F().State.ScriptCursor, 4);
  EXPECT_EQ(s.F().State.Scene, scStory);
  EXPECT_TRUE(s.H().sounds.empty());
}

// "end" as a page's second line: no message window, larger boxed text from x 195. As
// the first or third line it changes nothing.
TEST(Pages, EndWordAsSecondLine) {
  struct Case {
    Lines page;
    bool endLayout;
  } cases[] = {{{"last words", "end"}, true},
               {{"end", "after"}, false},
               {{"a", "b", "end"}, false},
               {{"a", "End"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page[0] + "/" + c.page[1]);
    StoryGame s(Lines{"*rinoha_0", "<B>", "0"} + c.page + Lines{"<END>"});
    s.Begin();
    std::vector<QString> text;
    for (const std::string& l : c.page) text.push_back(QString::fromStdString(l));
    if (c.endLayout) {
      EXPECT_EQ(s.Screen(30, 385), Colour(ofsBackdrop)) << "no window";
      EXPECT_EQ(s.Screen(196, 391), 0x000000u) << "a black box behind the text";
      EXPECT_EQ(s.Screen(190, 391), Colour(ofsBackdrop));
      s.ExpectEndPage(text);
    } else {
      EXPECT_EQ(s.Screen(30, 385), Dark(Colour(ofsBackdrop)));
      s.ExpectPage(text);
    }
  }
}

TEST(Pages, MisspelledTagsAreText) {
  StoryGame s({"*rinoha_0", "<B>", "0", "<b>", "<GAME> ", "<end>", "next", "<END>"});
  s.Begin();
  s.ExpectPage({"<b>", "<GAME> ", "<end>"});
  s.NextPage();
  s.ExpectPage({"next"});
}

// "<CG2>" wipes the text and the window away to the unchanged background; the ready
// phase then draws the next page in a new window.
TEST(Tags, ClearWipesTheTextAway) {
  StoryGame s({"*rinoha_0", "<B>", "0", "first", "<CG2>", "second", "<END>"});
  s.Begin();
  s.NextPage();
  EXPECT_EQ(s.F().State.Scene, scStory);
  EXPECT_TRUE(s.F().G_Timer.Enabled());
  EXPECT_EQ(s.F().State.ScriptCursor, 5);
  s.H().frames.clear();
  s.H().Advance(1);  // the entry: only the wipe
  EXPECT_FALSE(s.H().frames.empty());
  EXPECT_EQ(s.Screen(30, 385), Colour(ofsBackdrop)) << "the window is gone";
  s.ExpectEndPage({});
  s.Settle();
  EXPECT_EQ(s.Screen(30, 385), Dark(Colour(ofsBackdrop)));
  s.ExpectPage({"second"});
}

// "<B>" and "<CG>" 1 at a chapter's start: the entry loads the backdrop, and the ready
// phase carries out the picture tag at once, without a click.
TEST(Tags, PictureRightAfterTheOpeningBackdrop) {
  StoryGame s({"*rinoha_0", "<B>", "0", "<CG>", "1", "after", "<END>"});
  s.F().State.Heroine = 0;
  s.F().State.Chapter = 0;
  s.F().SetScene(scStory, rtHeroine);
  while (s.F().State.Scene == scStory) s.H().Advance(1);
  EXPECT_EQ(s.F().State.Scene, scPicture);
  EXPECT_TRUE(s.F().G_Timer.Enabled());
  EXPECT_EQ(s.F().G_Timer.Tag, 0) << "a fresh entry, for the picture";
  EXPECT_EQ(s.F().State.PictureNo, 1);
  EXPECT_EQ(s.F().State.PictureSeen[1], 1);
  EXPECT_EQ(s.F().State.ScriptCursor, 5);
  EXPECT_TRUE(s.H().sounds.empty());
}

// A chapter whose opening line is "<CG>": the entry itself shows the picture, whose ready
// phase starts the scroll; a press ends it, and the story goes on with the page after it.
TEST(Tags, ChapterOpeningWithAPicture) {
  StoryGame s({"*rinoha_0", "<CG>", "1", "after", "<END>"});
  s.Begin();
  EXPECT_EQ(s.F().State.Scene, scPicture);
  EXPECT_EQ(s.F().State.PictureNo, 1);
  EXPECT_EQ(s.F().State.PictureSeen[1], 1);
  EXPECT_EQ(s.F().State.ScriptCursor, 3);
  EXPECT_TRUE(s.F().CG_Timer.Enabled());
  EXPECT_EQ(s.Screen(0, 0), s.F().ImageCG.Pixel(s.F().ScrollX, s.F().ScrollY)) << "the picture is on the screen";
  s.H().Advance(40);
  s.H().Click(300, 200);
  s.Settle();
  EXPECT_EQ(s.F().State.Scene, scStory);
  s.ExpectPage({"after"});
  EXPECT_TRUE(s.H().messages.empty());
}

// A chapter that opens with "<GAME>" or "<END>": the entry wipes to the plain backdrop
// and the ready phase carries the tag out with a proper entry of the next scene.
TEST(Tags, ChapterOpeningWithGameOrEnd) {
  struct Case {
    const char* tag;
    int32_t scene;
    uint8_t chapter;
  } cases[] = {{"<GAME>", scMatchSetup, 1}, {"<END>", scEnding, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    StoryGame s({"*rinoha_0", c.tag});
    s.F().State.Heroine = 0;
    s.F().State.Chapter = 0;
    s.F().SetScene(scStory, rtHeroine);
    s.H().Advance(1);  // the story's entry
    EXPECT_EQ(s.F().State.Scene, scStory);
    EXPECT_EQ(s.F().State.ScriptCursor, 1) << "the cursor stays on the tag";
    EXPECT_EQ(s.Screen(5, 5), Colour(ofsBackdrop));
    while (s.F().G_Timer.Tag == 1) s.H().Advance(1);  // the ready phase
    EXPECT_EQ(s.F().State.Scene, c.scene);
    EXPECT_EQ(s.F().State.Chapter, c.chapter);
    EXPECT_EQ(s.F().State.ScriptCursor, 0);
    EXPECT_TRUE(s.F().G_Timer.Enabled());
    EXPECT_EQ(s.F().G_Timer.Tag, 0);
    EXPECT_TRUE(s.H().messages.empty());
  }
}

// The cursor reaches line 65535 at most, so a script holds 65,536 lines: a "<GAME>" or
// "<END>" on the very last of them still ends the chapter, at the click after the last
// page, with no message.
TEST(Tags, GameOrEndOnTheLastOfTheScriptsLines) {
  struct Case {
    const char* tag;
    int32_t scene;
    uint8_t chapter;
  } cases[] = {{"<GAME>", scMatchSetup, 1}, {"<END>", scEnding, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const Lines chapter = {"*rinoha_0", "<B>", "0", "a", "b", c.tag};
    StoryGame s(Filler(65536 - int(chapter.size())) + chapter);
    ASSERT_EQ(s.F().ScriptLines->Count(), 65536);
    s.Begin();
    s.ExpectPage({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(s.F().State.ScriptCursor, 65535);
    s.NextPage();
    EXPECT_TRUE(s.H().messages.empty()) << s.H().messages.front().toStdString();
    EXPECT_EQ(s.F().State.Scene, c.scene);
    EXPECT_EQ(s.F().State.Chapter, c.chapter);
    EXPECT_EQ(s.F().State.ScriptCursor, 0);
    s.Settle();
    EXPECT_EQ(s.F().State.Scene, c.scene) << "the scene is entered and ready";
    EXPECT_TRUE(s.H().messages.empty());
  }
}

// A "<CG>" parameter that is not picture 1 or 2 ends the tag with one message: the
// cursor stays on the parameter, the backdrop is loaded, the scene does not change,
// and the next page begins with the parameter as text. Numbers are kept in 8 bits.
TEST(Tags, PictureParameter) {
  struct Case {
    const char* param;
    int picture;  // 0: refused
  } cases[] = {{"x", 0}, {"", 0}, {"3", 0}, {"0", 0}, {"-1", 0}, {"99999999999", 0},
               {"2", 2}, {" 1", 1}, {"258", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.param + "\"");
    StoryGame s({"*rinoha_0", "<B>", "0", "text", "<CG>", c.param, "after", "<END>"});
    s.Begin();
    s.F().State.PictureSeen[1] = s.F().State.PictureSeen[2] = 0;
    s.F().BackBuffer->Image().fill(Qt::red);
    s.NextPage();
    EXPECT_EQ(s.F().BackBuffer->Pixel(5, 5), Colour(ofsBackdrop)) << "the backdrop is loaded first";
    if (c.picture == 0) {
      EXPECT_EQ(s.H().messages.size(), 1u);
      EXPECT_EQ(s.F().State.ScriptCursor, 5);
      EXPECT_EQ(s.F().State.Scene, scStory);
      EXPECT_FALSE(s.F().G_Timer.Enabled());
      EXPECT_EQ(s.F().State.PictureSeen[1] + s.F().State.PictureSeen[2], 0);
      s.NextPage();
      s.ExpectPage({QString::fromLatin1(c.param), "after"});
    } else {
      EXPECT_TRUE(s.H().messages.empty());
      EXPECT_EQ(s.F().State.PictureNo, c.picture);
      EXPECT_EQ(s.F().State.PictureSeen[c.picture], 1);
      EXPECT_EQ(s.F().State.Scene, scPicture);
      EXPECT_EQ(s.F().State.ScriptCursor, 6);
    }
  }
}

// A read past the script's last line is the line list's error: one message, the page
// or tag under way ends, and the game goes on.
TEST(Faults, ReadPastTheEnd) {
  struct Case {
    const char* name;
    Lines script;
    bool entryFails;
  } cases[] = {
      {"a chapter without its closing tag", {"*rinoha_0", "<B>", "0", "a", "b"}, false},
      {"three lines reaching the end", {"*rinoha_0", "<B>", "0", "a", "b", "c"}, false},
      {"a last line alone (the \"end\" check reads past it)", {"*rinoha_0", "<B>", "0", "a"}, false},
      {"\"end\" as the last line", {"*rinoha_0", "<B>", "0", "a", "end"}, false},
      {"<CG> as the last line", {"*rinoha_0", "<B>", "0", "<CG>"}, false},
      {"a label on the last line", {"*rinoha_0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoryGame s(c.script);
    s.F().State.Heroine = 0;
    s.F().State.Chapter = 0;
    s.F().SetScene(scStory, rtHeroine);
    s.H().Advance(1);
    EXPECT_EQ(s.H().messages.size(), c.entryFails ? 1u : 0u);
    s.Settle();
    EXPECT_EQ(s.F().State.Scene, scStory);
    EXPECT_GE(s.H().messages.size(), 1u);
    const size_t shown = s.H().messages.size();
    EXPECT_TRUE(s.H().messages.back().contains("out of bounds")) << s.H().messages.back().toStdString();
    s.NextPage();  // the player can still click and use the menu: at most one more message
    EXPECT_LE(s.H().messages.size(), shown + 1);
    EXPECT_TRUE(s.F().ReSet_Btn1.IsEnabled());
    ASSERT_TRUE(s.H().ClickMenu(s.F().ReSet_Btn1));
    s.Settle();
    EXPECT_EQ(s.F().State.Scene, scTitle);
  }
}

}  // namespace
