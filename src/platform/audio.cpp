// Audio model.
//
// The client reconciles each active source's voices() with what it plays: a voice whose serial it
// has not started yet is started (from voice.time, at voice.volume, looping when voice.loop), and
// a playing voice that is no longer listed is stopped. Sources in the scene are found with
// Scene::FindObjectsOfType<AudioSource>(); there is no 3D attenuation.
#include "platform/audio.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/time.h"

namespace rts {

void AudioClip::CheckContent(std::vector<ContentProblem>& out) const {
  if (!(length >= 0)) out.push_back({"/length", fmt::format("expected seconds of 0 or more, got {}", length)});
}

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clip(other.clip), loop(other.loop), volume(other.volume) {}

bool AudioSource::CanPlay() const {
  if (scene() && isActiveAndEnabled()) return true;
  Log::Infof("Can not play a disabled audio source (on '{}')", gameObject().name());
  return false;
}

void AudioSource::Begin(AudioClip* c, float voiceVolume, bool voiceLoop, bool oneShot) {
  Voice voice;
  voice.serial = nextSerial_++;
  voice.clip = AssetRef<AudioClip>(c);
  voice.volume = voiceVolume;
  voice.loop = voiceLoop;
  voice.oneShot = oneShot;
  if (oneShot)
    voices_.push_back(voice);
  else
    voices_.insert(voices_.begin(), voice);
  log_.push_back({voice.serial, c->name, voiceLoop, oneShot});
  if (log_.size() > kLogSize) log_.pop_front();
}

void AudioSource::Play() {
  if (!clip || !CanPlay()) return;
  std::erase_if(voices_, [](const Voice& v) { return !v.oneShot; });
  Begin(clip.get(), volume, loop, false);
}

void AudioSource::Stop() { voices_.clear(); }

void AudioSource::PlayOneShot(AudioClip* oneShotClip, float volumeScale) {
  if (!oneShotClip || !CanPlay()) return;
  Begin(oneShotClip, volume * volumeScale, false, true);
}

float AudioSource::time() const {
  for (const Voice& v : voices_)
    if (!v.oneShot) return v.time;
  return 0;
}

std::vector<std::string> AudioSource::playingClips() const {
  std::vector<std::string> out;
  for (const Voice& v : voices_) out.push_back(v.clip.name());
  return out;
}

void AudioSource::Update() {
  const float dt = Time::unscaledDeltaTime;
  for (Voice& v : voices_) {
    v.time += dt;
    const float length = v.clip ? v.clip->length : 0;
    if (v.loop) v.time = length > 0 ? std::fmod(v.time, length) : 0;
  }
  std::erase_if(voices_, [](const Voice& v) {
    return !v.loop && v.time >= (v.clip ? v.clip->length : 0);
  });
}

void AudioSource::CheckContent(std::vector<ContentProblem>& out) const {
  if (!(volume >= 0 && volume <= 1))
    out.push_back({"/volume", fmt::format("expected a volume from 0 to 1, got {}", volume)});
}

std::size_t PickClip(std::uint64_t key, std::size_t count) {
  if (count == 0) return 0;
  // splitmix64's finaliser: neighbouring ids land on unrelated clips.
  key += 0x9E3779B97F4A7C15ull;
  key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
  key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
  key ^= key >> 31;
  return static_cast<std::size_t>(key % count);
}

}  // namespace rts
