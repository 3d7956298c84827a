/*
 * Hands out slots by index, released ones first, and turns a handle back into its object or
 * component after checking that it is alive.
 */
#include "platform/handle.h"

#include "platform/object.h"

namespace rts {

std::vector<HandleSlot>& HandleTable::slots() {
  // Slot 0 is the null handle.
  static std::vector<HandleSlot> s(1);
  return s;
}
std::vector<std::uint32_t>& HandleTable::freeList() {
  static std::vector<std::uint32_t> f;
  return f;
}

std::uint32_t HandleTable::Allocate(void* target, bool isObject) {
  auto& s = slots();
  auto& f = freeList();
  std::uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<std::uint32_t>(s.size());
    s.push_back({});
    // push_back may move the storage, so the pointer that Slot reads through is refreshed here;
    // otherwise it would dangle.
    data_ = s.data();
  }
  s[index].target = target;
  s[index].isObject = isObject;
  return index;
}

void HandleTable::Release(std::uint32_t index) {
  // Slot 0 must stay off the free list, or a live target could get the index that means unset.
  if (index == 0) return;
  auto& slot = slots()[index];
  slot.target = nullptr;
  ++slot.generation;
  freeList().push_back(index);
}

GameObject* RefBase::Object() const {
  if (!Alive()) return nullptr;
  const auto& slot = HandleTable::Slot(index_);
  if (slot.isObject) return static_cast<GameObject*>(slot.target);
  // A component's handle leads to the object that carries it.
  return &static_cast<Component*>(slot.target)->gameObject();
}

Component* RefBase::AnyComponent() const {
  if (!Alive()) return nullptr;
  const auto& slot = HandleTable::Slot(index_);
  return slot.isObject ? nullptr : static_cast<Component*>(slot.target);
}

}  // namespace rts
