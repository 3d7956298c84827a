#pragma once
// One resource type of the economy (wood, gold...). Every lookup is by its exact Name, which in
// content is also the asset's own name, so that a cost can be checked against the types when the
// content loads.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/render.h"

namespace rts {

class ResourceTypeInfo : public Asset {
  RTS_ASSET(ResourceTypeInfo)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  std::string Name;        ///< the type's key, compared exactly; equal to the asset's name
  int StartingAmount = 0;  ///< each faction's stock of this type at match start [>= 0]
  AssetRef<Sprite> Icon;   ///< resource bar and panels
  Color MinimapIconColor;
  AssetRef<AudioClip> SelectionAudio;               ///< played when a resource is selected
  std::vector<AssetRef<AudioClip>> CollectionAudio;  ///< looping sounds of collectors at work

  void VisitFields(FieldVisitor& v) override {
    v("Name", Name);
    v("StartingAmount", StartingAmount, Between(0, 1000000));
    v("Icon", Icon);
    v("MinimapIconColor", MinimapIconColor);
    v("SelectionAudio", SelectionAudio);
    v("CollectionAudio", CollectionAudio);
  }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
