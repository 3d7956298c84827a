#include "platform/audio.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

#include "platform/log.h"
#include "platform/scene.h"

namespace rts {
namespace {

class AudioTest : public testing::SceneFixture {
 protected:
  AudioTest() {
    click.name = "click";
    click.length = 1;
    engine.name = "engine";
    engine.length = 1;
    alarm.name = "alarm";
    alarm.length = 0.5f;
  }
  AudioSource& MakeSource(AudioClip* clip, bool loop) {
    auto& s = scene->CreateObject("Speaker").AddComponent<AudioSource>();
    s.clip = clip;
    s.loop = loop;
    return s;
  }
  AudioClip click, engine, alarm;
};

// Frames of 0.25 s add up exactly, so "after its length" is a whole number of frames.
TEST_F(AudioTest, AClipPlayedOnceStopsAfterItsLengthALoopKeepsGoing) {
  AudioSource& once = MakeSource(&click, false);
  AudioSource& looping = MakeSource(&engine, true);
  once.Play();
  looping.Play();
  scene->Run(0.75f, 0.25f);
  EXPECT_TRUE(once.isPlaying());
  EXPECT_EQ(once.time(), 0.75f);
  scene->Tick(0.25f);
  EXPECT_FALSE(once.isPlaying());
  EXPECT_TRUE(once.playingClips().empty());

  scene->Run(1.5f, 0.25f);
  EXPECT_TRUE(looping.isPlaying());
  EXPECT_EQ(looping.time(), 0.5f);  // wrapped
  EXPECT_EQ(looping.playingClips(), (std::vector<std::string>{"engine"}));

  // Sound runs on unscaled time: a frozen match does not hold a clip forever.
  once.Play();
  Time::timeScale = 0;
  scene->Run(1, 0.25f);
  EXPECT_FALSE(once.isPlaying());
}

TEST_F(AudioTest, StopSilencesEverythingAndOneShotsOverlap) {
  AudioSource& s = MakeSource(&engine, true);
  s.Play();
  s.PlayOneShot(&alarm);
  s.PlayOneShot(&alarm, 0.5f);
  EXPECT_EQ(s.playingClips(), (std::vector<std::string>{"engine", "alarm", "alarm"}));
  EXPECT_EQ(s.voices()[2].volume, 0.5f);
  EXPECT_EQ(s.clip.get(), &engine);  // a one-shot leaves the main clip alone

  // Play restarts the main voice only.
  scene->Tick(0.25f);
  s.Play();
  EXPECT_EQ(s.time(), 0);
  EXPECT_EQ(s.voices()[1].time, 0.25f);
  scene->Run(0.5f, 0.25f);
  EXPECT_EQ(s.playingClips(), (std::vector<std::string>{"engine"}));  // the alarms ran out

  s.PlayOneShot(&alarm);
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.playLog(), (std::deque<AudioSource::Played>{{1, "engine", true, false},
                                                         {2, "alarm", false, true},
                                                         {3, "alarm", false, true},
                                                         {4, "engine", true, false},
                                                         {5, "alarm", false, true}}));
  EXPECT_EQ(s.playCount(), 5u);
}

TEST_F(AudioTest, OnlyALiveSourcePlaysAndCopiesStartSilent) {
  AudioSource& s = MakeSource(&click, false);
  s.SetEnabled(false);
  s.Play();
  EXPECT_FALSE(s.isPlaying());
  s.SetEnabled(true);
  s.clip = nullptr;
  s.Play();
  s.PlayOneShot(nullptr);
  EXPECT_FALSE(s.isPlaying());

  s.clip = &click;
  s.Play();
  GameObject& copy = scene->Instantiate(s.gameObject());
  EXPECT_FALSE(copy.GetComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(copy.GetComponent<AudioSource>()->clip.get(), &click);

  // Hiding the object stops the sound, as it does on the host engine.
  s.gameObject().SetActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AudioTest, TheLogKeepsTheLatestPlays) {
  AudioSource& s = MakeSource(&click, false);
  for (int i = 0; i < 40; ++i) s.PlayOneShot(i % 2 ? &alarm : &click);
  EXPECT_EQ(s.playLog().size(), AudioSource::kLogSize);
  EXPECT_EQ(s.playLog().front().serial, 9u);
  EXPECT_EQ(s.playLog().back().clip, "alarm");
  EXPECT_EQ(s.playCount(), 40u);
}

// A pick by id is always the same for one id, stays in range, and spreads neighbouring ids
// (objects made one after another) over every clip.
TEST(PickClip, SameForAnIdInRangeAndSpreadOverNeighbours) {
  EXPECT_EQ(PickClip(7, 0), 0u);
  EXPECT_EQ(PickClip(7, 1), 0u);
  for (std::size_t count : {2u, 3u, 5u}) {
    std::vector<int> hits(count);
    for (std::uint64_t id = 1; id <= 300; ++id) {
      const std::size_t pick = PickClip(id, count);
      ASSERT_LT(pick, count);
      EXPECT_EQ(PickClip(id, count), pick);
      ++hits[pick];
    }
    for (int h : hits) EXPECT_GT(h, 300 / static_cast<int>(count) / 2) << count << " clips";
  }
}

}  // namespace
}  // namespace rts
