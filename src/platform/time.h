#pragma once
// Frame time as the components see it. The scene sets these at each step of its frame.

namespace rts {

struct Time {
  /// Seconds of this step, scaled: the frame time in Update, the fixed step in FixedUpdate.
  static inline float deltaTime = 0;
  static inline float unscaledDeltaTime = 0;
  /// Seconds of scaled time per fixed step.
  static inline float fixedDeltaTime = 0.02f;
  /// 0 freezes play (fixed steps, timers, invocations); 1 is real speed.
  static inline float timeScale = 1;
  /// Scaled seconds since the scene started.
  static inline double time = 0;
  static inline double unscaledTime = 0;
  static inline long frameCount = 0;
  /// A frame longer than this (unscaled) is cut to it, so a stall cannot run away in fixed steps.
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline bool inFixedTimeStep = false;

  static void Reset() {
    deltaTime = unscaledDeltaTime = 0;
    fixedDeltaTime = 0.02f;
    timeScale = 1;
    time = unscaledTime = 0;
    frameCount = 0;
    inFixedTimeStep = false;
  }
};

}  // namespace rts
