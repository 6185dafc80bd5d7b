// Reflected classes for the object-reader fuzz targets: one property of every
// kind the readers transfer. Every instance is tracked, so that what a
// damaged input leaves behind (objects no one holds) is freed after each run.
#pragma once

#include "fuzz_stop.h"

#include "vix/file/path.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/string_tags.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/OwnedObjectPropertyType.h"
#include "vix/rtti/Class.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vixfuzz {

inline std::set<vix::Object*>& LiveObjects() {
  static std::set<vix::Object*> live;
  return live;
}

class FuzzNode : public vix::rtti::RTTI<FuzzNode, vix::Object> {
public:
  static void Describe();
  FuzzNode() { LiveObjects().insert(this); }
  ~FuzzNode() override {
    LiveObjects().erase(this);
    delete owned;
  }

  char c = 0;
  short s = 0;
  int i = 0;
  long l = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  vix::PoolString name;
  std::string text;
  vix::Char4 tag;
  vix::file::Path path;
  vix::TVector3<float> position;
  vix::Object* ref = nullptr;
  FuzzNode* owned = nullptr; // the node's own (see the readers' ownership rule)
  vix::Object* named = nullptr; // named, never deleted (the reader's when in place)
  vix::vector<int> ints;
  vix::vector<vix::Object*> refs;
  std::map<int, int> map;
  std::map<vix::PoolString, vix::PoolString> names;
};

// A subclass: its parent's properties come first.
class FuzzChild : public vix::rtti::RTTI<FuzzChild, FuzzNode> {
public:
  static void Describe();
  vix::TVector2<float> extent;
};

inline void FuzzNode::Describe() {
  using namespace vix;
  using namespace vix::reflect;
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Char", new DirectObjectPropertyType<char>(&FuzzNode::c));
  d.AddProperty("Short", new DirectObjectPropertyType<short>(&FuzzNode::s));
  d.AddProperty("Int", new DirectObjectPropertyType<int>(&FuzzNode::i));
  d.AddProperty("Long", new DirectObjectPropertyType<long>(&FuzzNode::l));
  d.AddProperty("Float", new DirectObjectPropertyType<float>(&FuzzNode::f));
  d.AddProperty("Double", new DirectObjectPropertyType<double>(&FuzzNode::d));
  d.AddProperty("Bool", new DirectObjectPropertyType<bool>(&FuzzNode::b));
  d.AddProperty("Name", new DirectObjectPropertyType<PoolString>(&FuzzNode::name));
  d.AddProperty("Text", new DirectObjectPropertyType<std::string>(&FuzzNode::text));
  d.AddProperty("Tag", new DirectObjectPropertyType<Char4>(&FuzzNode::tag));
  d.AddProperty("Path", new DirectObjectPropertyType<file::Path>(&FuzzNode::path));
  d.AddProperty("Position", new DirectObjectPropertyType<TVector3<float>>(&FuzzNode::position));
  d.AddProperty("Ref", new DirectObjectPropertyType<Object*>(&FuzzNode::ref));
  d.AddProperty("Owned", new OwnedObjectPropertyType<FuzzNode>(&FuzzNode::owned));
  d.AddProperty("Named", Naming(new DirectObjectPropertyType<Object*>(&FuzzNode::named)));
  d.AddProperty("Ints", new DirectObjectVectorPropertyType<vector<int>>(&FuzzNode::ints));
  d.AddProperty("Refs", new DirectObjectVectorPropertyType<vector<Object*>>(&FuzzNode::refs));
  d.AddProperty("Map", new DirectObjectMapPropertyType<std::map<int, int>>(&FuzzNode::map));
  d.AddProperty("Names", new DirectObjectMapPropertyType<std::map<PoolString, PoolString>>(
                             &FuzzNode::names));
}

inline void FuzzChild::Describe() {
  GetClassStatic()->Description().AddProperty(
      "Extent", new vix::reflect::DirectObjectPropertyType<vix::TVector2<float>>(&FuzzChild::extent));
}

inline void InitializeOnce() {
  static bool done = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)done;
}

// Reads one top-level object through the reader, then frees what the read
// created, each object once: the top-level object, every object the reader's
// table holds (objects of the library's own classes that a file nests inside
// others have no owner here) and every object of the classes above (a node
// deletes the node it owns).
// A value type's orderly stop ends the read only (fuzz_stop.h); what it
// created so far is freed all the same.
template <typename Reader> void ReadAndFree(Reader& reader) {
  vix::rtti::ICastable* instance = nullptr;
  RunPastStops([&] { vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance); });
  auto is_node = [](vix::rtti::ICastable* object) {
    return FuzzNode::GetClassStatic()->Cast(object) != nullptr;
  };
  std::set<vix::rtti::ICastable*> made;
  if (instance != nullptr && !is_node(instance))
    made.insert(instance);
  for (size_t id = 0; id < reader.Objects().size(); ++id) {
    if (reader.Objects()[id] != nullptr && !is_node(reader.Objects()[id]))
      made.insert(reader.Objects()[id]);
  }
  for (vix::rtti::ICastable* object : made)
    delete object;
  // Nodes no other node owns, each with what it owns.
  while (!LiveObjects().empty()) {
    std::set<vix::Object*> owned;
    for (vix::Object* node : LiveObjects())
      owned.insert(static_cast<FuzzNode*>(node)->owned);
    std::vector<vix::Object*> roots;
    for (vix::Object* node : LiveObjects())
      if (owned.count(node) == 0)
        roots.push_back(node);
    if (roots.empty())
      __builtin_trap(); // nodes owning each other in a ring: the rule failed
    for (vix::Object* node : roots)
      delete node;
  }
}

} // namespace vixfuzz

VIX_RTTI_IMPLEMENT(vixfuzz::FuzzNode, "FuzzNode");
VIX_RTTI_IMPLEMENT(vixfuzz::FuzzChild, "FuzzChild");
