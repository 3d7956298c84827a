#pragma once
// A resource that pays a fixed bundle to the faction of whoever collects it, taken whole on the
// first collection tick.
#include <vector>

#include "economy/resource_manager.h"
#include "platform/audio.h"
#include "platform/object.h"

namespace rts {

class Treasure : public Component {
  RTS_COMPONENT(Treasure)

 public:
  // --- Designer data ---------------------------------------------------------------------------
  std::vector<ResourceManager::Resources> content;  ///< the bundle paid
  AssetRef<AudioClip> claimAudio;                   ///< played for the player's claim
  TemplateRef claimEffect;  ///< effect shown where it was claimed (with the effect pool)

  // --- Run-time state --------------------------------------------------------------------------
  bool claimed = false;  ///< paid once

  /// Pays the bundle to `factionID`; a faction outside the slots gets nothing.
  void Trigger(int factionID);

  void VisitFields(FieldVisitor& v) override {
    v("content", content);
    v("claimAudio", claimAudio);
    v("claimEffect", claimEffect);
  }
  void VisitState(FieldVisitor& v) override { v("claimed", claimed); }
  void CheckContent(std::vector<ContentProblem>& out) const override;
};

}  // namespace rts
