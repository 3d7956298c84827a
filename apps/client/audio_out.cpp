// Audio output.
//
// The mixer runs on SDL's audio thread: it only reads the voice list and the clips' samples,
// under SDL_LockAudioDevice, and writes each voice's play position. Sync() (the main thread)
// edits the list under the same lock. Clips are decoded once with SDL's WAV loader and converted
// to mono float at the device's rate; a clip that cannot be read is logged once and stays silent.
#include "client/audio_out.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace rts::client {

Gains Spatial::Of(Vec3 source, const Listener& listener, float volume, bool everywhere) const {
  if (everywhere) return {volume * 0.7071f, volume * 0.7071f};
  const Vec3 offset = source - listener.position;
  const float distance = glm::length(Vec2{offset.x, offset.z});
  const float fade = distance <= near ? 1.f
                     : distance >= far ? 0.f
                                       : 1 - (distance - near) / (far - near);
  const float side = std::clamp(glm::dot(offset, listener.right) / (far / 3), -1.f, 1.f);
  const float angle = (side + 1) * glm::pi<float>() / 4;  // 0: all left, pi / 2: all right
  return {volume * fade * std::cos(angle), volume * fade * std::sin(angle)};
}

Listener ListenerOf(const Scene& scene) {
  const Camera* main = nullptr;
  for (const Camera* c : scene.FindObjectsOfType<Camera>())
    if (c->enabled() && (!main || c->gameObject().tag() == "MainCamera")) main = c;
  if (!main) return {};
  const Transform& t = main->transform();
  const Vec3 eye = t.position(), look = t.forward();
  Listener l;
  l.position = look.y < -1e-3f ? eye + look * (-eye.y / look.y) : Vec3{eye.x, 0, eye.z};
  l.right = glm::normalize(Vec3{t.right().x, 0, t.right().z} + Vec3{1e-6f, 0, 0});
  return l;
}

struct AudioOut::Clip {
  std::vector<float> samples;  ///< mono, at the device's rate
};

struct AudioOut::Voice {
  Ref<AudioSource> source;
  std::uint32_t serial = 0;
  const Clip* clip = nullptr;
  std::size_t at = 0;  ///< next sample
  bool loop = false;
  Gains gains;
  bool seen = false;  ///< still sounding in the scene at this Sync
  bool cue = false;   ///< no source: plays out whatever the scene does
};

struct AudioOut::Mixer {
  std::vector<Voice> voices;
  float master = 1;
};

AudioOut::AudioOut() : mixer_(std::make_unique<Mixer>()) {}

AudioOut::~AudioOut() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (startedSubsystem_) SDL_AudioQuit();
}

bool AudioOut::StartDriver(std::string& why) {
  // SDL_AUDIODRIVER chosen by the user: theirs to pick, as SDL would.
  if (const char* chosen = SDL_getenv("SDL_AUDIODRIVER"); chosen && *chosen) {
    if (SDL_AudioInit(chosen) != 0) {
      why = fmt::format("no audio: {}", SDL_GetError());
      return false;
    }
    startedSubsystem_ = true;
    return true;
  }
  // Otherwise the real outputs in SDL's order, but not the silent stand-ins; and on a machine
  // without sound cards only the sound servers, since the drivers that talk to cards (ALSA, and
  // sndio over it) write a page of errors to stderr before they give up.
  const bool soundCards = std::filesystem::exists("/dev/snd") || std::filesystem::exists("/dev/dsp");
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const std::string name = SDL_GetAudioDriver(i);
    if (name == "dummy" || name == "disk") continue;
    if (!soundCards && name != "pulseaudio" && name != "pipewire") continue;
    if (SDL_AudioInit(name.c_str()) == 0) {
      startedSubsystem_ = true;
      return true;
    }
  }
  why = "no audio device";
  return false;
}

bool AudioOut::Open(const std::filesystem::path& contentDir, std::string& why) {
  contentDir_ = contentDir;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && !StartDriver(why)) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOut::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    why = fmt::format("no audio device: {}", SDL_GetError());
    return false;
  }
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

const AudioOut::Clip* AudioOut::Load(const std::string& file) {
  if (auto it = clips_.find(file); it != clips_.end()) return it->second.get();
  std::unique_ptr<Clip> clip;
  const std::string path = (contentDir_ / file).string();
  SDL_AudioSpec fileFormat{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &fileFormat, &data, &length)) {
    Log::Error(fmt::format("audio: cannot read the sound '{}': {}", path, SDL_GetError()));
  } else {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, fileFormat.format, fileFormat.channels, fileFormat.freq,
                          AUDIO_F32SYS, 1, rate_) < 0) {
      Log::Error(fmt::format("audio: cannot convert the sound '{}': {}", path, SDL_GetError()));
    } else {
      std::vector<Uint8> buffer(static_cast<std::size_t>(length) * std::max(cvt.len_mult, 1));
      std::copy(data, data + length, buffer.begin());
      cvt.buf = buffer.data();
      cvt.len = static_cast<int>(length);
      if (SDL_ConvertAudio(&cvt) == 0) {
        clip = std::make_unique<Clip>();
        const auto* f = reinterpret_cast<const float*>(buffer.data());
        clip->samples.assign(f, f + cvt.len_cvt / sizeof(float));
      }
    }
    SDL_FreeWAV(data);
  }
  return (clips_[file] = std::move(clip)).get();
}

void AudioOut::Sync(const Scene& scene, const Listener& listener, const GameObject* everywhere) {
  if (!device_) return;
  // Clips load outside the lock: decoding must not hold up the audio thread.
  std::vector<AudioSource*> sources = scene.FindObjectsOfType<AudioSource>();
  for (AudioSource* s : sources)
    for (const AudioSource::Voice& v : s->voices())
      if (v.clip && !v.clip->file.empty()) Load(v.clip->file);
  SDL_LockAudioDevice(device_);
  Mixer& m = *mixer_;
  m.master = muted_ ? 0.f : volume_;
  for (Voice& v : m.voices) v.seen = false;
  for (AudioSource* s : sources) {
    if (!s->enabled() || !s->gameObject().activeInHierarchy()) continue;
    const bool global = &s->gameObject() == everywhere;
    for (const AudioSource::Voice& sv : s->voices()) {
      if (!sv.clip || sv.clip->file.empty()) continue;
      const Clip* clip = clips_[sv.clip->file].get();
      if (!clip || clip->samples.empty()) continue;
      const Gains g = spatial_.Of(s->transform().position(), listener, s->volume * sv.volume, global);
      auto it = std::find_if(m.voices.begin(), m.voices.end(), [&](const Voice& v) {
        return v.source.get() == s && v.serial == sv.serial;
      });
      if (it == m.voices.end()) {
        Voice v;
        v.source = Ref<AudioSource>(s);
        v.serial = sv.serial;
        v.clip = clip;
        v.loop = sv.loop;
        m.voices.push_back(v);
        it = m.voices.end() - 1;
      }
      it->gains = g;
      it->seen = true;
    }
  }
  // Gone from the scene (stopped, or its source destroyed), or played out: stop.
  std::erase_if(m.voices, [](const Voice& v) {
    return (!v.seen && !v.cue) || (!v.loop && v.at >= v.clip->samples.size());
  });
  SDL_UnlockAudioDevice(device_);
}

void AudioOut::PlayEverywhere(const std::string& file) {
  if (!device_ || file.empty()) return;
  const Clip* clip = Load(file);
  if (!clip || clip->samples.empty()) return;
  Voice v;
  v.clip = clip;
  v.cue = true;
  v.gains = spatial_.Of({}, {}, 1, true);
  SDL_LockAudioDevice(device_);
  mixer_->voices.push_back(v);
  SDL_UnlockAudioDevice(device_);
}

void AudioOut::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto& out = *static_cast<AudioOut*>(self);
  auto* frames = reinterpret_cast<float*>(stream);
  const auto count = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  std::fill(frames, frames + count * 2, 0.f);
  Mixer& m = *out.mixer_;
  for (Voice& v : m.voices) {
    const std::vector<float>& s = v.clip->samples;
    for (std::size_t i = 0; i < count; ++i) {
      if (v.at >= s.size()) {
        if (!v.loop) break;
        v.at = 0;
      }
      const float x = s[v.at++] * m.master;
      frames[2 * i] += x * v.gains.left;
      frames[2 * i + 1] += x * v.gains.right;
    }
  }
  for (std::size_t i = 0; i < count * 2; ++i) frames[i] = std::clamp(frames[i], -1.f, 1.f);
}

void AudioOut::SetVolume(float volume) { volume_ = std::clamp(volume, 0.f, 1.f); }
void AudioOut::SetMuted(bool muted) { muted_ = muted; }

std::size_t AudioOut::playing() const {
  if (!device_) return 0;
  SDL_LockAudioDevice(device_);
  const std::size_t n = mixer_->voices.size();
  SDL_UnlockAudioDevice(device_);
  return n;
}

}  // namespace rts::client
