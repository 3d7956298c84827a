#include "client/sprites.h"

#include <algorithm>
#include <cmath>

namespace rts::client {

namespace {

/// The pose's steps: a joint's rotation in sixteenths (about four degrees near rest) and its
/// movement in thirty-seconds of the model's size. Finer makes more pictures of one walk than a
/// small model shows; coarser and a stride would jump.
constexpr float kTurnSteps = 16;
constexpr float kMoveSteps = 32;

std::uint64_t Mix(std::uint64_t h, std::int64_t v) {
  return (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
}

}  // namespace

float YawOf(const Mat4& m) {
  const Vec3 z{m[2]};
  if (z.x * z.x + z.z * z.z > 1e-6f * glm::dot(z, z)) return std::atan2(z.x, z.z);
  const Vec3 x{m[0]};
  return std::atan2(-x.z, x.x);  // x is (cos a, 0, -sin a) under a turn a
}

Mat4 Turn(float radians) { return glm::rotate(Mat4{1}, radians, Vec3{0, 1, 0}); }

void LookOf(std::uint64_t modelKey, const Mat4* joints, std::size_t jointCount, float size,
            float cameraYaw, Vec3 eye, Vec3 centre, float pixels, SpriteLook& look) {
  const Mat4& posed = joints[0];
  const float yaw = YawOf(posed);
  // The side it is seen from: its turn relative to the camera's, in steps.
  constexpr float kStep = 2 * glm::pi<float>() / kSpriteTurns;
  const float relative = cameraYaw - yaw;
  const auto turn = static_cast<std::int64_t>(std::lround(relative / kStep));
  const int side = static_cast<int>(((turn % kSpriteTurns) + kSpriteTurns) % kSpriteTurns);
  look.yaw = cameraYaw - static_cast<float>(side) * kStep;
  // The eye's height above its horizon, seen along the ray to it: a crowd across the screen is
  // seen from above at the bottom and more from the side at the top.
  const Vec3 ray = centre - eye;
  const float length = glm::length(ray);
  const float elevation = length > 0 ? std::asin(std::clamp(-ray.y / length, -1.f, 1.f)) : 0;
  const auto lift = static_cast<std::int64_t>(std::lround(elevation / kSpriteElevationStep));
  look.elevation = static_cast<float>(lift) * kSpriteElevationStep;
  look.pixels = kSpriteSizes[std::size(kSpriteSizes) - 1];
  for (int s : kSpriteSizes)
    if (static_cast<float>(s) >= pixels) {
      look.pixels = s;
      break;
    }
  // The joints in the model's upright frame: its actual turn and position taken out, so a unit
  // walking north and one walking east in the same stride share a pose.
  // The inverse of a turn then a move, without a general inverse for every unit every frame.
  const Mat4 upright = glm::translate(Turn(-yaw), -Vec3{posed[3]});
  std::uint64_t key =
      Mix(Mix(Mix(Mix(14695981039346656037ull, static_cast<std::int64_t>(modelKey)), side), lift),
          look.pixels);
  const float move = size > 0 ? kMoveSteps / size : kMoveSteps;
  look.pose.clear();
  for (std::size_t j = 0; j < jointCount; ++j) {
    const Mat4 p = upright * joints[j];
    look.pose.push_back(p);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) key = Mix(key, std::lround(p[c][r] * kTurnSteps));
    for (int r = 0; r < 3; ++r) key = Mix(key, std::lround(p[3][r] * move));
  }
  look.key = key;
}

bool ShelfPacker::Place(int w, int h, int& x, int& y, int& shelf) {
  if (w <= 0 || h <= 0 || w > width_ || h > height_) return false;
  // The lowest shelf it suits with room left, else a new shelf on top.
  for (std::size_t i = 0; i < shelves_.size(); ++i) {
    Shelf& s = shelves_[i];
    if (Suits(s, h) && s.used + w <= width_) {
      x = s.used;
      y = s.y;
      s.used += w;
      shelf = static_cast<int>(i);
      return true;
    }
  }
  const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
  if (top + h > height_) return false;
  shelves_.push_back({top, h, w});
  x = 0;
  y = top;
  shelf = static_cast<int>(shelves_.size()) - 1;
  return true;
}

bool ShelfPacker::Fits(int shelf, int w, int h) const {
  return shelf >= 0 && shelf < shelves() && w > 0 && w <= width_ &&
         Suits(shelves_[static_cast<std::size_t>(shelf)], h);
}

}  // namespace rts::client
