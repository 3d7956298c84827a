/*
 * Checks the static helpers that start and stop sound on an object's AudioSource by reading back
 * its playing clips, clip and loop flag. One test replaces and then stops a sound; the other makes
 * the calls that must change nothing and log no error.
 */
#include "common/audio_manager.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace rts {
namespace {

class AudioManagerTest : public testing::SceneFixture {
 protected:
  // playingClips lists names, so each clip needs its own.
  AudioManagerTest() {
    music.name = "music";
    click.name = "click";
  }
  AudioClip music, click;
};

TEST_F(AudioManagerTest, PlayReplacesWhatTheSourcePlaysAndSetsTheLoop) {
  GameObject& speaker = scene->CreateObject("Speaker");
  auto& source = speaker.AddComponent<AudioSource>();
  AudioManager::PlayAudio(&speaker, &music, true);
  // A one-shot plays beside the looping clip instead of replacing it, which leaves two sounds for
  // the next PlayAudio to stop.
  source.PlayOneShot(&click);
  EXPECT_EQ(source.playingClips(), (std::vector<std::string>{"music", "click"}));

  AudioManager::PlayAudio(&speaker, &click, false);
  // The earlier sounds are stopped, one-shots included.
  EXPECT_EQ(source.playingClips(), (std::vector<std::string>{"click"}));
  EXPECT_EQ(source.clip.get(), &click);
  EXPECT_FALSE(source.loop);

  AudioManager::StopAudio(&speaker);
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioManagerTest, MissingObjectSourceOrClipDoesNothing) {
  GameObject& silent = scene->CreateObject("No source");
  AudioManager::PlayAudio(&silent, &music, true);
  AudioManager::StopAudio(&silent);
  AudioManager::PlayAudio(nullptr, &music, true);
  AudioManager::StopAudio(nullptr);

  GameObject& speaker = scene->CreateObject("Speaker");
  auto& source = speaker.AddComponent<AudioSource>();
  AudioManager::PlayAudio(&speaker, &music, true);
  AudioManager::PlayAudio(&speaker, nullptr, false);
  // Without a clip nothing changes: the music keeps playing, looping.
  EXPECT_EQ(source.playingClips(), (std::vector<std::string>{"music"}));
  EXPECT_TRUE(source.loop);
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
}  // namespace rts
