/*
 * Reads the scenario's text files into one ordered list of lines and encodes them for the pack.
 * LoadScenario takes one file, or every *.txt of a folder by name, and hands each file's bytes to
 * AppendScenarioText, which splits lines, decodes each as UTF-8 and records at most one encoding
 * error per file. Issues collect in the Scenario beside the lines; FormatIssue and CountErrors
 * serve callers that print them and decide whether to go on. EncodeScript is the last step,
 * turning the lines into Shift-JIS with CR LF.
 */
#include "tools/pack/scenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <stdexcept>

#include "platform/text.h"

namespace packtool {

QString FormatIssue(const Issue& issue) {
  QString where = issue.file;
  if (issue.line > 0) where += QStringLiteral(":%1").arg(issue.line);
  const QString kind = issue.severity == Issue::Error ? QStringLiteral("error") : QStringLiteral("warning");
  return QStringLiteral("%1: %2: %3").arg(where, kind, issue.message);
}

int CountErrors(const std::vector<Issue>& issues) {
  int n = 0;
  for (const Issue& i : issues) n += i.severity == Issue::Error;
  return n;
}

void AppendScenarioText(const QString& file, const QByteArray& utf8, Scenario& into) {
  into.files << file;
  const char* p = utf8.constData();
  qsizetype n = utf8.size();
  // A UTF-8 byte-order mark is dropped so it does not become part of the first line's text.
  if (n >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF) {
    p += 3;
    n -= 3;
  }
  int lineNo = 0;
  qsizetype start = 0;
  // Lines that are not UTF-8: the first one and how many. A file saved in another
  // encoding has them on every line with a kana or kanji; one error for the file says so.
  int firstBad = 0, bad = 0;
  auto takeLine = [&](qsizetype end) {
    ++lineNo;
    // A fresh stateless decoder per line, so hasError speaks of this line alone and a broken
    // sequence cannot spill into the next line.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(QByteArrayView(p + start, end - start));
    // bad counts every bad line; firstBad is set only by the first one.
    if (dec.hasError() && bad++ == 0) firstBad = lineNo;
    into.lines.push_back({file, lineNo, text});
  };
  qsizetype i = 0;
  while (i < n) {
    if (p[i] == '\r' || p[i] == '\n') {
      takeLine(i);
      // CR LF is one line end; a lone CR or LF is one too. Example: "a\r\nb\rc\n" gives the three
      // lines a, b and c.
      i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Text after the last line end forms the final line; a trailing line end leaves start == n and
  // adds nothing.
  if (start < n) takeLine(n);
  if (bad == 0) return;
  QString msg = bad == 1 ? QStringLiteral("the line is not valid UTF-8")
                          : QStringLiteral("%1 lines are not valid UTF-8, the first at line %2").arg(bad).arg(firstBad);
  // Shift-JIS is what the game's own pack holds, so a file saved that way is the likely case.
  QStringDecoder sjis("Shift_JIS", QStringDecoder::Flag::Stateless);
  (void)sjis.decode(QByteArrayView(p, n));
  // The whole file is decoded as Shift-JIS only to pick the hint; isValid is false when that codec
  // is unavailable, which falls to the plain advice.
  if (sjis.isValid() && !sjis.hasError())
    msg += QStringLiteral("; the file reads as Shift-JIS: save it as UTF-8");
  else
    msg += QStringLiteral("; save the file as UTF-8");
  into.issues.push_back({Issue::Error, file, bad == 1 ? firstBad : 0, msg});
}

Scenario LoadScenario(const QString& path) {
  Scenario s;
  QStringList files;
  const QFileInfo info(path);
  if (info.isDir()) {
    const QDir dir(path);
    // Sorted by name, so the script's order does not depend on the order of directory entries.
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
      files << dir.filePath(name);
    if (files.isEmpty()) s.issues.push_back({Issue::Error, path, 0, QStringLiteral("no *.txt scenario files in this folder")});
  } else {
    files << path;
  }
  for (const QString& f : files) {
    QFile in(f);
    if (!in.open(QIODevice::ReadOnly)) {
      s.issues.push_back({Issue::Error, f, 0, QStringLiteral("cannot read: %1").arg(in.errorString())});
      // An unreadable file is recorded as an error, and the remaining files are still read.
      continue;
    }
    AppendScenarioText(f, in.readAll(), s);
  }
  return s;
}

std::string EncodeScript(const std::vector<ScriptLine>& lines) {
  std::string out;
  std::string enc;
  for (const ScriptLine& l : lines) {
    if (!plat::ToShiftJis(l.text, enc))
      throw std::runtime_error(QStringLiteral("%1:%2: the line has a character without a Shift-JIS form")
                                   .arg(l.file)
                                   .arg(l.line)
                                   .toStdString());
    out += enc;
    // CR LF follows every line, the last included.
    out += "\r\n";
  }
  return out;
}

}  // namespace packtool
