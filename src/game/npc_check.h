#pragma once
// `rts sim --check`: the NPC controllers' books held against the world.
#include <string>

namespace rts {

class Scene;

/// Every NPC controller's books against the world: each unit regulator counts exactly the live
/// units of its faction and code, each building regulator the live buildings of its code in its
/// centre's territory, and amount = counted + pending with nothing pending below zero; no NPC
/// list holds a destroyed entity; each resource kind's collectors are exactly the faction's units
/// collecting a listed resource of that kind. Returns the first broken rule, empty when all hold.
std::string CheckNPCBooks(const Scene& scene);

}  // namespace rts
