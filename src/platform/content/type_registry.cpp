/*
 * Answers lookups by type name from the tables that the header's templates fill, so types must be
 * registered before they are looked up.
 */
#include "platform/content/type_registry.h"

namespace rts {

const TypeRegistry::ComponentType* TypeRegistry::FindComponent(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : &it->second;
}

std::unique_ptr<Asset> TypeRegistry::MakeAsset(std::string_view name) const {
  auto it = assets_.find(name);
  // Each call runs the stored factory, so the caller owns a new asset.
  return it == assets_.end() ? nullptr : it->second();
}

bool TypeRegistry::HasAsset(std::string_view name) const { return assets_.contains(name); }

std::vector<std::string> TypeRegistry::ComponentNames() const {
  std::vector<std::string> out;
  for (auto& [name, t] : components_) out.push_back(name);
  return out;
}

}  // namespace rts
