#pragma once
// The target-mode vocabulary of orders, and the command record carried by the custom-command
// event. Shared by orders, movement, the unit work components and the event bus.
#include <cstdint>
#include <string>

#include "platform/fields.h"
#include "platform/math.h"

namespace rts {

/// The kind of an order. Kept in 8 bits where a record stores it.
enum class InputMode : std::uint8_t {
  none = 0,
  spawnFaction = 1,
  create = 2,
  customCommand = 3,
  destroy = 4,
  unitGroup = 5,
  multipleAttack = 6,
  research = 7,
  unitEscape = 8,
  self = 9,
  movement = 10,
  factionEntity = 11,
  unit = 12,
  building = 13,
  resource = 14,
  collect = 15,
  dropoff = 16,
  faction = 17,
  attack = 18,
  portal = 19,
  upgrade = 20,
  APC = 21,
  APCEject = 22,
  APCEjectAll = 23,
  heal = 24,
  convertOrder = 25,
  convert = 26,
  builder = 27,
  health = 28,
};

/// A command record, copied by value. Nothing in the game raises one; designer scripts may.
struct NetworkInput {
  int factionID = 0;                       ///< faction that issues the command
  InputMode sourceMode = InputMode::none;  ///< kind of command
  InputMode targetMode = InputMode::none;  ///< what it does to or with its target
  int sourceID = 0;                        ///< index of the source object
  std::string groupSourceID;               ///< source units of a group command, as text
  int targetID = -1;                       ///< index of the target object; negative for none
  Vec3 initialPosition{0, 0, 0};           ///< where the source is, or where a new object appears
  Vec3 targetPosition{0, 0, 0};            ///< destination of a movement
  int value = 0;                           ///< the command's parameter

  void Fields(FieldVisitor& v) {
    v("factionID", factionID);
    v("sourceMode", sourceMode);
    v("targetMode", targetMode);
    v("sourceID", sourceID);
    v("groupSourceID", groupSourceID);
    v("targetID", targetID);
    v("initialPosition", initialPosition);
    v("targetPosition", targetPosition);
    v("value", value);
  }
  bool operator==(const NetworkInput&) const = default;
};

}  // namespace rts

RTS_ENUM_NAMES(rts::InputMode, "none", "spawnFaction", "create", "customCommand", "destroy",
               "unitGroup", "multipleAttack", "research", "unitEscape", "self", "movement",
               "factionEntity", "unit", "building", "resource", "collect", "dropoff", "faction",
               "attack", "portal", "upgrade", "APC", "APCEject", "APCEjectAll", "heal",
               "convertOrder", "convert", "builder", "health");
