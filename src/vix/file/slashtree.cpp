// The slash tree splits its paths with file::Path, so it lives with the files.
#include "vix/kernel/slashtree.h"

#include "vix/file/path.h"
#include "vix/kernel/debug.h"

#include <cstring>
#include <vector>

namespace vix::util {

SlashNode* SlashNode::FindChild(const std::string& name) const {
  auto it = mChildren.find(name);
  return it == mChildren.end() ? nullptr : it->second.get();
}

// The map takes ownership, so the raw pointer is fetched before the move. A child already stored
// under this name would be destroyed with its subtree; AddPath avoids that by calling FindChild
// first.
SlashNode* SlashNode::AddChild(std::unique_ptr<SlashNode> child) {
  child->mParent = this;
  SlashNode* raw = child.get();
  mChildren[raw->mName] = std::move(child);
  return raw;
}

namespace {

// The parts of a path: URL base, drive, every folder element and every '/'
// separately, name, extension.
std::vector<std::string> SplitParts(const char* text) {
  // "C:/a/b.txt" yields "C:/", "a", "/", "b" and "txt". A query is not among the parts.
  file::Path path(text);
  std::vector<std::string> parts;
  char buffer[file::Path::NameString::kmaxlen + 1];
  if (path.HasUrlBase())
    parts.emplace_back(path.GetUrlBase(buffer));
  if (path.HasDrive())
    parts.emplace_back(path.GetDrive(buffer));
  if (path.HasFolder()) {
    std::string run;
    for (const char* p = path.GetFolder(buffer); *p != '\0'; ++p) {
      if (*p == '/') {
        // A folder that starts with '/' has nothing collected yet and must not add an empty part.
        if (!run.empty())
          parts.push_back(run);
        run.clear();
        parts.emplace_back("/");
      } else {
        run += *p;
      }
    }
    if (!run.empty())
      parts.push_back(run);
  }
  if (path.HasName())
    parts.emplace_back(path.GetName(buffer));
  if (path.HasExtension())
    parts.emplace_back(path.GetExtension(buffer));
  return parts;
}

void DumpNode(const SlashTree& tree, const SlashNode* node) {
  std::string path;
  for (const SlashNode* n = node; n != nullptr; n = n->GetParent())
    if (!n->GetName().empty())
      path.insert(0, n->GetName());
  vixprintf("%s", path.c_str());
  vixprintf("\n");
  for (const auto& child : node->GetChildren())
    DumpNode(tree, child.second.get());
}

} // namespace

SlashTree::SlashTree() { Reset(); }

// Replacing the root destroys the whole old tree, so node pointers handed out earlier are no
// longer valid.
void SlashTree::Reset() { mRoot = std::make_unique<SlashNode>("", nullptr, 0); }

// Returns the last node it created, or null if the whole path was there already. Only new nodes
// get the value: adding "a/c" after "a/b" creates just "c", and "a" and "/" keep theirs.
SlashNode* SlashTree::AddPath(const char* path, uint32_t value) {
  SlashNode* node = mRoot.get();
  SlashNode* created = nullptr;
  for (const std::string& part : SplitParts(path)) {
    SlashNode* child = node->FindChild(part);
    if (child == nullptr) {
      child = node->AddChild(std::make_unique<SlashNode>(part, node, value));
      created = child;
    }
    node = child;
  }
  return created;
}

void SlashTree::RemoveNode(SlashNode* node) {
  while (node != nullptr && node->mParent != nullptr) {
    // The parent is read first because the erase destroys the node and its subtree.
    SlashNode* parent = node->mParent;
    parent->mChildren.erase(node->mName);
    // Parents left without children are removed as well, up to but not including the root.
    if (!parent->mChildren.empty() || parent->mParent == nullptr)
      return;
    node = parent;
  }
}

// The climb runs from leaf to root, so each name goes in front.
std::string SlashTree::GetPath(const SlashNode* node) const {
  std::string path;
  for (const SlashNode* n = node; n != nullptr; n = n->mParent)
    path.insert(0, n->mName);
  return path;
}

void SlashTree::Dump() const {
  vixprintf("////////////////////////////////////////\n");
  vixprintf("dumping slashnode hierarchy %08x\n",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  DumpNode(*this, mRoot.get());
  vixprintf("////////////////////////////////////////\n");
}

} // namespace vix::util
