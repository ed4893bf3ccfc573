// The real host's sound effects: one effect at a time, played on a thread of its own
// through one output stream of the desktop's sound server.
#pragma once
#include <QAudioFormat>
#include <QObject>
#include <QString>
#include <string>
#include <cstdint>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

namespace plat {

// Lives on the sound thread; the game's thread only queues calls to it and never waits.
// Open() makes the output stream once, early; Play() hands the server an effect's
// samples a little ahead of where it plays, and the stream stays open and running until
// the server has played the effect to its end and a quarter of a second more. A new
// effect replaces the one playing: what is not yet handed over of the old one ends in a
// short fade, and the new one follows at once. Between effects the stream is closed (the
// connection to the server stays), so the sound device can sleep; the next effect makes
// a new stream.
class SoundPlayer : public QObject {
 public:
  // How far ahead of the server the samples are handed over, and how often. A late
  // feed has that long before the sound runs dry; a replacing effect waits behind what
  // the server holds of the replaced one.
  static constexpr int kAheadMs = 120;
  static constexpr int kFeedMs = 5;
  // How long the stream runs on, silent, after the last sample of an effect was handed
  // over, before it is closed: the server plays the effect to its end well before.
  static constexpr int kPaddingMs = 250;
  // The silence handed over after every effect: more than the largest block a server
  // mixes at once (2048 frames at 44,100 Hz), so the effect's last block is complete.
  static constexpr int kTailMs = 50;
  // The fade that ends a replaced effect (a half cosine, from full to silent).
  static constexpr int kFadeMs = 4;

  SoundPlayer();
  ~SoundPlayer() override;

  // Opens the output stream for the game's own effects (44,100 Hz, mono, 16 bits). With
  // no sound server or no output device, one line on stderr, and the game stays silent.
  void Open();
  // Plays a WAV file, named by its path as the bytes the system gave (silently nothing
  // when it cannot be read).
  void Play(const std::string& path);

 private:
  bool OpenFor(const QAudioFormat& format);
  void Close();
  void Feed();
  void Pause();
  bool Wake();

  QAudioFormat format_;
  QAudioSink* sink_ = nullptr;
  QIODevice* out_ = nullptr;
  QTimer* feedTimer_ = nullptr;
  QTimer* idleTimer_ = nullptr;
  bool stopped_ = false;  // closed between effects; the next effect makes a new stream
  bool failed_ = false;     // no output: told once, silent from then on
  std::vector<int16_t> queue_;  // the samples to hand over (the effect, and a little silence)
  size_t next_ = 0;             // the first sample of queue_ not yet handed over
  size_t effectEnd_ = 0;        // where the effect ends and its silence starts in queue_
};

}  // namespace plat
