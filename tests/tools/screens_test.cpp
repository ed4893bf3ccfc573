// The headless screens on the game's own data: every named scene is reached and saved as
// its own 640×480 picture, a choice of scenes writes only those, and a wrong name or a
// folder without data is an error rather than a set of blank pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "tools/screens/screens.h"
#include "tests/support/fixture_pack.h"

namespace {

// Runs Render from `dataDir` as the working directory, the way the program does.
std::string RenderFrom(const std::string& dataDir, const std::string& outDir, const std::vector<std::string>& names,
                       std::vector<std::string>* written) {
  char old[4096];
  if (!::getcwd(old, sizeof old) || ::chdir(dataDir.c_str()) != 0) return "cannot change directory";
  const std::string error = screens::Render(outDir, names, written);
  if (::chdir(old) != 0) return "cannot change back to " + std::string(old);
  return error;
}

TEST(Screens, EveryNamedSceneIsItsOwnPicture) {
  QTemporaryDir out;
  std::vector<std::string> written;
  ASSERT_EQ(RenderFrom(TOWAREZE_BUILD_DIR, out.path().toStdString(), {}, &written), "");
  ASSERT_EQ(written.size(), screens::Names().size());
  std::map<std::string, QImage> pictures;
  for (const std::string& name : screens::Names()) {
    const QImage img(QDir(out.path()).filePath(QString::fromStdString(name) + ".png"));
    ASSERT_EQ(img.size(), QSize(640, 480)) << name;
    for (const auto& [other, seen] : pictures) EXPECT_NE(img, seen) << name << " shows the same screen as " << other;
    pictures[name] = img;
  }
}

TEST(Screens, OnlyTheChosenScenesAreWritten) {
  QTemporaryDir out;
  const std::string dir = out.path().toStdString() + "/new/folder";
  std::vector<std::string> written;
  ASSERT_EQ(RenderFrom(TOWAREZE_BUILD_DIR, dir, {"gallery", "title"}, &written), "");
  EXPECT_EQ(written, (std::vector<std::string>{dir + "/title.png", dir + "/gallery.png"}));
  EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files).size(), 2);
}

TEST(Screens, ErrorsWriteNothing) {
  QTemporaryDir out;
  std::vector<std::string> written;
  EXPECT_EQ(RenderFrom(TOWAREZE_BUILD_DIR, out.path().toStdString(), {"title", "credits"}, &written),
            "unknown scene: credits");
  fixture::TempGameDir empty(false);
  EXPECT_EQ(RenderFrom(empty.Path(), out.path().toStdString(), {"title"}, &written), "the game did not start");
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// "closing" is the story's last page, the one the ending follows: on a scenario whose
// last page holds one line after pages of three, the picture shows white text on the
// first line of the message window and none on the other two (the window darkens the
// fixture's flat backdrop, so only text is bright there).
TEST(Screens, ClosingIsTheLastPageBeforeTheEnding) {
  fixture::PackRecipe recipe;
  recipe.script = "*rinoha_0\r\n<B>\r\n0\r\none\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nlast\r\n<END>\r\n";
  fixture::TempGameDir dir(true, recipe);
  QTemporaryDir out;
  ASSERT_EQ(RenderFrom(dir.Path(), out.path().toStdString(), {"closing"}, nullptr), "");
  const QImage img(QDir(out.path()).filePath("closing.png"));
  ASSERT_EQ(img.size(), QSize(640, 480));
  auto whiteIn = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 45; x < 530; ++x) n += qGray(img.pixel(x, y)) > 180;
    return n;
  };
  EXPECT_GT(whiteIn(388, 409), 0) << "the last page's one line";
  EXPECT_EQ(whiteIn(409, 460), 0) << "lines of an earlier page";
}

// A picture that cannot be written gives the system's reason and names the pictures
// written before it; a folder that cannot be made gives its reason too.
TEST(Screens, AFailedWriteGivesTheReasonAndSaysWhatWasWritten) {
  QTemporaryDir out;
  const std::string dir = out.path().toStdString();
  ASSERT_TRUE(QDir().mkpath(out.filePath("title.png")));  // a folder where the title goes
  std::vector<std::string> written;
  const std::string error = RenderFrom(TOWAREZE_BUILD_DIR, dir, {"logo", "title", "order"}, &written);
  EXPECT_EQ(error, "cannot write " + dir + "/title.png: Is a directory (written before it: " + dir +
                       "/logo.png; not written: " + dir + "/title.png, " + dir + "/order.png)");
  EXPECT_EQ(written, std::vector<std::string>{dir + "/logo.png"});
  EXPECT_EQ(QImage(out.filePath("logo.png")).size(), QSize(640, 480));
  EXPECT_FALSE(QFile::exists(out.filePath("order.png")));

  QFile file(out.filePath("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(RenderFrom(TOWAREZE_BUILD_DIR, dir + "/file/shots", {"title"}, &written),
            "cannot create " + dir + "/file/shots: Not a directory");
}

}  // namespace
