#pragma once
// The kinds of task a task button launches or leaves pending for the next click. The task
// manager that launches them comes with the task subsystem; selection already reads the pending
// ones (a primary click that supplies the target of a move, build, collect, heal, convert or
// attack task).
#include "platform/fields.h"

namespace rts {

enum class TaskTypes : int {
  Null = 0,
  Mvt = 1,
  PlaceBuilding = 2,
  Build = 3,
  ResourceGen = 4,
  Collect = 5,
  Convert = 6,
  Heal = 7,
  APCEject = 8,
  APCEjectAll = 9,
  APCCall = 10,
  CreateUnit = 11,
  DestroyBuilding = 12,
  CancelPendingTask = 13,
  AttackTypeSelection = 14,
  Attack = 15,
  ToggleWander = 16,
  buildingUpgrade = 17,
  unitUpgrade = 18,
  Destroy = 19,
  CustomTask = 20,
};

}  // namespace rts

RTS_ENUM_NAMES(rts::TaskTypes, "Null", "Mvt", "PlaceBuilding", "Build", "ResourceGen", "Collect",
               "Convert", "Heal", "APCEject", "APCEjectAll", "APCCall", "CreateUnit",
               "DestroyBuilding", "CancelPendingTask", "AttackTypeSelection", "Attack",
               "ToggleWander", "buildingUpgrade", "unitUpgrade", "Destroy", "CustomTask");
