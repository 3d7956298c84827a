/*
 * Turns a 64-bit seed into a repeatable stream of 32-bit draws and shapes them into integers,
 * floats and points. InitState fills the four state words, and NextU32 advances them for all the
 * other draws. The state is shared, so each extra draw shifts the results of those that follow.
 */
#include "platform/random.h"

namespace rts {
namespace {
std::uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u};

std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
  std::uint64_t x = seed;
  std::uint64_t a = SplitMix(x), b = SplitMix(x);
  s[0] = static_cast<std::uint32_t>(a);
  s[1] = static_cast<std::uint32_t>(a >> 32);
  s[2] = static_cast<std::uint32_t>(b);
  s[3] = static_cast<std::uint32_t>(b >> 32);
  // An all-zero state would stay zero under the xors, shifts and rotations of NextU32, and every
  // draw would be 0.
  if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

std::uint32_t Random::NextU32() {
  const std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const std::uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range uses up no draw, so the stream stays where it was.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Cast to 64 bits: the span of two ints can overflow an int.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                                        static_cast<std::int64_t>(minInclusive));
  // Lemire's multiply-shift; the tiny bias for huge spans does not matter for game draws.
  const std::uint64_t r = (static_cast<std::uint64_t>(NextU32()) * span) >> 32;
  // For Range(3, 7) the span is 4: a draw of 0x80000000 gives r = 2 and so 5, and the largest draw
  // gives r = 3 and so 6.
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

// Tries points in the enclosing cube until one falls inside the sphere, as about 52% do, so the
// number of draws used varies.
Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}

std::uint64_t Random::StateDigest() {
  return (static_cast<std::uint64_t>(s[0]) << 32 | s[1]) ^
         (static_cast<std::uint64_t>(s[2]) << 32 | s[3]) * 0x9E3779B97F4A7C15ull;
}

}  // namespace rts
