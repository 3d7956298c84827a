// Treasure.
#include "economy/treasure.h"

#include <fmt/format.h>

#include "common/audio_manager.h"
#include "match/game_manager.h"

namespace rts {

// Setting claimed before paying means a later call returns at once, so the bundle is paid at most
// once.
void Treasure::Trigger(int factionID) {
  if (claimed) return;
  claimed = true;
  if (ResourceManager* mgr = ResourceManager::instance.get())
    for (const ResourceManager::Resources& r : content) mgr->AddResource(factionID, r.Name, r.Amount);
  // The test for 0 or more keeps a claimant without a faction from matching a PlayerFactionID that
  // is itself negative.
  if (factionID >= 0 && factionID == GameManager::PlayerFactionID)
    if (GameManager* gm = GameManager::Instance.get())
      AudioManager::PlayAudio(gm->GeneralAudioSource.get(), claimAudio.get(), false);
}

// AddResource treats a negative amount as a removal, so such an entry would charge the claimant.
void Treasure::CheckContent(std::vector<ContentProblem>& out) const {
  for (std::size_t i = 0; i < content.size(); ++i)
    if (content[i].Amount < 0)
      out.push_back({fmt::format("/content/{}/Amount", i),
                     fmt::format("expected an amount of 0 or more, got {}", content[i].Amount)});
}

}  // namespace rts
