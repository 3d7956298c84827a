#pragma once
// Minimap icons: a small flat object hung under every unit, building and resource, raised above
// it on the layer only the minimap camera draws, coloured after its owner. Icons are pooled: a
// destroyed owner hands its icon back and the next owner reuses it.
#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/statics.h"

namespace rts {

class SelectionEntity;

class MinimapIconManager : public Component {
  RTS_COMPONENT(MinimapIconManager)

 public:
  static inline SceneSingleton<MinimapIconManager> instance;

  // --- Designer data ---------------------------------------------------------------------------
  TemplateRef IconPrefab;          ///< the icon: a flat mesh with a renderer (required)
  float MinimapIconHeight = 20;    ///< metres: the height the icons float at
  Color FreeFactionIconColor{1, 1, 1, 1};

  // --- Run-time state --------------------------------------------------------------------------
  std::vector<Ref<GameObject>> InactiveMinimapIcons;  ///< the pool, hidden and detached

  /// Gives `selection` an icon under its main object, coloured for its owner. Nothing while the
  /// manager is disabled (no icon template) or the selection has no main object.
  void AssignIcon(SelectionEntity& selection);
  /// An icon under `parent`, from the pool or new, scaled to `size` and raised to the icon height.
  GameObject* GetNewMinimapIcon(GameObject& parent, float size);

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
};

/// On the icon template: keeps the icon unturned whatever its owner does.
class MinimapIcon : public Component {
  RTS_COMPONENT(MinimapIcon)

 public:
  void Update() override;

 private:
  /// The world stamp of the transform when it was last levelled (Transform::worldStamp).
  std::uint64_t levelledAt_ = 0;
};

}  // namespace rts
