// A private sound server for the sound tests and the latency benchmark: a daemon of
// its own in a temporary folder (PulseAudio, or PipeWire with its PulseAudio-protocol
// server), with one null sink whose monitor is recorded. No daemon of the machine or the user is touched: the daemon's runtime,
// state and config folders are the temporary folder, and this process's sound clients
// (the game's player included) are pointed at its socket.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

using SoundClock = std::chrono::steady_clock;

// Which server the rig starts: Debian's PulseAudio daemon, or PipeWire (the graph, its
// session manager and its PulseAudio-protocol server, as on a GNOME desktop).
enum class ServerKind { kPulseAudio, kPipeWire };

// The server named by TOWAREZE_SOUND_RIG ("pipewire"; anything else or unset: PulseAudio).
ServerKind ServerKindFromEnvironment();

class PulseServer {
 public:
  // The null sink's format: the game's effects are 44,100 Hz mono, so the sink mixes
  // them without conversion and the monitor hands back the effect's own samples.
  static constexpr int kRate = 44100;
  static constexpr const char* kSink = "towareze_test";

  PulseServer() = default;
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Starts the daemon and waits until it answers; sets PULSE_SERVER for this process.
  // With TOWAREZE_SOUND_SERVER set, that running server is used instead (it must have a
  // null sink named kSink as its default sink, at 44,100 Hz mono).
  // Empty on success, otherwise what went wrong (with the end of the daemon's log).
  std::string Start(ServerKind kind = ServerKind::kPulseAudio);
  void Stop();
  // Ends the server and starts it again at the same address, as a desktop's restarts
  // (a new null sink: the monitor must be recorded anew). Not for another running server.
  std::string Restart();
  const std::string& Address() const { return address_; }

 private:
  std::string dir_;
  std::string address_;
  pid_t pid_ = -1;
  bool group_ = false;  // pid_ leads a process group of several servers
  ServerKind kind_ = ServerKind::kPulseAudio;

  std::string Launch();
  void EndServers();

  std::string StartPipeWire();
  std::string WaitForSocket(const std::string& socketPath, const std::string& log, const char* what);
};

// Records the null sink's monitor on a thread of its own, in small fragments, noting
// when each fragment arrived. Beside the game's sound it plays a reference tone of its
// own into the same sink (the sink is stereo: the game's mono stream plays in both
// channels, the reference in the right one only), so that a loss in the server (a block
// it did not mix, a fragment the monitor dropped) shows in the reference too, and a
// loss that breaks the game's effect alone is the game's.
class MonitorRecorder {
 public:
  ~MonitorRecorder() { Stop(); }
  // Empty on success. `fragmentMs` is how much sound each read waits for.
  // Without the reference tone (`withReference` false) the game plays alone in the sink,
  // as on a desktop: the latency benchmark's choice.
  std::string Start(const std::string& address, double fragmentMs = 1.0, bool withReference = true);
  // Waits until the sink plays in step with the clock. A new null sink has already
  // played two seconds ahead when the first client comes, and is silent until the clock
  // catches up; from then on it plays 1 ms ahead. False if that took too long.
  bool WaitLive(int timeoutMs = 10000);
  void Stop();
  // The samples so far (from sample `from` on), and for sample i the time its fragment
  // arrived.
  std::vector<int16_t> Samples(size_t from = 0);
  SoundClock::time_point ArrivalOf(size_t i);
  // When sample i was played, from every fragment so far: the sink plays in step with
  // the clock, so no sample was played later than any fragment's arrival less the
  // samples from i to that fragment's end. The tightest of these bounds holds whatever
  // the fragment size; it is late by the monitor's quickest hand-over.
  SoundClock::time_point PlayedAt(size_t i);
  size_t Count();
  // Whether the reference tone played on unbroken from sample `from` to sample `to`:
  // false when the server lost sound there.
  bool ReferenceWhole(size_t from, size_t to);

 private:
  struct Fragment {
    size_t end;  // the sample count after this fragment
    SoundClock::time_point at;
  };
  void Run(void* stream, size_t fragmentBytes);
  std::thread thread_;
  std::thread referenceThread_;
  bool withReference_ = true;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int16_t> samples_;    // the left channel: the game's sound
  std::vector<int16_t> reference_;  // right less left: the reference tone
  std::vector<Fragment> fragments_;
};

}  // namespace fixture
