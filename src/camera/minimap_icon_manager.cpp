// Minimap icons.
//
// An icon lives under its owner from AssignIcon until the owner is destroyed, when its selection
// component hands it back (hidden and detached) to InactiveMinimapIcons; GetNewMinimapIcon takes
// from the front of that pool before it makes a new one, so icons are never destroyed. Without an
// icon template the manager disables itself and owners simply get no icon.
#include "camera/minimap_icon_manager.h"

#include "platform/log.h"
#include "platform/scene.h"
#include "selection/selection_entity.h"

namespace rts {

void MinimapIconManager::Awake() {
  if (!instance.Claim(*this)) return;
  InactiveMinimapIcons.clear();
  if (!IconPrefab) {
    Log::Error("No minimap icon prefab has been assigned in the Minimap Icon Manager.");
    SetEnabled(false);
  }
}

void MinimapIconManager::AssignIcon(SelectionEntity& selection) {
  // A disabled manager has no template to make icons from.
  if (!isActiveAndEnabled() || !IconPrefab) return;
  GameObject* parent = selection.GetMainObject();
  if (!parent) return;
  selection.UpdateMinimapIcon(GetNewMinimapIcon(*parent, selection.GetMinimapIconSize()));
  selection.UpdateMinimapIconColor();
}

GameObject* MinimapIconManager::GetNewMinimapIcon(GameObject& parent, float size) {
  GameObject* icon = nullptr;
  // Pooled icons whose object went with a scene change are skipped.
  while (!icon && !InactiveMinimapIcons.empty()) {
    icon = InactiveMinimapIcons.front().get();
    InactiveMinimapIcons.erase(InactiveMinimapIcons.begin());
  }
  if (icon) {
    icon->SetActive(true);
  } else {
    Scene* s = scene();
    if (!s || !IconPrefab) return nullptr;
    icon = &s->Instantiate(*IconPrefab, parent.transform().position(), IdentityQuat());
  }
  icon->transform().SetLocalScale(Vec3(size, size, size));
  icon->SetParent(&parent, true);
  icon->transform().SetLocalPosition(Vec3(0, 0, 0));
  Vec3 p = icon->transform().position();
  p.y = MinimapIconHeight;
  icon->transform().SetPosition(p);
  return icon;
}

void MinimapIconManager::VisitFields(FieldVisitor& v) {
  v("IconPrefab", IconPrefab);
  v("MinimapIconHeight", MinimapIconHeight, Between(-10000, 10000));
  v("FreeFactionIconColor", FreeFactionIconColor);
}

void MinimapIconManager::VisitState(FieldVisitor& v) {
  v("InactiveMinimapIcons", InactiveMinimapIcons);
}

void MinimapIcon::Update() {
  // Kept level however its owner turns. Most owners stand still: levelling an icon whose pose
  // has not changed would only mark it moved for everything that follows transforms.
  if (transform().worldStamp() == levelledAt_) return;
  transform().SetRotation(IdentityQuat());
  levelledAt_ = transform().worldStamp();
}

}  // namespace rts
