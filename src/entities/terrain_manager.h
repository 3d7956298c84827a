#pragma once
// The scene-wide ground service: the ground height at a point and whether an object is ground.
#include "platform/object.h"
#include "platform/physics/layers.h"
#include "platform/statics.h"

namespace rts {

class TerrainManager : public Component {
  RTS_COMPONENT(TerrainManager)

 public:
  static inline SceneSingleton<TerrainManager> Instance;

  // --- Designer data ---------------------------------------------------------------------------
  LayerMask GroundTerrainMask;  ///< layers of the ground objects
  Ref<GameObject> FlatTerrain;  ///< the flat ground plane pointer input treats as terrain
  float mapSize = 16900;        ///< the map's area [square metres]

  /// The height of the ground hit nearest to `p` by a ray cast straight down from 20 above it,
  /// at most 50 long; 0 when it hits no ground.
  float SampleHeight(Vec3 p) const;
  /// The object's layer is a ground layer.
  bool IsTerrainTile(const GameObject& obj) const {
    return GroundTerrainMask.Contains(obj.layer());
  }

  /// SampleHeight on the scene's terrain manager; `p.y` unchanged when there is none.
  static float SampleHeightAt(Vec3 p) {
    const TerrainManager* t = Instance.get();
    return t ? t->SampleHeight(p) : p.y;
  }

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace rts
