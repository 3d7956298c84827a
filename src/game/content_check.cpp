/*
 * Loads the game's content and checks the rules that reach across several objects, which no single
 * component could check alone. A type registry, built once, carries the rules for a placed match
 * scene; loading fills a Content through that registry, and three more checks then read the loaded
 * templates and assets. Those three do not stop at a problem: they append messages to the same
 * Content, each naming a file and a pointer into it. Apart from this, a path helper climbs from a
 * given directory to the one that holds the maps folder.
 */
#include "game/content_check.h"

#include <fstream>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "entities/faction_entity.h"
#include "game/game_types.h"
#include "entities/building.h"
#include "entities/unit.h"
#include "entities/border.h"
#include "match/faction_type_info.h"
#include "match/game_manager.h"
#include "menu/map_catalog.h"
#include "npc/npc_building_regulator.h"
#include "npc/npc_unit_regulator.h"
#include "tasks/task_launcher.h"
#include "platform/terrain.h"

namespace rts {

namespace {

// Depth first, an object before its children. The callable is handed down as an lvalue, so one
// instance, with whatever it captured, serves the whole tree.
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
  // Collected first and judged after the walk, because an entity may be visited before the game
  // manager that fixes the valid slot range.
  std::vector<const FactionEntity*> entities;
  for (GameObject* r : roots)
    ForEachObject(*r, [&](GameObject& o) {
      for (auto& c : o.components()) {
        // The first manager and the first terrain in walk order count; later ones are ignored. The
        // casts also match derived types, so an entity is found through its FactionEntity base.
        if (auto* g = dynamic_cast<const GameManager*>(c.get()); g && !gm) gm = g;
        if (auto* t = dynamic_cast<const Terrain*>(c.get()); t && !terrain) terrain = t;
        if (auto* e = dynamic_cast<const FactionEntity*>(c.get())) entities.push_back(e);
      }
    });
  // A scene without a game manager is not held to these rules and reports nothing.
  if (!gm) return;
  const int slots = static_cast<int>(gm->Factions.size());
  // Ends here because the later rules need a slot: the range in the next message would read "0 to
  // -1", and the player count would add a second report for the same cause.
  if (slots == 0) {
    report(*gm, {"/Factions", "expected at least one faction slot, got none"});
    return;
  }
  // The slot of a free entity is not looked at. With 4 slots, 0 to 3 pass, while -1 and 4 are
  // reported.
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
  // Compares each pair once and reports the later slot. If slots 0, 1 and 2 share a capital there
  // are three reports: 1 against 0, 2 against 0 and 2 against 1. Slots without a capital do not
  // count as sharing one.
  for (int i = 0; i < slots; ++i)
    for (int j = 0; j < i; ++j)
      if (gm->Factions[i].CapitalBuilding.get() &&
          gm->Factions[j].CapitalBuilding.get() == gm->Factions[i].CapitalBuilding.get())
        report(*gm, {fmt::format("/Factions/{}/CapitalBuilding", i),
                     fmt::format("expected a capital of the slot's own, got the capital of slot {}",
                                 j)});
  if (!terrain) return;  // a scene without ground (tests) has nothing to stand on
  const Vec3 o = terrain->gameObject().transform().position();
  // The y of these two vectors holds world z. The terrain's position is its low corner, not its
  // centre: at x 10, z 20 with size 100 by 50, the ground spans x 10 to 110 and z 20 to 70.
  const Vec2 lo(o.x, o.z), hi = lo + terrain->size;
  for (int i = 0; i < slots; ++i) {
    const GameObject* capital = gm->Factions[i].CapitalBuilding.get();
    if (!capital) continue;  // the game manager's own check reports it
    const Vec3 p = capital->transform().position();
    // The edges count as ground. The test is a negated "inside", so a coordinate that is not a
    // number fails it and is reported too.
    if (!(p.x >= lo.x && p.x <= hi.x && p.z >= lo.y && p.z <= hi.y))
      report(*gm, {fmt::format("/Factions/{}/CapitalBuilding", i),
                   fmt::format("expected a capital on the map's ground (x {} to {}, z {} to {}), "
                               "got one at ({}, {})",
                               lo.x, hi.x, lo.y, hi.y, p.x, p.z)});
  }
}

/// The file a template or data asset came from: the one named after it, else the assets file
/// that lists it.
std::string FileOf(const Content& content, const std::string& name, bool asset,
                   std::string& pointerPrefix) {
  namespace fs = std::filesystem;
  // Only the stem is compared, so directory and extension play no part, and the first match wins.
  // The prefix stays untouched here, since the object is the whole file; callers pass it in empty.
  for (const std::string& f : content.files())
    if (fs::path(f).stem() == name) return f;
  if (asset)
    for (const std::string& f : content.files()) {
      std::ifstream in(f);
      // With exceptions turned off, malformed text gives a discarded value, which is not an
      // object, so the file is passed over.
      const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
      if (j.is_object() && j.value("kind", "") == "assets" && j.contains("items") &&
          j["items"].is_object() && j["items"].contains(name)) {
        pointerPrefix = "/items/" + name;
        return f;
      }
    }
  // With no file found, the name itself takes the file's place in the message.
  return name;
}

/// Every template of the list carries a T and all share the first one's code. `at` is the
/// pointer of the list.
template <class T>
void CheckCodes(const std::vector<TemplateRef>& list, const std::string& at,
                std::vector<ContentProblem>& out) {
  // Empty means no reference code has been set yet. An entry without a T is reported and skipped,
  // so the reference comes from the first entry that has a code. For codes A, A, B the only
  // problem is at index 2.
  std::string first;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const T* e = list[i] ? list[i]->GetComponent<T>() : nullptr;
    const std::string p = fmt::format("{}/{}", at, i);
    if (!e) {
      out.push_back({p, fmt::format("expected a template with a {}", T::kTypeName)});
      continue;
    }
    if (first.empty()) {
      first = e->GetCode();
    } else if (e->GetCode() != first) {
      out.push_back({p, fmt::format("expected the code '{}' of the first template, got '{}'",
                                    first, e->GetCode())});
    }
  }
}

}  // namespace

// Needs loaded content. Both passes gather problems with pointers relative to the object, then put
// the file and the prefix in front when adding the error.
void CheckEntityCodes(Content& content) {
  // Creation tasks: the NPC counts a task's units under one code, so all of its templates share it.
  for (const std::string& name : content.TemplateNames()) {
    const GameObject* t = content.FindTemplate(name);
    if (!t) continue;
    const auto comps = t->components();
    // The index is needed besides the component, as it becomes part of the pointer in the message.
    for (std::size_t c = 0; c < comps.size(); ++c) {
      const auto* launcher = dynamic_cast<const TaskLauncher*>(comps[c].get());
      if (!launcher) continue;
      std::vector<ContentProblem> problems;
      for (std::size_t i = 0; i < launcher->TasksList.size(); ++i)
        if (launcher->TasksList[i].TaskType == TaskTypes::CreateUnit)
          CheckCodes<Unit>(launcher->TasksList[i].UnitCreationSettings.Prefabs,
                           fmt::format("/components/{}/TasksList/{}/UnitCreationSettings/Prefabs",
                                       c, i),
                           problems);
      std::string prefix;
      const std::string file = FileOf(content, name, false, prefix);
      for (const auto& p : problems)
        content.AddError(fmt::format("{}: {}: {}", file, prefix + p.at, p.message));
    }
  }
  // NPC regulators: one code per regulator, named by its first template.
  auto regulators = [&](auto tag, const auto& list) {
    using T = typename decltype(tag)::type;
    for (const auto* r : list) {
      std::vector<ContentProblem> problems;
      CheckCodes<T>(r->prefabs, "/prefabs", problems);
      std::string prefix;
      const std::string file = FileOf(content, r->name, true, prefix);
      // For a regulator "guards" listed in an assets file, the prefix "/items/guards" and the
      // problem's "/prefabs/2" join to "/items/guards/prefabs/2". In a file of its own the prefix
      // is empty.
      for (const auto& p : problems)
        content.AddError(fmt::format("{}: {}: {}", file, prefix + p.at, p.message));
    }
  };
  // The tag object only carries the type: the generic lambda reads from it which component the
  // regulator's templates must have.
  regulators(std::type_identity<Unit>{}, content.All<NPCUnitRegulator>());
  regulators(std::type_identity<Building>{}, content.All<NPCBuildingRegulator>());
}

void CheckMapLists(Content& content) {
  // The menus offer maps by scene name; a name that is no scene would only fail at Start.
  for (const MapCatalog* list : content.All<MapCatalog>())
    for (std::size_t i = 0; i < list->Maps.size(); ++i) {
      const std::string& scene = list->Maps[i].MapScene;
      // An empty name is passed over here; only a name that is set but matches no scene is
      // reported.
      if (scene.empty() || content.HasScene(scene)) continue;
      std::string prefix;
      const std::string file = FileOf(content, list->name, true, prefix);
      content.AddError(fmt::format("{}: {}/Maps/{}/MapScene: expected the name of a scene, got \"{}\"",
                                   file, prefix, i, scene));
    }
}

void CheckFactionTypes(Content& content) {
  const std::vector<FactionTypeInfo*> types = content.All<FactionTypeInfo>();
  // Every code a limit may name: the units' and buildings' of all templates.
  std::vector<std::string> codes;
  // Duplicates may enter the list; it is only searched for membership.
  for (const std::string& name : content.TemplateNames())
    if (const GameObject* t = content.FindTemplate(name)) {
      if (const Unit* u = t->GetComponent<Unit>()) codes.push_back(u->GetCode());
      if (const Building* b = t->GetComponent<Building>()) codes.push_back(b->GetCode());
    }
  auto known = [&](const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  // Codes A and B become "A, B", shown in the last check's message as the accepted values.
  std::string typeCodes;
  for (const FactionTypeInfo* t : types) typeCodes += (typeCodes.empty() ? "" : ", ") + t->Code;

  for (std::size_t i = 0; i < types.size(); ++i) {
    const FactionTypeInfo& type = *types[i];
    std::string prefix;
    // Must run before the first report, since it fills the prefix that the lambda below reads by
    // reference.
    const std::string file = FileOf(content, type.name, true, prefix);
    auto report = [&](const std::string& at, const std::string& message) {
      content.AddError(fmt::format("{}: {}: {}", file, prefix + at, message));
    };
    // A missing name is the loader's error already; only a template without the role is ours.
    auto building = [&](const TemplateRef& t, const std::string& at) -> const Building* {
      if (!t) return nullptr;
      const Building* b = t->GetComponent<Building>();
      if (!b) report(at, fmt::format("expected a building template, got '{}' (no Building)", t.name()));
      return b;
    };
    building(type.capitalBuilding, "/capitalBuilding");
    // The null test keeps a missing or wrong template, already dealt with by the lambda, from
    // causing a second message.
    if (const Building* b = building(type.centerBuilding, "/centerBuilding"); b && !b->GetComponent<Border>())
      report("/centerBuilding", fmt::format("expected a building with a Border (a centre claims "
                                            "territory), got '{}'", type.centerBuilding.name()));
    if (const Building* b = building(type.populationBuilding, "/populationBuilding");
        b && b->addPopulation <= 0)
      report("/populationBuilding", fmt::format("expected a building that adds population, got "
                                                "'{}' (addPopulation {})",
                                                type.populationBuilding.name(), b->addPopulation));
    for (std::size_t k = 0; k < type.extraBuildings.size(); ++k)
      building(type.extraBuildings[k], fmt::format("/extraBuildings/{}", k));
    for (std::size_t k = 0; k < type.Limits.size(); ++k)
      if (!known(type.Limits[k].Code))
        report(fmt::format("/Limits/{}/Code", k),
               fmt::format("expected the code of a unit or building, got '{}'", type.Limits[k].Code));
    // Looks only at earlier types, so the first holder of a code is not reported and a later one
    // is, once for each earlier type sharing it.
    for (std::size_t j = 0; j < i; ++j)
      if (types[j]->Code == type.Code)
        report("/Code", fmt::format("expected a code no other faction type has, got '{}' (also "
                                    "the code of '{}')",
                                    type.Code, types[j]->name));
  }

  // A faction-specific task for a code no type has would vanish from every player's panel.
  for (const std::string& name : content.TemplateNames()) {
    const GameObject* t = content.FindTemplate(name);
    if (!t) continue;
    const auto comps = t->components();
    for (std::size_t c = 0; c < comps.size(); ++c) {
      const auto* launcher = dynamic_cast<const TaskLauncher*>(comps[c].get());
      if (!launcher) continue;
      for (std::size_t k = 0; k < launcher->TasksList.size(); ++k) {
        const TaskLauncher::TasksVars& task = launcher->TasksList[k];
        if (!task.FactionSpecific) continue;
        // With no faction types at all, nothing matches and each faction-specific task is
        // reported.
        if (std::any_of(types.begin(), types.end(),
                        [&](const FactionTypeInfo* f) { return f->Code == task.FactionCode; }))
          continue;
        std::string prefix;
        const std::string file = FileOf(content, name, false, prefix);
        content.AddError(fmt::format("{}: {}/components/{}/TasksList/{}/FactionCode: expected the "
                                     "code of a faction type ({}), got '{}'",
                                     file, prefix, c, k, typeCodes, task.FactionCode));
      }
    }
  }
}

const TypeRegistry& GameTypes() {
  // Built on the first call and kept until the program ends, so the returned reference may be
  // held. Callers get it const, so the scene check has to be added in here.
  static const TypeRegistry registry = [] {
    TypeRegistry r;
    RegisterPlatformTypes(r);
    RegisterGameTypes(r);
    r.AddSceneCheck(CheckMatchScene);
    return r;
  }();
  return registry;
}

// Loading comes first because the checks look up templates, assets and scenes in the result. The
// content is returned even when errors were added, so the caller has to look at them.
std::unique_ptr<Content> LoadGameContent(const std::filesystem::path& dir) {
  auto content = std::make_unique<Content>();
  content->LoadDirectory(dir, GameTypes());
  CheckEntityCodes(*content);
  CheckMapLists(*content);
  CheckFactionTypes(*content);
  return content;
}

// Returns the nearest directory, from the given one upwards, that contains "maps", written in
// terms of the caller's path. For "data/maps/a" with the folder at "data/maps", two steps up give
// "data/maps/a/../..", which normalizes to "data/"; the parent_path call then drops the trailing
// separator. Without a match the input comes back unchanged.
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
    // The filesystem root is its own parent; without this test the climb would never end.
    if (at == at.parent_path()) break;
    at = at.parent_path();
    up /= "..";
  }
  return dir;
}

}  // namespace rts
