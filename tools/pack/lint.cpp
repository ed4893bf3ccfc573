#include "tools/pack/lint.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QRegularExpression>
#include <map>
#include <optional>

#include "platform/script_text.h"
#include "platform/text.h"

namespace packtool {
namespace {

const QString kTags[] = {QStringLiteral("<B>"), QStringLiteral("<CG>"), QStringLiteral("<GAME>"),
                         QStringLiteral("<END>"), QStringLiteral("<CG2>")};
enum { kText = 0, kBack = 1, kPicture = 2, kGame = 3, kEnd = 4, kPictureOff = 5 };

// The chapters the game asks for: each heroine's chapters 0 and 1 lead into a match, and
// chapter 2 closes her story.
const char* const kHeroineLabels[] = {"*rinoha_", "*yuzeri_"};
constexpr int kChapters = 3;
constexpr int kLastChapter = kChapters - 1;

int TagIndex(const QString& line) {
  for (int i = 0; i < 5; ++i)
    if (line == kTags[i]) return i + 1;
  return kText;
}

// A line the game's label lookup could match: "*rinoha_" or "*yuzeri_", a number, in
// any letter case.
const QRegularExpression& LabelPattern() {
  static const QRegularExpression re(QStringLiteral("^\\*(rinoha|yuzeri)_([0-9]+)$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

bool LooksLikeLabel(const QString& line) { return LabelPattern().match(line).hasMatch(); }

// A line written as a tag, "<" letters or digits ">", that may be a misspelt one.
bool LooksLikeTag(const QString& line) {
  static const QRegularExpression re(QStringLiteral("^\\s*<[A-Za-z0-9_]+>\\s*$"));
  return re.match(line).hasMatch();
}

QString CodePoint(char32_t c) { return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper(); }

class Linter {
 public:
  explicit Linter(const std::vector<ScriptLine>& lines) : L(lines), reached_(lines.size(), false) {}

  std::vector<Issue> Run() {
    CheckCharacters();
    if (L.size() > plat::kMaxScriptLines)
      Error(plat::kMaxScriptLines, QStringLiteral("the script has %1 lines; the game can address only %2")
                                       .arg(L.size())
                                       .arg(plat::kMaxScriptLines));
    CheckLabels();
    for (int h = 0; h < 2; ++h)
      for (int c = 0; c < kChapters; ++c) {
        const QString label = QString::fromLatin1(kHeroineLabels[h]) + QString::number(c);
        auto at = FindLabel(label);
        if (!at) {
          ErrorNoLine(QStringLiteral("the chapter label %1 is missing").arg(label));
          continue;
        }
        WalkChapter(label, c, *at);
      }
    CheckUnreached();
    return std::move(out_);
  }

 private:
  const std::vector<ScriptLine>& L;
  std::vector<bool> reached_;
  std::vector<Issue> out_;
  bool misspelt_ = false;  // the chapter being walked has a tag that would be shown as text

  void Add(Issue::Severity s, size_t index, const QString& msg) {
    const ScriptLine& l = L[std::min(index, L.size() - 1)];
    out_.push_back({s, l.file, l.line, msg});
  }
  void Error(size_t index, const QString& msg) { Add(Issue::Error, index, msg); }
  void Warning(size_t index, const QString& msg) { Add(Issue::Warning, index, msg); }
  void ErrorNoLine(const QString& msg) {
    out_.push_back({Issue::Error, L.empty() ? QStringLiteral("(script)") : L.front().file, 0, msg});
  }

  // Characters: Shift-JIS without loss, no control characters (a NUL would end the text).
  void CheckCharacters() {
    std::string enc;
    for (size_t i = 0; i < L.size(); ++i) {
      const QString& t = L[i].text;
      for (char32_t c : t.toUcs4())
        if (c < 0x20 || c == 0x7F) {
          Error(i, QStringLiteral("control character %1 in the line").arg(CodePoint(c)));
          break;
        }
      if (!plat::ToShiftJis(t, enc)) {
        for (char32_t c : t.toUcs4()) {
          std::string one;
          if (!plat::ToShiftJis(QString::fromUcs4(&c, 1), one)) {
            Error(i, QStringLiteral("the character %1 (%2) has no Shift-JIS form")
                         .arg(QString::fromUcs4(&c, 1), CodePoint(c)));
            break;
          }
        }
        continue;
      }
      if (plat::FromShiftJis(enc) != t)
        Error(i, QStringLiteral("the line does not come back unchanged from Shift-JIS"));
    }
  }

  // Labels: unique (the game's lookup ignores letter case and takes the first) and written
  // so that the lookup can find them.
  void CheckLabels() {
    std::map<QString, size_t> first;
    for (size_t i = 0; i < L.size(); ++i) {
      const auto m = LabelPattern().match(L[i].text);
      if (!m.hasMatch()) continue;
      const QString key = L[i].text.toLower();
      auto [it, fresh] = first.emplace(key, i);
      if (!fresh) {
        Error(i, QStringLiteral("the label %1 appears twice (first at %2:%3); the game finds only the first")
                     .arg(L[i].text, L[it->second].file)
                     .arg(L[it->second].line));
        continue;
      }
      const QString digits = m.captured(2);
      bool ok = false;
      const int number = digits.toInt(&ok);
      if (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        Error(i, QStringLiteral("the chapter number has a leading zero; the game looks for %1%2")
                     .arg(m.captured(1).toLower().prepend(QLatin1Char('*')) + QLatin1Char('_'))
                     .arg(number));
      else if (!ok || number > kLastChapter)
        Warning(i, QStringLiteral("chapter %1 is never reached: a story ends after chapter %2").arg(digits).arg(kLastChapter));
    }
  }

  std::optional<size_t> FindLabel(const QString& label) const {
    for (size_t i = 0; i < L.size(); ++i)
      if (L[i].text.compare(label, Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
  }

  // The parameter line of "<B>" or "<CG>" at `tag`. False when the chapter cannot go on.
  bool CheckParameter(int kind, size_t tag) {
    const size_t p = tag + 1;
    if (p >= L.size()) {
      Error(tag, QStringLiteral("%1 is the last line: its parameter line is missing").arg(kTags[kind - 1]));
      return false;
    }
    reached_[p] = true;
    const QString& v = L[p].text;
    if (kind == kPicture) {
      if (v != QLatin1String("1") && v != QLatin1String("2")) {
        Error(p, QStringLiteral("the picture number after <CG> must be 1 or 2, not \"%1\"").arg(v));
        return TagIndex(v) == kText;
      }
    } else {
      static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
      if (!digits.match(v).hasMatch()) {
        Error(p, QStringLiteral("<B> must be followed by its parameter line (a number such as 0), not \"%1\"").arg(v));
        return TagIndex(v) == kText;
      }
    }
    return true;
  }

  void CheckFits(size_t index, int row, bool endPage) {
    const int x = endPage ? PageGeometry::kEndPageTextX : PageGeometry::kTextX;
    const int points = endPage ? PageGeometry::kEndPagePoints : PageGeometry::kTextPoints;
    const int limit = row == 2 ? PageGeometry::kButtonLeft : PageGeometry::kRightEdge;
    std::string enc;
    plat::ToShiftJis(L[index].text, enc);
    const int right = x + StoryTextWidth(plat::FromShiftJis(enc), points);
    if (right > limit)
      Error(index, QStringLiteral("the line ends at x %1, past %2 (%3) by %4 px")
                       .arg(right)
                       .arg(limit)
                       .arg(row == 2 ? QStringLiteral("the page button beside a third line")
                                     : QStringLiteral("the message window's right edge"))
                       .arg(right - limit));
  }

  // Follows one chapter from its label as the story screen would: the opening line, then
  // page after page and tag after tag, until "<GAME>" or "<END>".
  void WalkChapter(const QString& label, int chapter, size_t labelIndex) {
    misspelt_ = false;
    reached_[labelIndex] = true;
    size_t cur = labelIndex + 1;
    if (cur >= L.size()) {
      Error(labelIndex, QStringLiteral("the label %1 is the last line: the chapter is empty").arg(label));
      return;
    }
    reached_[cur] = true;
    const int opening = TagIndex(L[cur].text);
    if (opening == kText) {
      Error(cur, QStringLiteral("a chapter opens with <B> or <CG>; this text line would never be shown"));
    } else if (opening == kGame || opening == kEnd || opening == kPictureOff) {
      Error(cur, QStringLiteral("a chapter opens with <B> or <CG>, not %1").arg(kTags[opening - 1]));
      if (opening != kPictureOff) return;
    }
    if (opening == kBack || opening == kPicture) {
      if (!CheckParameter(opening, cur)) return;
      cur += 2;
    } else {
      cur += 1;
    }

    for (;;) {
      if (cur >= L.size()) {
        if (!misspelt_)
          Error(labelIndex, QStringLiteral("the chapter %1 is not closed by %2: the story would read past the end of the script")
                              .arg(label, chapter == kLastChapter ? kTags[kEnd - 1] : kTags[kGame - 1]));
        return;
      }
      reached_[cur] = true;
      const int t = TagIndex(L[cur].text);
      if (t == kGame || t == kEnd) {
        const int want = chapter == kLastChapter ? kEnd : kGame;
        if (t != want)
          Error(cur, chapter == kLastChapter
                         ? QStringLiteral("the last chapter ends with <END>; <GAME> here would look for a chapter %1").arg(chapter + 1)
                         : QStringLiteral("chapter %1 ends with <GAME>, which leads into its match; <END> here ends the story early").arg(chapter));
        return;
      }
      if (t == kBack || t == kPicture) {
        if (!CheckParameter(t, cur)) return;
        cur += 2;
        continue;
      }
      if (t == kPictureOff) {
        cur += 1;
        continue;
      }
      if (!ShowPage(label, cur)) return;
    }
  }

  // A text line written like a tag: one in another letter case or with blanks, or a
  // misspelt one. The game shows it as text, and the chapter runs on past where the tag
  // was meant to end it (into the next label, or past the script's end): that is the same
  // fault, reported here at its own line and not again where the chapter runs on.
  void CheckTagLike(size_t i) {
    const QString& t = L[i].text;
    for (const QString& tag : kTags)
      if (t != tag && t.trimmed().compare(tag, Qt::CaseInsensitive) == 0) {
        Error(i, QStringLiteral("\"%1\" differs from the tag %2 and would be shown as text").arg(t, tag));
        misspelt_ = true;
        return;
      }
    if (LooksLikeTag(t)) {
      Error(i, QStringLiteral("\"%1\" is not a tag (the tags are <B>, <CG>, <CG2>, <GAME> and <END>) and would be "
                              "shown as text")
                   .arg(t));
      misspelt_ = true;
    }
  }

  // One page from `cur`: up to three lines, ending before a tag line. Moves `cur` on.
  bool ShowPage(const QString& label, size_t& cur) {
    const size_t first = cur;
    if (first + 1 >= L.size()) {
      reached_[first] = true;
      CheckTagLike(first);
      if (!misspelt_)
        Error(first, QStringLiteral("a page on the script's last line: the story would read past the end"));
      return false;
    }
    const bool endPage = L[first + 1].text == QLatin1String("end");
    size_t drawn = 0;
    for (int row = 0; row < 3; ++row) {
      const size_t i = first + row;
      reached_[i] = true;
      const QString& t = L[i].text;
      if (LooksLikeLabel(t)) {
        if (!misspelt_)
          Error(i, QStringLiteral("the chapter %1 runs into this label: close it with <GAME> or <END> first").arg(label));
        return false;
      }
      CheckTagLike(i);
      if (t == QLatin1String("end") && row != 1)
        Warning(i, QStringLiteral("\"end\" as a page's %1 line is shown as a plain word; only a second line \"end\" changes the page")
                       .arg(row == 0 ? QStringLiteral("first") : QStringLiteral("third")));
      CheckFits(i, row, endPage);
      drawn = row + 1;
      if (i + 1 >= L.size()) {
        if (!misspelt_)
          Error(i, QStringLiteral("the page ends on the script's last line: the story would read past the end"));
        return false;
      }
      if (TagIndex(L[i + 1].text) != kText) break;
    }
    cur = first + drawn;
    return true;
  }

  void CheckUnreached() {
    for (size_t i = 0; i < L.size(); ++i)
      if (!reached_[i] && !L[i].text.trimmed().isEmpty() && !LooksLikeLabel(L[i].text))
        Warning(i, QStringLiteral("this line is never reached by any chapter"));
  }
};

}  // namespace

int StoryTextWidth(const QString& text, int points) {
  return QFontMetrics(plat::GameFont(QStringLiteral("ＭＳゴシック"), points)).horizontalAdvance(text);
}

QString StoryFontFamily() {
  return QFontInfo(plat::GameFont(QStringLiteral("ＭＳゴシック"), PageGeometry::kTextPoints)).family();
}

std::vector<Issue> LintScript(const std::vector<ScriptLine>& lines) {
  if (lines.empty()) return {{Issue::Error, QStringLiteral("(script)"), 0, QStringLiteral("the script is empty")}};
  std::vector<Issue> issues = Linter(lines).Run();
  // Widths are only as good as the font they are measured in: the game's face is a
  // fixed-width Japanese Gothic (IPAGothic, else Noto Sans Mono CJK JP).
  const QString family = StoryFontFamily();
  if (!family.contains(QLatin1String("IPAGothic")) && !family.contains(QLatin1String("Noto Sans Mono CJK")))
    issues.push_back({Issue::Warning, lines.front().file, 0,
                      QStringLiteral("line widths measured with \"%1\"; install fonts-ipafont-gothic for the game's own font")
                          .arg(family)});
  return issues;
}

}  // namespace packtool
