// The scenario as we write it: UTF-8 text files under content/scenario/, read in name
// order and joined into one script. Every line remembers the file and line it came from,
// so that the lint can point at it. The pack holds the same lines in Shift-JIS with CR LF.
#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace packtool {

struct ScriptLine {
  QString file;  // the source file as given on the command line or found in the folder
  int line = 0;  // 1-based line number in that file
  QString text;  // without its line end
};

struct Issue {
  enum Severity { Warning, Error };
  Severity severity = Error;
  QString file;
  int line = 0;  // 0 when the issue belongs to no line
  QString message;
};

// "FILE:LINE: error: message" (or "warning:"), one line, no line end.
QString FormatIssue(const Issue& issue);
int CountErrors(const std::vector<Issue>& issues);

struct Scenario {
  QStringList files;               // the files read, in script order
  std::vector<ScriptLine> lines;   // the whole script
  std::vector<Issue> issues;       // problems found while reading (bad UTF-8, unreadable file)
};

// Splits UTF-8 bytes into lines (CR LF, lone CR and lone LF end a line; a line end at the
// very end adds no empty line) and appends them to `into`. A leading byte-order mark is
// dropped. A line that is not valid UTF-8 is kept with U+FFFD; one error tells of it (at
// its line when it is the only one, else for the whole file, saying when the file reads
// as Shift-JIS).
void AppendScenarioText(const QString& file, const QByteArray& utf8, Scenario& into);

// Reads one file, or every *.txt file of a folder in name order.
Scenario LoadScenario(const QString& path);

// The script as the pack stores it: each line in Shift-JIS followed by CR LF. Throws
// std::runtime_error naming the line when a character has no Shift-JIS form.
std::string EncodeScript(const std::vector<ScriptLine>& lines);

}  // namespace packtool
