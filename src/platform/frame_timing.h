#pragma once
// Where a frame's time goes, by system: the navigation crowd, physics, attacks, NPC components,
// unit movement, the economy, the units' and buildings' own components and everything else. Off unless a benchmark turns it on (`rts bench match`); while off each
// zone costs one test of a flag. It only reads the clock and adds up: nothing in play ever asks
// it anything, so turning it on cannot change a match.
//
// Time is exclusive: a physics query made from inside an attack's Update counts as physics, and
// the attack's own time around it as attacks. The clock is read only where the group changes,
// so a run of components of one group costs two reads, not two each.
#include <array>
#include <chrono>
#include <cstdint>

namespace rts {

class Component;

class FrameTiming {
 public:
  enum Group : std::uint8_t {
    kCrowd, kPhysics, kAttacks, kNPC, kMovement, kEconomy, kEntities, kOther, kGroupCount
  };
  static constexpr std::array<const char*, kGroupCount> kGroupNames = {
      "navigation crowd", "physics",  "attacks",            "NPC components",
      "unit movement",    "economy", "units and buildings", "everything else"};
  /// The group of a component's hooks; components it does not know are kOther.
  using Classifier = Group (*)(const Component&);

  /// Starts adding up, from zero, with `classify` sorting components (null: all are kOther).
  static void Start(Classifier classify);
  /// Stops; the totals stay readable.
  static void Stop();
  /// Goes on adding to the totals of the run stopped last, with the components sorted as they
  /// were (a benchmark counts only some frames: each clock read costs the frame it measures).
  static void Resume();
  static bool on() { return on_; }
  /// Seconds of wall time in a group since Start (up to now while on).
  static double Seconds(Group g);
  static Group GroupOf(const Component& c);

  /// Counts the time from here to the end of the scope to `g` (nothing while off).
  class Zone {
   public:
    explicit Zone(Group g) {
      if (on_ && g != current_) Enter(g);
    }
    explicit Zone(const Component& c) {
      if (on_) {
        const Group g = GroupOf(c);
        if (g != current_) Enter(g);
      }
    }
    ~Zone() {
      if (entered_) Leave();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

   private:
    void Enter(Group g);
    void Leave();
    bool entered_ = false;
    Group previous_ = kOther;
  };

 private:
  using Clock = std::chrono::steady_clock;
  static void Switch(Group to);

  static inline bool on_ = false;
  static inline Group current_ = kOther;
  static inline Clock::time_point since_{};
  static inline std::array<double, kGroupCount> seconds_{};
  static inline Classifier classify_ = nullptr;
};

}  // namespace rts
