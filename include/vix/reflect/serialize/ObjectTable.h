// The object table of the object writers and readers: objects in the order
// they entered it (an object's position is its id), with each object's
// position found by its address without walking the table. Null entries
// (objects a reader skipped, gave up or forgot) take a position but are never
// found.
//
// Readers keep with each entry who holds the object, by one rule:
//
//   Every object property says whether it owns what it holds
//   (IObjectProperty::GetOwnership). An object read in place for an owning
//   property is its holder's; one read in place for any other property,
//   inside an object with an owning property, is the reader's own until
//   that owning property takes it by a back reference (an archetype written
//   in full where an entity names it, taken by the scene that lists it);
//   with no such object around it, it is its maker's. The reader's own
//   object read for a property that says it never deletes what it holds
//   (kNames) is freed by the reader when a read that it stands in fails
//   before an owner takes it (an entity's archetype in a damaged scene). A back
//   reference into an owning property naming any other object (one another
//   holder owns, one still being read, one its maker holds: the object at
//   the top of the file, one embedded in its holder) is refused with one
//   "ERROR: " line naming the file, the holder's class and the property; the
//   holder keeps what it had. A property that owns each object once also
//   refuses a second reference to one it holds. Objects handed out by back
//   reference to properties that do not own them stay their maker's.
//
// What a property does with the value it read last is told back through its
// frame (PropertyFrame): a value not kept is given back (Discard): one made
// in place leaves the table with what was read inside it, and the caller
// destroys it; one taken from the reader goes back to the reader; one only
// named is simply not held. A value that an owning property replaces leaves
// the table before it is deleted (Forget), and the reader's own objects of
// kNames properties read inside it are freed with it; when a back reference
// named any of that, it stays alive as the reader's own. A kNames property
// holds one object: the reader's own object it lets go of for another
// (LetGo) is freed, unless a back reference named it. When an object's read
// fails it leaves the table with everything read inside it (GiveUp), so
// that nothing is left behind that a later back reference could hand out;
// so does an object made in place that its property gives back, and the
// reader frees its own objects of kNames properties among those read inside
// it.
// What remains the reader's own after a whole read lives on with what names
// it; those of kNames properties nothing else deletes, and the caller may
// free them once what names them is done with (IsReaders).
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/reflect/IDeserializer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vix::rtti {
class ICastable;
}

namespace vix::reflect::serialize {

template <typename Pointer> class ObjectTable {
public:
  size_t size() const { return mObjects.size(); }
  Pointer operator[](size_t position) const { return mObjects[position]; }

  // The object's position, or -1.
  int Find(const rtti::ICastable* object) const {
    if (object == nullptr || mSlots.empty())
      return -1;
    for (size_t slot = Hash(object);; slot = (slot + 1) & (mSlots.size() - 1)) {
      int position = mSlots[slot];
      if (position < 0)
        return -1;
      if (mObjects[size_t(position)] == object)
        return position;
    }
  }

  // Appends the object (once only; the caller checks) and returns its
  // position. It is held by what made it until a reader settles it (Made).
  int Add(Pointer object) {
    int position = int(mObjects.size());
    mObjects.push_back(object);
    mEntries.push_back(Entry{});
    if (object != nullptr) {
      if ((miIndexed + 1) * 2 > mSlots.size())
        Grow();
      Index(position);
      ++miIndexed;
    }
    return position;
  }

  // Readers: the object was made in place, for the property of the frame,
  // and its read has ended: it is the holder's when the property owns what
  // it holds; else the reader's when an owning property of an object around
  // it is being read (which may take it), and otherwise its maker's as any
  // object whose holder the reader cannot tell. Not an object of this table
  // (an asset): nothing.
  void Made(const rtti::ICastable* object, PropertyFrame& frame) {
    const int position = Find(object);
    if (position < 0)
      return;
    Entry& entry = mEntries[size_t(position)];
    entry.state = Owns(frame.ownership) ? kOwned : EnclosedByOwner(frame) ? kLoose : kHeld;
    entry.freed = entry.state == kLoose && frame.ownership == Ownership::kNames;
    entry.holder = frame.holder;
    entry.property = frame.property;
    entry.end = uint32_t(mObjects.size());
    frame.Remember(position, PropertyFrame::kMade);
  }

  // Readers: a back reference for the property of the frame names the entry
  // at the position. False when the rule refuses it (nothing changes);
  // refusal tells why.
  enum Refusal { kNotRefused, kHeldElsewhere, kHeldAlready };
  bool Named(size_t position, PropertyFrame& frame, Refusal& refusal) {
    refusal = kNotRefused;
    Entry& entry = mEntries[position];
    if (Owns(frame.ownership)) {
      // Only an object read inside the holder can be taken: all that named
      // it then goes with the holder.
      if (entry.state == kLoose && Find(frame.holder) >= 0 && size_t(Find(frame.holder)) < position) {
        entry.state = kOwned;
        entry.holder = frame.holder;
        entry.property = frame.property;
        frame.Remember(int(position), PropertyFrame::kTaken);
        return true;
      }
      if (entry.state != kOwned || entry.holder != frame.holder || entry.property != frame.property) {
        refusal = kHeldElsewhere;
        return false;
      }
      if (frame.ownership == Ownership::kOwnsOnce) {
        refusal = kHeldAlready;
        return false;
      }
    }
    ++entry.named;
    frame.Remember(int(position), PropertyFrame::kNamed);
    return true;
  }

  // Readers: the property of the frame does not keep the object it read
  // last. True when the object was made in place for it: it has left the
  // table with what was read inside it and the caller destroys it. An object
  // the property took from the reader goes back to the reader; one only
  // named stays as it was. Any other object: false, nothing changes.
  bool Discard(const rtti::ICastable* object, PropertyFrame& frame) {
    const int position = frame.last;
    const auto how = frame.how;
    frame.Remember(-1, PropertyFrame::kNone);
    if (object == nullptr || position < 0 || size_t(position) >= mObjects.size() ||
        mObjects[size_t(position)] != object)
      return false;
    if (how == PropertyFrame::kTaken) {
      mEntries[size_t(position)].state = kLoose;
      return false;
    }
    if (how != PropertyFrame::kMade)
      return false;
    ClearFrom(size_t(position));
    return true;
  }

  // Readers: the object's read failed and it is being destroyed by what
  // made it: its entry and those read inside it (all after it) leave the
  // table, and the reader's own objects of kNames properties among those
  // read inside it are destroyed.
  void GiveUp(const rtti::ICastable* object) {
    const int position = Find(object);
    if (position >= 0)
      ClearFrom(size_t(position));
  }

  // Readers: an owning property replaced the object. True when it is to be
  // deleted: its entry and those of what it holds leave the table, and the
  // reader's own objects read inside it for kNames properties (nothing else
  // deletes them) are destroyed; other objects of the reader's own read
  // inside it stay the reader's, and objects read inside it that a holder
  // elsewhere took stay theirs. False when a back reference named it or
  // what goes with it: it stays alive as the reader's own, so that no
  // reference is left to freed memory.
  bool Forget(const rtti::ICastable* object) {
    const int position = Find(object);
    if (position < 0)
      return true;
    std::vector<uint8_t> marked;
    if (MarkWith(size_t(position), marked)) {
      mEntries[size_t(position)].state = kLoose;
      return false;
    }
    Drop(marked, size_t(position) + 1);
    return true;
  }

  // Readers: a property that names what it holds (kNames) let go of the
  // object, as it holds another now. The reader's own object of a kNames
  // property is destroyed with what goes with it (as Forget), unless a back
  // reference named it or any of that: then it stays the reader's own.
  // Any other object: nothing changes.
  void LetGo(const rtti::ICastable* object) {
    const int position = Find(object);
    if (position < 0 || !IsReaders(size_t(position)))
      return;
    std::vector<uint8_t> marked;
    if (!MarkWith(size_t(position), marked))
      Drop(marked, size_t(position));
  }

  // Readers: the reader's own object is now held by the caller (a scene that
  // lists an archetype its entities name); it is no longer the reader's to
  // destroy or to hand to an owning property.
  void Adopt(const rtti::ICastable* object) {
    const int position = Find(object);
    if (position >= 0 && mEntries[size_t(position)].state == kLoose)
      mEntries[size_t(position)].state = kHeld;
  }

  // Readers: the object at the position is the reader's own, read in place
  // for a property that names it and never deletes it (kNames), and taken
  // by no holder since: nothing deletes it but the caller.
  bool IsReaders(size_t position) const {
    return mObjects[position] != nullptr && mEntries[position].state == kLoose && mEntries[position].freed;
  }

private:
  enum State : uint8_t { kHeld, kLoose, kOwned };
  struct Entry {
    State state = kHeld;
    uint32_t named = 0; // back references that named it (never taken back)
    uint32_t end = 0;   // the table's size when its read ended
    bool freed = false; // the reader frees it while it is its own (kNames)
    const rtti::ICastable* holder = nullptr;
    const void* property = nullptr;
  };

  static bool EnclosedByOwner(const PropertyFrame& frame) {
    for (const PropertyFrame* outer = frame.previous; outer != nullptr; outer = outer->previous)
      if (Owns(outer->ownership))
        return true;
    return false;
  }

  size_t Hash(const rtti::ICastable* object) const {
    uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
    return size_t(bits >> 32) & (mSlots.size() - 1);
  }

  void Index(int position) {
    size_t slot = Hash(mObjects[size_t(position)]);
    while (mSlots[slot] >= 0)
      slot = (slot + 1) & (mSlots.size() - 1);
    mSlots[slot] = position;
  }

  void Grow() { Reindex(mSlots.empty() ? 64 : mSlots.size() * 2); }

  void Reindex(size_t slots) {
    mSlots.resize(slots);
    std::fill(mSlots.begin(), mSlots.end(), -1);
    for (size_t position = 0; position < mObjects.size(); ++position)
      if (mObjects[position] != nullptr)
        Index(int(position));
  }

  // Empties the entry; destroy: the object is the reader's to free.
  void Remove(size_t position, bool destroy) {
    Pointer object = mObjects[position];
    mObjects[position] = nullptr;
    mEntries[position] = Entry{};
    --miIndexed;
    if (destroy)
      delete object;
  }

  // Empties the entries from the position on (they keep their positions, so
  // later positions stay those of the writer), and those of what they own
  // wherever it stands. The reader's own objects after the first are
  // destroyed when their property said it never deletes them (kNames); the
  // others are left to their holders: a property that deletes what it holds
  // without saying so (a state-machine component's children) would delete
  // them again.
  void ClearFrom(size_t position) {
    std::vector<uint8_t> marked(mObjects.size(), 0);
    for (size_t p = position; p < mObjects.size(); ++p)
      marked[p] = 1;
    Drop(marked, position + 1);
  }

  // Marks the entry at the position and those of what goes with it: the
  // objects read inside it, except those a holder elsewhere took and the
  // reader's own objects of properties other than kNames (their holders may
  // delete them). True when a back reference named any marked object.
  bool MarkWith(size_t position, std::vector<uint8_t>& marked) const {
    const size_t end = std::min(std::max<size_t>(mEntries[position].end, position + 1), mObjects.size());
    marked.assign(mObjects.size(), 0);
    marked[position] = 1;
    bool named = mEntries[position].named > 0;
    for (size_t p = position + 1; p < end; ++p) {
      const Entry& entry = mEntries[p];
      if (mObjects[p] == nullptr || (entry.state == kLoose && !entry.freed))
        continue;
      if (entry.state == kOwned) {
        const int holder = Find(entry.holder);
        if (holder >= 0 && (size_t(holder) < position || size_t(holder) >= end))
          continue;
      }
      marked[p] = 1;
      named = named || entry.named > 0;
    }
    return named;
  }

  // Empties the marked entries (what a holder owns stands after it, as
  // taking is only from inside); the reader's own objects of kNames
  // properties from the position on are destroyed.
  void Drop(const std::vector<uint8_t>& marked, size_t destroy_from) {
    for (size_t p = 0; p < mObjects.size(); ++p)
      if (marked[p] && mObjects[p] != nullptr)
        Remove(p, p >= destroy_from && mEntries[p].state == kLoose && mEntries[p].freed);
    Reindex(mSlots.size());
  }

  vector<Pointer> mObjects;
  vector<Entry> mEntries;
  vector<int> mSlots; // open addressing: a position, or -1 for an empty slot
  size_t miIndexed = 0;
};

} // namespace vix::reflect::serialize
