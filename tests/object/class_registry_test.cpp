/*
 * Exercises the registry that maps names to class objects, together with the parent and sibling
 * links, casts and factories of those objects. SetUpTestSuite initialises the classes before the
 * first test, since names, aliases and links have to be in place for the lookups. The registry is
 * shared by the whole process: the initialisation test adds three classes that stay, while misuse
 * that stops the program is tried in death tests, whose child process takes the damage.
 */
#include "class_test_classes.h"
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/asset/AssetCategory.h"
#include "vix/asset/AssetClass.h"
#include "vix/object/ObjectCategory.h"
#include "vix/rtti/Category.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vixtest {
// A class that names itself in RTTI but derives straight from its base, so
// that it has no class object of its own.
class Forgetful : public TestBase {};
using ForgetfulRTTI = vix::rtti::RTTI<Forgetful, TestBase>;
} // namespace vixtest

// The last test calls InitializeClass by hand, and the template's static member needs a definition
// for that; VIX_RTTI_IMPLEMENT is not used for this class.
template <>
vixtest::ForgetfulRTTI::RTTIClassObjectType
    vixtest::ForgetfulRTTI::sClassObject(nullptr, nullptr);

namespace {

using vix::rtti::Class;
using namespace vixtest;

class ClassRegistry : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeClassesOnce(); }
};

std::string NameOf(const Class* clazz) {
  // No class and a class without a name both read as "", so a table can write "" for the parent of
  // a root.
  return clazz != nullptr && clazz->Name().IsSet() ? clazz->Name().c_str() : "";
}

TEST_F(ClassRegistry, FindsTheModelsOwnClassesByName) {
  struct Case {
    const char* name;
    Class* expected;
    const char* parent;
    const char* category;
  };
  // Going from a class to its category ends at ClassCategory, whose own class is itself. TestRoot
  // does not derive from Object, and its category is plain Class.
  const Case cases[] = {
      {"Class", Class::GetClassStatic(), "", "ClassCategory"},
      {"ClassCategory", vix::rtti::Category::GetClassStatic(), "Class", "ClassCategory"},
      {"ObjectClass", vix::object::ObjectClass::GetClassStatic(), "Class", "ClassCategory"},
      {"AssetClass", vix::asset::AssetClass::GetClassStatic(), "ObjectClass", "ClassCategory"},
      {"Object", vix::Object::GetClassStatic(), "", "ObjectClass"},
      {"Event", vix::event::Event::GetClassStatic(), "Object", "ObjectClass"},
      {"TestRoot", TestRoot::GetClassStatic(), "", "Class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Class* found = Class::FindClass(c.name);
    ASSERT_EQ(found, c.expected);
    EXPECT_EQ(NameOf(found), c.name);
    EXPECT_EQ(NameOf(found->Parent()), c.parent);
    // The class of a class object is its category.
    EXPECT_EQ(NameOf(found->GetClass()), c.category);
  }
}

TEST_F(ClassRegistry, OldAssetClassIsAnAliasOfAssetClass) {
  Class* asset_class = Class::FindClass("AssetClass");
  ASSERT_NE(asset_class, nullptr);
  EXPECT_EQ(Class::FindClass("OldAssetClass"), asset_class);
  EXPECT_STREQ(asset_class->Name().c_str(), "AssetClass");
  EXPECT_NE(dynamic_cast<vix::asset::AssetCategory*>(asset_class), nullptr);
}

TEST_F(ClassRegistry, UnknownNamesAreNotFoundAndNotPooled) {
  EXPECT_EQ(Class::FindClass("NoSuchClassAnywhere"), nullptr);
  // Asked after the lookup, since a FindClass that pooled its argument would leave the string to
  // be found here.
  EXPECT_FALSE(vix::FindPooledString("NoSuchClassAnywhere").IsSet());
  EXPECT_EQ(Class::FindClass(""), nullptr);
  // Case matters.
  EXPECT_EQ(Class::FindClass("object"), nullptr);
}

TEST_F(ClassRegistry, IsSubclassOfWalksTheParentChain) {
  struct Case {
    const Class* clazz;
    const Class* other;
    bool expected;
  };
  // The walk from TestDerived goes to TestBase, then Object, then null. The starting class counts
  // as its own subclass, and null is accepted as an ancestor even of a root, which has no parent.
  const Case cases[] = {
      {TestBase::GetClassStatic(), TestBase::GetClassStatic(), true},
      {TestDerived::GetClassStatic(), TestBase::GetClassStatic(), true},
      {TestDerived::GetClassStatic(), vix::Object::GetClassStatic(), true},
      {TestBase::GetClassStatic(), TestDerived::GetClassStatic(), false},
      {TestRoot::GetClassStatic(), OtherRoot::GetClassStatic(), false},
      {TestRoot::GetClassStatic(), vix::Object::GetClassStatic(), false},
      {TestRoot::GetClassStatic(), nullptr, true},
      {vix::Object::GetClassStatic(), nullptr, true},
      {vix::asset::AssetClass::GetClassStatic(), vix::object::ObjectClass::GetClassStatic(), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].clazz->IsSubclassOf(cases[i].other), cases[i].expected);
  }
}

TEST_F(ClassRegistry, CastReturnsTheObjectOnlyForItsClassAndAncestors) {
  TestEvent event;
  const vix::rtti::ICastable* const_event = &event;
  EXPECT_EQ(vix::Object::GetClassStatic()->Cast(static_cast<vix::rtti::ICastable*>(nullptr)), nullptr);
  EXPECT_EQ(vix::Object::GetClassStatic()->Cast(&event), &event);
  EXPECT_EQ(vix::event::Event::GetClassStatic()->Cast(&event), &event);
  EXPECT_EQ(vix::Object::GetClassStatic()->CastConst(const_event), const_event);
  // A class outside the object's own chain gives null; Cast does not stop the program as downcast
  // does.
  EXPECT_EQ(TestBase::GetClassStatic()->Cast(&event), nullptr);
  EXPECT_EQ(TestRoot::GetClassStatic()->Cast(const_event), nullptr);
}

TEST_F(ClassRegistry, DowncastKeepsNullAndMatchingObjects) {
  TestDerived derived;
  vix::Object* object = &derived;
  EXPECT_EQ(vix::rtti::downcast<TestBase*>(object), &derived);
  EXPECT_EQ(vix::rtti::downcast<const TestDerived*>(static_cast<const vix::Object*>(object)), &derived);
  EXPECT_EQ(vix::rtti::downcast<TestDerived*>(static_cast<vix::Object*>(nullptr)), nullptr);
}

TEST_F(ClassRegistry, DowncastToAnotherClassStopsTheProgram) {
  TestEvent event;
  vix::Object* object = &event;
  // Both types derive from Object, so the cast compiles and only the check at run time can tell
  // them apart.
  EXPECT_DEATH(vix::rtti::downcast<TestBase*>(object),
               AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

TEST_F(ClassRegistry, CreateObjectUsesTheFactory) {
  // CreateObject hands over a raw pointer that the caller must free, hence the unique_ptr.
  std::unique_ptr<vix::rtti::ICastable> object(Class::FindClass("Object")->CreateObject());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetClass(), vix::Object::GetClassStatic());

  std::unique_ptr<vix::rtti::ICastable> derived(Class::FindClass("TestDerived")->CreateObject());
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->GetClass(), TestDerived::GetClassStatic());
  EXPECT_NE(dynamic_cast<TestDerived*>(derived.get()), nullptr);
}

TEST_F(ClassRegistry, AbstractAndCategoryClassesHaveNoFactory) {
  // These names are all registered, so the null is due to the missing factory and not to a failed
  // lookup.
  for (const char* name : {"Event", "TestAbstract", "Class", "ObjectClass", "AssetClass"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Class::FindClass(name)->CreateObject(), nullptr);
  }
}

TEST_F(ClassRegistry, ANamelessClassCanBeCastToButNotCreatedByName) {
  // Reached through its type, because FindClass has no name to go by.
  Class* nameless = TestNameless::GetClassStatic();
  EXPECT_FALSE(nameless->Name().IsSet());
  EXPECT_FALSE(nameless->HasFactory());
  EXPECT_EQ(nameless->CreateObject(), nullptr);
  EXPECT_EQ(nameless->Parent(), vix::Object::GetClassStatic());
  TestNameless object;
  EXPECT_EQ(vix::Object::GetClassStatic()->Cast(&object), &object);
  EXPECT_EQ(nameless->Cast(&object), &object);
}

TEST_F(ClassRegistry, ClassesAreLinkedUnderTheirParents) {
  const Class* base = TestBase::GetClassStatic();
  ASSERT_EQ(base->FirstChild(), TestDerived::GetClassStatic());
  // The only child forms a ring of one.
  EXPECT_EQ(TestDerived::GetClassStatic()->NextSibling(), TestDerived::GetClassStatic());

  // Every direct subclass of Object is on Object's ring, each once.
  std::vector<const Class*> children;
  const Class* first = vix::Object::GetClassStatic()->FirstChild();
  ASSERT_NE(first, nullptr);
  const Class* child = first;
  // A ring has no null at its end, so the walk stops on coming back to first; the limit of 1000
  // ends it should the links never return there.
  do {
    EXPECT_EQ(child->Parent(), vix::Object::GetClassStatic());
    EXPECT_EQ(child->NextSibling()->PreviousSibling(), child);
    children.push_back(child);
    child = child->NextSibling();
  } while (child != first && children.size() < 1000);
  for (const Class* expected : {static_cast<const Class*>(vix::event::Event::GetClassStatic()),
                                static_cast<const Class*>(TestBase::GetClassStatic()),
                                static_cast<const Class*>(TestAbstract::GetClassStatic())})
    EXPECT_EQ(std::count(children.begin(), children.end(), expected), 1);
}

std::vector<std::string> gInitialised;

TEST_F(ClassRegistry, InitialisationRunsInReverseConstructionOrderOnce) {
  gInitialised.clear();
  // Static, because the class links go on pointing at these objects after the test ends.
  static Class a(nullptr, [] { gInitialised.push_back("A"); });
  static Class b(&a, [] { gInitialised.push_back("B"); });
  static Class c(&a, [] { gInitialised.push_back("C"); });
  // Each new class goes to the front of the pending list, so C runs first. Linking also adds at
  // the front: C, then B ahead of it.
  Class::InitializeClasses();
  EXPECT_EQ(gInitialised, (std::vector<std::string>{"C", "B", "A"}));
  // B was linked last, so it is A's first child, with C next in the ring.
  EXPECT_EQ(a.FirstChild(), &b);
  EXPECT_EQ(b.NextSibling(), &c);
  EXPECT_EQ(c.NextSibling(), &b);

  // The pending list is empty now: a second pass does nothing.
  Class::InitializeClasses();
  EXPECT_EQ(gInitialised.size(), 3u);
}

TEST_F(ClassRegistry, RunningAnInitialiserAgainChangesNothing) {
  Class* clazz = TestDerived::GetClassStatic();
  // The same class may take its own name again; another class taking it stops the program, as the
  // next test shows. The child link must not be added twice either.
  TestDerived::RTTIType::InitializeClass("TestDerived");
  EXPECT_EQ(Class::FindClass("TestDerived"), clazz);
  EXPECT_STREQ(clazz->Name().c_str(), "TestDerived");
  EXPECT_EQ(TestBase::GetClassStatic()->FirstChild(), clazz);
}

TEST_F(ClassRegistry, ADuplicateNameStopsTheProgramAndKeepsTheFirst) {
  // The duplicate is built inside the death statement, so the name clash stays out of this
  // process. The pattern leaves the rest of the line about the previous class open.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
      {
        static Class duplicate(nullptr, [] {});
        duplicate.SetName("Object");
      },
      "ERROR: Duplicate class name Object! previous class [^\n]*\n" + AssertCondition("false"));
}

TEST_F(ClassRegistry, ASecondAliasOfOneNameStopsTheProgram) {
  // Aliases and class names share one map, so a new alias collides with an existing alias and with
  // a class name alike.
  EXPECT_DEATH(Class::RegisterAlias("OldAssetClass", vix::Object::GetClassStatic()),
               AssertCondition("it == mClassMap.end()"));
  EXPECT_DEATH(Class::RegisterAlias("Object", vix::Object::GetClassStatic()),
               AssertCondition("it == mClassMap.end()"));
}

TEST_F(ClassRegistry, AClassSharingItsBasesClassObjectStopsTheProgram) {
  // Forgetful inherits GetClassStatic straight from TestBase, so both sides of the condition give
  // the same class object.
  EXPECT_DEATH(ForgetfulRTTI::InitializeClass("Forgetful"),
               AssertCondition("ClassType::GetClassStatic() != BaseType::GetClassStatic()"));
}

} // namespace
