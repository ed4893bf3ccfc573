#include "tests/support/pulse_rig.h"

#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fixture {
namespace {

std::string Tail(const std::string& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  std::string s = all.str();
  return s.size() > 1500 ? "..." + s.substr(s.size() - 1500) : s;
}

bool Answers(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Runs a program to its end with PULSE_SERVER set to `address`; true when it succeeded.
bool RunWith(const std::string& address, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::setenv("PULSE_SERVER", address.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a server's child process: ends with the test, writes to the log, and has its
// home, runtime and config folders under the rig's temporary folder, connected to no
// server of the machine.
void EnterServerChild(const std::string& log, const std::string& home, const std::string& runtime,
                      const std::string& config) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::unsetenv("PULSE_SERVER");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace

ServerKind ServerKindFromEnvironment() {
  const char* rig = std::getenv("TOWAREZE_SOUND_RIG");
  return rig && std::string(rig) == "pipewire" ? ServerKind::kPipeWire : ServerKind::kPulseAudio;
}

PulseServer::~PulseServer() { Stop(); }

std::string PulseServer::Start(ServerKind kind) {
  // TOWAREZE_SOUND_SERVER=ADDRESS: a running PulseAudio-protocol server instead of a
  // daemon of our own (pipewire-pulse, say), with a null sink named as ours made the
  // default. Nothing is started or stopped then.
  if (const char* other = std::getenv("TOWAREZE_SOUND_SERVER"); other && *other) {
    address_ = other;
    ::setenv("PULSE_SERVER", address_.c_str(), 1);
    return std::string();
  }
  char tmpl[] = "/tmp/towareze-pulse-XXXXXX";
  if (!::mkdtemp(tmpl)) return std::string("cannot make a temporary folder: ") + std::strerror(errno);
  dir_ = tmpl;
  kind_ = kind;
  for (const char* sub : {"/runtime", "/state", "/config", "/home"}) ::mkdir((dir_ + sub).c_str(), 0700);
  return Launch();
}

std::string PulseServer::Restart() {
  if (dir_.empty()) return "no server of the rig's own to restart";
  EndServers();
  return Launch();
}

std::string PulseServer::Launch() {
  if (kind_ == ServerKind::kPipeWire) return StartPipeWire();
  const std::string socketPath = dir_ + "/runtime/native";
  const std::string log = dir_ + "/daemon.log";
  // No rewinds: the monitor then hands each block over as the sink plays it, instead
  // of holding back as much as the sink might rewind (two seconds).
  const std::string nullSink = std::string("module-null-sink sink_name=") + kSink + " rate=" + std::to_string(kRate) +
                               " channels=2 channel_map=front-left,front-right norewinds=1 sink_properties=device.description=towareze-test";
  const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath;

  // Everything the child needs is made before the fork (it may not allocate).
  const std::string home = dir_ + "/home", runtime = dir_ + "/runtime", state = dir_ + "/state",
                    config = dir_ + "/config";
  pid_ = ::fork();
  if (pid_ < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (pid_ == 0) {
    // The daemon: everything of its own under the temporary folder; it ends with us.
    EnterServerChild(log, home, runtime, config);
    ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
    ::setenv("PULSE_STATE_PATH", state.c_str(), 1);
    // -n: no default script, so only the two modules below; root needs nothing more
    // than a warning in the log when the daemon runs for one user (not --system).
    execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--system=no", "--use-pid-file=no",
           "--exit-idle-time=-1", "--realtime=no", "--high-priority=no", "--disable-shm=yes",
           "--log-target=stderr", "-L", nullSink.c_str(), "-L", protocol.c_str(), static_cast<char*>(nullptr));
    static const char kNotRun[] = "cannot run pulseaudio (is the pulseaudio package installed?)\n";
    (void)!::write(2, kNotRun, sizeof kNotRun - 1);
    ::_exit(127);
  }
  return WaitForSocket(socketPath, log, "the PulseAudio daemon");
}

std::string PulseServer::WaitForSocket(const std::string& socketPath, const std::string& log, const char* what) {
  for (int waited = 0; waited < 10000; waited += 20) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return std::string(what) + " ended at start-up:\n" + Tail(log);
    }
    if (Answers(socketPath)) {
      address_ = "unix:" + socketPath;
      ::setenv("PULSE_SERVER", address_.c_str(), 1);
      return std::string();
    }
    ::usleep(20000);
  }
  Stop();
  return std::string(what) + " did not answer within 10 s:\n" + Tail(log);
}

// PipeWire as a desktop runs it: the graph, WirePlumber (which links streams to sinks;
// it wants a session bus, so all three run under a bus of their own) and the
// PulseAudio-protocol server the game talks to. The graph runs at 44,100 Hz, so the
// null sink mixes the effects without conversion; how many frames it mixes at once is
// left to the clients, as on a desktop.
std::string PulseServer::StartPipeWire() {
  const std::string runtime = dir_ + "/runtime", config = dir_ + "/config", home = dir_ + "/home",
                    state = dir_ + "/state";
  const std::string confDir = config + "/pipewire/pipewire.conf.d";
  std::error_code ec;
  std::filesystem::create_directories(confDir, ec);
  std::ofstream(confDir + "/rate.conf")
      << "context.properties = { default.clock.rate = " << kRate << " default.clock.allowed-rates = [ " << kRate
      << " ] }\n";
  const std::string socketPath = runtime + "/pulse/native";
  const std::string log = dir_ + "/daemon.log";
  pid_ = ::fork();
  if (pid_ < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (pid_ == 0) {
    // A process group of its own, so that Stop ends all three servers and their bus.
    ::setpgid(0, 0);
    EnterServerChild(log, home, runtime, config);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");
    // The other two connect to the graph: they start once its socket is there.
    execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c",
           "pipewire & i=0; while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ] && [ $i -lt 200 ]; do sleep 0.05; "
           "i=$((i+1)); done; wireplumber & exec pipewire-pulse",
           static_cast<char*>(nullptr));
    static const char kNotRun[] =
        "cannot run dbus-run-session (are the dbus-daemon, pipewire, pipewire-pulse and wireplumber packages "
        "installed?)\n";
    (void)!::write(2, kNotRun, sizeof kNotRun - 1);
    ::_exit(127);
  }
  group_ = true;
  std::string err = WaitForSocket(socketPath, log, "PipeWire's PulseAudio-protocol server");
  if (!err.empty()) return err;
  // The null sink, made the default, through the server's own protocol. WirePlumber
  // may still be starting: a few tries.
  const std::vector<std::vector<std::string>> steps = {
      {"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSink, "rate=" + std::to_string(kRate),
       "channels=2", "channel_map=front-left,front-right", "format=s16le"},
      {"pactl", "set-default-sink", kSink}};
  size_t done = 0;
  for (int tries = 0; done < steps.size() && tries < 50; ++tries) {
    if (RunWith(address_, steps[done]))
      ++done;
    else
      ::usleep(100000);
  }
  if (done == steps.size()) return std::string();
  const std::string why =
      "PipeWire answers at " + address_ + " but no null sink could be made (pactl, pulseaudio-utils):\n" + Tail(log);
  Stop();
  return why;
}

void PulseServer::Stop() {
  EndServers();
  if (!address_.empty()) ::unsetenv("PULSE_SERVER");
  address_.clear();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

void PulseServer::EndServers() {
  const bool group = group_;
  group_ = false;
  if (pid_ > 0) {
    ::kill(group ? -pid_ : pid_, SIGTERM);
    int status = 0;
    int waited = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (waited >= 3000) {
        ::kill(group ? -pid_ : pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      ::usleep(10000);
      waited += 10;
    }
    pid_ = -1;
  }
}

namespace {
// The reference tone: a count from 1 to 1999 and round again, never 0, in the right
// channel only. A loss of any number of frames that is not a multiple of 1999 breaks it.
constexpr int kReferencePeriod = 1999;
int16_t ReferenceAfter(int16_t v) { return v >= kReferencePeriod ? 1 : int16_t(v + 1); }
}  // namespace

std::string MonitorRecorder::Start(const std::string& address, double fragmentMs, bool withReference) {
  pa_sample_spec format{};
  format.format = PA_SAMPLE_S16LE;
  format.rate = PulseServer::kRate;
  format.channels = 2;
  const size_t frames = std::max<size_t>(1, size_t(fragmentMs * PulseServer::kRate / 1000.0));
  const size_t fragmentBytes = frames * 4;
  pa_buffer_attr attr{};
  attr.maxlength = uint32_t(-1);
  attr.tlength = uint32_t(-1);
  attr.prebuf = uint32_t(-1);
  attr.minreq = uint32_t(-1);
  attr.fragsize = uint32_t(fragmentBytes);
  int error = 0;
  const std::string monitor = std::string(PulseServer::kSink) + ".monitor";
  pa_simple* s = pa_simple_new(address.c_str(), "towareze-test", PA_STREAM_RECORD, monitor.c_str(), "monitor", &format,
                               nullptr, &attr, &error);
  if (!s) return std::string("cannot record the sink's monitor: ") + pa_strerror(error);
  // The reference beside the game's: played by a client of the rig's own into the same
  // sink, with a fifth of a second in hand, so that only the server can break it.
  pa_buffer_attr playAttr{};
  playAttr.maxlength = uint32_t(-1);
  playAttr.tlength = uint32_t(PulseServer::kRate / 5 * 4);
  playAttr.prebuf = uint32_t(-1);
  playAttr.minreq = uint32_t(PulseServer::kRate / 100 * 4);
  playAttr.fragsize = uint32_t(-1);
  pa_simple* ref = withReference ? pa_simple_new(address.c_str(), "towareze-test", PA_STREAM_PLAYBACK,
                                                PulseServer::kSink, "reference", &format, nullptr, &playAttr, &error)
                                 : nullptr;
  withReference_ = withReference;
  if (withReference && !ref) {
    pa_simple_free(s);
    return std::string("cannot play the reference tone: ") + pa_strerror(error);
  }
  stop_ = false;
  thread_ = std::thread([this, s, fragmentBytes] { Run(s, fragmentBytes); });
  if (ref) referenceThread_ = std::thread([this, ref] {
    std::vector<int16_t> block(size_t(PulseServer::kRate / 100) * 2, 0);
    int16_t v = 0;
    while (!stop_) {
      for (size_t i = 0; i < block.size(); i += 2) block[i + 1] = v = ReferenceAfter(v);
      int err = 0;
      if (pa_simple_write(ref, block.data(), block.size() * 2, &err) < 0) break;
    }
    pa_simple_free(ref);
  });
  return std::string();
}

void MonitorRecorder::Run(void* stream, size_t fragmentBytes) {
  auto* s = static_cast<pa_simple*>(stream);
  std::vector<int16_t> buf(fragmentBytes / 2);
  while (!stop_) {
    int error = 0;
    if (pa_simple_read(s, buf.data(), fragmentBytes, &error) < 0) break;
    const auto at = SoundClock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // Left: the game's alone (its mono stream plays in both channels). Right less left:
    // the reference.
    for (size_t i = 0; i + 1 < buf.size(); i += 2) {
      samples_.push_back(buf[i]);
      reference_.push_back(int16_t(int(buf[i + 1]) - int(buf[i])));
    }
    fragments_.push_back({samples_.size(), at});
  }
  pa_simple_free(s);
}

bool MonitorRecorder::ReferenceWhole(size_t from, size_t to) {
  std::lock_guard<std::mutex> lock(mutex_);
  to = std::min(to, reference_.size());
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
    if (reference_[i] != ReferenceAfter(reference_[i - 1])) return false;
  return true;
}

bool MonitorRecorder::WaitLive(int timeoutMs) {
  const auto until = SoundClock::now() + std::chrono::milliseconds(timeoutMs);
  // Until the sink plays, and plays the reference whole for a tenth of a second.
  for (;;) {
    const size_t n = Count();
    if (n > size_t(PulseServer::kRate / 10) && (!withReference_ || ReferenceWhole(n - PulseServer::kRate / 10, n))) break;
    if (SoundClock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
}

void MonitorRecorder::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (referenceThread_.joinable()) referenceThread_.join();
}

std::vector<int16_t> MonitorRecorder::Samples(size_t from) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<int16_t>(samples_.begin() + long(std::min(from, samples_.size())), samples_.end());
}

size_t MonitorRecorder::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_.size();
}

SoundClock::time_point MonitorRecorder::ArrivalOf(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::upper_bound(fragments_.begin(), fragments_.end(), i,
                             [](size_t v, const Fragment& f) { return v < f.end; });
  return it == fragments_.end() ? SoundClock::time_point::max() : it->at;
}

SoundClock::time_point MonitorRecorder::PlayedAt(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto best = SoundClock::time_point::max();
  for (const Fragment& f : fragments_) {
    // Only the fragments holding sample i or coming within a quarter second after it:
    // over longer spans the monitor may have left out or added samples.
    if (f.end <= i || f.end > i + PulseServer::kRate / 4) continue;
    const double behind = (double(f.end) - double(i)) / PulseServer::kRate;
    best = std::min(best, f.at - std::chrono::duration_cast<SoundClock::duration>(std::chrono::duration<double>(behind)));
  }
  return best;
}

}  // namespace fixture
