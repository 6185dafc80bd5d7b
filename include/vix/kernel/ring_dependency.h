// Dependency links: a provider tells its dependants, once each, when it starts
// and when it stops providing. Dependants sit on the provider's ring.
#pragma once

#include "vix/kernel/ring.h"

namespace vix::util::dependency {

class Provider;

class Dependent : private RingLink {
public:
  Dependent() = default;
  Dependent(const Dependent&) = delete;
  Dependent& operator=(const Dependent&) = delete;
  virtual ~Dependent() = default;

  // Leaves the current provider (telling this dependant it stopped, when it
  // was provided) and joins p, when p is not null.
  void SetProvider(Provider* p);
  bool IsProvided() const { return mProvided; }

  void ProviderStarted();
  void ProviderStopped();

protected:
  virtual void OnProviderStarted() {}
  virtual void OnProviderStopped() {}

private:
  friend class Provider;
  bool mProvided = false;
};

class Provider {
public:
  Provider() = default;
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  ~Provider();

  bool Providing() const { return mProviding; }
  void StartProviding();
  void StopProviding();
  void AddDependent(Dependent* dependent);

private:
  bool mProviding = false;
  RingLink mDependents;
};

} // namespace vix::util::dependency
