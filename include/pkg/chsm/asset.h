// State-machine assets (a tree read from a "chsms/" object file, shared by
// every entity that runs it), their loader, and the per-owner instance that
// holds all per-entity state in one data block.
#pragma once

#include "pkg/chsm/component.h"
#include "vix/asset/Asset.h"
#include "vix/asset/FileAsset.h"

namespace vix::chsm {

class ComponentAsset;

class ComponentInstance : public rtti::RTTI<ComponentInstance, Object, rtti::AbstractPolicy> {
public:
  // Builds the data block and constructs every slot of the asset's tree.
  ComponentInstance(ComponentAsset* asset, Object* owner);
  // Destructs every slot, then frees the block.
  ~ComponentInstance() override;
  ComponentInstance(const ComponentInstance&) = delete;
  ComponentInstance& operator=(const ComponentInstance&) = delete;

  ComponentAsset* GetAsset() const { return mpAsset; }
  Object* GetOwner() const { return mpOwner; }
  DataBlock& GetData() { return mData; }

private:
  ComponentAsset* mpAsset;
  Object* mpOwner;
  DataBlock mData;
};

class ComponentAsset : public rtti::RTTI<ComponentAsset, asset::Asset> {
public:
  static void Describe();
  // Keeps the class (and its loader) in the program.
  static asset::AssetClass* ForceLink() { return GetClassStatic(); }

  ComponentAsset() = default;
  // Takes the tree and places its slots.
  explicit ComponentAsset(Component* root) { SetRoot(root); }
  // Destroys the tree it holds.
  ~ComponentAsset() override;
  ComponentAsset(const ComponentAsset&) = delete;
  ComponentAsset& operator=(const ComponentAsset&) = delete;

  // Takes the tree and runs the allocation pass (size 0 for null). A tree it
  // held before is not destroyed: the caller passes ownership explicitly.
  void SetRoot(Component* root);
  Component* GetRoot() const { return mpRoot; }
  int GetInstanceSize() const { return miInstanceSize; }
  // Destroys the tree (see DestroyTree); the asset is then empty.
  void DestroyRoot();

  // The caller owns the instance.
  ComponentInstance* CreateInstance(Object* owner);

private:
  Component* mpRoot = nullptr;
  int miInstanceSize = 0;
};

class ComponentAssetLoader : public asset::FileAssetLoader {
public:
  // Extensions ".qsb", then ".qsx".
  ComponentAssetLoader();
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset* asset) override;
};

// The checks a tree must pass before it runs: every child a component held
// by one parent only (no cycle), states under a policy, triggers under a
// trigger, and what each policy refers to. A failure prints an "ERROR: " line naming the component and
// answers false.
bool CheckTree(Component* root);

// The tree of an object read from a state-machine file: the object must be a
// component (else the checked cast stops the program); a tree that fails
// CheckTree is destroyed and null returned (with an "ERROR: " line naming the
// file). A tree that passes is kept; each of its transitions that can never
// be made (from a child the state lacks, on a trigger the machine lacks) is
// an "ERROR: " line naming the file, the state and the trigger.
Component* AdoptTree(Object* object, const char* name);

// Reads a state-machine file into a checked tree (AdoptTree) under a read
// scope: a file that does not read, or whose tree fails the checks, leaves
// nothing behind. Null then.
Component* ReadTree(const char* path);

// Deletes a tree read from a file and everything it refers to: its
// components, the actions, policies and policy tables of its states, the
// events of event actions, and objects the tables name outside the tree
// (which only a damaged file holds), each object once.
void DestroyTree(Component* root);

} // namespace vix::chsm

namespace vix::reflect {
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(chsm::ComponentAsset);
}
