#pragma once
// The one list of every game component and data asset type the content loader knows.
namespace rts {
class TypeRegistry;
void RegisterGameTypes(TypeRegistry& registry);
}  // namespace rts
