#include "platform/sound.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/wav.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of sound in a format, in bytes (whole frames).
size_t BytesFor(const pa_sample_spec& streamFormat, int ms) {
  return size_t(streamFormat.rate) * size_t(ms) / 1000 * pa_frame_size(&streamFormat);
}

// The properties that name the game's stream in the desktop's mixers.
pa_proplist* Properties(const EffectPlayer::Identity& who) {
  pa_proplist* p = pa_proplist_new();
  pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, who.name.c_str());
  pa_proplist_sets(p, PA_PROP_APPLICATION_ID, who.id.c_str());
  pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME, who.id.c_str());
  // A game's sounds: desktops give "event" streams the alert sounds' volume, and
  // "game" streams their own.
  pa_proplist_sets(p, PA_PROP_MEDIA_ROLE, "game");
  return p;
}

}  // namespace

struct EffectPlayer::Impl {
  explicit Impl(Identity w) : who(std::move(w)) {}

  Identity who;
  pa_threaded_mainloop* loop = nullptr;
  pa_mainloop_api* api = nullptr;
  int wakeFd = -1;
  pa_io_event* wake = nullptr;
  std::atomic<int> streamsMade{0};

  // The game thread's notes to the sound thread.
  std::mutex mailMutex;
  bool mailPlay = false;
  std::string mailPath;
  Clock::time_point mailAt;
  int mailVolume = 100;

  // The sound thread's own state (touched only there, or before the thread starts).
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_sample_spec streamFormat{};        // the stream's format
  bool streamReady = false;
  // Whether the server reads a stream in whole blocks of its step (PipeWire's does, one
  // block a graph cycle), and that step: a replacing effect's lead must cover it.
  bool readsInBlocks = false;
  size_t leadSamples = 0;
  bool corked = true;
  bool connecting = false;
  bool everConnected = false;
  bool told = false;            // the one line about a missing server is said
  int retryMs = kFirstRetryMs;
  pa_time_event* retry = nullptr;
  pa_time_event* idle = nullptr;
  int volume = 100;
  // An effect waiting for the stream, or for the server to say where it reads.
  WavSound pending;
  bool hasPending = false;
  Clock::time_point pendingAt;
  // An effect asked for while the server was being asked where it reads, and replaced by
  // a later one before the answer came: it is written before the later one, for as long
  // as the game waited between the two, then faded (calls quicker than a round trip to a
  // busy server are each heard, as they were asked for).
  WavSound cutShort;
  bool hasCutShort = false;
  Clock::time_point cutShortAt;
  bool askedWhere = false;      // a question about the read position is on its way
  // What was last written, ending at the server's write position: a replaced effect's
  // fade is made from these samples.
  std::vector<int16_t> held;
  size_t heldEffectEnd = 0;     // where the effect in `held` ends and its silence starts
  Clock::time_point soundingUntil;  // the last effect has surely been played by then

  // --- the sound thread
  static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
  static void OnContextState(pa_context* c, void* self);
  static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self);
  static void OnStreamState(pa_stream* s, void* self);
  static void OnWhere(pa_stream* s, int success, void* self);
  static void OnRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnIdle(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  void Connect();
  void Lost();
  void MakeStream(const pa_sample_spec& format);
  void DropStream();
  void Take(WavSound sound, Clock::time_point at);
  void Start();
  void Write(std::vector<int16_t> data, size_t effectEnd, int64_t offset, pa_seek_mode_t seek);
  void After(pa_time_event** event, int ms, pa_time_event_cb_t cb);
};

void EffectPlayer::Impl::After(pa_time_event** event, int ms, pa_time_event_cb_t cb) {
  struct timeval tv;
  pa_gettimeofday(&tv);
  pa_timeval_add(&tv, pa_usec_t(ms) * PA_USEC_PER_MSEC);
  if (*event)
    api->time_restart(*event, &tv);
  else
    *event = api->time_new(api, &tv, cb, this);
}

void EffectPlayer::Impl::Connect() {
  if (connecting || (context && pa_context_get_state(context) == PA_CONTEXT_READY)) return;
  if (retry) {
    api->time_free(retry);
    retry = nullptr;
  }
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_proplist* props = Properties(who);
  context = pa_context_new_with_proplist(api, who.name.c_str(), props);
  pa_proplist_free(props);
  if (!context) {
    Lost();
    return;
  }
  connecting = true;
  pa_context_set_state_callback(context, OnContextState, this);
  // The game never starts a sound server of its own: the desktop runs one, or none.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    connecting = false;
    Lost();
  }
}

// The server did not answer, or went away: one line the first time, then tries again,
// more and more rarely.
void EffectPlayer::Impl::Lost() {
  DropStream();
  connecting = false;
  if (!told) {
    told = true;
    if (everConnected)
      std::fprintf(stderr, "towareze: the sound server went away; the sound effects come back when it answers again\n");
    else
      std::fprintf(stderr, "towareze: no sound server or sound device answers; the game plays without sound effects until one does\n");
  }
  After(&retry, retryMs, OnRetry);
  retryMs = std::min(retryMs * 2, kLongestRetryMs);
}

void EffectPlayer::Impl::OnRetry(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self) {
  auto* p = static_cast<Impl*>(self);
  api->time_free(e);
  p->retry = nullptr;
  p->Connect();
}

void EffectPlayer::Impl::OnContextState(pa_context* c, void* self) {
  auto* p = static_cast<Impl*>(self);
  switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
      p->connecting = false;
      p->everConnected = true;
      p->told = false;  // a later loss is told again, once
      p->retryMs = kFirstRetryMs;
      if (pa_operation* o = pa_context_get_server_info(c, OnServerInfo, p)) pa_operation_unref(o);
      p->MakeStream(p->hasPending ? pa_sample_spec{PA_SAMPLE_S16LE, uint32_t(p->pending.rate),
                                                   uint8_t(p->pending.channels)}
                                  : pa_sample_spec{PA_SAMPLE_S16LE, 44100, 1});
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      p->Lost();
      break;
    default:
      break;
  }
}

void EffectPlayer::Impl::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* p = static_cast<Impl*>(self);
  p->readsInBlocks = info && info->server_name && std::strstr(info->server_name, "PipeWire");
}

void EffectPlayer::Impl::MakeStream(const pa_sample_spec& format) {
  DropStream();
  streamFormat = format;
  pa_proplist* props = Properties(who);
  stream = pa_stream_new_with_proplist(context, "効果音", &streamFormat, nullptr, props);
  pa_proplist_free(props);
  if (!stream) return;
  streamsMade.fetch_add(1);
  pa_stream_set_state_callback(stream, OnStreamState, this);
  // A small buffer, so the server mixes in small blocks; no start-up amount (the stream
  // plays what it holds as soon as it is uncorked, and a stream that ran dry plays the
  // next effect at once).
  pa_buffer_attr attr;
  attr.maxlength = uint32_t(-1);
  attr.tlength = uint32_t(BytesFor(streamFormat, kBufferMs));
  attr.prebuf = 0;
  attr.minreq = uint32_t(BytesFor(streamFormat, kStepMs));
  attr.fragsize = uint32_t(-1);
  const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  corked = true;
  if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) DropStream();
}

void EffectPlayer::Impl::DropStream() {
  if (idle) {
    api->time_free(idle);
    idle = nullptr;
  }
  if (stream) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  stream = nullptr;
  streamReady = false;
  askedWhere = false;
  hasCutShort = false;
  cutShort = WavSound();
  held.clear();
  heldEffectEnd = 0;
  soundingUntil = Clock::time_point();
}

void EffectPlayer::Impl::OnStreamState(pa_stream* s, void* self) {
  auto* p = static_cast<Impl*>(self);
  if (s != p->stream) return;
  switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
      p->streamReady = true;
      // The lead: kLeadMs, or where the server reads in blocks, one block (the step in
      // which it asks for more) and kLeadMs.
      const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
      const size_t step = p->readsInBlocks && attr ? attr->minreq : 0;
      p->leadSamples = (step + BytesFor(p->streamFormat, kLeadMs)) / sizeof(int16_t) / p->streamFormat.channels * p->streamFormat.channels;
      if (p->hasPending) {
        p->Start();
      } else {
        // The stream runs from the start (silent) until kIdleMs without an effect: the
        // game has just opened and the player's first click comes soon. A server whose
        // graph runs in the blocks of other clients' choosing (PipeWire) switches to this
        // stream's small blocks only at the end of a block, up to 46 ms later; a running
        // stream keeps them.
        pa_operation* o = pa_stream_cork(s, 0, nullptr, nullptr);
        if (o) pa_operation_unref(o);
        p->corked = false;
        p->After(&p->idle, kIdleMs, OnIdle);
      }
      break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      // The stream alone failed (the connection stays): the next effect makes another.
      p->DropStream();
      break;
    default:
      break;
  }
}

void EffectPlayer::Impl::OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  auto* p = static_cast<Impl*>(self);
  uint64_t count;
  (void)!::read(fd, &count, sizeof count);
  bool play;
  std::string path;
  Clock::time_point at;
  {
    std::lock_guard<std::mutex> lock(p->mailMutex);
    play = p->mailPlay;
    p->mailPlay = false;
    path.swap(p->mailPath);
    at = p->mailAt;
    p->volume = p->mailVolume;
  }
  if (!play) return;
  WavSound sound;
  if (!ReadWav(path, sound).empty()) return;
  if (p->volume <= 0) return;
  if (p->volume < 100) {
    const double gain = GainOf(p->volume);
    for (int16_t& s : sound.samples) s = int16_t(std::lround(s * gain));
  }
  p->Take(std::move(sound), at);
}

// An effect to play: at once if the stream is there, else once it is.
void EffectPlayer::Impl::Take(WavSound sound, Clock::time_point at) {
  if (hasPending && askedWhere && pending.rate == sound.rate && pending.channels == sound.channels) {
    cutShort = std::move(pending);
    cutShortAt = pendingAt;
    hasCutShort = true;
  }
  pending = std::move(sound);
  pendingAt = at;
  hasPending = true;
  if (!context || pa_context_get_state(context) != PA_CONTEXT_READY) {
    Connect();  // an effect does not wait for the next try
    return;
  }
  const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(pending.rate), uint8_t(pending.channels)};
  if (!stream || !pa_sample_spec_equal(&format, &streamFormat)) {
    // An effect of another format (the game's own are all 44,100 Hz mono) gets a
    // stream of its format; the one playing stops with the old stream.
    MakeStream(format);
    return;
  }
  if (streamReady) Start();
}

// Plays the pending effect on the ready stream.
void EffectPlayer::Impl::Start() {
  if (!hasPending) return;
  if (Clock::now() - pendingAt > std::chrono::milliseconds(kStaleMs)) {
    hasPending = false;  // asked for too long ago: it would come too late
    pending = WavSound();
    return;
  }
  const size_t tail = BytesFor(streamFormat, kTailMs) / sizeof(int16_t);
  if (corked || Clock::now() >= soundingUntil) {
    // Nothing of ours sounds: the effect goes where the server reads, at once.
    std::vector<int16_t> data = std::move(pending.samples);
    hasPending = false;
    const size_t end = data.size();
    data.resize(end + tail, 0);
    Write(std::move(data), end, 0, PA_SEEK_RELATIVE_ON_READ);
    return;
  }
  // An effect still sounds: ask the server where it reads (the answer comes in a round
  // trip), then write over what it holds from there.
  if (!askedWhere) {
    pa_operation* o = pa_stream_update_timing_info(stream, OnWhere, this);
    if (o) {
      askedWhere = true;
      pa_operation_unref(o);
    } else {
      OnWhere(stream, 0, this);  // the question cannot be sent: the effect follows what is held
    }
  }
}

void EffectPlayer::Impl::OnWhere(pa_stream* s, int success, void* self) {
  auto* p = static_cast<Impl*>(self);
  if (s != p->stream) return;
  p->askedWhere = false;
  if (!p->hasPending) return;
  const pa_timing_info* t = success ? pa_stream_get_timing_info(s) : nullptr;
  const size_t frame = pa_frame_size(&p->streamFormat);
  const size_t channels = p->streamFormat.channels;
  const size_t tail = BytesFor(p->streamFormat, kTailMs) / sizeof(int16_t);
  std::vector<int16_t> data;
  if (!t || t->read_index_corrupt || t->write_index_corrupt) {
    // The server cannot say: the effect waits behind what it holds.
    p->hasCutShort = false;
    data = std::move(p->pending.samples);
    p->hasPending = false;
    const size_t end = data.size();
    data.resize(end + tail, 0);
    p->Write(std::move(data), end, 0, PA_SEEK_RELATIVE);
    return;
  }
  // Where the server reads now: where it read when it answered, and what it has played
  // since (the answer may have waited for this thread on a busy machine).
  int64_t readIndex = t->read_index;
  if (t->playing) {
    struct timeval now;
    pa_gettimeofday(&now);
    if (pa_timeval_cmp(&now, &t->timestamp) > 0)
      readIndex += int64_t(pa_usec_to_bytes(pa_timeval_diff(&now, &t->timestamp), &p->streamFormat));
  }
  // Where `held` starts and where the server reads, in samples from `held`'s start.
  const int64_t heldStart = t->write_index - int64_t(p->held.size() * sizeof(int16_t));
  const int64_t readAt = std::max<int64_t>(readIndex, heldStart);
  const size_t from = size_t((readAt - heldStart) / int64_t(frame)) * channels;
  const size_t lead = p->leadSamples;
  const size_t fade = BytesFor(p->streamFormat, kFadeMs) / sizeof(int16_t) / channels;
  const size_t oldEnd = p->heldEffectEnd;
  if (from < oldEnd) {
    // What the server reads now and kLeadMs more of the old effect, as it is (the server
    // may have read past its start by the time this arrives; what it read, it dropped).
    const size_t fadeAt = std::min(from + lead, oldEnd);
    data.assign(p->held.begin() + long(from), p->held.begin() + long(fadeAt));
    // Then the old effect's next 4 ms, faded to silence; the effect's own last frames need
    // no fade.
    const size_t left = (oldEnd - fadeAt) / channels;
    const size_t frames = std::min(fade, left);
    for (size_t i = 0; i < frames; ++i) {
      const double gain = left <= fade ? 1.0 : 0.5 + 0.5 * std::cos(M_PI * double(i + 1) / double(fade));
      for (size_t c = 0; c < channels; ++c)
        data.push_back(int16_t(std::lround(p->held[fadeAt + i * channels + c] * gain)));
    }
  }
  if (p->hasCutShort) {
    // The effect asked for before the pending one, for as long as the game waited
    // between the two, then faded.
    const auto& cut = p->cutShort.samples;
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(p->pendingAt - p->cutShortAt);
    const size_t keep = std::min(cut.size(), size_t(std::max<int64_t>(0, waited.count())) * p->streamFormat.rate / 1000000 * channels);
    data.insert(data.end(), cut.begin(), cut.begin() + long(keep));
    const size_t rest = (cut.size() - keep) / channels;
    const size_t frames = std::min(fade, rest);
    for (size_t i = 0; i < frames; ++i) {
      const double gain = rest <= fade ? 1.0 : 0.5 + 0.5 * std::cos(M_PI * double(i + 1) / double(fade));
      for (size_t c = 0; c < channels; ++c) data.push_back(int16_t(std::lround(cut[keep + i * channels + c] * gain)));
    }
    p->hasCutShort = false;
    p->cutShort = WavSound();
  }
  data.insert(data.end(), p->pending.samples.begin(), p->pending.samples.end());
  p->hasPending = false;
  p->pending = WavSound();
  const size_t end = data.size();
  data.resize(end + tail, 0);
  // Nothing of the old one may stay behind the new one's end.
  const size_t oldRest = p->held.size() > from ? p->held.size() - from : 0;
  if (data.size() < oldRest) data.resize(oldRest, 0);
  p->Write(std::move(data), end, readAt, PA_SEEK_ABSOLUTE);
}

void EffectPlayer::Impl::Write(std::vector<int16_t> data, size_t effectEnd, int64_t offset, pa_seek_mode_t seek) {
  // The server holds at most its longest buffer; an effect longer than that (minutes) is
  // cut there.
  const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream);
  const size_t most = attr && attr->maxlength != uint32_t(-1) ? attr->maxlength / sizeof(int16_t) : data.size();
  if (data.size() > most) data.resize(most / streamFormat.channels * streamFormat.channels);
  effectEnd = std::min(effectEnd, data.size());
  if (pa_stream_write(stream, data.data(), data.size() * sizeof(int16_t), nullptr, offset, seek) < 0) return;
  const auto playMs = std::chrono::milliseconds(int64_t(effectEnd / streamFormat.channels) * 1000 / streamFormat.rate);
  soundingUntil = Clock::now() + playMs + std::chrono::milliseconds(kBufferMs + kTailMs);
  held = std::move(data);
  heldEffectEnd = effectEnd;
  if (corked) {
    pa_operation* o = pa_stream_cork(stream, 0, nullptr, nullptr);
    if (o) pa_operation_unref(o);
    corked = false;
  }
  After(&idle, int(std::chrono::duration_cast<std::chrono::milliseconds>(playMs).count()) + kBufferMs + kTailMs + kIdleMs,
        OnIdle);
}

// Long after the last effect: the stream pauses, so the server (and the sound device)
// may rest. The next effect starts it again.
void EffectPlayer::Impl::OnIdle(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self) {
  auto* p = static_cast<Impl*>(self);
  api->time_free(e);
  p->idle = nullptr;
  if (!p->stream || p->corked) return;
  pa_operation* o = pa_stream_cork(p->stream, 1, nullptr, nullptr);
  if (o) pa_operation_unref(o);
  p->corked = true;
  p->held.clear();
  p->heldEffectEnd = 0;
}

// --- the game's side

EffectPlayer::EffectPlayer(Identity who) : impl_(std::make_unique<Impl>(std::move(who))) {}

EffectPlayer::~EffectPlayer() {
  Impl& p = *impl_;
  if (!p.loop) return;
  pa_threaded_mainloop_stop(p.loop);
  p.DropStream();
  if (p.retry) p.api->time_free(p.retry);
  if (p.context) {
    pa_context_set_state_callback(p.context, nullptr, nullptr);
    pa_context_disconnect(p.context);
    pa_context_unref(p.context);
  }
  if (p.wake) p.api->io_free(p.wake);
  pa_threaded_mainloop_free(p.loop);
  if (p.wakeFd >= 0) ::close(p.wakeFd);
}

void EffectPlayer::Open() {
  Impl& p = *impl_;
  if (p.loop) return;
  p.loop = pa_threaded_mainloop_new();
  if (!p.loop) {
    std::fprintf(stderr, "towareze: the sound thread cannot start; the game plays without sound effects\n");
    return;
  }
  pa_threaded_mainloop_set_name(p.loop, "towareze-sound");
  p.api = pa_threaded_mainloop_get_api(p.loop);
  p.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (p.wakeFd >= 0) p.wake = p.api->io_new(p.api, p.wakeFd, PA_IO_EVENT_INPUT, Impl::OnWake, &p);
  // Set up before the thread runs, so nothing here needs the loop's lock.
  p.Connect();
  if (pa_threaded_mainloop_start(p.loop) < 0)
    std::fprintf(stderr, "towareze: the sound thread cannot start; the game plays without sound effects\n");
}

void EffectPlayer::Play(const std::string& path) {
  Open();
  Impl& p = *impl_;
  if (p.wakeFd < 0) return;
  {
    std::lock_guard<std::mutex> lock(p.mailMutex);
    p.mailPlay = true;
    p.mailPath = path;
    p.mailAt = Clock::now();
  }
  const uint64_t one = 1;
  (void)!::write(p.wakeFd, &one, sizeof one);
}

void EffectPlayer::SetVolume(int percent) {
  Impl& p = *impl_;
  std::lock_guard<std::mutex> lock(p.mailMutex);
  p.mailVolume = std::clamp(percent, 0, 100);
}

double EffectPlayer::GainOf(int percent) {
  const double f = std::clamp(percent, 0, 100) / 100.0;
  return f * f * f;
}

int EffectPlayer::StreamsMade() const { return impl_->streamsMade.load(); }

}  // namespace plat
