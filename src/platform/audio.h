#pragma once
// Sound as data: clips by name and sources that say what is sounding. The client hears it;
// tests read it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"

namespace rts {

class AudioClip : public Asset {
  RTS_ASSET(AudioClip)
 public:
  // --- Designer data ---
  float length = 1;   ///< seconds [>= 0]; a clip played once stops sounding after this
  std::string file;   ///< sound file relative to the content folder; empty: the client stays silent

  void VisitFields(FieldVisitor& v) override {
    v("length", length, AtLeast(0));
    v("file", file);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

/// One of `count` clips for whatever `key` names (an object's id), the same every time; 0 when
/// there are none. For a pick made only for the ear, which must leave the match's random
/// generator alone: a draw there would shift everything drawn after it.
std::size_t PickClip(std::uint64_t key, std::size_t count);

/// A point that plays clips: one main clip (Play, Stop, loop) and any number of overlapping
/// one-shots. Playback time runs on unscaled time, as a speaker does: a paused match (time scale
/// 0) does not hold a sound forever.
class AudioSource : public Component {
  RTS_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  /// Copies designer data; a copy starts silent.
  AudioSource(const AudioSource& other);

  // --- Designer data ---
  AssetRef<AudioClip> clip;
  bool loop = false;
  float volume = 1;  ///< [0, 1]

  /// One clip sounding. `serial` numbers the plays of this source from 1, so a client that
  /// remembers the serials it has started can start the new ones and stop the vanished ones.
  struct Voice {
    std::uint32_t serial = 0;
    AssetRef<AudioClip> clip;
    float time = 0;  ///< seconds since it started (wrapped for a loop)
    float volume = 1;
    bool loop = false;
    bool oneShot = false;
    void Fields(FieldVisitor& v) {
      v("serial", serial);
      v("clip", clip);
      v("time", time);
      v("volume", volume);
      v("loop", loop);
      v("oneShot", oneShot);
    }
  };
  /// One entry of the play log.
  struct Played {
    std::uint32_t serial;
    std::string clip;
    bool loop;
    bool oneShot;
    bool operator==(const Played&) const = default;
  };

  /// Restarts `clip` from its start as the main voice (a one-shot keeps sounding). Nothing
  /// happens without a clip or on a source that is not active and enabled in a scene.
  void Play();
  /// Silences the main voice and every one-shot.
  void Stop();
  /// Plays `clip` once over whatever sounds; `clip` and `loop` are left alone.
  void PlayOneShot(AudioClip* oneShotClip, float volumeScale = 1);

  /// Something sounds: the main voice or a one-shot.
  bool isPlaying() const { return !voices_.empty(); }
  /// Seconds into the main voice; 0 when it is not playing.
  float time() const;
  /// What sounds now: the main voice first when there is one, then one-shots in start order.
  const std::vector<Voice>& voices() const { return voices_; }
  /// Names of the clips sounding now, in voices() order.
  std::vector<std::string> playingClips() const;
  /// The most recent plays, oldest first (at most kLogSize), and the count of all plays.
  const std::deque<Played>& playLog() const { return log_; }
  std::uint32_t playCount() const { return nextSerial_ - 1; }
  static constexpr std::size_t kLogSize = 32;

  void Update() override;
  void OnDisable() override { Stop(); }

  void VisitFields(FieldVisitor& v) override {
    v("clip", clip);
    v("loop", loop);
    v("volume", volume);
  }
  void VisitState(FieldVisitor& v) override {
    v("voices", voices_);
    v("nextSerial", nextSerial_);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  bool CanPlay() const;
  void Begin(AudioClip* c, float voiceVolume, bool voiceLoop, bool oneShot);

  // --- Run-time state ---
  std::vector<Voice> voices_;
  std::uint32_t nextSerial_ = 1;
  std::deque<Played> log_;
};

}  // namespace rts
