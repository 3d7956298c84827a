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

}  // namespace rts
