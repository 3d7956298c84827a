#pragma once
// The 32 physics layers and their names. This is the one place that numbers them: content files
// name layers ("Unit", "Terrain") and layer masks (lists of names), code uses the constants.
//
//   0 Default        what selection objects sit on; every ray mask is expected to include it
//   1 TransparentFX
//   2 Ignore Raycast  skipped by the default ray mask (faction entities' own bodies)
//   3 (free)
//   4 Water
//   5 UI
//   6, 7 (free)
//   8 Terrain        the ground height field and flat ground planes
//   9 Unit           units' bodies and target-position markers
//  10 Building       buildings' boundary colliders
//  11 Resource
//  12 Obstacle       static map obstacles (rocks, trees): baked into the navigation mesh
//  13 Hidden         units carried inside a transport; the match stops Hidden against Unit
//  14 Minimap        minimap icons, seen only by the minimap camera
//  15 Effect         attack objects and other pooled effects
//  16-31 (free)
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rts {

namespace Layers {
inline constexpr int kDefault = 0;
inline constexpr int kTransparentFX = 1;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kWater = 4;
inline constexpr int kUI = 5;
inline constexpr int kTerrain = 8;
inline constexpr int kUnit = 9;
inline constexpr int kBuilding = 10;
inline constexpr int kResource = 11;
inline constexpr int kObstacle = 12;
inline constexpr int kHidden = 13;
inline constexpr int kMinimap = 14;
inline constexpr int kEffect = 15;
inline constexpr int kCount = 32;
}  // namespace Layers

/// A set of layers, one bit per layer. A designer field visits `value` (the bits as a number).
class LayerMask {
 public:
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(std::uint32_t bits) : value(bits) {}

  static constexpr LayerMask All() { return LayerMask(0xFFFFFFFFu); }
  static constexpr LayerMask None() { return LayerMask(0u); }
  static constexpr LayerMask Of(int layer) { return LayerMask(1u << (layer & 31)); }
  /// Every layer except "Ignore Raycast": what a ray cast without a mask hits.
  static constexpr LayerMask DefaultRaycastLayers() {
    return LayerMask(~(1u << Layers::kIgnoreRaycast));
  }

  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0;
  }
  constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
  constexpr LayerMask operator&(LayerMask o) const { return LayerMask(value & o.value); }
  constexpr LayerMask operator~() const { return LayerMask(~value); }
  constexpr bool operator==(const LayerMask&) const = default;

  /// The layer's number, or -1 when no layer has that name (exact, case-sensitive).
  static int NameToLayer(std::string_view name);
  /// The layer's name, or the empty string for a free or out-of-range layer.
  static std::string_view LayerToName(int layer);
  /// The mask of the named layers; unknown names are left out.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);

  std::uint32_t value = 0;
};

}  // namespace rts
