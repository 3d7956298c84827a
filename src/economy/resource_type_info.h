#pragma once
// One resource type of the economy (wood, gold...). Every lookup is by its exact Name.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"

namespace rts {

class ResourceTypeInfo : public Asset {
  RTS_ASSET(ResourceTypeInfo)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  std::string Name;        ///< the type's key, compared exactly
  int StartingAmount = 0;  ///< each faction's stock of this type at match start
  Color MinimapIconColor;

  void VisitFields(FieldVisitor& v) override {
    v("Name", Name);
    v("StartingAmount", StartingAmount, Between(0, 1000000));
    v("MinimapIconColor", MinimapIconColor);
  }
};

}  // namespace rts
