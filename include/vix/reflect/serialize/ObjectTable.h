// The object table of the object writers and readers: objects in the order
// they entered it (an object's position is its id), with each object's
// position found by its address without walking the table. Null entries
// (objects a reader skipped) take a position but are never found.
#pragma once

#include "vix/kernel/vixvector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

  // Appends the object (once only; the caller checks) and returns its position.
  int Add(Pointer object) {
    int position = int(mObjects.size());
    mObjects.push_back(object);
    mShared.push_back(0u);
    if (object != nullptr) {
      if ((miIndexed + 1) * 2 > mSlots.size())
        Grow();
      Index(position);
      ++miIndexed;
    }
    return position;
  }

  // Clears the entries from the position on: they keep their positions (so
  // later positions stay those of the writer) but are never found again.
  void ClearFrom(size_t position) {
    for (size_t p = position; p < mObjects.size(); ++p) {
      if (mObjects[p] != nullptr) {
        mObjects[p] = nullptr;
        --miIndexed;
      }
    }
    Reindex(mSlots.size());
  }

  // Readers: the entry at the position was handed out by a back reference,
  // so someone else holds it. It is the last hand-out until the next
  // reference is read (ForgetHandOut).
  void MarkShared(size_t position) {
    if (position < mShared.size()) {
      ++mShared[position];
      mHandOuts.push_back({uint32_t(position), uint32_t(mObjects.size())});
      mbLastWasHandOut = true;
    }
  }

  // Readers: a reference other than the last back reference is being read.
  void ForgetHandOut() { mbLastWasHandOut = false; }

  // Readers: the object, handed out by the back reference read last, is not
  // held by what read it after all: that hand-out is taken back. False when
  // the last reference read was not a back reference to the object.
  bool GiveBack(const rtti::ICastable* object) {
    if (object == nullptr || !mbLastWasHandOut || mHandOuts.empty() ||
        mObjects[mHandOuts.back().position] != object)
      return false;
    TakeBackLastHandOut();
    mbLastWasHandOut = false;
    return true;
  }

  // Readers: the object is in the table and a back reference handed it out.
  bool IsShared(const rtti::ICastable* object) const {
    const int position = Find(object);
    return position >= 0 && mShared[size_t(position)] != 0;
  }

  // Readers: gives up an object read from data that is being rejected. False
  // when it is not in the table or shared; otherwise it and the entries after
  // it (read inside it, so it may own them) are cleared, and the back
  // references read inside it hand their objects back (what held them goes
  // with it).
  bool Release(const rtti::ICastable* object) {
    int position = Find(object);
    if (position < 0 || mShared[size_t(position)])
      return false;
    while (!mHandOuts.empty() && mHandOuts.back().table_size > uint32_t(position))
      TakeBackLastHandOut();
    mbLastWasHandOut = false;
    ClearFrom(size_t(position));
    return true;
  }

private:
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

  vector<Pointer> mObjects;
  // A back reference's hand-out: the entry it named, and the size of the
  // table when it was read (every entry below that had entered the table).
  struct HandOut {
    uint32_t position;
    uint32_t table_size;
  };

  void TakeBackLastHandOut() {
    --mShared[mHandOuts.back().position];
    mHandOuts.pop_back();
  }

  vector<uint32_t> mShared;  // per entry: the back references holding it
  vector<HandOut> mHandOuts; // every hand-out still held, in reading order
  bool mbLastWasHandOut = false; // the last reference read was a back reference
  vector<int> mSlots; // open addressing: a position, or -1 for an empty slot
  size_t miIndexed = 0;
};

} // namespace vix::reflect::serialize
