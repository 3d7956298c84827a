#pragma once
// Plays and stops clips on the audio source an object carries. Interface sounds play on the game
// manager's general audio source; units play their own movement loops.
#include "platform/audio.h"
#include "platform/object.h"

namespace rts {

struct AudioManager {
  /// Stops what the object's source plays, then plays `clip` (looping or once). Nothing happens
  /// when the object, its source or the clip is missing.
  static void PlayAudio(GameObject* source, AudioClip* clip, bool loop) {
    if (!source || !clip) return;
    AudioSource* audio = source->GetComponent<AudioSource>();
    if (!audio) return;
    audio->Stop();
    audio->clip = clip;
    audio->loop = loop;
    audio->Play();
  }
  static void StopAudio(GameObject* source) {
    if (!source) return;
    if (AudioSource* audio = source->GetComponent<AudioSource>()) audio->Stop();
  }
};

}  // namespace rts
