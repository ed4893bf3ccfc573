// The window's creation and close and every menu command: the menu tree as created, the
// guards on running timers, the effects switch and the setting groups, the forced match
// result, the start without a data pack or with a damaged one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/form.h"
#include "tests/support/fixture_pack.h"

namespace {

using plat::MenuItem;

class MenuTest : public ::testing::Test {
 protected:
  fixture::Game game;
  TForm1& F() { return *game.form; }
  plat::SimHost& H() { return game.host; }
  // A hidden item's handler, invoked as the program would (through the event boundary).
  void Invoke(MenuItem& item) {
    ASSERT_TRUE(item.OnClick);
    H().Deliver([&] { item.OnClick(item); });
  }
};

TEST_F(MenuTest, TheTreeAsCreated) {
  TForm1& f = F();
  struct Row {
    MenuItem* item;
    MenuItem* parent;
    const char* caption;
    int tag;
    bool checked, visible, enabled;
  } rows[] = {
      {&f.Game_Btn1, nullptr, "GAME", 0, false, true, true},
      {&f.Start_Btn1, &f.Game_Btn1, "最初から", 0, false, true, false},
      {&f.ReStart_Btn1, &f.Game_Btn1, "続きから", 0, false, true, false},
      {&f.ReSet_Btn1, &f.Game_Btn1, "戻る", 0, false, true, false},
      {&f.Exit_Btn1, &f.Game_Btn1, "終了", 0, false, true, true},
      {&f.Save_Btn1, nullptr, "セーブ", 0, false, true, false},
      {&f.Load_Btn1, nullptr, "ロード", 0, false, true, false},
      {&f.N1, nullptr, "設定", 0, false, true, true},
      {&f.BGM_Btn1, &f.N1, "効果音 ON", 0, false, true, true},
      {&f.ON1, &f.BGM_Btn1, "ON", 1, true, true, true},
      {&f.OFF1, &f.BGM_Btn1, "OFF", 2, false, true, true},
      {&f.Vol_Btn1, &f.N1, "音量 100%", 0, false, true, true},
      {&f.Vol_0, &f.Vol_Btn1, "0%", 0, false, true, true},
      {&f.Vol_25, &f.Vol_Btn1, "25%", 25, false, true, true},
      {&f.Vol_50, &f.Vol_Btn1, "50%", 50, false, true, true},
      {&f.Vol_75, &f.Vol_Btn1, "75%", 75, false, true, true},
      {&f.Vol_100, &f.Vol_Btn1, "100%", 100, true, true, true},
      {&f.Auto_Btn1, &f.N1, "オート", 0, false, true, true},
      {&f.Lev_Btn1, &f.N1, "レベル おまかせ", 0, false, true, true},
      {&f.L_0, &f.Lev_Btn1, "おまかせ", 0, true, true, true},
      {&f.L_1, &f.Lev_Btn1, "楽", 1, false, true, true},
      {&f.L_2, &f.Lev_Btn1, "簡単", 2, false, true, true},
      {&f.L_3, &f.Lev_Btn1, "普通", 3, false, true, true},
      {&f.L_4, &f.Lev_Btn1, "難しい", 4, false, true, true},
      {&f.L_5, &f.Lev_Btn1, "困難", 5, false, true, true},
      {&f.L_6, &f.Lev_Btn1, "最強", 6, false, true, true},
      {&f.LastMove_Btn1, &f.N1, "最後の一手に印", 0, false, true, true},
      {&f.Legal_Btn1, &f.N1, "置ける場所に点", 0, false, true, true},
      {&f.Jun_Btn, &f.N1, "順番設定", 0, false, false, true},
      {&f.Jun_1, &f.Jun_Btn, "通常\u3000ランダム", 1, false, true, true},
      {&f.Jun_2, &f.Jun_Btn, "先攻\u3000固定", 2, false, true, true},
      {&f.K_col_Btn, &f.N1, "駒色\u3000設定", 0, false, false, true},
      {&f.Col_1, &f.K_col_Btn, "黄", 1, false, true, true},
      {&f.Col_2, &f.K_col_Btn, "紫", 2, false, true, true},
      {&f.Col_3, &f.K_col_Btn, "赤", 3, false, true, true},
      {&f.Col_4, &f.K_col_Btn, "黄緑", 4, false, true, true},
      {&f.Col_0, &f.K_col_Btn, "指定無", 0, true, true, true},
      {&f.About_Btn1, nullptr, "バージョン情報", 0, false, true, true},
      {&f.War_Btn1, nullptr, "勝敗", 0, false, false, true},
      {&f.W_Btn1, &f.War_Btn1, "勝ち", 1, false, true, true},
      {&f.D_Btn1, &f.War_Btn1, "引き分け", 2, false, true, true},
      {&f.L_Btn1, &f.War_Btn1, "負け", 3, false, true, true},
      {&f.TEXT1, nullptr, "TEXT読込", 0, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    EXPECT_EQ(r.item->Caption(), QString::fromUtf8(r.caption));
    EXPECT_EQ(r.item->Parent(), r.parent);
    EXPECT_EQ(r.item->Tag, r.tag);
    EXPECT_EQ(r.item->Checked(), r.checked);
    EXPECT_EQ(r.item->IsVisible(), r.visible);
    EXPECT_EQ(r.item->IsEnabled(), r.enabled);
    if (r.item->Children().empty()) {
      EXPECT_TRUE(r.item->OnClick) << "every command has a handler";
    }
  }
  // The bar, in order, as the host got it; only three of its items show.
  const std::vector<MenuItem*> bar = {&f.Game_Btn1, &f.Save_Btn1, &f.Load_Btn1, &f.N1,
                                      &f.About_Btn1, &f.War_Btn1, &f.TEXT1};
  EXPECT_EQ(H().menuBar, bar);
  EXPECT_EQ(H().caption, QStringLiteral("トワレーゼ 体験版"));
}

// During a scene change "最初から", "戻る", "終了", the effects switch and the About box do
// nothing, even when invoked directly (the title's buttons call the first three).
TEST_F(MenuTest, CommandsDoNothingDuringASceneChange) {
  ASSERT_TRUE(F().G_Timer.Enabled());  // start-up: the logo's entry is pending
  F().Start_Btn1Click();
  F().ReSet_Btn1Click();
  F().ReStart_Btn1Click();
  F().Exit_Btn1Click();
  F().ON1Click(F().OFF1);
  F().About_Btn1Click();
  EXPECT_EQ(F().State.Scene, scBoot);
  EXPECT_EQ(F().G_Timer.Tag, 0);
  EXPECT_EQ(F().G_Timer.Interval(), 500u);
  EXPECT_FALSE(H().Closed());
  EXPECT_TRUE(F().ON1.Checked());
  EXPECT_FALSE(F().OFF1.Checked());
  EXPECT_EQ(F().BGM_Btn1.Caption(), QStringLiteral("効果音 ON"));
  EXPECT_TRUE(H().abouts.empty());
  // The two it disables cannot even be clicked then.
  EXPECT_FALSE(H().ClickMenu(F().Start_Btn1));
  EXPECT_FALSE(H().ClickMenu(F().ReSet_Btn1));
}

TEST_F(MenuTest, AboutOpensExceptWhileAPictureScrollsOrTheTurnTimerRuns) {
  game.ToTitle();
  struct Case {
    plat::Timer* running;
    bool opens;
  } cases[] = {{nullptr, true}, {&F().CG_Timer, false}, {&F().Play_Timer, false}, {&F().Koma_Timer, true}};
  for (const Case& c : cases) {
    H().abouts.clear();
    if (c.running) c.running->SetEnabled(true);
    EXPECT_TRUE(H().ClickMenu(F().About_Btn1));
    EXPECT_EQ(H().abouts.size(), c.opens ? 1u : 0u);
    if (c.running) c.running->SetEnabled(false);
  }
  ASSERT_EQ(H().abouts.size(), 1u);
  EXPECT_TRUE(H().abouts[0].contains(QStringLiteral("トワレーゼ")));
  EXPECT_TRUE(H().abouts[0].contains(QString::fromLatin1(kGameVersion)));
  EXPECT_TRUE(H().abouts[0].contains(QStringLiteral("こもれび灯舎")));  // the content's credits
}

TEST_F(MenuTest, EffectsSwitchChangesOnlyOnTheUncheckedItem) {
  game.ToTitle();
  // "ON" while on: nothing, not even the caption (which a test sets apart to see it).
  F().BGM_Btn1.SetCaption(QStringLiteral("marker"));
  EXPECT_TRUE(H().ClickMenu(F().ON1));
  EXPECT_EQ(F().BGM_Btn1.Caption(), QStringLiteral("marker"));
  EXPECT_TRUE(F().ON1.Checked());

  EXPECT_TRUE(H().ClickMenu(F().OFF1));
  EXPECT_EQ(F().BGM_Btn1.Caption(), QStringLiteral("効果音 OFF"));
  EXPECT_FALSE(F().ON1.Checked());
  EXPECT_TRUE(F().OFF1.Checked());

  EXPECT_TRUE(H().ClickMenu(F().ON1));
  EXPECT_EQ(F().BGM_Btn1.Caption(), QStringLiteral("効果音 ON"));
  EXPECT_TRUE(F().ON1.Checked());
  EXPECT_FALSE(F().OFF1.Checked());
}

// The three groups keep one item checked and rewrite caption and field on every click,
// also on the item already checked; their captions use an ordinary space.
TEST_F(MenuTest, SettingGroupsRewriteCaptionAndFieldOnEveryClick) {
  TForm1& f = F();
  struct Case {
    MenuItem* clicked;
    MenuItem* parent;
    std::vector<MenuItem*> group;
    const char* caption;
    int value;
    std::function<int()> field;
  } cases[] = {
      {&f.L_1, &f.Lev_Btn1, {&f.L_0, &f.L_1, &f.L_2, &f.L_3, &f.L_4, &f.L_5, &f.L_6}, "レベル 楽", 1, [&] { return int(f.Rv.ComputerLevel); }},
      {&f.L_4, &f.Lev_Btn1, {&f.L_0, &f.L_1, &f.L_2, &f.L_3, &f.L_4, &f.L_5, &f.L_6}, "レベル 難しい", 4, [&] { return int(f.Rv.ComputerLevel); }},
      {&f.L_6, &f.Lev_Btn1, {&f.L_0, &f.L_1, &f.L_2, &f.L_3, &f.L_4, &f.L_5, &f.L_6}, "レベル 最強", 6, [&] { return int(f.Rv.ComputerLevel); }},
      // おまかせ: the story's own level 3.
      {&f.L_0, &f.Lev_Btn1, {&f.L_0, &f.L_1, &f.L_2, &f.L_3, &f.L_4, &f.L_5, &f.L_6}, "レベル おまかせ", 3, [&] { return int(f.Rv.ComputerLevel); }},
      {&f.Jun_1, &f.Jun_Btn, {&f.Jun_1, &f.Jun_2}, "順番 ランダム", 1, [&] { return int(f.State.OrderMode); }},
      {&f.Jun_2, &f.Jun_Btn, {&f.Jun_1, &f.Jun_2}, "順番 先攻", 2, [&] { return int(f.State.OrderMode); }},
      {&f.Col_3, &f.K_col_Btn, {&f.Col_1, &f.Col_2, &f.Col_3, &f.Col_4, &f.Col_0}, "駒色 赤", 3, [&] { return int(f.PieceColour); }},
      {&f.Col_0, &f.K_col_Btn, {&f.Col_1, &f.Col_2, &f.Col_3, &f.Col_4, &f.Col_0}, "駒色 指定無", 0, [&] { return int(f.PieceColour); }},
  };
  f.Rv.ComputerLevel = 5;
  f.PieceColour = 2;
  for (const Case& c : cases) {
    for (int twice = 0; twice < 2; ++twice) {
      SCOPED_TRACE(std::string(c.caption) + (twice ? " again" : ""));
      c.parent->SetCaption(QStringLiteral("stale"));
      Invoke(*c.clicked);
      EXPECT_EQ(c.parent->Caption(), QString::fromUtf8(c.caption));
      EXPECT_EQ(c.field(), c.value);
      for (MenuItem* m : c.group) EXPECT_EQ(m->Checked(), m == c.clicked) << m->Caption().toStdString();
    }
  }
  // The groups work also during a scene change.
  ASSERT_TRUE(f.G_Timer.Enabled());
}

TEST_F(MenuTest, TextReloadRereadsTheScript) {
  const int lines = F().ScriptLines->Count();
  ASSERT_GT(lines, 0);
  F().ScriptLines->Clear();
  Invoke(F().TEXT1);
  EXPECT_EQ(F().ScriptLines->Count(), lines);
}

TEST_F(MenuTest, BackStopsTheMatchTimersButNotThePictureScroll) {
  game.ToTitle();
  ASSERT_TRUE(H().ClickMenu(F().Start_Btn1));
  H().Advance(1400);  // the order choice is ready
  ASSERT_EQ(F().State.Scene, scOrderChoice);
  ASSERT_TRUE(F().ReSet_Btn1.IsEnabled());
  F().Rv.MatchPhase = mpComputer;
  F().MatchResult = 2;
  for (plat::Timer* t : {&F().Play_Timer, &F().Koma_Timer, &F().CG_Timer}) t->SetEnabled(true);
  ASSERT_TRUE(H().ClickMenu(F().ReSet_Btn1));
  EXPECT_FALSE(F().Play_Timer.Enabled());
  EXPECT_FALSE(F().Koma_Timer.Enabled());
  EXPECT_TRUE(F().CG_Timer.Enabled());
  EXPECT_EQ(F().State.Scene, scTitle);
  EXPECT_EQ(F().Rv.MatchPhase, mpIdle);
  EXPECT_EQ(F().MatchResult, 0);
  EXPECT_TRUE(F().G_Timer.Enabled());
}

TEST_F(MenuTest, ExitOnTheReadyTitleClosesAndReleasesEverything) {
  game.ToTitle();
  ASSERT_TRUE(H().ClickMenu(F().Exit_Btn1));
  EXPECT_TRUE(H().Closed());
  EXPECT_FALSE(F().AssetPack);
  EXPECT_FALSE(F().BackBuffer);
  EXPECT_FALSE(F().MiniBoard);
  EXPECT_FALSE(F().TallyIcon);
  EXPECT_FALSE(F().TurnMarker);
  EXPECT_FALSE(F().ScriptLines);
  EXPECT_TRUE(H().messages.empty());
}

// The close box works at any time. Closing releases the pack and the pictures, so every
// timer is stopped first: a tick after it would draw with released pictures.
TEST_F(MenuTest, CloseBoxDuringASceneChangeStopsAllFourTimersAndReleases) {
  game.ToTitle();
  ASSERT_TRUE(H().ClickMenu(F().Start_Btn1));
  ASSERT_TRUE(F().G_Timer.Enabled());
  for (plat::Timer* t : {&F().CG_Timer, &F().Play_Timer, &F().Koma_Timer}) t->SetEnabled(true);
  H().CloseBox();
  EXPECT_TRUE(H().Closed());
  for (plat::Timer* t : {&F().G_Timer, &F().CG_Timer, &F().Play_Timer, &F().Koma_Timer}) EXPECT_FALSE(t->Enabled());
  EXPECT_FALSE(F().AssetPack);
  EXPECT_FALSE(F().BackBuffer);
  const size_t frames = H().frames.size();
  H().Advance(5000);
  EXPECT_EQ(H().frames.size(), frames);
  EXPECT_TRUE(H().messages.empty());
}

// Without the pack: one message, a black inert window; "終了", "バージョン情報" and the
// effects switch still work, nothing else starts, and closing releases nothing.
TEST(MissingPack, OneMessageAndAnInertWindowThatStillCloses) {
  fixture::Game game(fixture::PackRecipe(), /*withPack=*/false);
  TForm1& f = *game.form;
  plat::SimHost& host = game.host;
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], QStringLiteral("ファイルが足りません\n"));
  EXPECT_EQ(f.Tag, 1);
  EXPECT_FALSE(host.screenVisible);
  EXPECT_FALSE(f.G_Timer.Enabled());
  EXPECT_FALSE(f.AssetPack);
  EXPECT_FALSE(f.ScriptLines);
  EXPECT_FALSE(f.Start_Btn1.IsEnabled());
  EXPECT_FALSE(f.ReSet_Btn1.IsEnabled());
  EXPECT_FALSE(f.War_Btn1.IsVisible());

  host.Advance(5000);
  EXPECT_TRUE(host.frames.empty());
  EXPECT_EQ(f.State.Scene, scBoot);
  // The hidden commands, invoked all the same, find nothing to work on and do nothing.
  f.TEXT1Click();
  f.W_Btn1Click(f.L_Btn1);
  EXPECT_EQ(f.MatchResult, 0);
  EXPECT_FALSE(f.Play_Timer.Enabled());
  EXPECT_TRUE(host.ClickMenu(f.OFF1));
  EXPECT_EQ(f.BGM_Btn1.Caption(), QStringLiteral("効果音 OFF"));
  EXPECT_TRUE(host.ClickMenu(f.About_Btn1));
  EXPECT_EQ(host.abouts.size(), 1u);
  EXPECT_TRUE(host.ClickMenu(f.Exit_Btn1));
  EXPECT_TRUE(host.Closed());
  EXPECT_EQ(host.messages.size(), 1u);
}

// A pack that is there but cut short fails while the pictures or the script are read:
// one message box with the error, then the same inert window as without a pack.
TEST(DamagedPack, OneMessageAndAnInertWindow) {
  const std::vector<uint8_t> whole = fixture::BuildPack();
  for (size_t keep : {size_t(0), size_t(100), size_t(ofsTallyIcon + 20), size_t(ofsScript - 1)}) {
    SCOPED_TRACE(keep);
    fixture::TempGameDir dir(false);
    dir.WriteFile("data/towareze.red", std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
    plat::SimHost host(dir.Path());
    TForm1 form(host);
    form.Create();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(host.messages[0].isEmpty());
    EXPECT_FALSE(host.screenVisible);
    EXPECT_FALSE(form.G_Timer.Enabled());
    EXPECT_EQ(form.Tag, 1);
    host.Advance(3000);
    EXPECT_TRUE(host.frames.empty());
    EXPECT_TRUE(host.ClickMenu(form.OFF1));
    EXPECT_TRUE(host.ClickMenu(form.Exit_Btn1));
    EXPECT_TRUE(host.Closed());
    EXPECT_EQ(host.messages.size(), 1u);
  }
}

// ---- the forced match result and the hand-over that follows it

TEST_F(MenuTest, ForcedResultsSetTheCountsAndJudge) {
  struct Case {
    MenuItem* item;
    int player, computer, result;
  } cases[] = {{&F().W_Btn1, 54, 10, 1}, {&F().D_Btn1, 34, 30, 2}, {&F().L_Btn1, 14, 50, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    F().Play_Timer.SetEnabled(false);
    F().MatchResult = 0;
    F().Rv.MatchPhase = mpPlayer;
    Invoke(*c.item);
    EXPECT_EQ(F().PlayerCount, c.player);
    EXPECT_EQ(F().ComputerCount, c.computer);
    EXPECT_EQ(F().MatchResult, c.result);
    EXPECT_EQ(F().Rv.MatchPhase, mpDecided);
    EXPECT_TRUE(F().Play_Timer.Enabled());
  }
  // Another tag leaves the counts as they are and judges them.
  MenuItem other(QStringLiteral("x"), 7);
  F().PlayerCount = 33;
  F().ComputerCount = 31;
  F().W_Btn1Click(other);
  EXPECT_EQ(F().PlayerCount, 33);
  EXPECT_EQ(F().MatchResult, 2);
}

TEST_F(MenuTest, JudgementByTheCounts) {
  struct Case {
    int player, computer, result;
  } cases[] = {{32, 32, 3}, {33, 31, 2}, {54, 10, 1}, {53, 11, 2}, {64, 0, 1}, {12, 0, 2}, {0, 20, 3}, {10, 54, 3}};
  for (const Case& c : cases) {
    F().PlayerCount = c.player;
    F().ComputerCount = c.computer;
    F().JudgeMatch();
    EXPECT_EQ(F().MatchResult, c.result) << c.player << ":" << c.computer;
  }
  // A running turn timer keeps its interval and count.
  F().Play_Timer.SetInterval(400);
  const uint64_t due = H().DueAt(F().Play_Timer);
  H().Advance(100);
  F().JudgeMatch();
  EXPECT_EQ(H().DueAt(F().Play_Timer), due);
  EXPECT_EQ(F().Play_Timer.Interval(), 400u);
}

// A won match goes back to the story on the running route at the next turn-timer tick;
// nothing else happens on the turn timer before a match is decided.
TEST_F(MenuTest, AWinHandsBackToTheStoryKeepingTheRoute) {
  game.ToTitle();
  F().State.Scene = scMatch;
  F().State.Route = rtHeroine;
  F().State.Chapter = 1;
  F().Rv.MatchPhase = mpPlayer;
  F().Play_Timer.SetEnabled(true);
  H().Advance(500);  // a tick in another phase changes nothing
  EXPECT_EQ(F().State.Scene, scMatch);
  EXPECT_TRUE(F().Play_Timer.Enabled());
  F().Play_Timer.SetEnabled(false);

  Invoke(F().W_Btn1);
  H().Advance(499);
  EXPECT_EQ(F().State.Scene, scMatch);
  H().Advance(1);
  EXPECT_FALSE(F().Play_Timer.Enabled());
  EXPECT_EQ(F().State.Scene, scStory);
  EXPECT_EQ(F().State.Route, rtHeroine);
  EXPECT_EQ(F().State.Chapter, 1);
  EXPECT_TRUE(F().G_Timer.Enabled());
  EXPECT_FALSE(F().ReSet_Btn1.IsEnabled());
}

// A lost match: BackBuffer gets the final position from the screen with the banner over
// it, the screen stays as it is; the banner is wiped in, and 300 ms later the title's
// entry follows at once.
TEST_F(MenuTest, ALossShowsTheBannerThenGoesToTheTitle) {
  game.ToTitle();
  const uint32_t banner = fixture::ItemColour(fixture::ItemIndex(ofsLossBanner));
  F().State.Scene = scMatch;
  F().State.Route = rtHeroine;
  F().ImageBa.Image().fill(QColor(0x01, 0x02, 0x03));  // the final position as shown
  F().BackBuffer->Image().fill(QColor(0x0A, 0x0B, 0x0C));
  Invoke(F().L_Btn1);
  const plat::Bitmap& bb = *F().BackBuffer;
  EXPECT_EQ(bb.Pixel(14, 189), banner);
  EXPECT_EQ(bb.Pixel(420, 238), banner);
  EXPECT_EQ(bb.Pixel(13, 189), 0x010203u);  // board region beside the banner
  EXPECT_EQ(bb.Pixel(14, 188), 0x010203u);
  EXPECT_EQ(bb.Pixel(420, 479), 0x010203u);
  EXPECT_EQ(bb.Pixel(12, 0), 0x0A0B0Cu);  // outside the board region
  EXPECT_EQ(bb.Pixel(421, 0), 0x0A0B0Cu);
  EXPECT_EQ(F().ImageBa.Pixel(14, 189), 0x010203u) << "the screen itself is not changed";

  H().frames.clear();
  H().Advance(501);  // the hand-over at 500, and 1 ms later the lost-match screen's entry wipes the banner in
  EXPECT_EQ(F().State.Route, rtNone);
  EXPECT_EQ(F().ImageBa.Pixel(14, 189), banner);
  EXPECT_EQ(H().frames.size(), 27u);
  const uint64_t wipeEnd = H().NowMs();
  H().frames.clear();
  H().Advance(299);
  EXPECT_TRUE(H().frames.empty());
  H().Advance(2);  // ready at +300, the title's entry 1 ms later
  EXPECT_EQ(F().State.Scene, scTitle);
  ASSERT_FALSE(H().frames.empty());
  EXPECT_EQ(H().frames.front().timeMs, wipeEnd + 301);
  EXPECT_EQ(H().frames.size(), 37u * 8);
}

}  // namespace
