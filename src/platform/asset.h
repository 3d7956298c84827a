#pragma once
// Data assets: designer records that live outside any scene (faction types, resource types,
// NPC templates, sprites, clips). Loaded from content by name and never destroyed in play.
#include <string>
#include <vector>

#include "platform/fields.h"

namespace rts {

class GameObject;
const std::string& TemplateName(const GameObject* object);

class Asset {
 public:
  virtual ~Asset() = default;
  virtual const char* TypeName() const = 0;
  virtual void VisitFields(FieldVisitor&) {}
  /// Cross-field checks, run once every asset of the load has its fields (so names of other
  /// assets can be followed).
  virtual void CheckContent(std::vector<ContentProblem>&) const {}

  std::string name;  ///< the content name (file stem), unique among assets
};

/// Declares the type name of a data asset: RTS_ASSET(FactionTypeInfo).
#define RTS_ASSET(T)                                                       \
 public:                                                                   \
  static constexpr const char* kTypeName = #T;                             \
  const char* TypeName() const override { return kTypeName; }

/// A by-name reference to a template (AssetRef<GameObject>) or to a data asset.
template <class T>
class AssetRef : public AssetRefBase {
 public:
  AssetRef() = default;
  AssetRef(T* target) { SetRaw(NameOf(target), target); }  // NOLINT: implicit on purpose
  T* get() const { return static_cast<T*>(target_); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return target_ != nullptr; }

  static const AssetType& Type() {
    static const AssetType type{TypeNameOf(), std::is_same_v<T, GameObject>, &Accepts};
    return type;
  }

 private:
  static const char* TypeNameOf() {
    if constexpr (std::is_same_v<T, GameObject>) {
      return "template";
    } else {
      return T::kTypeName;
    }
  }
  static bool Accepts(const Asset* a) {
    if constexpr (std::is_same_v<T, GameObject>) {
      return false;
    } else {
      return dynamic_cast<const T*>(a) != nullptr;
    }
  }
  static std::string NameOf(T* target) {
    if (!target) return {};
    if constexpr (std::is_same_v<T, GameObject>) {
      return TemplateName(target);
    } else {
      return target->name;
    }
  }
};

/// A template: the root of a prototype object tree.
using TemplateRef = AssetRef<GameObject>;

}  // namespace rts
