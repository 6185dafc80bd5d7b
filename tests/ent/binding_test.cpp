// Pointer bindings of the entity classes and the shared archetypes.
#include "testing/ent_test_classes.h"
#include "testing/death.h"
#include "testing/temp_folder.h"

#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/reflect.h"
#include "pkg/ent/scene.h"
#include "vix/math/vector.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace enttest {

// The twelve world-controller signatures.
class WorldLike : public vix::rtti::RTTI<WorldLike, vix::Object> {
public:
  static void Describe();
  // The bodies are trivial because the signatures are what counts: each differs in result,
  // constness or parameters, and MakeObjectFunctor has to deduce all of them from the member
  // pointer.
  bool IsPlayer(const vix::ent::Entity* e) { return e != nullptr; }
  void Enable(bool on) { enabled = on; }
  void Reset() { ++resets; }
  vix::ent::Entity* Same(vix::ent::Entity* e) { return e; }
  vix::TVector3<float> Between(vix::ent::Entity*, vix::ent::Entity*, float a, float b) {
    return vix::TVector3<float>(a, b, 0);
  }
  // Keeps only x, the second parameter, so a test can fill one slot of the argument tuple and see
  // exactly that value arrive.
  void Place(vix::ent::Entity*, float x, float, float) { placed = x; }
  vix::TVector3<float> Offset(vix::ent::Entity*, vix::ent::Entity*) { return {}; }
  float Distance(vix::ent::Entity*, vix::ent::Entity*) { return 4.0f; }
  void Say(vix::PoolString) {}
  bool Ready() const { return true; }
  void Fade(float, vix::PoolString) {}
  void Dump() const {}

  // Side effects that outlive a call. A test reads enabled and placed to see that an invocation
  // reached this very object with its arguments intact.
  bool enabled = false;
  int resets = 0;
  float placed = 0;
};

// Enters every method under the name FindFunctor is later asked for. The binding test expects
// exactly 12 entries, so adding or removing a line here means changing that count too.
void WorldLike::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("IsPlayer", MakeObjectFunctor(&WorldLike::IsPlayer));
  d.AddFunctor("Enable", MakeObjectFunctor(&WorldLike::Enable));
  d.AddFunctor("Reset", MakeObjectFunctor(&WorldLike::Reset));
  d.AddFunctor("Same", MakeObjectFunctor(&WorldLike::Same));
  d.AddFunctor("Between", MakeObjectFunctor(&WorldLike::Between));
  d.AddFunctor("Place", MakeObjectFunctor(&WorldLike::Place));
  d.AddFunctor("Offset", MakeObjectFunctor(&WorldLike::Offset));
  d.AddFunctor("Distance", MakeObjectFunctor(&WorldLike::Distance));
  d.AddFunctor("Say", MakeObjectFunctor(&WorldLike::Say));
  d.AddFunctor("Ready", MakeObjectFunctor(&WorldLike::Ready));
  d.AddFunctor("Fade", MakeObjectFunctor(&WorldLike::Fade));
  d.AddFunctor("Dump", MakeObjectFunctor(&WorldLike::Dump));
}

} // namespace enttest

VIX_RTTI_IMPLEMENT(enttest::WorldLike, "TestWorldLike");

namespace {

using namespace enttest;
using vix::reflect::BidirectionalSerializer;

class BindingTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    // The tests that load shared_crate or crate_archetype.qsx read them from the data folder, so
    // it has to be chosen before their bodies run.
    UseDataFolder();
  }
};

// Writes the pointer after entering the entity in the writer's table, and
// reads it back with the entity entered in the reader's table.
template <typename Writer, typename Reader>
vix::ent::Entity* RoundTrip(vix::ent::Entity* known, vix::ent::Entity* value) {
  // Declared outside the block so that it outlives the writer and its stream, both of which are
  // destroyed before the text is read.
  vix::ResizableString text;
  {
    vix::stream::ResizableStringOutputStream output(text);
    Writer writer(output);
    // The entity is the first object entered on both sides, so a reference written by one
    // serializer resolves to the same address in the other.
    writer.ReferenceObject(known);
    BidirectionalSerializer bidi(writer);
    // Writing passes the source as the first argument and null as the destination; the read below
    // swaps the two.
    vix::reflect::Serialize<vix::ent::Entity*>(&value, nullptr, bidi);
    EXPECT_TRUE(bidi.Succeeded());
  }
  // Built from pointer and length, because the binary form may contain zero bytes that would cut a
  // C string short.
  std::string written(text.c_str(), text.length());
  // The XML writer marks the entered object with its id attribute, which
  // belongs to no element here.
  if constexpr (std::is_same_v<Writer, vix::reflect::serialize::XMLSerializer>)
    written.erase(0, written.find('<'));
  vix::stream::StringInputStream input(vix::PieceString(written.data(), written.size()));
  Reader reader(input);
  reader.ReferenceObject(known);
  // Address 1 is neither null nor an entity, so a read that leaves the pointer untouched fails the
  // null expectations as well as the others.
  vix::ent::Entity* out = reinterpret_cast<vix::ent::Entity*>(1);
  BidirectionalSerializer bidi(reader);
  vix::reflect::Serialize<vix::ent::Entity*>(nullptr, &out, bidi);
  // EXPECT rather than ASSERT, since a fatal gtest assertion returns void and cannot stand in a
  // function that returns a pointer.
  EXPECT_TRUE(bidi.Succeeded());
  return out;
}

TEST_F(BindingTest, AnEntityPointerRoundTripsThroughBothForms) {
  vix::ent::EntData description;
  vix::ent::SceneInst scene;
  vix::ent::Entity entity(&description, &scene);
  using namespace vix::reflect::serialize;
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // between the template arguments.
  EXPECT_EQ((RoundTrip<XMLSerializer, XMLDeserializer>(&entity, &entity)), &entity);
  EXPECT_EQ((RoundTrip<BinarySerializer, BinaryDeserializer>(&entity, &entity)), &entity);
  // The entity is entered in both tables here too, so the null result has to come from the written
  // null and not from an empty table.
  EXPECT_EQ((RoundTrip<XMLSerializer, XMLDeserializer>(&entity, nullptr)), nullptr);
  EXPECT_EQ((RoundTrip<BinarySerializer, BinaryDeserializer>(&entity, nullptr)), nullptr);
}

TEST_F(BindingTest, AReferenceOfTheWrongClassStops) {
  vix::ent::EntData description;
  description.SetName("box");
  std::string text = WriteXml(description);
  // Captures text by reference, so the call further down reads the wrapped form assigned after
  // this lambda is made.
  auto read = [&] {
    vix::stream::StringInputStream input(vix::PieceString(text.c_str(), text.size()));
    vix::reflect::serialize::XMLDeserializer reader(input);
    vix::ent::Archetype* archetype = nullptr;
    BidirectionalSerializer bidi(reader);
    // The text describes an EntData while the target is an Archetype pointer, so the conversion
    // must stop at the assertion instead of storing a pointer of the wrong type.
    vix::reflect::Serialize<vix::ent::Archetype*>(nullptr, &archetype, bidi);
  };
  // The object command read as a reference: wrap it the way references are written.
  text = "<reference category='ObjectClass'>" + text + "</reference>";
  // The read runs in a child process that has to die with this condition in its error output; the
  // test process itself goes on.
  EXPECT_DEATH(read(), vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

TEST_F(BindingTest, TheWorldControllerSignaturesBind) {
  WorldLike world;
  auto& d = WorldLike::GetClassStatic()->Description();
  EXPECT_EQ(d.Functors().size(), 12u);
  // The caller owns the invocation that CreateInvokation returns, hence the unique_ptr.
  std::unique_ptr<vix::reflect::IInvokation> call(d.FindFunctor("Enable")->CreateInvokation());
  // GetParamAddress is untyped, so the cast must name a tuple of exactly the method's parameter
  // types in order. Enable(bool) gives tuple<bool>; another type here would be undefined
  // behaviour.
  std::get<0>(*static_cast<std::tuple<bool>*>(call->GetParamAddress())) = true;
  d.FindFunctor("Enable")->Invoke(&world, call.get());
  EXPECT_TRUE(world.enabled);
  std::unique_ptr<vix::reflect::IInvokation> place(d.FindFunctor("Place")->CreateInvokation());
  // Counts the declared parameters only: one entity and three floats. The object called on is
  // handed to Invoke separately.
  EXPECT_EQ(place->GetNumParameters(), 4);
  // Element 0 is the entity and element 1 is x, so 6.0f must turn up in world.placed. The other
  // elements are not set, as Place ignores them.
  std::get<1>(*static_cast<std::tuple<vix::ent::Entity*, float, float, float>*>(
      place->GetParamAddress())) = 6.0f;
  d.FindFunctor("Place")->Invoke(&world, place.get());
  EXPECT_EQ(world.placed, 6.0f);
  vix::ent::LinkEntityPackage();
}

TEST_F(BindingTest, SharedArchetypesLoadFromTheArchetypeFolder) {
  vix::ent::ArchetypeAssetLoader probe;
  // Fatal, because the next two lines index into the list.
  ASSERT_EQ(probe.GetExtensions().size(), 2u);
  EXPECT_STREQ(probe.GetExtensions()[0].c_str(), ".qsx");
  EXPECT_STREQ(probe.GetExtensions()[1].c_str(), ".qsb");
  auto* asset = vix::asset::DeclareAsset<vix::ent::ArchetypeAsset>("shared_crate");
  ASSERT_NE(asset, nullptr);
  // The bare name given to DeclareAsset comes back with the archetype folder in front of it.
  EXPECT_STREQ(asset->GetName().c_str(), "data://archetypes/shared_crate");
  EXPECT_TRUE(asset->Load());
  ASSERT_NE(asset->GetArchetype(), nullptr);
  EXPECT_STREQ(asset->GetArchetype()->GetName().c_str(), "ReferencedArchetype");
  // Two references share it; both compose full sets; one without asset composes nothing.
  vix::ent::ReferenceArchetype first, second, none;
  first.SetAsset(asset);
  second.SetAsset(asset);
  vix::ent::EntData description;
  vix::ent::SceneInst scene;
  // Each reference gets an entity of its own. The second must compose two components just as the
  // first did, which shows that composing does not use up the shared archetype.
  for (vix::ent::ReferenceArchetype* reference : {&first, &second, &none}) {
    vix::ent::Entity entity(&description, &scene);
    reference->ComposeEntity(&entity);
    EXPECT_EQ(entity.GetComponents().GetComponents().size(), reference == &none ? 0u : 2u);
    // The log is shared, so entries left by composing are dropped and only those of StartEntity
    // are compared.
    Log().clear();
    vix::TMatrix4<float> start;
    reference->StartEntity(&scene, start, &entity);
    // The order matters: the entity is stopped first, then its components start, and the
    // archetype's own start hook comes last. The reference without an asset logs nothing at all.
    EXPECT_EQ(Log(), reference == &none ? "" : "stopentity;start:shared;start:composed;startentity;");
  }
}

// Archetype assets whose archetypes are references naming each other (a
// ring, or one naming itself) leave a reference into the ring forwarding
// nothing, with an error line, instead of handing the work round for ever.
TEST_F(BindingTest, AReferenceIntoARingOfReferencesForwardsNothing) {
  vix::ent::ArchetypeAsset a, b, self;
  vix::ent::ReferenceArchetype in_a, in_b, in_self, into_ring, into_self;
  a.SetArchetype(&in_a);
  b.SetArchetype(&in_b);
  self.SetArchetype(&in_self);
  // An asset holds a reference and the reference names the next asset, so the ring runs a, in_a,
  // b, in_b and back to a, while self and in_self lead straight back to each other.
  in_a.SetAsset(&b);
  in_b.SetAsset(&a);
  in_self.SetAsset(&self);
  into_ring.SetAsset(&a);
  into_self.SetAsset(&self);
  vix::ent::EntData description;
  vix::ent::SceneInst scene;
  // Covers a reference leading into the ring from outside, one leading into the self-naming asset,
  // and in_a, which is itself part of the ring.
  for (vix::ent::ReferenceArchetype* reference : {&into_ring, &into_self, &in_a}) {
    EXPECT_EQ(reference->Forwarded(), nullptr);
    testing::internal::CaptureStdout();
    reference->DoCompose();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ERROR: reference archetype"), std::string::npos) << printed;
    vix::ent::Entity entity(&description, &scene);
    reference->ComposeEntity(&entity);
    Log().clear();
    vix::TMatrix4<float> start;
    reference->StartEntity(&scene, start, &entity);
    // Not even the stop entry that opens a normal start appears, so nothing was forwarded.
    EXPECT_EQ(Log(), "");
  }
  // A reference to a reference that ends in an archetype forwards to it.
  vix::ent::ArchetypeAsset end;
  vix::ent::ReferenceArchetype in_end, to_end;
  auto* shared = vix::asset::DeclareAsset<vix::ent::ArchetypeAsset>("shared_crate");
  ASSERT_NE(shared, nullptr);
  ASSERT_TRUE(shared->Load());
  in_end.SetAsset(shared);
  end.SetArchetype(&in_end);
  to_end.SetAsset(&end);
  // Forwarded gives the next archetype on the way, in_end, and not the crate archetype at the end
  // of the chain.
  EXPECT_EQ(to_end.Forwarded(), &in_end);
}

TEST_F(BindingTest, BinaryArchetypeFilesAreReadInTheBinaryForm) {
  vixtest::TempFolder folder;
  // The binary file is made from the XML one at run time, so the two forms cannot drift apart.
  auto source = LoadTyped<TestArchetype>(DataPath("crate_archetype.qsx"));
  vix::ResizableString bytes;
  {
    vix::stream::ResizableStringOutputStream output(bytes);
    vix::reflect::serialize::BinarySerializer writer(output);
    source->Write(writer);
  }
  folder.Write("archetypes/binary_crate.qsb", std::string(bytes.c_str(), bytes.length()));
  // A well-formed object file whose object is not an archetype, for the refusal below.
  folder.Write("archetypes/group.qsx", "<object type='Ent3dSceneGroup' id='0'></object>");
  vix::ent::ArchetypeAssetLoader loader;
  vix::ent::ArchetypeAsset asset;
  asset.SetName(vix::AddPooledString("binary_crate"));
  EXPECT_TRUE(loader.LoadAsset(&asset, vix::file::Path((folder / "archetypes/binary_crate.qsb").c_str())));
  ASSERT_NE(asset.GetArchetype(), nullptr);
  // The test takes over the loaded archetype and deletes it when it ends.
  std::unique_ptr<vix::ent::Archetype> loaded(asset.GetArchetype());
  // The pool size of 3 and the four components come from crate_archetype.qsx; changing that file
  // means changing these numbers.
  EXPECT_EQ(loaded->GetEntityPoolSize(), 3);
  EXPECT_EQ(loaded->GetComponentDataTable().GetComponents().size(), 4u);

  vix::ent::ArchetypeAsset wrong;
  // One capture spans both failing loads, so the check below is met by an error line from either
  // of them.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(loader.LoadAsset(&wrong, vix::file::Path((folder / "archetypes/group.qsx").c_str())));
  EXPECT_FALSE(loader.LoadAsset(&wrong, vix::file::Path((folder / "archetypes/missing.qsx").c_str())));
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(wrong.GetArchetype(), nullptr);
  EXPECT_NE(printed.find("ERROR: "), std::string::npos);
}

} // namespace
