// Intrusive doubly linked rings. An element embeds a link (here: derives from
// RingLink); a sentinel link heads the ring. Every step checks that the
// neighbours still point back at the link, so a corrupted ring stops the
// program at once instead of being walked.
#pragma once

#include "vix/kernel/assert.h"

namespace vix::util {

class RingLink {
public:
  RingLink() : mNextLink(this), mPrevLink(this) {}
  ~RingLink() { Unlink(); }

  // The new link joins the other link's ring, just before it.
  RingLink(const RingLink& other) : mNextLink(this), mPrevLink(this) {
    InsertBefore(const_cast<RingLink*>(&other));
  }
  RingLink& operator=(const RingLink& other) {
    VIX_ASSERT(this != &other);
    Check();
    InsertBefore(const_cast<RingLink*>(&other));
    Check();
    return *this;
  }

  RingLink* Next() const {
    Check();
    return mNextLink;
  }
  RingLink* Prev() const {
    Check();
    return mPrevLink;
  }
  bool IsLinked() const { return mNextLink != this; }

  void Unlink() {
    Check();
    mPrevLink->mNextLink = mNextLink;
    mNextLink->mPrevLink = mPrevLink;
    mNextLink = this;
    mPrevLink = this;
  }

  // Moves this link out of its ring and links it right after prev.
  void InsertAfter(RingLink* prev) {
    VIX_ASSERT(this != prev);
    Check();
    VIX_ASSERT(prev->mNextLink->mPrevLink == prev);
    Unlink();
    mPrevLink = prev;
    mNextLink = prev->mNextLink;
    prev->mNextLink->mPrevLink = this;
    prev->mNextLink = this;
  }

  // Moves this link out of its ring and links it right before next.
  void InsertBefore(RingLink* next) {
    VIX_ASSERT(this != next);
    Check();
    VIX_ASSERT(next->mPrevLink->mNextLink == next);
    Unlink();
    mNextLink = next;
    mPrevLink = next->mPrevLink;
    next->mPrevLink->mNextLink = this;
    next->mPrevLink = this;
  }

private:
  void Check() const {
    VIX_ASSERT(mPrevLink->mNextLink == this);
    VIX_ASSERT(mNextLink->mPrevLink == this);
  }

  RingLink* mNextLink;
  RingLink* mPrevLink;
};

// Walks the elements of a ring headed by a sentinel; T derives from RingLink,
// so the element is found from the link's position inside it.
template <typename T> class RingIterator {
public:
  RingIterator(RingLink* sentinal, RingLink* current) : mSentinal(sentinal), mCurrent(current) {}

  T& operator*() const {
    VIX_ASSERT(mCurrent != mSentinal);
    return *static_cast<T*>(mCurrent);
  }
  T* operator->() const { return &**this; }
  RingIterator& operator++() {
    mCurrent = mCurrent->Next();
    return *this;
  }
  bool operator==(const RingIterator& other) const {
    VIX_ASSERT(mSentinal == other.mSentinal);
    return mCurrent == other.mCurrent;
  }
  bool operator!=(const RingIterator& other) const { return !(*this == other); }

private:
  RingLink* mSentinal;
  RingLink* mCurrent;
};

// A sentinel link with begin/end over elements of type T.
template <typename T> class Ring {
public:
  RingIterator<T> begin() { return RingIterator<T>(&mSentinal, mSentinal.Next()); }
  RingIterator<T> end() { return RingIterator<T>(&mSentinal, &mSentinal); }
  bool empty() const { return !mSentinal.IsLinked(); }
  void push_back(T* element) { static_cast<RingLink*>(element)->InsertBefore(&mSentinal); }
  RingLink& Sentinal() { return mSentinal; }

private:
  RingLink mSentinal;
};

} // namespace vix::util
