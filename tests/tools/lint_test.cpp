// The scenario lint on small scripts: a clean one, then one fault at a time.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "tools/pack/lint.h"
#include "tools/pack/scenario.h"

namespace {

using packtool::Issue;

// Both heroines, three chapters each, using every tag once somewhere.
const char kClean[] =
    "*rinoha_0\n<B>\n0\nはじめの頁。\n<GAME>\n"                        // lines 1-5
    "*rinoha_1\n<B>\n0\n一行目\n二行目\n三行目\n<CG>\n1\nあと。\n<GAME>\n"  // 6-15
    "*rinoha_2\n<B>\n0\nおしまい。\nend\n<END>\n"                        // 16-21
    "*yuzeri_0\n<B>\n0\nはじめ。\n<CG2>\nつぎ。\n<GAME>\n"                // 22-28
    "*yuzeri_1\n<CG>\n2\nにしょう。\n<GAME>\n"                           // 29-33
    "*yuzeri_2\n<B>\n0\nさいご。\n<END>\n";                              // 34-38

std::vector<Issue> Lint(const QString& text) {
  packtool::Scenario s;
  packtool::AppendScenarioText(QStringLiteral("t.txt"), text.toUtf8(), s);
  std::vector<Issue> issues = s.issues;
  const auto lint = packtool::LintScript(s.lines);
  issues.insert(issues.end(), lint.begin(), lint.end());
  return issues;
}

QString Clean() { return QString::fromUtf8(kClean); }

QString Replace(const char* from, const char* to) {
  QString s = Clean();
  const QString f = QString::fromUtf8(from);
  EXPECT_TRUE(s.contains(f)) << from;
  return s.replace(s.indexOf(f), f.size(), QString::fromUtf8(to));
}

TEST(Lint, CleanScriptHasNoIssues) {
  for (const Issue& i : Lint(Clean())) ADD_FAILURE() << packtool::FormatIssue(i).toStdString();
  // CR LF, lone CR and a byte-order mark read the same.
  QString crlf = Clean();
  crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  EXPECT_TRUE(Lint(QChar(0xFEFF) + crlf).empty());
  EXPECT_TRUE(Lint(Clean().replace(QLatin1String("\n"), QLatin1String("\r"))).empty());
}

struct Case {
  const char* what;
  QString script;
  Issue::Severity severity;
  int line;              // 0: the issue belongs to no line
  const char* fragment;  // part of the message
};

TEST(Lint, FindsEachKindOfFault) {
  const QString wide40 = QString(40, QChar(0x3042));  // 40 full-width characters: 45 + 640 px
  const QString wide32 = QString(32, QChar(0x3042));  // fits a first line, not a third
  const QString wide24 = QString(24, QChar(0x3042));  // fits at 12 pt, not at 16 pt from x 195
  const Case cases[] = {
      {"missing label", Replace("*yuzeri_1\n", ""), Issue::Error, 0, "*yuzeri_1 is missing"},
      {"duplicate label in other case", Clean() + QStringLiteral("*RINOHA_0\n<B>\n0\nx\n<GAME>\n"), Issue::Error, 39,
       "appears twice"},
      {"label with a leading zero", Clean() + QStringLiteral("*rinoha_03\n"), Issue::Error, 39, "leading zero"},
      {"chapter runs into the next label", Replace("はじめの頁。\n<GAME>\n", "はじめの頁。\n"), Issue::Error, 5,
       "runs into this label"},
      {"<END> closes a match chapter", Replace("つぎ。\n<GAME>", "つぎ。\n<END>"), Issue::Error, 28, "<GAME>"},
      {"<GAME> closes the last chapter", Replace("さいご。\n<END>", "さいご。\n<GAME>"), Issue::Error, 38, "<END>"},
      {"last chapter without its tag: a page on the last line",
       Replace("さいご。\n<END>\n", "さいご。\n"), Issue::Error, 37, "past the end"},
      {"page ends on the last line", Replace("さいご。\n<END>\n", "さいご。\nもう一行\n"), Issue::Error, 38, "past the end"},
      {"tag at the very end without its parameter", Replace("さいご。\n<END>\n", "さいご。\n<CG>\n"), Issue::Error, 38,
       "parameter line is missing"},
      {"<B> without its parameter", Replace("*rinoha_0\n<B>\n0\n", "*rinoha_0\n<B>\n"), Issue::Error, 3,
       "<B> must be followed"},
      {"picture number out of range", Replace("<CG>\n1\n", "<CG>\n3\n"), Issue::Error, 13, "must be 1 or 2"},
      {"picture number with a blank", Replace("<CG>\n2\n", "<CG>\n 2\n"), Issue::Error, 31, "must be 1 or 2"},
      {"opening line is text", Replace("*yuzeri_1\n<CG>\n2\n", "*yuzeri_1\nまえがき\n"), Issue::Error, 30,
       "opens with <B> or <CG>"},
      {"opening line is <GAME>", Replace("*yuzeri_1\n<CG>\n2\n", "*yuzeri_1\n<GAME>\n"), Issue::Error, 30,
       "opens with <B> or <CG>"},
      {"tag in the wrong case", Replace("つぎ。\n<GAME>", "つぎ。\n<game>\n<GAME>"), Issue::Error, 28, "differs from the tag"},
      {"tag with a trailing blank", Replace("<CG2>\n", "<CG2> \n"), Issue::Error, 26, "differs from the tag"},
      {"no Shift-JIS form", Replace("おしまい。", "おしまい🍓"), Issue::Error, 19, "no Shift-JIS form"},
      {"control character", Replace("はじめ。", "はじ\tめ。"), Issue::Error, 25, "control character"},
      {"line past the window's edge", Replace("あと。", wide40.toUtf8().constData()), Issue::Error, 14,
       "right edge"},
      {"third line under the page button", Replace("三行目", wide32.toUtf8().constData()), Issue::Error, 11, "page button"},
      {"\"end\" page is drawn larger", Replace("おしまい。", wide24.toUtf8().constData()), Issue::Error, 19, "right edge"},
      {"\"end\" as a first line", Replace("あと。", "end"), Issue::Warning, 14, "plain word"},
      {"text nobody reaches", Replace("*rinoha_1\n", "迷子\n*rinoha_1\n"), Issue::Warning, 6, "never reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Issue> issues = Lint(c.script);
    bool found = false;
    for (const Issue& i : issues)
      found |= i.severity == c.severity && i.line == c.line && i.message.contains(QString::fromUtf8(c.fragment));
    EXPECT_TRUE(found) << [&] {
      std::string all;
      for (const Issue& i : issues) all += packtool::FormatIssue(i).toStdString() + "\n";
      return all.empty() ? std::string("(no issues)") : all;
    }();
  }
}

// One fault, one error, where the writer must look: a misspelt tag at its own line (not
// at the label the runaway chapter reaches), and a scenario saved in Shift-JIS once, for
// the file, not once for every line.
TEST(Lint, OneFaultGivesOneErrorWhereItIs) {
  QByteArray shiftJis;
  {
    std::string enc;
    for (const QString& line : Clean().split(QLatin1Char('\n'))) {
      ASSERT_TRUE(plat::ToShiftJis(line, enc));
      shiftJis += QByteArray::fromStdString(enc) + "\r\n";
    }
  }
  struct Row {
    const char* what;
    QByteArray bytes;
    int line;              // 0: the error names the file only
    const char* fragment;
  } rows[] = {
      {"misspelt <GAME>", Replace("はじめの頁。\n<GAME>\n", "はじめの頁。\n<GAM>\n").toUtf8(), 5, "<GAM>"},
      {"misspelt <B> after a page", Replace("はじめ。\n<CG2>\n", "はじめ。\n<BG>\n0\n<CG2>\n").toUtf8(), 26, "<BG>"},
      {"saved in Shift-JIS", shiftJis, 0, "Shift-JIS"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    packtool::Scenario s;
    packtool::AppendScenarioText(QStringLiteral("t.txt"), r.bytes, s);
    std::vector<Issue> issues = s.issues;
    if (packtool::CountErrors(issues) == 0) {  // as the tool does: the lint reads only a script that loaded
      const auto lint = packtool::LintScript(s.lines);
      issues.insert(issues.end(), lint.begin(), lint.end());
    }
    std::string all;
    for (const Issue& i : issues) all += packtool::FormatIssue(i).toStdString() + "\n";
    EXPECT_EQ(packtool::CountErrors(issues), 1) << all;
    for (const Issue& i : issues) {
      if (i.severity != Issue::Error) continue;
      EXPECT_EQ(i.file, QStringLiteral("t.txt"));
      EXPECT_EQ(i.line, r.line) << all;
      EXPECT_TRUE(i.message.contains(QString::fromUtf8(r.fragment))) << all;
    }
  }
}

TEST(Lint, FirstLinesMayUseTheWholeWindow) {
  // 30 full-width characters end at 525 and fit even beside the page button; 34 end at
  // 589, which only the first two lines of a page may do.
  const QString wide34 = QString(34, QChar(0x3042));
  const QString s = Replace("一行目\n二行目\n", (wide34 + QLatin1Char('\n') + wide34 + QLatin1Char('\n')).toUtf8().constData());
  EXPECT_EQ(packtool::CountErrors(Lint(s)), 0);
  EXPECT_EQ(packtool::StoryTextWidth(QString(30, QChar(0x3042)), 12), 480);
}

}  // namespace
