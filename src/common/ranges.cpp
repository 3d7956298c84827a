/*
 * Both draws delegate to Random::Range; the argument type selects the overload.
 */
#include "common/ranges.h"

#include "platform/random.h"

namespace rts {

float FloatRange::getRandomValue() const { return Random::Range(min, max); }

int IntRange::getRandomValue() const { return Random::Range(min, max); }

}  // namespace rts
