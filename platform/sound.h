// The game's sound effects at the desktop's sound server, through the server's own client
// library (a PulseAudio server, or PipeWire's PulseAudio service): one effect at a time,
// a new one taking the place of the one playing.
#pragma once
#include <memory>
#include <string>

namespace plat {

// Plays the effects on a sound thread of its own; the game's thread only leaves a note
// and wakes it, so it never waits for the server. One output stream carries every effect:
// it is made once the server answers and lives as long as the connection, paused (corked)
// after kIdleMs without an effect, so that the sound device can sleep.
//
// Each effect is handed to the server whole, with a little silence after it, the moment
// it is asked for: nothing depends on the sound thread being on time while it plays. An
// effect asked for while nothing sounds is written where the server reads, so it is heard
// at once. One asked for while another still sounds asks the server where it reads,
// rewrites from there: what it already plays of the old effect, kLeadMs more of it, then
// the old one's fade, then the new effect. So a replacing effect is as quick as a lone
// one, and nothing of the old one is left to play behind it.
//
// With no server, one line on stderr, and the game is silent; the player keeps trying to
// connect (more and more rarely, and at once when an effect is asked for), so a server
// that starts or comes back later is heard again without restarting the game.
class EffectPlayer {
 public:
  // How the desktop's mixers list the game's stream.
  struct Identity {
    std::string name;  // the game's name
    std::string id;    // its desktop name, which is also its icon's name
  };
  // How far ahead of where the server reads a replacing effect's fade starts, so the
  // server has not read there yet when the rewrite arrives. A server that reads a stream
  // in whole blocks (PipeWire's, a block each graph cycle) gets one block more.
  static constexpr int kLeadMs = 2;
  // The fade that ends a replaced effect (a half cosine, from full to exactly 0).
  static constexpr int kFadeMs = 4;
  // The silence written after every effect: more than the largest block a server mixes
  // at once (2048 frames at 44,100 Hz), so the effect's last block is complete.
  static constexpr int kTailMs = 50;
  // The stream runs on, silent, this long after the last effect ended, then pauses. While
  // it runs, the next effect starts at once; a paused stream must first be started again,
  // which under PipeWire waits for the end of the graph's current block (up to 46 ms
  // when other clients set it). Ten seconds cover a reader's page turns.
  static constexpr int kIdleMs = 10000;
  // How long the server is asked to hold ahead of what it plays, and the step in which it
  // asks for more: a small buffer, so the server mixes in small blocks.
  static constexpr int kBufferMs = 40;
  static constexpr int kStepMs = 10;
  // An effect asked for while the server does not answer is played when it answers
  // within this time, and dropped after.
  static constexpr int kStaleMs = 300;
  // The waits between tries to reach a server that does not answer: doubled each time.
  static constexpr int kFirstRetryMs = 250;
  static constexpr int kLongestRetryMs = 8000;

  explicit EffectPlayer(Identity who);
  ~EffectPlayer();
  EffectPlayer(const EffectPlayer&) = delete;
  EffectPlayer& operator=(const EffectPlayer&) = delete;

  // Starts the sound thread and the connection to the server (both at most once).
  void Open();
  // Plays a WAV file, named by its path as the bytes the system gave (silently nothing
  // when it cannot be read). Opens the player first if needed.
  void Play(const std::string& path);
  // The effects' volume, 0 (silent) to 100 %, for the effects that follow. The percent
  // is taken as a desktop's volume control takes it: the samples are scaled by the cube
  // of the fraction, so 50 % sounds half as loud as full to the ear, not a quarter.
  void SetVolume(int percent);
  // The gain that a volume in percent gives the samples.
  static double GainOf(int percent);

  // How many output streams this player made (one for each connection, or each change of
  // the effects' format): for the benchmark.
  int StreamsMade() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
