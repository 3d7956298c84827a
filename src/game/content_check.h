#pragma once
// Loading the game's content with every type the game knows.
#include <filesystem>
#include <memory>

#include "platform/content/content.h"
#include "platform/content/type_registry.h"

namespace rts {

/// The registry of every engine and game type.
const TypeRegistry& GameTypes();

/// Loads every file under `dir`; problems are in the result's errors().
std::unique_ptr<Content> LoadGameContent(const std::filesystem::path& dir);
/// The checks that need every template loaded: the unit templates of one creation task share
/// one code, and so do the entity templates of one NPC regulator.
void CheckEntityCodes(Content& content);
/// The checks that need every scene loaded: each map the menus offer names a scene.
void CheckMapLists(Content& content);
/// The checks that tie faction types to the templates: each building a type names is a building
/// fit for its role (a centre claims territory, a population building adds room), each type has
/// its own code, each limit names a unit or building code, and every faction-specific task
/// names the code of a faction type.
void CheckFactionTypes(Content& content);

/// The content tree a folder belongs to: the nearest folder at or above `dir` that holds a
/// maps/ folder, or `dir` itself when none does. Given as `dir` followed by "..", so that file
/// names stay relative the way `dir` was given.
std::filesystem::path ContentRoot(const std::filesystem::path& dir);

}  // namespace rts
