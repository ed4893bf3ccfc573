// The headless screens on the game's own data: every named scene is reached and saved as
// its own 640×480 picture, a choice of scenes writes only those, and a wrong name or a
// folder without data is an error rather than a set of blank pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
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
  (void)::chdir(old);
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

}  // namespace
