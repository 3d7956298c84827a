#pragma once
// The game's data: JSON files under content/ become templates, data assets and scenes.
//
// Every file is one JSON object with a "kind":
//   {"kind": "template", <object>}              a prototype object tree, named after the file
//   {"kind": "asset", "type": "FactionTypeInfo", <fields>}   one data asset, named after the file
//   {"kind": "assets", "items": {"name": {"type": ..., <fields>}, ...}}   several small assets
//   {"kind": "scene", "objects": [<object>, ...]}            a scene, named after the file
// An <object> is
//   {"name": "Capital", "position": [x, y, z], "rotation": [x, y, z] (Euler degrees),
//    "scale": [x, y, z], "active": true, "layer": 8, "tag": "...",
//    "template": "capital",       (optional: start from a copy of that template)
//    "components": [{"type": "Unit", <fields>}, ...],   (on a template copy: same type edits it)
//    "children": [<object>, ...]}
// Field values: numbers, booleans, strings; vectors and colours as arrays ([r, g, b, a] from 0
// to 1, or "#rrggbb"); enums by name; references to objects as paths from the template root
// ("Model/Turret", "" for the root) or, in scenes, from a root object ("GameManager"); references
// to templates and assets by name. Unknown fields and types are errors; every error names the
// file, the JSON pointer of the value and what was expected.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"
#include "platform/content/type_registry.h"
#include "platform/object.h"

namespace rts {

class Scene;

class Content {
 public:
  Content();
  ~Content();
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  /// Loads every *.json under `dir` (sorted by path, so errors come in a stable order).
  /// Returns false when any file had an error; the good files are still loaded.
  bool LoadDirectory(const std::filesystem::path& dir, const TypeRegistry& types);
  /// Loads files given as (display name, JSON text) pairs, as LoadDirectory does.
  bool LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                 const TypeRegistry& types);

  /// Every problem found, one line each: "file: /json/pointer: what was expected".
  const std::vector<std::string>& errors() const { return errors_; }
  /// The files read, by the names their errors carry, in load order.
  const std::vector<std::string>& files() const { return files_; }

  GameObject* FindTemplate(std::string_view name) const;
  Asset* FindAsset(std::string_view name) const;
  template <class T>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(FindAsset(name));
  }
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (auto& [n, a] : assets_)
      if (auto* t = dynamic_cast<T*>(a.get())) out.push_back(t);
    return out;
  }
  bool HasScene(std::string_view name) const;
  std::vector<std::string> SceneNames() const;
  std::vector<std::string> TemplateNames() const;

  /// Copies the named scene's objects into `scene` (references between them remapped).
  /// Returns false, with an error logged, when there is no such scene.
  bool Populate(Scene& scene, std::string_view sceneName) const;

  /// A problem found by a check that needs the whole content loaded (one line, as errors()).
  void AddError(std::string line) { errors_.push_back(std::move(line)); }

  /// Adds a template or asset built in code (tests).
  GameObject& AddTemplate(std::unique_ptr<GameObject> root);
  Asset& AddAsset(std::unique_ptr<Asset> asset);

 private:
  friend class ContentLoader;
  struct SceneProto {
    std::vector<std::unique_ptr<GameObject>> roots;
  };
  std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates_;
  std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
  std::map<std::string, SceneProto, std::less<>> scenes_;
  std::vector<std::string> errors_;
  std::vector<std::string> files_;
};

}  // namespace rts
