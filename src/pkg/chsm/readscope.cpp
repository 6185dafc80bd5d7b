#include "pkg/chsm/readscope.h"

#include "pkg/chsm/asset.h"
#include "pkg/chsm/conditions.h"
#include "pkg/chsm/policy.h"
#include "vix/asset/Asset.h"

#include <algorithm>

namespace vix::chsm {

namespace {

template <typename T> T* Cast(Object* object) {
  return static_cast<T*>(T::GetClassStatic()->Cast(object));
}

// The scopes of this thread, innermost last.
std::vector<ReadScope*>& Scopes() {
  thread_local std::vector<ReadScope*> scopes;
  return scopes;
}

// The scope that recorded the object whose destructor runs now.
thread_local ReadScope* tGoneScope = nullptr;

// The watch that was set when this thread's first scope began.
thread_local Object::ConstructionWatch tOuterWatch = nullptr;

} // namespace

void ForEachHeld(Object* object, const std::function<void(Object*)>& visit) {
  auto give = [&](Object* held) {
    if (held != nullptr)
      visit(held);
  };
  if (auto* component = Cast<Component>(object)) {
    for (Object* child : component->GetChildren())
      give(child);
    if (auto* state = Cast<State>(component)) {
      for (const vector<Action*>* list : {&state->GetEnterActions(), &state->GetExitActions()})
        for (Action* action : *list)
          give(action);
      give(state->GetPolicy());
    }
  } else if (auto* carrier = Cast<EventAction>(object)) {
    give(carrier->GetEvent());
  } else if (auto* event = Cast<TriggerEvent>(object)) {
    give(const_cast<Trigger*>(event->GetTrigger()));
  } else if (auto* policy = Cast<ActivationPolicy>(object)) {
    std::set<Object*> owned;
    policy->GatherOwned(owned);
    for (Object* item : owned)
      give(item);
  } else if (auto* transitions = Cast<Transitions>(object)) {
    for (const auto& item : transitions->GetMap())
      give(item.second);
  } else if (auto* pre = Cast<Preconditions>(object)) {
    for (Object* trigger : pre->GetTriggers())
      give(trigger);
  } else if (auto* post = Cast<Postconditions>(object)) {
    for (Object* trigger : post->GetTriggers())
      give(trigger);
  }
}

std::vector<Object*> GatherHeld(Object* object) {
  std::set<Object*> taken;
  std::vector<Object*> queue;
  std::vector<Object*> gathered;
  auto take = [&](Object* held) {
    if (taken.insert(held).second) {
      queue.push_back(held);
      gathered.push_back(held);
    }
  };
  if (object != nullptr)
    take(object);
  while (!queue.empty()) {
    Object* next = queue.back();
    queue.pop_back();
    ForEachHeld(next, take);
  }
  return gathered;
}

void DeleteEach(const std::vector<Object*>& objects) {
  // The list is whole: the objects are gone for the scopes before any
  // destructor runs, so none of them hands what it holds to a scope.
  for (Object* object : objects) {
    ReadScope::NoteDeleted(object);
    if (auto* component = Cast<Component>(object))
      component->GetChildren().clear();
  }
  for (Object* object : objects)
    if (Cast<asset::Asset>(object) == nullptr)
      delete object;
}

ReadScope::ReadScope() {
  if (Scopes().empty())
    tOuterWatch = Object::SetConstructionWatch(&ReadScope::NoteConstructed);
  Scopes().push_back(this);
}

ReadScope::~ReadScope() {
  if (!mbKept)
    FreeLeftovers(nullptr);
  auto& scopes = Scopes();
  scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
  if (scopes.empty())
    Object::SetConstructionWatch(tOuterWatch);
}

void ReadScope::NoteConstructed(Object* made) {
  // Any object, of any class, now lives where one the scopes saw destroyed
  // stood: the address no longer names a destroyed object.
  for (ReadScope* scope : Scopes())
    scope->mGone.erase(made);
  if (tOuterWatch != nullptr)
    tOuterWatch(made);
}

void ReadScope::NoteMade(Object* object) {
  if (Scopes().empty())
    return;
  ReadScope* scope = Scopes().back();
  scope->mMade.insert(object);
}

bool ReadScope::NoteGone(Object* object) {
  for (auto it = Scopes().rbegin(); it != Scopes().rend(); ++it) {
    if ((*it)->mMade.erase(object) != 0) {
      (*it)->mGone.insert(object);
      tGoneScope = *it;
      return true;
    }
  }
  return false;
}

void ReadScope::NoteDeleted(const Object* object) {
  for (ReadScope* scope : Scopes()) {
    scope->mMade.erase(const_cast<Object*>(object));
    scope->mGone.insert(object);
  }
}

void ReadScope::Orphan(Object* held) {
  if (held != nullptr && tGoneScope != nullptr)
    tGoneScope->mOrphans.push_back(held);
}

void ReadScope::LetGo(Object* holder, Object* held) {
  for (auto it = Scopes().rbegin(); it != Scopes().rend(); ++it) {
    if ((*it)->mMade.count(holder) != 0) {
      (*it)->mOrphans.push_back(held);
      return;
    }
  }
}

void ReadScope::Keep(Object* root) {
  FreeLeftovers(root);
  mbKept = true;
}

void ReadScope::FreeLeftovers(Object* root) {
  // The kept tree and everything it holds stay.
  const std::vector<Object*> tree = GatherHeld(root);
  const std::set<Object*> kept(tree.begin(), tree.end());
  // Everything the scope must free, each once: the recorded objects still
  // alive and, through what they and the destroyed ones held, the objects of
  // other classes the read gave them.
  std::set<Object*> taken;
  std::vector<Object*> queue;
  std::vector<Object*> ordered;
  auto take = [&](Object* object) {
    if (mGone.count(object) == 0 && kept.count(object) == 0 && taken.insert(object).second) {
      queue.push_back(object);
      ordered.push_back(object);
    }
  };
  for (Object* object : mMade)
    take(object);
  for (Object* object : mOrphans)
    take(object);
  while (!queue.empty()) {
    Object* object = queue.back();
    queue.pop_back();
    if (mMade.count(object) != 0)
      ForEachHeld(object, take);
  }
  // Objects of other classes go first, while this scope still records: a
  // recorded object one of them destroys is noted gone and skipped below.
  std::vector<Object*> others;
  for (Object* object : ordered)
    if (mMade.count(object) == 0)
      others.push_back(object);
  DeleteEach(others);
  std::vector<Object*> recorded;
  for (Object* object : ordered)
    if (mMade.count(object) != 0)
      recorded.push_back(object);
  mMade.clear();
  mOrphans.clear();
  DeleteEach(recorded);
}

} // namespace vix::chsm
