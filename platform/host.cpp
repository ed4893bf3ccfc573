/*
 * Holds the part of Host shared by every host: path resolution, file access and the error
 * boundary. Deliver and DeliverInput both go through Run, which catches any exception and reports
 * it unless told to stay quiet. Run counts nesting so that eventEnded and afterEvent fire only
 * when the outermost event ends. DeliverTick and DeliverInput add repeat rules on top of Run.
 */
#include "platform/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <vector>

#include "platform/paths.h"
#include "platform/timer.h"

namespace plat {

std::string WorkingDirectory() {
  std::vector<char> buf(4096);
  // The buffer doubles while getcwd reports ERANGE, up to 1 MiB; any other failure gives an empty
  // string.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() >= (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string dir = WorkingDirectory();
  if (dir.empty()) return path;
  // This keeps a root working directory from producing a double slash.
  return dir == "/" ? "/" + path : dir + "/" + path;
}

Host::Host(std::string baseDir) : baseDir_(std::move(baseDir)) {}
Host::~Host() = default;

std::string Host::ResolvePath(const std::string& gamePath) const {
  std::string p = gamePath;
  // Backslashes become slashes before the absolute-path test, so a leading backslash also counts
  // as absolute.
  for (char& c : p)
    if (c == '\\') c = '/';
  if (baseDir_.empty() || (!p.empty() && p[0] == '/')) return p;
  return baseDir_ + "/" + p;
}

bool Host::FileExists(const std::string& gamePath) const {
  struct stat st {};
  return ::stat(ResolvePath(gamePath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<ReadStream> Host::OpenRead(const std::string& gamePath) const {
  return std::make_unique<FileReadStream>(ResolvePath(gamePath));
}

bool Host::Deliver(const std::function<void()>& fn) { return Run(fn, false); }

bool Host::DeliverInput(InputEvent kind, const std::function<void()>& fn) {
  // Indexed by the enum's value, 0 to 5, which matches the six flags. After a failed Move, the
  // next Move runs quietly, and a success clears the flag.
  bool& failed = inputFailed_[static_cast<int>(kind)];
  const bool ok = Run(fn, failed);
  failed = !ok;
  return ok;
}

void Host::ReportError(const QString& text) {
  if (text.size() <= kMaxErrorChars) {
    ShowMessage(text);
    return;
  }
  ShowMessage(text.left(kMaxErrorChars) +
              QStringLiteral("…\n(the message was cut here, after %1 of its %2 characters)")
                  .arg(kMaxErrorChars)
                  .arg(text.size()));
}

bool Host::Run(const std::function<void()>& fn, bool quiet) {
  // Once the window is closed, events are not run and count as successes.
  if (closed_) return true;
  ++depth_;
  bool ok = true;
  QString error;
  try {
    fn();
  } catch (const std::exception& e) {
    ok = false;
    error = QString::fromUtf8(e.what());
  } catch (...) {
    ok = false;
    error = QStringLiteral("An unexpected error ended this action.");
  }
  --depth_;
  if (!ok && !closed_ && !quiet) ReportError(error);
  // eventEnded is skipped after a close, but afterEvent still runs.
  if (depth_ == 0 && eventEnded && !closed_) eventEnded();
  if (depth_ == 0 && afterEvent) afterEvent();
  return ok;
}

void Host::DeliverTick(Timer& t) {
  if (closed_ || !t.Running() || !t.OnTimer) return;
  if (Deliver(t.OnTimer)) {
    t.lastTickFailed = false;
    return;
  }
  if (t.lastTickFailed) {
    t.SetEnabled(false);  // also clears the flag
    if (t.OnStoppedByErrors) Deliver(t.OnStoppedByErrors);
  } else {
    t.lastTickFailed = true;
  }
  // This also runs after the failure that stopped the timer.
  if (t.OnTickFailed) Deliver(t.OnTickFailed);
}

void Host::DeliverCreate(const std::function<void()>& create, const std::function<void()>& onFailure) {
  if (!Deliver(create) && onFailure) onFailure();
}

}  // namespace plat
