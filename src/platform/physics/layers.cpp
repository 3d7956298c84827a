/*
 * Maps layer numbers to names and back through one table built at compile time. Slots without a
 * name stay empty, and both lookups treat them as free layers. GetMask builds on NameToLayer and
 * turns its results into bits.
 */
#include "platform/physics/layers.h"

namespace rts {
namespace {

constexpr std::array<std::string_view, Layers::kCount> kLayerNames = [] {
  std::array<std::string_view, Layers::kCount> n{};
  n[Layers::kDefault] = "Default";
  n[Layers::kTransparentFX] = "TransparentFX";
  n[Layers::kIgnoreRaycast] = "Ignore Raycast";
  n[Layers::kWater] = "Water";
  n[Layers::kUI] = "UI";
  n[Layers::kTerrain] = "Terrain";
  n[Layers::kUnit] = "Unit";
  n[Layers::kBuilding] = "Building";
  n[Layers::kResource] = "Resource";
  n[Layers::kObstacle] = "Obstacle";
  n[Layers::kHidden] = "Hidden";
  n[Layers::kMinimap] = "Minimap";
  n[Layers::kEffect] = "Effect";
  return n;
}();

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Free slots hold empty strings, so without this test an empty name would match layer 3, the
  // first free one.
  if (name.empty()) return -1;
  for (int i = 0; i < Layers::kCount; ++i)
    if (kLayerNames[i] == name) return i;
  return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= Layers::kCount) return {};
  return kLayerNames[layer];
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  for (auto name : names) {
    int layer = NameToLayer(name);
    // An unknown name gives -1, which must not reach the shift. "Terrain" and "Unit" give bits 8
    // and 9, so the mask is 256 + 512 = 768.
    if (layer >= 0) mask.value |= 1u << layer;
  }
  return mask;
}

}  // namespace rts
