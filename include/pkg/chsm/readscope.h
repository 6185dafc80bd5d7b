// The objects a state-machine read makes, and freeing what a failed read
// leaves behind.
#pragma once

#include "vix/object/Object.h"

#include <functional>
#include <set>
#include <vector>

namespace vix::chsm {

// Calls `visit` with every object that `object` holds in the state-machine
// classes' fields: a component's children, a state's actions and policy, an
// event action's event, a trigger event's trigger, the tables of a policy,
// the values of transitions, the triggers of condition lists. Null entries
// are passed over; the objects of other classes hold nothing here.
void ForEachHeld(Object* object, const std::function<void(Object*)>& visit);

// The object and everything it holds, through ForEachHeld and from what that
// gives on, each once (a damaged file may hold an object twice or in a
// cycle); empty for null.
std::vector<Object*> GatherHeld(Object* object);

// Deletes each object of the list once. Components lose their children
// first, so no destructor follows a list again. Assets belong to the asset
// set and are never deleted.
void DeleteEach(const std::vector<Object*>& objects);

// While a read scope lives, the state-machine objects that a read makes are
// recorded, and none of them frees what it holds when it is destroyed: the
// read may have handed the same object to several of them, or to none yet.
// A scope whose tree is not kept frees, when it ends, every recorded object
// still alive and everything they, and the recorded objects destroyed on
// the way, held, each once. Keeping the tree frees the same at once, except
// the tree and everything it holds: a whole read may have made objects that
// the tree no longer holds (a state's action list read twice keeps the
// second list only). Scopes nest; a recorded object belongs to the innermost
// scope at the time.
class ReadScope {
public:
  ReadScope();
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

  // The read gave the tree under the root, which lives on: what else the
  // read made is freed now (the tree holds it through ForEachHeld, from the
  // root down), and the scope ends without freeing.
  void Keep(Object* root);
  // The number of recorded objects still alive.
  size_t GetLiveCount() const { return mMade.size(); }

  // Hooks of the state-machine classes: a read starts on the object
  // (PreDeserialize), and the object is destroyed. NoteGone is true when a
  // scope recorded the object; the destructor then hands each object it
  // holds to the scope (Orphan) and deletes none of them.
  static void NoteMade(Object* object);
  static bool NoteGone(Object* object);
  static void Orphan(Object* held);
  // A recorded object holds another object in place of one it held (a
  // value read twice): the scope that recorded it takes the one let go.
  static void LetGo(Object* holder, Object* held);
  // An object about to be deleted with everything it holds (DeleteEach).
  static void NoteDeleted(const Object* object);

private:
  // The construction watch while a scope lives.
  static void NoteConstructed(Object* made);
  // Frees what the read made, except the tree under the root (if any).
  void FreeLeftovers(Object* root);

  std::set<Object*> mMade;
  std::set<const Object*> mGone;
  std::vector<Object*> mOrphans;
  bool mbKept = false;
};

} // namespace vix::chsm
