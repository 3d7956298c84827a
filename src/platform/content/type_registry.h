#pragma once
// Every component and data asset type that content files may name, with the cross-component
// needs the loader checks ("a Builder needs a Unit on the same object").
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"
#include "platform/fields.h"
#include "platform/object.h"

namespace rts {

class TypeRegistry {
 public:
  struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    /// Each need: the name of the required type and how to find it on an object.
    std::vector<std::pair<std::string, std::function<bool(const GameObject&)>>> requires_;
  };

  class ComponentEntry {
   public:
    /// The object must also carry a U (or a type derived from it).
    template <class U>
    ComponentEntry& Requires() {
      type_->requires_.emplace_back(U::kTypeName, [](const GameObject& o) {
        return o.GetComponent<U>() != nullptr;
      });
      return *this;
    }

   private:
    friend class TypeRegistry;
    explicit ComponentEntry(ComponentType* t) : type_(t) {}
    ComponentType* type_;
  };

  template <class T>
  ComponentEntry Component() {
    auto& t = components_[T::kTypeName];
    t.name = T::kTypeName;
    t.make = [] { return std::make_unique<T>(); };
    return ComponentEntry(&t);
  }
  template <class T>
  void AssetType() {
    assets_[T::kTypeName] = [] { return std::make_unique<T>(); };
  }

  /// Reports a problem of a scene's component; `at` is relative to the component.
  using SceneProblemSink = std::function<void(const rts::Component&, ContentProblem)>;
  /// A check over one scene once its objects are built and linked: rules that span components
  /// (a faction ID must name a slot of the scene's game manager).
  using SceneCheck =
      std::function<void(const std::vector<GameObject*>& roots, const SceneProblemSink& report)>;
  void AddSceneCheck(SceneCheck check) { sceneChecks_.push_back(std::move(check)); }
  const std::vector<SceneCheck>& sceneChecks() const { return sceneChecks_; }

  const ComponentType* FindComponent(std::string_view name) const;
  std::unique_ptr<Asset> MakeAsset(std::string_view name) const;
  bool HasAsset(std::string_view name) const;
  std::vector<std::string> ComponentNames() const;

 private:
  std::map<std::string, ComponentType, std::less<>> components_;
  std::map<std::string, std::function<std::unique_ptr<Asset>()>, std::less<>> assets_;
  std::vector<SceneCheck> sceneChecks_;
};

/// The engine's own component and asset types.
void RegisterPlatformTypes(TypeRegistry& registry);

}  // namespace rts
