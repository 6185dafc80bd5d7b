// The component tree: naming, child operations, lookups and object paths.
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "pkg/chsm/objectpath.h"
#include "vix/reflect/Description.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vix::chsm;
using vix::ObjectPath;

// Machine > Trigger > {Swap, On}; Machine > Root.
class Tree : public ::testing::Test {
protected:
  // Builds the tree top to bottom in a fixed child order, which the tests rely on: Swap is child 0
  // and On child 1 of the trigger, while the trigger is child 0 of the machine and Root child 1.
  void SetUp() override {
    mMachine = new Machine;
    mTrigger = new Trigger("Trigger", false);
    mSwap = new Trigger("Swap", false);
    mOn = new Trigger("On", false);
    mTrigger->AddChild(mSwap);
    mTrigger->AddChild(mOn);
    mMachine->AddChild(mTrigger);
    mRoot = new State("Root", nullptr);
    mMachine->AddChild(mRoot);
  }
  // Frees what still hangs below the machine. A component that a test has taken out of the tree is
  // out of reach here, so the test must delete it itself.
  void TearDown() override { DestroyTree(mMachine); }

  Machine* mMachine;
  Trigger* mTrigger;
  Trigger* mSwap;
  Trigger* mOn;
  State* mRoot;
};

TEST_F(Tree, UnnamedChildrenTakeTheirClassNameAndClashesGetANumber) {
  auto* a = new Trigger();
  auto* b = new Trigger();
  mTrigger->AddChild(a);
  mTrigger->AddChild(b);
  // The number is given even when the bare class name is free: no child of this parent is called
  // "Trigger", yet the first unnamed one becomes "Trigger1".
  EXPECT_STREQ(a->GetName().c_str(), "Trigger1");
  EXPECT_STREQ(b->GetName().c_str(), "Trigger2");
  auto* swap = new Trigger("Swap", false);
  mTrigger->AddChild(swap);
  EXPECT_STREQ(swap->GetName().c_str(), "Swap1");
  auto* state = new State();
  mMachine->AddChild(state);
  EXPECT_STREQ(state->GetName().c_str(), "State1");
  // SetName refuses a name the parent already holds, silently.
  swap->SetName("On");
  EXPECT_STREQ(swap->GetName().c_str(), "Swap1");
  swap->SetName("Off");
  EXPECT_STREQ(swap->GetName().c_str(), "Off");
}

TEST_F(Tree, ChildOperations) {
  auto* extra = new Trigger("Extra", false);
  EXPECT_TRUE(mTrigger->InsertChild(99, extra)); // beyond the count: appended
  EXPECT_EQ(mTrigger->GetChild(2), extra);
  EXPECT_FALSE(mTrigger->InsertChild(0, extra)); // already a child
  EXPECT_EQ(mTrigger->GetChildCount(), 3u);
  EXPECT_EQ(mTrigger->IndexOfChild(extra), 2);
  EXPECT_EQ(extra->GetIndexInParent(), 2);
  // Zero is also the index of a real first child, so this result cannot tell membership; the
  // parentless machine below gets 0 in the same way.
  EXPECT_EQ(mTrigger->IndexOfChild(mRoot), 0); // not a child
  EXPECT_EQ(mMachine->GetIndexInParent(), 0);
  EXPECT_EQ(mTrigger->GetChild(3), nullptr);
  // Moving to another parent takes it out of the first list.
  EXPECT_TRUE(mRoot->InsertChild(0, extra));
  // Back from three children to two: one InsertChild call on the new parent does the whole move,
  // with no removal by the caller.
  EXPECT_EQ(mTrigger->GetChildCount(), 2u);
  EXPECT_EQ(extra->GetParent(), mRoot);
  // Coming back at index 0 shifts the others up, so Swap moves from 0 to 1.
  EXPECT_TRUE(mTrigger->InsertChild(0, extra));
  EXPECT_EQ(mTrigger->GetChild(0), extra);
  EXPECT_EQ(mTrigger->GetChild(1), mSwap);
  EXPECT_EQ(mTrigger->RemoveChildAt(0), extra);
  EXPECT_EQ(mTrigger->RemoveChildAt(7), nullptr);
  // Membership is decided by the parent's list, not by the child's link, which still names the
  // trigger after the removal.
  EXPECT_FALSE(mTrigger->RemoveChild(extra));
  EXPECT_EQ(extra->GetParent(), mTrigger); // the caller resets the link
  EXPECT_TRUE(mOn->RemoveFromParent());
  EXPECT_FALSE(mMachine->RemoveFromParent());
  // Extra and On are both gone, which leaves Swap alone.
  EXPECT_EQ(mTrigger->GetChildCount(), 1u);
  // Both are out of the tree, so TearDown will not free them.
  delete extra;
  delete mOn;
}

TEST_F(Tree, FindChildTakesTheLastMatch) {
  auto* first = new Trigger("Twin", false);
  mTrigger->AddChild(first);
  // A file may hold two children of one name; the item writer does not rename.
  auto* second = new Trigger("Twin", false);
  // Swap, On and the first Twin fill slots 0 to 2; the resize opens slot 3, which must exist
  // before SetChildItem may write to it.
  mTrigger->ResizeChildren(4);
  vix::Object* object = second;
  mTrigger->SetChildItem(object, 3);
  EXPECT_EQ(second->GetParent(), mTrigger);
  // The twins sit at 2 and 3, and the lookup returns the one at 3.
  EXPECT_EQ(mTrigger->FindChild(vix::AddPooledString("Twin")), second);
  EXPECT_EQ(mTrigger->FindChild(vix::AddPooledString("Nobody")), nullptr);
}

TEST_F(Tree, PathsAndLookupsByPath) {
  EXPECT_STREQ(mSwap->GetPath().c_str(), "/Machine/Trigger/Swap");
  EXPECT_STREQ(mMachine->GetPath().c_str(), "/Machine");
  EXPECT_EQ(mSwap->GetRoot(), mMachine);
  EXPECT_EQ(mMachine->GetRoot(), mMachine);
  struct {
    const char* path;
    Component* found;
  } const cases[] = {
      {"/Machine/Trigger/Swap", mSwap},
      {"Machine/Trigger/Swap", mSwap},
      {"/Machine", mMachine},
      {"/Trigger/Swap", nullptr},
      {"", nullptr},
      {"/", nullptr},
      {"/Machine.Trigger", nullptr},
      {"/Machine[0]", nullptr},
      {"/Machine/Nobody", nullptr},
      {"/Machine/Root", mRoot},
  };
  // The leading slash is optional, but the first element must name the machine itself. Elements
  // after a dot or in brackets match no child, so those paths find nothing even where the name
  // exists.
  for (const auto& c : cases)
    EXPECT_EQ(mMachine->FindByPath(c.path), c.found) << c.path;
}

TEST_F(Tree, AnOverlongPathIsEmptyWithAWarning) {
  Component* parent = mRoot;
  std::string expected = "/Machine/Root";
  // Thirty levels of ten-character names pass 256 characters.
  Component* deepest = nullptr;
  for (int i = 0; i < 30; ++i) {
    char name[24]; // room for any int
    std::snprintf(name, sizeof(name), "Level%04d", i);
    auto* child = new State(name, nullptr);
    parent->AddChild(child);
    parent = child;
    // Each level adds ten characters, the slash and nine of name. From the 13 of "/Machine/Root",
    // 24 levels make 253 and the next would make 263, so the last path that fits ends in
    // Level0023.
    if (expected.size() + 10 <= ObjectPath::kMaxLength) {
      expected += std::string("/") + name;
      deepest = child;
    }
  }
  EXPECT_STREQ(deepest->GetPath().c_str(), expected.c_str());
  std::string printed;
  vix::PoolString path;
  // All thirty levels come to 313 characters. The result is empty rather than a shortened path,
  // which could name a different component.
  printed = chsmtest::CaptureOutput([&] { path = parent->GetPath(); });
  EXPECT_STREQ(path.c_str(), "");
  EXPECT_EQ(printed.rfind("WARNING: ", 0), 0u) << printed;
}

TEST_F(Tree, VisitCallsEnterAndLeaveAroundTheChildren) {
  struct Recorder : Component::IVisitor {
    std::string text;
    void Enter(Component* c) override { text += std::string("<") + c->GetName().c_str(); }
    void Leave(Component* c) override { text += std::string(c->GetName().c_str()) + ">"; }
  } recorder;
  mMachine->Visit(recorder);
  // A leaf shows its name twice because Enter and Leave run back to back when there are no
  // children between them.
  EXPECT_EQ(recorder.text, "<Machine<Trigger<SwapSwap><OnOn>Trigger><RootRoot>Machine>");
}

TEST(ObjectPath, ElementsKindsAndEdits) {
  struct {
    const char* text;
    std::string elements;
  } const cases[] = {
      {"/a/b", "/a /b"},
      {"a.b[c]/d", "/a .b [c /d"},
      {".x", ".x"},
      {"[3]", "[3"},
      {"[3]/x", "[3 /x"},
      {"", ""},
      {"/", ""},
      {"/a]b", "/a /b"}, // "]" ends the first name only; the next keeps the slash kind
  };
  for (const auto& c : cases) {
    ObjectPath path(c.text);
    std::string elements;
    for (ObjectPath::Iterator it = path.Begin(); it.IsValid(); it.Next()) {
      // Indexed by the kind's value, so the order must follow the enumeration: none, slash, dot,
      // bracket. A first name without a separator counts as slash kind.
      const char kinds[] = {'?', '/', '.', '['};
      elements += (elements.empty() ? "" : " ") + std::string(1, kinds[it.GetKind()]) +
                  std::string(it.GetName().data(), it.GetName().length());
    }
    EXPECT_EQ(elements, c.elements) << c.text;
  }
  EXPECT_EQ(ObjectPath("/a/b[c]").GetLastKind(), ObjectPath::EPATH_BRACKET);
  EXPECT_EQ(ObjectPath("").GetLastKind(), ObjectPath::EPATH_NONE);
  EXPECT_STREQ(ObjectPath("/a/b[c]").GetParentPath().c_str(), "/a/b");
  EXPECT_STREQ(ObjectPath("/a/b").GetParentPath().c_str(), "/a");
  EXPECT_STREQ(ObjectPath("").GetParentPath().c_str(), "");
  EXPECT_STREQ(ObjectPath("/a").Append(ObjectPath::EPATH_DOT, "b").c_str(), "/a.b");
  EXPECT_STREQ(ObjectPath("/a").Append(ObjectPath::EPATH_BRACKET, "2").c_str(), "/a[2]");
  EXPECT_STREQ(ObjectPath("/a").Append(ObjectPath::EPATH_SLASH, "c").c_str(), "/a/c");
  EXPECT_STREQ(ObjectPath("/a").Append(ObjectPath::EPATH_NONE, "c").c_str(), "/a");
  // The cast picks the constructor that takes a component; a bare nullptr would fit the text one
  // as well.
  EXPECT_STREQ(ObjectPath(static_cast<const Component*>(nullptr)).c_str(), "");
}

TEST(ObjectPath, TextsAreCutTo256Characters) {
  std::string exact = "/" + std::string(255, 'x');
  EXPECT_EQ(ObjectPath(exact.c_str()).length(), 256u);
  std::string longer = exact + "/tail";
  ObjectPath cut(longer.c_str());
  EXPECT_EQ(std::string(cut.c_str()), exact);
  // The path is already full, so nothing of the appended element is kept.
  EXPECT_EQ(ObjectPath(exact.c_str()).Append(ObjectPath::EPATH_SLASH, "more").length(), 256u);
}

TEST(ObjectPathDeathTest, AnUnmatchedBracketStops) {
  // Built outside the death check: an unmatched bracket is accepted here and stops the program
  // only when the path is walked.
  ObjectPath path("/a[b");
  EXPECT_DEATH(
      {
        for (ObjectPath::Iterator it = path.Begin(); it.IsValid(); it.Next()) {
        }
      },
      vixtest::AssertMessage("Bad Path!, unmatched []"));
  Machine machine;
  // FindByPath walks the same elements and stops too, whereas the closed "/Machine[0]" merely
  // finds nothing.
  EXPECT_DEATH(machine.FindByPath("/Machine[0"), vixtest::AssertMessage("Bad Path!, unmatched []"));
}

TEST(ComponentDeathTest, ChildrenItemsCheckTheirIndex) {
  Machine machine;
  vix::Object* out = nullptr;
  // An empty machine makes index 0 the first invalid one. Unlike GetChild, which answers null
  // beyond the end, the item accessors assert.
  EXPECT_DEATH(machine.GetChildItem(out, 0), vixtest::AssertCondition("index < mChildren.size()"));
  EXPECT_DEATH(machine.SetChildItem(out, 0), vixtest::AssertCondition("index < mChildren.size()"));
}

TEST(Component, ReflectsNameAndChildren) {
  auto* clazz = Component::GetClassStatic();
  EXPECT_STREQ(clazz->Name().c_str(), "Component");
  // Machine files spell these property names and the class names below, so renaming one would
  // break reading them.
  EXPECT_NE(clazz->Description().FindProperty("Name"), nullptr);
  EXPECT_NE(clazz->Description().FindProperty("Children"), nullptr);
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  auto* component = static_cast<Component*>(made.get());
  // The class name is not given at construction; an unnamed component gets its name when it is
  // added to a parent.
  EXPECT_FALSE(component->GetName().IsSet());
  EXPECT_EQ(component->GetChildCount(), 0u);
  EXPECT_STREQ(Machine::GetClassStatic()->Name().c_str(), "Machine");
  EXPECT_STREQ(Trigger::GetClassStatic()->Name().c_str(), "Trigger");
  EXPECT_STREQ(State::GetClassStatic()->Name().c_str(), "State");
}

} // namespace
