/*
 * Checks how sounds are placed and played. The gain calculation is tested alone, with numbers for
 * distance, side and volume. The playback tests open an output on an SDL driver chosen through the
 * environment, change audio sources in a scene, and call Sync to bring the voices into line with
 * them. Nothing reaches the voices between Syncs, so each expectation on the playing count follows
 * one.
 */
#include "client/audio_out.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace rts::client {
namespace {

TEST(Spatial, LoudnessFallsWithDistanceAndPansBySide) {
  // Loudness is full up to 10 m and falls in a straight line to nothing at 70 m: at 40 m it is (70
  // - 40) / 60 = 0.5. A centred sound gives each ear 0.7071 of that, so that left and right
  // squared add up to the full power.
  const Spatial spatial{.near = 10, .far = 70};
  const Listener at{{100, 0, 100}, {1, 0, 0}};
  struct Case {
    const char* what;
    Vec3 source;
    bool everywhere;
    float left, right;
  } cases[] = {
      {"at the listener: full, centred", {100, 5, 100}, false, 0.7071f, 0.7071f},
      {"half way out, straight ahead: half, centred", {100, 0, 140}, false, 0.3536f, 0.3536f},
      {"past the far distance: silent", {100, 0, 171}, false, 0, 0},
      // 9.9 m right of a 70 / 3 m half-width: 0.42 of the way to the right ear.
      {"near on the right: louder on the right", {109.9f, 0, 100}, false, 0.4366f, 0.8995f},
      {"30 m to the left: left ear only, at two thirds", {70, 0, 100}, false, 0.6667f, 0},
      {"an interface sound far away: full, centred", {500, 0, 500}, true, 0.7071f, 0.7071f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Gains g = spatial.Of(c.source, at, 1, c.everywhere);
    EXPECT_NEAR(g.left, c.left, 1e-3);
    EXPECT_NEAR(g.right, c.right, 1e-3);
  }
  EXPECT_NEAR(spatial.Of({100, 0, 100}, at, 0.5f).left, 0.3536f, 1e-3);  // volume scales it
}

// SDL's dummy driver stands in for a sound card: the voices follow the scene's sources.
class AudioOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before a test calls Open, since SDL reads the variable when its audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    scene.MakeActive();
    clip.file = "sounds/select.wav";
    clip.length = 0.1f;
    loop.file = "sounds/heal.wav";
    loop.length = 0.5f;
    missing.file = "sounds/no_such.wav";
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
  AudioSource& Source(const char* name, Vec3 at) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetLocalPosition(at);
    return o.AddComponent<AudioSource>();
  }

  Scene scene;
  AudioClip clip, loop, missing;
};

TEST_F(AudioOutTest, VoicesStartAndStopWithTheScenesSources) {
  AudioOut out;
  std::string why;
  ASSERT_TRUE(out.Open(RTS_SOURCE_DIR "/content", why)) << why;
  AudioSource& a = Source("A", {0, 0, 0});
  AudioSource& b = Source("B", {5, 0, 0});
  a.clip = &loop;
  a.loop = true;
  a.Play();
  b.PlayOneShot(&clip);
  out.Sync(scene, {}, nullptr);
  EXPECT_EQ(out.playing(), 2u);
  // b's clip lasts only 0.1 s, so this Sync follows at once, while both voices are still due.
  out.Sync(scene, {}, nullptr);  // the same voices: nothing starts twice
  EXPECT_EQ(out.playing(), 2u);
  a.Stop();
  out.Sync(scene, {}, nullptr);
  EXPECT_EQ(out.playing(), 1u);
  scene.DestroyImmediate(b.gameObject());
  out.Sync(scene, {}, nullptr);
  EXPECT_EQ(out.playing(), 0u);
  // Mute and volume are the player's: they change nothing of what plays.
  out.SetMuted(true);
  // Volume is clamped to 1, and being muted does not make it read as 0.
  out.SetVolume(3);
  EXPECT_TRUE(out.muted());
  EXPECT_EQ(out.volume(), 1);
}

TEST_F(AudioOutTest, AnUnreadableClipIsReportedOnceAndStaysSilent) {
  AudioOut out;
  std::string why;
  ASSERT_TRUE(out.Open(RTS_SOURCE_DIR "/content", why)) << why;
  AudioSource& a = Source("A", {0, 0, 0});
  // Capturing begins after Open, so the count below covers only what playing the clip logs.
  LogCapture log;
  a.PlayOneShot(&missing);
  out.Sync(scene, {}, nullptr);
  // The source still asks for the clip here; a second error would show that the failed load was
  // not remembered.
  out.Sync(scene, {}, nullptr);
  EXPECT_EQ(out.playing(), 0u);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors().front().find("no_such.wav"), std::string::npos);
}

TEST(AudioOut, WithoutADeviceItSaysSoAndDoesNothing) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  AudioOut out;
  std::string why;
  EXPECT_FALSE(out.Open(RTS_SOURCE_DIR "/content", why));
  EXPECT_FALSE(why.empty());
  Scene scene;
  scene.MakeActive();
  AudioClip clip;
  clip.file = "sounds/select.wav";
  // Sync must cope with a source that wants to play even though Open failed.
  scene.CreateObject("A").AddComponent<AudioSource>().PlayOneShot(&clip);
  out.Sync(scene, {}, nullptr);
  EXPECT_EQ(out.playing(), 0u);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace rts::client
