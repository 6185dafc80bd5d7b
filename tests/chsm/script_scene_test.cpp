// Names of statements resolved against a running scene through the self
// context: "Scene", "Entity" and entity names.
#include "script_testing.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "pkg/script/script.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using vix::script::IntrinsicNameResolver;
using vix::script::ScriptSelfContext;

// Builds a small scene of two entities for each test, so that names can be resolved against real
// objects and compared by address.
class ScriptSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    scripttest::InitializeClassesOnce();
    // The second name begins with "Entity" on purpose: it shows that the prefix wins over an
    // entity of that very name.
    for (const char* name : {"box", "EntityBox"}) {
      auto* description = new vix::ent::EntData();
      description->SetName(name);
      data.AddSceneObject(description);
    }
    scene = std::make_unique<vix::ent::SceneInst>(&data);
    testing::internal::CaptureStdout();
    // The scene is built from the descriptions added above, so they must be in place first.
    // FindEntity is used only after this call; what composing prints is of no interest here and is
    // dropped.
    scene->ComposeEntities();
    testing::internal::GetCapturedStdout();
  }

  // A ping component added to the entity of that name.
  vix::ent::ComponentInst* AddPing(const char* name) {
    // The name must be one of the two made in SetUp, since the entity found is used without a null
    // check.
    vix::ent::Entity* entity = scene->FindEntity(vix::AddPooledString(name));
    vix::ent::ComponentInst* component = ping.CreateComponent(entity);
    entity->GetComponents().AddComponent(component);
    return component;
  }

  // Resolves under whatever self context is current and keeps what was printed. Each call replaces
  // the earlier text, so a check of "printed" speaks of the latest name alone.
  vix::Object* Resolve(const char* name) {
    testing::internal::CaptureStdout();
    vix::Object* object = resolver.Resolve(name);
    printed = testing::internal::GetCapturedStdout();
    return object;
  }

  scripttest::ScriptPingData ping; // outlives the scene's components
  vix::ent::SceneData data;
  // Members are destroyed in reverse order, so the scene goes before the data it was built from.
  std::unique_ptr<vix::ent::SceneInst> scene;
  IntrinsicNameResolver resolver;
  std::string printed;
};

TEST_F(ScriptSceneTest, NamesResolveThroughTheSelfEntity) {
  vix::ent::Entity* box = scene->FindEntity(vix::AddPooledString("box"));
  vix::ent::Entity* entity_box = scene->FindEntity(vix::AddPooledString("EntityBox"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(entity_box, nullptr);
  ScriptSelfContext self(box);
  // The scene is reached by way of the self entity; under a self that is no entity the same name
  // fails.
  EXPECT_EQ(Resolve("Scene"), scene.get());
  EXPECT_EQ(Resolve("Entity"), box);
  EXPECT_EQ(Resolve("box"), box);
  // A name that begins with "Entity" always means the self entity.
  EXPECT_EQ(Resolve("EntityBox"), box);
  // With an entity as self, an unknown name gives null without any message.
  EXPECT_EQ(Resolve("nobody"), nullptr);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(Resolve("Entity.NoSuchClass"), nullptr);
  EXPECT_EQ(Resolve("box.NoSuchClass"), nullptr);
  EXPECT_EQ(Resolve("Script"), &vix::script::ScriptIntrinsicExecutor::Instance());
  EXPECT_EQ(Resolve("Math"), &vix::script::MathIntrinsicExecutor::Instance());
  EXPECT_EQ(Resolve("Invokation"), nullptr);
}

TEST_F(ScriptSceneTest, ComponentNamesFindTheEntitysComponentOfThatClass) {
  vix::ent::Entity* box = scene->FindEntity(vix::AddPooledString("box"));
  vix::ent::Entity* entity_box = scene->FindEntity(vix::AddPooledString("EntityBox"));
  ASSERT_NE(box, nullptr);
  vix::ent::ComponentInst* component = AddPing("box");
  vix::ent::ComponentInst* other = AddPing("EntityBox");
  {
    // The inner block ends this context before the one for the other entity begins, so the two are
    // not nested.
    ScriptSelfContext self(box);
    EXPECT_EQ(Resolve("Entity.ScriptPingInst"), component);
    // A base class of the component's class finds it too.
    EXPECT_EQ(Resolve("Entity.ComponentInst"), component);
    EXPECT_EQ(Resolve("box.ScriptPingInst"), component);
    EXPECT_EQ(Resolve("Entity.ScriptPingData"), nullptr); // the data class names no instance
    EXPECT_EQ(printed, "");
    testing::internal::CaptureStdout();
    // The comma joins two calls in one script. Both names lead to the same component, so its line
    // appears twice.
    EXPECT_TRUE(vix::script::CompileAndRunScript("Entity.ScriptPingInst:Ping(), box.ScriptPingInst:Ping()"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ping box\nping box\n");
  }
  ScriptSelfContext self(entity_box);
  // The same text now finds the other component, because "Entity" follows the current self.
  EXPECT_EQ(Resolve("Entity.ScriptPingInst"), other);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(vix::script::CompileAndRunScript("Entity.ScriptPingInst:Ping()"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ping EntityBox\n");
}

TEST_F(ScriptSceneTest, ASelfThatIsNoEntity) {
  ScriptSelfContext self(&scripttest::Probe());
  EXPECT_EQ(Resolve("Scene"), nullptr);
  EXPECT_EQ(printed, "ERROR: Could not resolve 'Scene' in scripts!\n");
  // Without an entity there are no components to search, so the part after the dot has no effect
  // and the self object itself comes back.
  EXPECT_EQ(Resolve("Entity.Anything"), &scripttest::Probe());
  EXPECT_EQ(Resolve("box"), nullptr);
  EXPECT_EQ(printed, "ERROR: IntrinsicNameResolver: failed to resolve name\n");
  // Nested inside the first context, this one has no self at all, so "Entity" fails here where it
  // found the probe before.
  ScriptSelfContext none(nullptr);
  EXPECT_EQ(Resolve("Entity"), nullptr);
  EXPECT_EQ(printed, "ERROR: Could not resolve 'Entity' in scripts!\n");
}

// A name taken apart once finds, under each self, what Resolve finds there:
// nothing of one self is kept for the next.
TEST_F(ScriptSceneTest, ANamePreparedOnceFindsWhatResolveFindsUnderEachSelf) {
  vix::ent::Entity* box = scene->FindEntity(vix::AddPooledString("box"));
  vix::ent::Entity* entity_box = scene->FindEntity(vix::AddPooledString("EntityBox"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(entity_box, nullptr);
  vix::ent::ComponentInst* box_ping = AddPing("box");
  vix::ent::ComponentInst* entity_box_ping = AddPing("EntityBox");
  const char* const names[] = {"Script",       "Math",          "Application",     "Invokation",
                               "Scene",        "Entity",        "EntityBox",       "Entity.ScriptPingInst",
                               "Entity.Nope",  "box",           "box.ScriptPingInst", "EntityBox.ScriptPingInst",
                               "box.Nope",     "nobody",        "nobody.ScriptPingInst", ""};
  // Prepared before the first context exists, so no self can have influenced what is stored.
  std::vector<IntrinsicNameResolver::Prepared> prepared;
  for (const char* name : names)
    prepared.emplace_back(vix::PieceString(name));
  struct Self {
    const char* what;
    vix::Object* self;
    bool context;
  };
  // The first row returns at the end: after a different entity, a non-entity and no self at all,
  // "box" must give the same answers as at the start. The flag tells a context with a null self
  // from having no context.
  const Self selves[] = {{"box", box, true},
                         {"EntityBox", entity_box, true},
                         {"no entity", &scripttest::Probe(), true},
                         {"null self", nullptr, true},
                         {"no context", nullptr, false},
                         {"box again", box, true}};
  for (const Self& self : selves) {
    // Destroyed at the end of each round, so one self is gone before the next is set. A null
    // pointer here means that no context is made.
    std::unique_ptr<ScriptSelfContext> context(self.context ? new ScriptSelfContext(self.self) : nullptr);
    for (size_t i = 0; i < std::size(names); ++i) {
      vix::Object* resolved = Resolve(names[i]);
      // Kept as a copy so that the messages of the two ways can be compared along with the objects
      // they find.
      const std::string resolvedPrinted = printed;
      testing::internal::CaptureStdout();
      vix::Object* found = resolver.Find(prepared[i]);
      const std::string foundPrinted = testing::internal::GetCapturedStdout();
      EXPECT_EQ(found, resolved) << self.what << ": " << names[i];
      EXPECT_EQ(foundPrinted, resolvedPrinted) << self.what << ": " << names[i];
      EXPECT_EQ(prepared[i].Text(), names[i]);
    }
  }
  // What each self finds, written out.
  ScriptSelfContext self(entity_box);
  // The indices are positions in the list of names, counted from 0, so a new name belongs at its
  // end.
  EXPECT_EQ(resolver.Find(prepared[7]), entity_box_ping);  // Entity.ScriptPingInst
  EXPECT_EQ(resolver.Find(prepared[10]), box_ping);        // box.ScriptPingInst
  EXPECT_EQ(resolver.Find(prepared[11]), entity_box);      // EntityBox.ScriptPingInst: begins with "Entity"
  EXPECT_EQ(resolver.Find(prepared[6]), entity_box);       // EntityBox: the self
  // Nesting a second context changes the answers of the same prepared names, which shows that the
  // self is looked up at each call.
  ScriptSelfContext inner(box);
  EXPECT_EQ(resolver.Find(prepared[7]), box_ping);
  EXPECT_EQ(resolver.Find(prepared[6]), box);
}

TEST_F(ScriptSceneTest, AnEntityCallCompilesUnderTheSelfContext) {
  vix::ent::Entity* box = scene->FindEntity(vix::AddPooledString("box"));
  ScriptSelfContext self(box);
  testing::internal::CaptureStdout();
  // The entity's own name and "Entity" mean the same object under this self, so both calls print
  // the same line.
  EXPECT_TRUE(vix::script::CompileAndRunScript("box:PrintName(), Entity:PrintName()"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "EntityName:box: \nEntityName:box: \n");
}

} // namespace
