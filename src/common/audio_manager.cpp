/*
 * Plays or stops a clip on a scene object's own AudioSource, so a new clip replaces the one that
 * source was playing.
 */
#include "common/audio_manager.h"

namespace rts {

void AudioManager::PlayAudio(GameObject* source, AudioClip* clip, bool Loop) {
  if (!source || !clip) return;
  AudioSource* audio = source->GetComponent<AudioSource>();
  if (!audio) return;
  audio->Stop();
  audio->clip = clip;
  audio->loop = Loop;
  audio->Play();
}

void AudioManager::StopAudio(GameObject* source) {
  if (!source) return;
  if (AudioSource* audio = source->GetComponent<AudioSource>()) audio->Stop();
}

}  // namespace rts
