#pragma once
// The scene's sound through SDL audio. Each match frame Sync() compares the voices the scene's
// audio sources say are sounding with those being played: new ones start from their start,
// vanished ones stop, and every voice's loudness follows its distance from the listener and its
// side of the view. Presentation only: nothing in the match hears back. Without an audio device
// (a server, CI) Open() says so and everything else does nothing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace rts {
class Scene;
class GameObject;
}  // namespace rts

namespace rts::client {

/// Where the player hears from: the point the camera looks at on the ground, and the camera's
/// right, so a sound to the right of the view is heard on the right.
struct Listener {
  Vec3 position{0, 0, 0};
  Vec3 right{1, 0, 0};
};

struct Gains {
  float left = 0, right = 0;
};

/// How loud a sound at `source` is in each ear: full up to `near` metres from the listener,
/// fading to silence at `far`, panned with equal power by its side (fully to one side from
/// `far` / 3 across). `everywhere`: an interface sound, centred at full loudness.
struct Spatial {
  float near = 18;  ///< metres
  float far = 90;   ///< metres
  Gains Of(Vec3 source, const Listener& listener, float volume, bool everywhere = false) const;
};

/// The listener of a scene: its main camera's look at the ground (y = 0 plane), else the origin.
Listener ListenerOf(const Scene& scene);

class AudioOut {
 public:
  AudioOut();
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  /// Opens the default output device (stereo, 44.1 kHz); clip files are relative to
  /// `contentDir`. False, with `why`, when there is no device; the output then stays silent.
  bool Open(const std::filesystem::path& contentDir, std::string& why);
  bool isOpen() const { return device_ != 0; }

  /// Starts, stops and places the voices after a match frame. `everywhere`: the object whose
  /// source plays interface sounds (heard at full loudness wherever the camera is); may be null.
  void Sync(const Scene& scene, const Listener& listener, const GameObject* everywhere);

  /// Plays a sound file (relative to the content folder) once at full loudness, centred: a cue
  /// of the match's course that no object in it plays. Nothing happens without a device or when
  /// the file cannot be read (that is logged once).
  void PlayEverywhere(const std::string& file);
  /// Master volume in [0, 1] and mute, for the player's settings.
  void SetVolume(float volume);
  float volume() const { return volume_; }
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  /// Voices being played now (for tests and the HUD's diagnostics).
  std::size_t playing() const;

 private:
  struct Clip;
  struct Voice;
  struct Mixer;
  const Clip* Load(const std::string& file);
  bool StartDriver(std::string& why);
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  std::filesystem::path contentDir_;
  std::uint32_t device_ = 0;
  int rate_ = 44100;
  float volume_ = 1;
  bool muted_ = false;
  bool startedSubsystem_ = false;
  std::map<std::string, std::unique_ptr<Clip>> clips_;  ///< by file; null entry: cannot be read
  std::unique_ptr<Mixer> mixer_;
  Spatial spatial_;
};

}  // namespace rts::client
