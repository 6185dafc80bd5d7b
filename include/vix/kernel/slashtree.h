// A tree of named nodes built from slash-separated paths: "a/b" makes the
// nodes "a", "/" and "b" below the root, each holding a 32-bit value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vix::util {

class SlashNode {
public:
  using ChildMap = std::map<std::string, std::unique_ptr<SlashNode>>;

  SlashNode() = default;
  SlashNode(const std::string& name, SlashNode* parent, uint32_t value)
      : mName(name), mParent(parent), mValue(value) {}

  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  SlashNode* GetParent() const { return mParent; }
  uint32_t GetValue() const { return mValue; }
  void SetValue(uint32_t value) { mValue = value; }
  const ChildMap& GetChildren() const { return mChildren; }
  SlashNode* FindChild(const std::string& name) const;

  // Takes ownership of the child (keyed by its name) and becomes its parent.
  SlashNode* AddChild(std::unique_ptr<SlashNode> child);

private:
  friend class SlashTree;
  std::string mName = "default";
  SlashNode* mParent = nullptr;
  ChildMap mChildren;
  uint32_t mValue = 0;
};

class SlashTree {
public:
  SlashTree();

  SlashNode* GetRoot() const { return mRoot.get(); }
  // Destroys the whole tree and starts a new empty root.
  void Reset();
  // Creates the missing nodes along the path with the given value; returns the
  // last node created, or null when every node existed already.
  SlashNode* AddPath(const char* path, uint32_t value);
  // Removes the node with its subtree, then every ancestor left childless
  // (the root stays).
  void RemoveNode(SlashNode* node);
  std::string GetPath(const SlashNode* node) const;
  void Dump() const;

private:
  std::unique_ptr<SlashNode> mRoot;
};

} // namespace vix::util
