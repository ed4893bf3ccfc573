// The sound effects as a player hears them. The game runs in the real host (an
// offscreen window) against a PulseAudio daemon of the test's own with one null sink;
// the sink's monitor is recorded from before the game starts to the end of the test,
// and the recording is compared sample by sample with the shipped effects
// (build/wav/re_1.wav ... re_4.wav), read here by a reader of the test's own.
//
// The daemon is Debian's pulseaudio; with TOWAREZE_SOUND_RIG=pipewire it is PipeWire
// with its PulseAudio-protocol server, as on a GNOME desktop (a CTest entry of its own
// runs the tests that way). Where it cannot be started the tests fail and say why;
// TOWAREZE_NO_SOUND_SERVER=1 skips them on a machine without it (never in CI).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/pulse_rig.h"
#include "tests/support/qt_game.h"

namespace {

using Pcm = std::vector<int16_t>;

// The samples of a 16-bit mono 44,100 Hz WAV (the shipped effects' format); empty
// when the file is not one.
Pcm ReadPcm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t p) { return uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 3]) << 24; };
  auto u16 = [&](size_t p) { return uint16_t(b[p] | b[p + 1] << 8); };
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return {};
  bool format = false;
  for (size_t p = 12; p + 8 <= b.size();) {
    const std::string id(b.begin() + p, b.begin() + p + 4);
    const size_t size = u32(p + 4);
    if (p + 8 + size > b.size()) return {};
    if (id == "fmt ")
      format = u16(p + 8) == 1 && u16(p + 10) == 1 && u32(p + 12) == 44100 && u16(p + 22) == 16;
    if (id == "data" && format) {
      Pcm pcm(size / 2);
      for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(u16(p + 8 + 2 * i));
      return pcm;
    }
    p += 8 + size + (size & 1);
  }
  return {};
}

// Where an effect starts in the recording, and how many of its samples follow there
// unchanged from its first.
struct Heard {
  size_t at;
  size_t whole;  // samples equal to the effect's, from its first
};

// Every place the effect starts in the recording: found by a run of its samples past
// its quiet fade-in, then followed back to its first sample and forward to where the
// recording stops matching it.
std::vector<Heard> FindEffect(const Pcm& rec, const Pcm& fx) {
  // Past the fade-in: the first sample of at least 256, or a quarter of the effect's peak
  // when it is played softly.
  int peak = 0;
  for (int16_t v : fx) peak = std::max(peak, std::abs(int(v)));
  const int loud = std::max(1, std::min(256, peak / 4));
  size_t key = 0;
  while (key < fx.size() && std::abs(fx[key]) < loud) ++key;
  const size_t run = std::min<size_t>(32, fx.size() - key);
  std::vector<Heard> found;
  for (size_t p = key; p + run <= rec.size();) {
    if (std::equal(fx.begin() + long(key), fx.begin() + long(key + run), rec.begin() + long(p))) {
      const size_t at = p - key;
      size_t whole = 0;
      while (whole < fx.size() && at + whole < rec.size() && rec[at + whole] == fx[whole]) ++whole;
      found.push_back({at, whole});
      p += run;
    } else {
      ++p;
    }
  }
  return found;
}

constexpr int kRate = fixture::PulseServer::kRate;
size_t Ms(double ms) { return size_t(ms * kRate / 1000.0); }

class RealSoundServer : public ::testing::Test {
 protected:
  // One daemon for the whole program: the sound library of the process stays connected
  // to the server it first found.
  static void SetUpTestSuite() {
    const char* optOut = std::getenv("TOWAREZE_NO_SOUND_SERVER");
    const char* ci = std::getenv("TOWAREZE_CI");
    skip_ = optOut && std::string(optOut) == "1" && !(ci && std::string(ci) == "1");
    if (skip_) return;
    kind_ = fixture::ServerKindFromEnvironment();
    server_ = new fixture::PulseServer;
    startError_ = server_->Start(kind_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (skip_) GTEST_SKIP() << "TOWAREZE_NO_SOUND_SERVER=1: the sound server tests are skipped";
    ASSERT_TRUE(startError_.empty())
        << "The sound tests need a sound server of their own (Debian's pulseaudio package, or with "
           "TOWAREZE_SOUND_RIG=pipewire the pipewire, pipewire-pulse, wireplumber and dbus-daemon packages, all "
           "installed by scripts/install-deps), and none could be started. Set TOWAREZE_NO_SOUND_SERVER=1 to skip them on a "
           "machine without it.\n"
        << startError_;
    for (int n = 1; n <= 4; ++n) {
      fx[n] = ReadPcm(std::string(TOWAREZE_BUILD_DIR) + "/wav/re_" + std::to_string(n) + ".wav");
      ASSERT_GT(fx[n].size(), 100u) << "the shipped effect re_" << n << ".wav (build it first)";
    }
    // PipeWire mixes as many frames at once as its clients ask for: a recorder in 1 ms
    // fragments would make it mix in a few milliseconds' blocks. In 50 ms fragments the
    // game's own stream decides, as it does on a desktop where the game plays alone.
    const std::string err =
        recorder.Start(server_->Address(), kind_ == fixture::ServerKind::kPipeWire ? 50.0 : 1.0);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_TRUE(recorder.WaitLive()) << "the null sink's monitor hands over no sound";
    StartGame(nullptr);
  }
  // A game in the real host, its folder holding the shipped effects (the fixture's own
  // are two silent frames); `kept`: the folders it keeps its settings in.
  void StartGame(const keep::Places* kept) {
    game.reset();
    game = std::make_unique<fixture::QtGame>(fixture::PackRecipe(), kept);
    for (int n = 1; n <= 4; ++n) {
      const std::string name = "/wav/re_" + std::to_string(n) + ".wav";
      std::filesystem::copy_file(std::string(TOWAREZE_BUILD_DIR) + name, game->dir.Path() + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  void TearDown() override {
    game.reset();
    recorder.Stop();
  }

  // Runs a test: plays, records, checks. A check that fails while the server lost sound
  // during the test (the rig's reference tone beside the game's broke too) tells nothing
  // about the game: the test is then skipped, saying what failed and that the server lost
  // sound. A failure while the reference played on whole is the game's, and stands.
  static void Judge(fixture::MonitorRecorder& rec, const std::function<void()>& test) {
    const size_t from = rec.Count();
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter catcher(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      test();
    }
    std::string failed;
    for (int i = 0; i < results.size(); ++i)
      if (results.GetTestPartResult(i).failed()) failed += std::string(results.GetTestPartResult(i).message()) + "\n";
    if (failed.empty()) return;
    if (!rec.ReferenceWhole(from, rec.Count()))
      GTEST_SKIP() << "The server lost sound during this test: the reference tone the rig plays beside the game's "
                      "broke too, so what follows is not the game's fault.\n"
                   << failed;
    for (int i = 0; i < results.size(); ++i) {
      const testing::TestPartResult& r = results.GetTestPartResult(i);
      if (r.failed()) ADD_FAILURE_AT(r.file_name() ? r.file_name() : "?", r.line_number()) << r.message();
    }
  }

  // Lets the game run (its events processed) for `ms`.
  static void Run(int ms) { QTest::qWait(ms); }

  // The recording with every place of `heard` (each to `upTo` samples past its start)
  // set to zero, to see whether anything else was heard.
  static size_t LoudestElsewhere(Pcm rec, const std::vector<std::pair<size_t, size_t>>& spans) {
    for (auto [from, to] : spans)
      for (size_t i = from; i < to && i < rec.size(); ++i) rec[i] = 0;
    size_t loud = 0;
    for (int16_t s : rec) loud = std::max<size_t>(loud, size_t(std::abs(int(s))));
    return loud;
  }

  static inline fixture::ServerKind kind_ = fixture::ServerKind::kPulseAudio;
  static inline fixture::PulseServer* server_ = nullptr;
  static inline std::string startError_;
  static inline bool skip_ = false;
  fixture::MonitorRecorder recorder;
  std::unique_ptr<fixture::QtGame> game;
  Pcm fx[5];
};

TEST_F(RealSoundServer, EachEffectIsHeardWholeOnceForEachCall) {
  Judge(recorder, [&] {
  for (int n = 1; n <= 4; ++n) {
    game->form->PlayEffect(n);
    Run(int(fx[n].size() * 1000 / kRate) + 400);
  }
  const Pcm rec = recorder.Samples();
  std::vector<std::pair<size_t, size_t>> spans;
  size_t previous = 0;
  for (int n = 1; n <= 4; ++n) {
    const auto heard = FindEffect(rec, fx[n]);
    ASSERT_EQ(heard.size(), 1u) << "re_" << n << " heard once";
    EXPECT_EQ(heard[0].whole, fx[n].size())
        << "re_" << n << " heard to its end: " << heard[0].whole * 1000 / kRate << " of "
        << fx[n].size() * 1000 / kRate << " ms";
    EXPECT_GT(heard[0].at, previous) << "in the order played";
    previous = heard[0].at;
    spans.push_back({heard[0].at, heard[0].at + fx[n].size()});
  }
  EXPECT_EQ(LoudestElsewhere(rec, spans), 0u) << "nothing else is heard";
  });
}

// Calls quicker than the effects (re_4 is 230 ms long, re_2 360 ms, the calls 50 ms
// apart): each new effect replaces the one playing. The sink
// hears each effect once, the replaced ones cut short by a fade that ends near silence
// just where the next one starts, the last one whole; nothing is queued behind.
TEST_F(RealSoundServer, AQuickSeriesGivesOneEffectPerCallEachCutByAShortFade) {
  Judge(recorder, [&] {
  const int order[] = {4, 2, 4, 1};
  const int gapMs[] = {50, 50, 50, 0};
  for (int i = 0; i < 4; ++i) {
    game->form->PlayEffect(order[i]);
    if (gapMs[i]) QTest::qWait(gapMs[i]);
  }
  Run(700);
  const Pcm rec = recorder.Samples();

  // Each call's effect, in order: re_4 twice, re_2 and re_1 once.
  std::vector<Heard> at[5];
  for (int n : {1, 2, 4}) at[n] = FindEffect(rec, fx[n]);
  ASSERT_EQ(at[4].size(), 2u) << "re_4 heard once for each of its two calls";
  ASSERT_EQ(at[2].size(), 1u);
  ASSERT_EQ(at[1].size(), 1u);
  Heard heard[4] = {at[4][0], at[2][0], at[4][1], at[1][0]};
  std::vector<std::pair<size_t, size_t>> spans;
  for (int i = 0; i < 3; ++i) {
    const Pcm& f = fx[order[i]];
    Heard& h = heard[i];
    const size_t next = heard[i + 1].at;
    ASSERT_LT(h.at, next) << "call " << i << " is heard before the next one";
    h.whole = std::min(h.whole, next - h.at);  // a silent sample may belong to either
    ASSERT_LT(h.whole, f.size()) << "call " << i << " is cut by the next one, not played out before it";
    // Between the unchanged part and the next effect: the fade, no longer than a few
    // milliseconds, never louder than the effect there.
    const size_t fadeEnd = next;
    ASSERT_GE(fadeEnd, h.at + h.whole);
    EXPECT_LE(fadeEnd - (h.at + h.whole), Ms(5)) << "call " << i << ": the fade is a few ms";
    for (size_t k = h.at + h.whole; k < fadeEnd; ++k)
      ASSERT_LE(std::abs(int(rec[k])), std::abs(int(f[k - h.at])) + 1) << "call " << i << " fades at " << k;
    // The step where the next effect takes over: at most 1 % of full scale.
    const int step = std::abs(int(rec[next]) - int(rec[next - 1]));
    EXPECT_LE(step, 328) << "call " << i << ": a click of " << step / 32768.0 << " of full scale";
    // The next effect follows the call soon: nothing of this one is queued behind it.
    EXPECT_LT(next - h.at, Ms(gapMs[i] + 150)) << "call " << i + 1 << " waits for nothing but the fade";
    spans.push_back({h.at, next});
  }
  EXPECT_EQ(heard[3].whole, fx[1].size()) << "the last effect is heard whole";
  spans.push_back({heard[3].at, heard[3].at + fx[1].size()});
  EXPECT_EQ(LoudestElsewhere(rec, spans), 0u) << "nothing else is heard";
  });
}

// 効果音 OFF in the game's menu: neither the game's calls nor a press on the title's
// start button make a sound. Back ON, the effects are heard again.
TEST_F(RealSoundServer, OffInTheMenuIsSilentAndOnIsHeard) {
  Judge(recorder, [&] {
  TForm1& form = *game->form;
  ASSERT_TRUE(fixture::WaitFor([&] { return form.State.Scene == scTitle && !form.G_Timer.Enabled(); }, 10000))
      << "the title is shown";
  game->host->ActionOf(&form.OFF1)->trigger();
  ASSERT_TRUE(form.OFF1.Checked());
  const size_t offFrom = recorder.Count();
  for (int n = 1; n <= 4; ++n) form.PlayEffect(n);
  QTest::mousePress(game->host->ScreenView(), Qt::LeftButton, {}, QPoint(300, 235));
  Run(500);
  const size_t offTo = recorder.Count();

  game->host->ActionOf(&form.ON1)->trigger();
  ASSERT_TRUE(form.ON1.Checked());
  form.PlayEffect(3);
  Run(int(fx[3].size() * 1000 / kRate) + 400);
  const Pcm rec = recorder.Samples();
  size_t loud = 0;
  for (size_t i = offFrom; i < offTo; ++i) loud = std::max<size_t>(loud, size_t(std::abs(int(rec[i]))));
  EXPECT_EQ(loud, 0u) << "silence while 効果音 is OFF";
  const auto heard = FindEffect(rec, fx[3]);
  ASSERT_EQ(heard.size(), 1u) << "ON again: the effect is heard";
  EXPECT_GE(heard[0].at, offTo);
  EXPECT_EQ(heard[0].whole, fx[3].size());
  });
}

// A game installed in a folder whose name is not UTF-8 (Latin-1 bytes): the effect's
// path keeps the system's bytes from the working directory to the file's open, so the
// effect is heard whole as anywhere else.
TEST_F(RealSoundServer, AnEffectInAFolderWhoseNameIsNotUtf8IsHeardWhole) {
  Judge(recorder, [&] {
  const std::string latin1 = game->dir.Path() + "/d\xe9j\xe0";
  std::filesystem::create_directories(latin1 + "/wav");
  std::filesystem::copy_file(std::string(TOWAREZE_BUILD_DIR) + "/wav/re_3.wav", latin1 + "/wav/re_3.wav");
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(latin1.c_str()), 0);
  game->form->PlayEffect(3);  // the game names it relative to its folder, as always
  EXPECT_EQ(game->host->LastSoundFile(), latin1 + "/wav/re_3.wav");
  Run(int(fx[3].size() * 1000 / kRate) + 400);
  ASSERT_EQ(::chdir(old), 0);
  const auto heard = FindEffect(recorder.Samples(), fx[3]);
  ASSERT_EQ(heard.size(), 1u) << "the effect in the Latin-1 folder is heard";
  EXPECT_EQ(heard[0].whole, fx[3].size());
  });
}

// The 音量 steps as a player hears them: at each step the effect is the shipped one
// scaled as a desktop's volume control scales (by the cube of the fraction: 50 % is an
// eighth of the amplitude, −18 dB), sample by sample; at 0 % nothing is heard. The step
// chosen last is kept: the next run of the game plays at it.
TEST_F(RealSoundServer, VolumeStepsAreHeardAtTheirLevelsAndKeptForTheNextRun) {
  Judge(recorder, [&] {
  QTemporaryDir root;
  const keep::Places places{root.path() + "/config", root.path() + "/data"};
  StartGame(&places);
  struct Step {
    plat::MenuItem TForm1::*item;
    int percent;
  };
  const Step steps[] = {{&TForm1::Vol_75, 75}, {&TForm1::Vol_0, 0}, {&TForm1::Vol_50, 50},
                        {&TForm1::Vol_100, 100}, {&TForm1::Vol_25, 25}};
  auto scaled = [&](int percent) {
    const double gain = std::pow(percent / 100.0, 3);
    Pcm out = fx[3];
    for (int16_t& v : out) v = int16_t(std::lround(v * gain));
    return out;
  };
  const int effectMs = int(fx[3].size() * 1000 / kRate);
  std::vector<std::pair<size_t, size_t>> spans;
  size_t previous = 0;
  auto heardAt = [&](int percent, const char* when) {
    const Pcm expect = scaled(percent);
    // Only what was heard since the last effect (25 % is played in both runs).
    std::vector<Heard> heard;
    for (const Heard& h : FindEffect(recorder.Samples(), expect))
      if (spans.empty() || h.at > previous) heard.push_back(h);
    ASSERT_EQ(heard.size(), 1u) << when << ": re_3 at " << percent << " % heard once";
    EXPECT_EQ(heard[0].whole, expect.size()) << when << ": at " << percent << " %, heard to its end";
    previous = heard[0].at;
    spans.push_back({heard[0].at, heard[0].at + expect.size()});
  };
  for (const Step& step : steps) {
    game->host->ActionOf(&(game->form.get()->*step.item))->trigger();
    EXPECT_EQ(game->host->ActionOf(&game->form->Vol_Btn1)->text(),
              QStringLiteral("音量 %1%").arg(step.percent));
    game->form->PlayEffect(3);
    Run(effectMs + 300);
    if (step.percent > 0) heardAt(step.percent, "this run");
  }
  // The next run, on the same kept folders: 25 %, as chosen last.
  StartGame(&places);
  EXPECT_TRUE(game->host->ActionOf(&game->form->Vol_25)->isChecked());
  game->form->PlayEffect(3);
  Run(effectMs + 300);
  heardAt(25, "the next run");
  EXPECT_EQ(LoudestElsewhere(recorder.Samples(), spans), 0u) << "nothing else is heard, nothing at 0 %";
  });
}

// The sink inputs the server lists, each as its number and its properties.
std::map<int, std::map<QString, QString>> SinkInputs() {
  QProcess pactl;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C.UTF-8");
  pactl.setProcessEnvironment(env);
  pactl.start("pactl", {"list", "sink-inputs"});
  pactl.waitForFinished(10000);
  std::map<int, std::map<QString, QString>> out;
  int current = -1;
  static const QRegularExpression header(QStringLiteral("^Sink Input #(\\d+)"));
  static const QRegularExpression property(QStringLiteral("^\\s+([a-z0-9_.]+) = \"(.*)\"$"));
  for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n')) {
    if (auto m = header.match(line); m.hasMatch()) current = m.captured(1).toInt();
    else if (auto p = property.match(line); p.hasMatch() && current >= 0) out[current][p.captured(1)] = p.captured(2);
  }
  return out;
}

// The game's stream as the server lists it (what a desktop's mixer shows): named as the
// game, with its icon and the role of a game's sounds, and one stream for every effect —
// a lone one, a replacing one, one after a pause — not one each.
TEST_F(RealSoundServer, TheServerListsOneStreamNamedAsTheGameForAllItsEffects) {
  auto games = [] {
    std::vector<std::pair<int, std::map<QString, QString>>> found;
    for (auto& [n, props] : SinkInputs())
      if (props[QStringLiteral("application.name")] == QStringLiteral("トワレーゼ")) found.push_back({n, props});
    return found;
  };
  game->form->PlayEffect(4);
  Run(60);
  game->form->PlayEffect(3);
  Run(400);
  const auto first = games();
  ASSERT_EQ(first.size(), 1u) << "one stream of the game's while it plays";
  const auto& props = first[0].second;
  EXPECT_EQ(props.at(QStringLiteral("application.icon_name")), QStringLiteral("io.github.komorebi_tosha.towareze"));
  EXPECT_EQ(props.at(QStringLiteral("application.id")), QStringLiteral("io.github.komorebi_tosha.towareze"));
  EXPECT_EQ(props.at(QStringLiteral("media.role")), QStringLiteral("game"));
  for (int n : {1, 2, 1}) {
    game->form->PlayEffect(n);
    Run(50);
  }
  Run(800);
  game->form->PlayEffect(3);
  Run(300);
  const auto later = games();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].first, first[0].first) << "the same stream played every effect";
}

// A sound server that restarts while the game runs (as a desktop's does when the session
// changes): the game connects again by itself, and the next effects are heard whole.
TEST_F(RealSoundServer, AfterTheServerRestartsTheNextEffectsAreHeardAgain) {
  if (std::getenv("TOWAREZE_SOUND_SERVER")) GTEST_SKIP() << "a running server of another's is not restarted";
  game->form->PlayEffect(1);
  Run(300);
  ASSERT_EQ(FindEffect(recorder.Samples(), fx[1]).size(), 1u) << "heard before the restart";
  recorder.Stop();
  ASSERT_EQ(server_->Restart(), "");
  fixture::MonitorRecorder after;
  ASSERT_EQ(after.Start(server_->Address(), kind_ == fixture::ServerKind::kPipeWire ? 50.0 : 1.0), "");
  ASSERT_TRUE(after.WaitLive());
  // The effects asked for while the game still connects may be lost; once the server lists
  // the game's stream again (on a loaded machine, or under a sanitizer, that can take a few
  // seconds), the next effects are heard.
  auto listed = [] {
    for (auto& [n, props] : SinkInputs())
      if (props[QStringLiteral("application.name")] == QStringLiteral("トワレーゼ")) return true;
    return false;
  };
  Judge(after, [&] {
  for (int i = 0; i < 75 && !listed(); ++i) {
    game->form->PlayEffect(2);
    Run(200);
  }
  ASSERT_TRUE(listed()) << "the game's stream is back within 15 s of the restart";
  Run(int(fx[2].size() * 1000 / kRate) + 300);
  for (int n : {3, 4}) {
    game->form->PlayEffect(n);
    Run(int(fx[n].size() * 1000 / kRate) + 300);
  }
  const Pcm rec = after.Samples();
  for (int n : {3, 4}) {
    const auto heard = FindEffect(rec, fx[n]);
    ASSERT_EQ(heard.size(), 1u) << "re_" << n << " heard after the restart";
    EXPECT_EQ(heard[0].whole, fx[n].size()) << "re_" << n << " heard to its end";
  }
  });
}

// Without a sound server the game says so in one line on stderr and plays on: the real
// program, started from the build folder with its sound clients pointed at a socket
// nobody listens on, is still running after two seconds.
TEST(NoSoundServer, OneLineOnStderrAndTheGamePlaysOn) {
  QProcess game;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PULSE_SERVER", "unix:/nonexistent/towareze-test/native");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  game.setProcessEnvironment(env);
  game.setWorkingDirectory(TOWAREZE_BUILD_DIR);
  game.start(QStringLiteral(TOWAREZE_BUILD_DIR "/towareze"), {});
  ASSERT_TRUE(game.waitForStarted(5000));
  EXPECT_FALSE(game.waitForFinished(2000)) << "the game ended: " << game.readAllStandardError().toStdString();
  game.kill();
  game.waitForFinished(5000);
  QStringList lines;
  for (const QString& line : QString::fromUtf8(game.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
    if (!line.startsWith("QStandardPaths:")) lines << line;  // the test machine's, not the game's
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains("without sound")) << lines[0].toStdString();
}

}  // namespace
