#pragma once
// Plays and stops clips on the audio source a scene object carries. Interface sounds (placement,
// selection, orders, attack warnings) play on the game manager's GeneralAudioSource.
#include "platform/audio.h"
#include "platform/object.h"

namespace rts {

struct AudioManager {
  /// Stops what the object's audio source plays, sets `clip` and the loop flag, and plays.
  /// Nothing happens when the object, its audio source or the clip is missing.
  static void PlayAudio(GameObject* source, AudioClip* clip, bool Loop);
  /// Stops the object's audio source; nothing happens without one.
  static void StopAudio(GameObject* source);
};

}  // namespace rts
