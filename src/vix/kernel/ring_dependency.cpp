/*
 * Tells dependents when the provider they are attached to starts and stops. They sit in a ring
 * headed by the provider, and a flag in each one records that a start was reported, which keeps
 * starts and stops in pairs.
 */
#include "vix/kernel/ring_dependency.h"

namespace vix::util::dependency {

void Dependent::ProviderStarted() {
  mProvided = true;
  OnProviderStarted();
}

void Dependent::ProviderStopped() {
  mProvided = false;
  OnProviderStopped();
}

void Dependent::SetProvider(Provider* p) {
  if (mProvided) {
    mProvided = false;
    OnProviderStopped();
  }
  Unlink();
  if (p != nullptr)
    p->AddDependent(this);
}

Provider::~Provider() {
  if (mProviding)
    StopProviding();
  mDependents.Unlink();
}

void Provider::StartProviding() {
  if (mProviding)
    return;
  mProviding = true;
  for (RingLink* link = mDependents.Next(); link != &mDependents;) {
    // The next link is read before the call, so a dependent may unlink itself while being told,
    // but must not unlink the one after it.
    RingLink* next = link->Next();
    Dependent* dependent = static_cast<Dependent*>(link);
    if (!dependent->mProvided)
      dependent->ProviderStarted();
    link = next;
  }
}

void Provider::StopProviding() {
  if (!mProviding)
    return;
  mProviding = false;
  for (RingLink* link = mDependents.Next(); link != &mDependents;) {
    RingLink* next = link->Next();
    Dependent* dependent = static_cast<Dependent*>(link);
    if (dependent->mProvided)
      dependent->ProviderStopped();
    link = next;
  }
}

void Provider::AddDependent(Dependent* dependent) {
  static_cast<RingLink*>(dependent)->InsertBefore(&mDependents);
  // A newcomer to a running provider would otherwise miss the start.
  if (mProviding)
    dependent->ProviderStarted();
}

} // namespace vix::util::dependency
