#include "game/content_check.h"

#include <fmt/format.h>

#include "entities/faction_entity.h"
#include "game/game_types.h"
#include "match/game_manager.h"
#include "platform/terrain.h"

namespace rts {

namespace {

template <class F>
void ForEachObject(GameObject& o, F&& f) {
  f(o);
  for (auto& c : o.children()) ForEachObject(*c, f);
}

/// A map scene's rules that span components: every placed entity belongs to a slot of the
/// game manager, there is one player's slot, and every slot's capital is its own and stands on
/// the map's ground when the map has one (a map too small for its slots cannot start).
void CheckMatchScene(const std::vector<GameObject*>& roots,
                     const TypeRegistry::SceneProblemSink& report) {
  const GameManager* gm = nullptr;
  const Terrain* terrain = nullptr;
  std::vector<const FactionEntity*> entities;
  for (GameObject* r : roots)
    ForEachObject(*r, [&](GameObject& o) {
      for (auto& c : o.components()) {
        if (auto* g = dynamic_cast<const GameManager*>(c.get()); g && !gm) gm = g;
        if (auto* t = dynamic_cast<const Terrain*>(c.get()); t && !terrain) terrain = t;
        if (auto* e = dynamic_cast<const FactionEntity*>(c.get())) entities.push_back(e);
      }
    });
  if (!gm) return;
  const int slots = static_cast<int>(gm->Factions.size());
  if (slots == 0) {
    report(*gm, {"/Factions", "expected at least one faction slot, got none"});
    return;
  }
  for (const FactionEntity* e : entities)
    if (!e->free && (e->factionID < 0 || e->factionID >= slots))
      report(*e, {"/factionID", fmt::format("expected a faction slot of the game manager (0 to {}), "
                                            "got {}",
                                            slots - 1, e->factionID)});
  int players = 0;
  for (const auto& f : gm->Factions) players += f.playerControlled ? 1 : 0;
  if (players != 1)
    report(*gm, {"/Factions", fmt::format("expected exactly one slot with playerControlled, got {}",
                                          players)});
  for (int i = 0; i < slots; ++i)
    for (int j = 0; j < i; ++j)
      if (gm->Factions[i].CapitalBuilding.get() &&
          gm->Factions[j].CapitalBuilding.get() == gm->Factions[i].CapitalBuilding.get())
        report(*gm, {fmt::format("/Factions/{}/CapitalBuilding", i),
                     fmt::format("expected a capital of the slot's own, got the capital of slot {}",
                                 j)});
  if (!terrain) return;  // a scene without ground (tests) has nothing to stand on
  const Vec3 o = terrain->gameObject().transform().position();
  const Vec2 lo(o.x, o.z), hi = lo + terrain->size;
  for (int i = 0; i < slots; ++i) {
    const GameObject* capital = gm->Factions[i].CapitalBuilding.get();
    if (!capital) continue;  // the game manager's own check reports it
    const Vec3 p = capital->transform().position();
    if (!(p.x >= lo.x && p.x <= hi.x && p.z >= lo.y && p.z <= hi.y))
      report(*gm, {fmt::format("/Factions/{}/CapitalBuilding", i),
                   fmt::format("expected a capital on the map's ground (x {} to {}, z {} to {}), "
                               "got one at ({}, {})",
                               lo.x, hi.x, lo.y, hi.y, p.x, p.z)});
  }
}

}  // namespace

const TypeRegistry& GameTypes() {
  static const TypeRegistry registry = [] {
    TypeRegistry r;
    RegisterPlatformTypes(r);
    RegisterGameTypes(r);
    r.AddSceneCheck(CheckMatchScene);
    return r;
  }();
  return registry;
}

std::unique_ptr<Content> LoadGameContent(const std::filesystem::path& dir) {
  auto content = std::make_unique<Content>();
  content->LoadDirectory(dir, GameTypes());
  return content;
}

std::filesystem::path ContentRoot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path at = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec) return dir;
  fs::path up;
  for (int levels = 0; !at.empty(); ++levels) {
    if (fs::is_directory(at / "maps", ec)) {
      if (levels == 0) return dir;
      fs::path root = (dir / up).lexically_normal();
      return root.has_filename() ? root : root.parent_path();
    }
    if (at == at.parent_path()) break;
    at = at.parent_path();
    up /= "..";
  }
  return dir;
}

}  // namespace rts
