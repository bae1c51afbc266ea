#include "view/call_repeats.h"

#include <string_view>

#include "view/call_fields.h"

namespace vestibar {
namespace {

constexpr std::size_t kFirstSlots = 1024;

// FNV-1a over the bytes of the call's fields (call_fields.h), each field closed by a byte no field
// holds, then the finalizer of splitmix64, so that the low bits that pick a slot depend on every
// byte.
std::uint64_t hashOf(const CallEntry& call) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  const auto add = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001B3ULL;
  };
  for (const CallField& field : kCallFields) {
    for (const char c : field.text(call)) add(static_cast<unsigned char>(c));
    add('\r');
  }
  hash ^= hash >> 30;
  hash *= 0xBF58476D1CE4E5B9ULL;
  hash ^= hash >> 27;
  hash *= 0x94D049BB133111EBULL;
  hash ^= hash >> 31;
  return hash;
}

}  // namespace

std::uint64_t CallRepeats::keyOf(const CallEntry& call) {
  const std::uint64_t key = hashOf(call);
  return key == 0 ? 1 : key;
}

void CallRepeats::beginDocument() {
  if (used_ == 0) return;
  for (Slot& slot : slots_) slot.seen = 0;
}

bool CallRepeats::isNew(const CallEntry& call) {
  // At most three quarters of the slots are taken, so that a search ends soon at a free one.
  if (4 * (used_ + 1) > 3 * slots_.size()) grow();
  const std::uint64_t key = keyOf(call);
  Slot& slot = slotOf(key);
  if (slot.key == 0) {
    slot.key = key;
    ++used_;
  }
  ++slot.seen;
  if (slot.seen > slot.kept) {
    slot.kept = slot.seen;
    return true;
  }
  ++repeats_;
  return false;
}

CallRepeats::Slot& CallRepeats::slotOf(std::uint64_t key) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    if (slots_[at].key == key || slots_[at].key == 0) return slots_[at];
  }
}

void CallRepeats::grow() {
  std::vector<Slot> old(slots_.empty() ? kFirstSlots : 2 * slots_.size());
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.key != 0) slotOf(slot.key) = slot;
  }
}

}  // namespace vestibar
