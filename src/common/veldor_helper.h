#pragma once
// Small generic helpers shared by the match set-up and the NPC components.
#include <utility>
#include <vector>

#include "platform/random.h"

namespace rts {

struct VeldorHelper {
  /// Exchanges two values of one type.
  template <class T>
  static void Swap(T& a, T& b) {
    using std::swap;
    swap(a, b);
  }

  /// Walks the list from the front and swaps each entry with one at a uniformly drawn index in
  /// [0, count). This is not an unbiased (Fisher-Yates) shuffle; it is kept because the draw
  /// sequence is part of what a seed reproduces.
  template <class T, class A>
  static void ShuffleList(std::vector<T, A>& list) {
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
      const int j = Random::Range(0, count);
      if (j != i) Swap(list[i], list[j]);
    }
  }
};

}  // namespace rts
