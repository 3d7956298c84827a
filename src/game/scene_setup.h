#pragma once
// What every match scene gets from the engine once its objects exist: the navigation meshes,
// built from the map's terrain, its water and its static obstacles.
namespace rts {

class Scene;

/// Builds the scene's navigation from its Terrain (water below the water level is cut out;
/// slopes too steep to walk, such as cliffs, are left out by the mesh build itself) and its
/// static obstacles (solid colliders without a rigid body on the "Obstacle" layer). Returns
/// false, logging why, when the scene has no terrain or the build fails.
bool BuildSceneNavigation(Scene& scene);

}  // namespace rts
