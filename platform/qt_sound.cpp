#include "platform/qt_sound.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/wav.h"

namespace plat {
namespace {

// The game's own effects are written at this format; the stream is opened for it at
// start-up, and opened again only for an effect of another rate or channel count.
constexpr int kGameRate = 44100;
constexpr int kGameChannels = 1;

// While the output opens, the sound library's own complaint about a missing server is
// held back: the player says it once, in the game's words.
QtMessageHandler gPreviousHandler = nullptr;
void HoldBackServerComplaint(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("PulseAudioService:"))) return;
  if (gPreviousHandler)
    gPreviousHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

QAudioFormat FormatOf(int rate, int channels) {
  QAudioFormat f;
  f.setSampleRate(rate);
  f.setChannelCount(channels);
  f.setSampleFormat(QAudioFormat::Int16);
  return f;
}

}  // namespace

SoundPlayer::SoundPlayer() {
  // Children move to the sound thread with the player.
  feedTimer_ = new QTimer(this);
  feedTimer_->setTimerType(Qt::PreciseTimer);
  feedTimer_->setInterval(kFeedMs);
  connect(feedTimer_, &QTimer::timeout, this, [this] { Feed(); });
  idleTimer_ = new QTimer(this);
  idleTimer_->setSingleShot(true);
  connect(idleTimer_, &QTimer::timeout, this, [this] { Pause(); });
}

SoundPlayer::~SoundPlayer() { Close(); }

void SoundPlayer::Open() {
  if (!sink_ && !failed_) OpenFor(FormatOf(kGameRate, kGameChannels));
}

bool SoundPlayer::OpenFor(const QAudioFormat& format) {
  Close();
  gPreviousHandler = qInstallMessageHandler(HoldBackServerComplaint);
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  qInstallMessageHandler(gPreviousHandler);
  if (!device.isNull()) {
    sink_ = new QAudioSink(device, format, this);
    // The server holds at most this much of what is handed over: a new effect waits for
    // no more than that, and a late feed has that long before the sound runs dry.
    sink_->setBufferSize(format.bytesForDuration(qint64(kAheadMs) * 1000));
    out_ = sink_->start();
  }
  if (!out_) {
    delete sink_;
    sink_ = nullptr;
    if (!failed_)
      std::fprintf(stderr, "towareze: no sound server or sound device answers; the game plays without sound effects\n");
    failed_ = true;
    return false;
  }
  format_ = format;
  // The stream is closed again at once; the connection to the server stays. Every
  // effect, the first one too, makes its stream the same way, and no stream is held
  // open (the device may sleep) until the first effect.
  sink_->stop();
  stopped_ = true;
  return true;
}

void SoundPlayer::Close() {
  feedTimer_->stop();
  idleTimer_->stop();
  queue_.clear();
  next_ = effectEnd_ = 0;
  if (sink_) {
    sink_->stop();
    delete sink_;
  }
  sink_ = nullptr;
  out_ = nullptr;
  stopped_ = false;
}

void SoundPlayer::Play(const std::string& path) {
  if (failed_) return;
  WavSound sound;
  if (!ReadWav(path, sound).empty()) return;
  const QAudioFormat format = FormatOf(sound.rate, sound.channels);
  if ((!sink_ || format != format_) && !OpenFor(format)) return;

  const size_t channels = size_t(format_.channelCount());
  std::vector<int16_t> queue;
  // What is not yet handed over of the effect playing ends in a half-cosine fade from
  // full to silent; what the server already holds of it plays as it is, then the fade.
  if (next_ < effectEnd_) {
    const size_t fade = size_t(format_.sampleRate()) * kFadeMs / 1000;
    const size_t left = (effectEnd_ - next_) / channels;
    const size_t frames = std::min(fade, left);
    queue.reserve(frames * channels + sound.samples.size());
    for (size_t i = 0; i < frames; ++i) {
      // The effect's own last frames need no fade; a longer rest ends at zero.
      const double gain = left <= fade ? 1.0 : 0.5 + 0.5 * std::cos(M_PI * double(i + 1) / double(fade));
      for (size_t c = 0; c < channels; ++c)
        queue.push_back(int16_t(std::lround(queue_[next_ + i * channels + c] * gain)));
    }
  }
  queue.insert(queue.end(), sound.samples.begin(), sound.samples.end());
  effectEnd_ = queue.size();
  // Silence follows the effect. A server that mixes in blocks (PipeWire's does, up to
  // 2048 frames a block) plays the stream's last block only once it is full: without
  // the silence, the effect's own last part would never be heard. And a stream starts
  // once it holds its start-up amount: a short effect gets silence up to that. No more
  // silence than that is handed over, as it would sit in front of the next effect.
  const size_t startUp = size_t(std::max<qsizetype>(sink_->bufferSize(), 0)) / sizeof(int16_t);
  const size_t tail = size_t(format_.sampleRate()) * kTailMs / 1000 * channels;
  queue.resize(std::max(queue.size() + tail, startUp), 0);
  queue_ = std::move(queue);
  next_ = 0;

  idleTimer_->stop();
  if (!Wake()) return;
  Feed();
  if (next_ < queue_.size()) feedTimer_->start();
}

void SoundPlayer::Feed() {
  if (!sink_) return;
  const size_t frameBytes = size_t(format_.bytesPerFrame());
  const size_t room = size_t(std::max<qsizetype>(sink_->bytesFree(), 0)) / frameBytes * frameBytes;
  const size_t left = (queue_.size() - next_) * sizeof(int16_t);
  const size_t bytes = std::min(room, left);
  if (bytes > 0) {
    const qint64 written = out_->write(reinterpret_cast<const char*>(queue_.data() + next_), qint64(bytes));
    if (written > 0) next_ += size_t(written) / sizeof(int16_t);
  }
  if (next_ >= queue_.size()) {
    // All handed over: once the server has played it, and some silence more, pause.
    feedTimer_->stop();
    idleTimer_->start(kAheadMs + kPaddingMs);
  }
}

bool SoundPlayer::Wake() {
  // A stream that has run dry is not written to again: the server has played all it
  // held, and some servers (PipeWire's pulse server) play nothing more that is written
  // to a stream once it ran dry. A fresh stream on the same connection takes its place.
  if (!stopped_ && sink_->state() == QAudio::IdleState) {
    sink_->stop();
    stopped_ = true;
  }
  if (stopped_) {
    // The sink keeps the buffer the server granted the last stream (less than asked
    // for), and would ask for that: each new stream would get less. Ask afresh.
    sink_->setBufferSize(format_.bytesForDuration(qint64(kAheadMs) * 1000));
    out_ = sink_->start();
    if (!out_ || sink_->error() == QAudio::OpenError) {
      // The server went away since start-up: silent from now on.
      Close();
      if (!failed_) std::fprintf(stderr, "towareze: the sound server stopped answering; the game plays on without sound effects\n");
      failed_ = true;
      return false;
    }
    stopped_ = false;
  }
  return true;
}

void SoundPlayer::Pause() {
  if (!sink_ || stopped_) return;
  // The stream is closed, not corked: it has run dry by now, and a dry stream is not
  // written to again (see Wake). The connection to the server stays open, so the next
  // effect only makes a new stream.
  sink_->stop();
  stopped_ = true;
  queue_.clear();
  next_ = effectEnd_ = 0;
}

}  // namespace plat
