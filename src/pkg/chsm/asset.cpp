/*
 * Turns a state machine file into a checked component tree and gives each running copy its own
 * data block. ReadTree opens a read scope, loads the object and hands it to AdoptTree, which
 * returns a tree that passes CheckTree and destroys one that does not. SetRoot then walks the
 * accepted tree to lay out the data its components need, and a ComponentInstance walks it again to
 * construct that data and, at its end, to destruct it. The tree is shared by the instances, so it
 * must outlive them.
 */
#include "pkg/chsm/asset.h"

#include "pkg/chsm/conditions.h"
#include "pkg/chsm/policy.h"
#include "pkg/chsm/readscope.h"
#include "vix/kernel/debug.h"
#include "vix/mem/memmanager.h"
#include "vix/object/LoadObject.h"

#include <set>
#include <vector>

namespace vix::reflect {
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(chsm::ComponentAsset);
}

namespace vix::chsm {

namespace {

// A pool string may give a null c_str(), which printf's %s does not accept.
const char* NameOf(const Component* component) {
  return component->GetName().c_str() ? component->GetName().c_str() : "";
}

// Every component of the tree once, parents before children; false (after an
// "ERROR: " line) when a child is not a component, is null, is held by
// another parent or is reached twice.
bool GatherComponents(Component* root, std::vector<Component*>& out, std::set<const Object*>& seen) {
  // GetRoot climbs parent links, so a root with a parent would make states look for their machine
  // outside this tree.
  if (root->GetParent() != nullptr) {
    vixprintf("ERROR: state machine root <%s> has a parent\n", NameOf(root));
    return false;
  }
  out.push_back(root);
  seen.insert(root);
  // Goes by index because out grows inside the loop, which can move its storage; the list doubles
  // as the work queue.
  for (size_t next = 0; next < out.size(); ++next) {
    Component* node = out[next];
    for (Object* child : node->GetChildren()) {
      auto* component = static_cast<Component*>(Component::GetClassStatic()->Cast(child));
      if (component == nullptr) {
        vixprintf("ERROR: state machine component <%s> has a child that is not a component\n",
                  NameOf(node));
        return false;
      }
      // Two tests for two kinds of sharing: SetChildItem leaves the parent of the last list that
      // named the child, so an earlier holder fails the first test, while a list {A, A} under one
      // parent passes it and fails on the second insert.
      if (component->GetParent() != node || !seen.insert(component).second) {
        vixprintf("ERROR: state machine component <%s> is held in more than one place\n",
                  NameOf(component));
        return false;
      }
      out.push_back(component);
    }
  }
  return true;
}

bool CheckState(const State* state, const std::set<const Object*>& tree) {
  // State::Post passes these entries on without testing them, so a null has to be refused here.
  for (const vector<Action*>* list : {&state->GetEnterActions(), &state->GetExitActions()})
    for (const Action* action : *list)
      if (action == nullptr) {
        vixprintf("ERROR: state <%s> lists a null action\n", NameOf(state));
        return false;
      }
  const ActivationPolicy* policy = state->GetPolicy();
  if (policy == nullptr)
    return true;
  for (size_t i = 0; i < state->GetChildCount(); ++i) {
    if (State::GetClassStatic()->CastConst(state->GetChild(i)) == nullptr) {
      vixprintf("ERROR: state <%s>: child <%s> is not a state\n", NameOf(state),
                NameOf(state->GetChild(i)));
      return false;
    }
  }
  return policy->CheckData(state, tree);
}

// A trigger's children are triggers: the sweeps of the trigger tree take
// every child as one.
bool CheckTrigger(const Trigger* trigger) {
  for (size_t i = 0; i < trigger->GetChildCount(); ++i) {
    const Component* child = trigger->GetChild(i);
    if (Trigger::GetClassStatic()->CastConst(child) == nullptr) {
      vixprintf("ERROR: trigger <%s>: child <%s> is not a trigger\n", NameOf(trigger),
                NameOf(child));
      return false;
    }
  }
  return true;
}

// Reports the transitions of a checked tree that can never be made (see
// TransitionPolicy::ReportDeadTransitions).
void ReportDeadTransitions(Component* root, const char* file) {
  std::vector<Component*> components;
  std::set<const Object*> tree;
  if (!GatherComponents(root, components, tree))
    return;
  // Collected over the whole tree first, so that a state early in the list is judged against
  // triggers that come after it.
  std::set<PoolString> triggerPaths;
  for (const Component* component : components)
    if (Trigger::GetClassStatic()->CastConst(component) != nullptr)
      triggerPaths.insert(component->GetPath());
  for (const Component* component : components) {
    const auto* state = static_cast<const State*>(State::GetClassStatic()->CastConst(component));
    if (state == nullptr)
      continue;
    if (const auto* policy = static_cast<const TransitionPolicy*>(
            TransitionPolicy::GetClassStatic()->CastConst(state->GetPolicy())))
      policy->ReportDeadTransitions(state, triggerPaths, file);
  }
}

} // namespace

bool CheckTree(Component* root) {
  if (root == nullptr)
    return false;
  std::vector<Component*> components;
  std::set<const Object*> tree;
  // Must come before the checks below: it proves that the children are components, and GetChild
  // casts them to Component without a test.
  if (!GatherComponents(root, components, tree))
    return false;
  for (Component* component : components) {
    if (auto* state = static_cast<State*>(State::GetClassStatic()->Cast(component)))
      if (!CheckState(state, tree))
        return false;
    if (auto* trigger = static_cast<Trigger*>(Trigger::GetClassStatic()->Cast(component)))
      if (!CheckTrigger(trigger))
        return false;
  }
  return true;
}

void DestroyTree(Component* root) {
  // Everything the tree refers to is taken once, whatever the file made of
  // it (a child listed twice, a cycle, a target or trigger outside the tree):
  // the reader made each object for this file alone.
  DeleteEach(GatherHeld(root));
}

Component* AdoptTree(Object* object, const char* name) {
  auto* root = rtti::downcast<Component*>(object);
  if (root != nullptr && !CheckTree(root)) {
    vixprintf("ERROR: state machine <%s> not loaded\n", name);
    DestroyTree(root);
    root = nullptr;
  }
  if (root != nullptr)
    ReportDeadTransitions(root, name);
  return root;
}

Component* ReadTree(const char* path) {
  // Opened before the load so that the objects made by it can report to the scope from
  // PreDeserialize.
  ReadScope scope;
  Component* root = AdoptTree(LoadObject(path), path);
  // Keep takes the accepted tree out of the scope's care; a refused one was already destroyed in
  // AdoptTree.
  if (root != nullptr)
    scope.Keep(root);
  return root;
}

///////////////////////////////////////////////////////////////////////////////

ComponentInstance::ComponentInstance(ComponentAsset* asset, Object* owner)
    : mpAsset(asset), mpOwner(owner), mData(size_t(asset->GetInstanceSize())) {
  // The block was sized by SetRoot from the same walk, so the references find room at the offsets
  // laid out then.
  ConstructDataReferences construct(&mData);
  if (Component* root = asset->GetRoot())
    root->DoDataReferences(construct);
}

ComponentInstance::~ComponentInstance() {
  // Walks the root the asset has now, which must be the one the constructor walked: instances have
  // to be gone before SetRoot or DestroyRoot changes it.
  DestructDataReferences destruct(&mData);
  if (Component* root = mpAsset->GetRoot())
    root->DoDataReferences(destruct);
}

///////////////////////////////////////////////////////////////////////////////

void ComponentAsset::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised; they live as long as the class.
  static ComponentAssetLoader* sLoader = new ComponentAssetLoader();
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral("chsms/"));
  clazz->AddLoader(sLoader);
  clazz->SetAssetNamer(sNamer);
  clazz->RegisterTypeName("component");
}

ComponentAsset::~ComponentAsset() { DestroyRoot(); }

void ComponentAsset::SetRoot(Component* root) {
  // Replaces only the pointer; freeing a tree is DestroyRoot's work.
  mpRoot = root;
  miInstanceSize = 0;
  if (root == nullptr)
    return;
  DataBlock::Layout layout;
  AllocateDataReferences allocate(&layout);
  root->DoDataReferences(allocate);
  miInstanceSize = int(layout.miSize);
}

void ComponentAsset::DestroyRoot() {
  DestroyTree(mpRoot);
  // Cleared because ~ComponentAsset calls DestroyRoot too, and after DestroyAsset it must not take
  // the same tree again.
  mpRoot = nullptr;
  miInstanceSize = 0;
}

ComponentInstance* ComponentAsset::CreateInstance(Object* owner) {
  return new ComponentInstance(this, owner);
}

///////////////////////////////////////////////////////////////////////////////

ComponentAssetLoader::ComponentAssetLoader() {
  AddExtension(AddPooledLiteral(".qsb"));
  AddExtension(AddPooledLiteral(".qsx"));
}

bool ComponentAssetLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  MemoryTag tag("ComponentAsset");
  auto* component_asset = rtti::downcast<ComponentAsset*>(asset);
  Component* root = ReadTree(path.c_str());
  // A failed read sets a null root and size 0 before false is returned.
  component_asset->SetRoot(root);
  return root != nullptr;
}

void ComponentAssetLoader::DestroyAsset(asset::Asset* asset) {
  rtti::downcast<ComponentAsset*>(asset)->DestroyRoot();
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT_UNNAMED(vix::chsm::ComponentInstance);
VIX_RTTI_IMPLEMENT(vix::chsm::ComponentAsset, "ComponentAsset");
