#pragma once
// Generation-checked handles. Every GameObject and Component owns one slot; destroying the target
// bumps the slot's generation, so every Ref to it tests false from then on, and a reused slot
// never revives an old Ref.
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace rts {

class GameObject;
class Component;

struct HandleSlot {
  void* target = nullptr;
  std::uint32_t generation = 1;
  bool isObject = false;
};

class HandleTable {
 public:
  static std::uint32_t Allocate(void* target, bool isObject);
  static void Release(std::uint32_t index);
  static const HandleSlot& Slot(std::uint32_t index) { return data_[index]; }
  static std::uint32_t Generation(std::uint32_t index) { return data_[index].generation; }

 private:
  static std::vector<HandleSlot>& slots();
  // The storage as Slot reads it. Every Ref test reads a slot, and going through slots() (a
  // function-local static, out of line) each time was a few percent of a whole match.
  // Constant-initialised, so a Ref tested before anything is allocated sees the null slot.
  static inline constinit HandleSlot nullSlot_{};
  static inline constinit HandleSlot* data_ = &nullSlot_;
  static std::vector<std::uint32_t>& freeList();
};

/// Type-erased part of Ref<T>: what the content loader, the copier and the hash see.
class RefBase {
 public:
  constexpr RefBase() = default;
  bool IsSet() const { return index_ != 0; }
  /// True while the target exists.
  bool Alive() const {
    return index_ != 0 && HandleTable::Slot(index_).generation == generation_ &&
           HandleTable::Slot(index_).target != nullptr;
  }
  GameObject* Object() const;
  Component* AnyComponent() const;
  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return generation_; }
  void Reset() { index_ = generation_ = 0; }
  bool operator==(const RefBase& o) const {
    return index_ == o.index_ && generation_ == o.generation_;
  }
  /// Points this handle at the given slot (the copier and loader use this).
  void SetRaw(std::uint32_t index, std::uint32_t generation) {
    index_ = index;
    generation_ = generation;
  }

 protected:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

/// How a Ref<T> field finds its target on an object, for loaders and copiers.
struct RefType {
  const char* typeName;
  bool isObject;  ///< Ref<GameObject>
  /// For component refs: the first component of T on the object, or null.
  Component* (*find)(GameObject&);
  /// Does this component have the Ref's type?
  bool (*accepts)(Component*);
};

}  // namespace rts
