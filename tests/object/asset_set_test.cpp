// Assets, asset classes and the levels of their asset sets.
#include "asset_test_classes.h"
#include "testing/death.h"

#include "vix/asset/AssetSet.h"
#include "vix/kernel/ring_dependency.h"
#include "vix/kernel/string_pool.h"

#include <gtest/gtest.h>

using namespace vixtest;
using vix::asset::Asset;
using vix::asset::AssetClass;
using vix::asset::AssetSet;
using vix::asset::AssetSetEntry;

namespace {

AssetSet& TestSet() { return TestAsset::GetClassStatic()->GetAssetSet(); }

// Counts the newest level alone; entries of the levels below it are not included.
size_t TopEntries(AssetSet& set) { return set.GetTopLevel()->Entries().size(); }

using AssetTest = AssetFixture;

TEST_F(AssetTest, DeclaringTwiceGivesTheSameAssetAndOneEntry) {
  // The test compares with this count and so does not depend on what the level held before.
  const size_t before = TopEntries(TestSet());
  TestAsset* first = Declare<TestAsset>("models/crate");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetName().c_str(), "models/crate");
  EXPECT_FALSE(first->IsLoaded());
  EXPECT_TRUE(TestAsset::sLoader.mLoaded.empty()) << "declaring loads nothing";

  TestAsset* second = Declare<TestAsset>("models/crate");
  EXPECT_EQ(second, first);
  EXPECT_EQ(TopEntries(TestSet()), before + 1);
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset("models/crate"), first);
  // The loader is picked when the name is declared, although nothing has been loaded yet.
  EXPECT_EQ(TestSet().FindEntry(first->GetName())->GetLoader(), &TestAsset::sLoader);
}

TEST_F(AssetTest, AnEntryIsFoundByItsTextPooledElsewhere) {
  TestAsset* asset = Declare<TestAsset>("models/barrel");
  ASSERT_NE(asset, nullptr);
  // The same text from a pool of its own: another pointer, an equal name.
  vix::StringPool elsewhere;
  const vix::PoolString copy = elsewhere.Add(vix::PieceString("models/barrel"));
  // If both pools gave the same pointer, the lookup below would prove nothing about comparing by
  // text.
  ASSERT_NE(copy.c_str(), asset->GetName().c_str());
  AssetSetEntry* entry = TestSet().FindEntry(copy);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetAsset(), asset);
  EXPECT_EQ(TestSet().FindEntry(asset->GetName()), entry);
  EXPECT_EQ(TestSet().FindAsset(elsewhere.Add(vix::PieceString("models/keg"))), nullptr);
}

TEST_F(AssetTest, EmptyAndUnknownNames) {
  // An empty name is refused with null and does not stop the program.
  EXPECT_EQ(Declare<TestAsset>(""), nullptr);
  // A text that was never pooled finds nothing, and is not pooled by looking.
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset("never/pooled/asset/name"), nullptr);
  // FindPooledString looks without adding, so it can show that the failed search left the pool
  // unchanged.
  EXPECT_FALSE(vix::FindPooledString("never/pooled/asset/name").IsSet());
}

TEST_F(AssetTest, DeclaringOnADerivedClassUsesItsOwnSet) {
  DerivedTestAsset* derived = Declare<DerivedTestAsset>("derived/one");
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->GetClass(), DerivedTestAsset::GetClassStatic());
  // A search on the base class does not reach into the set of the derived class.
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset("derived/one"), nullptr);
  EXPECT_EQ(DerivedTestAsset::GetClassStatic()->FindAsset("derived/one"), derived);
  EXPECT_STREQ(derived->GetType().c_str(), "DerivedTestAsset");
}

TEST_F(AssetTest, LoadAndIsLoadedGoThroughTheEntry) {
  TestAsset* asset = Declare<TestAsset>("tex/wall");
  EXPECT_TRUE(asset->Load());
  EXPECT_TRUE(asset->IsLoaded());
  EXPECT_TRUE(asset->Load()) << "loading again answers true at once";
  // One entry after two calls to Load: the second call did not reach the loader.
  EXPECT_EQ(TestAsset::sLoader.mLoaded, std::vector<std::string>{"tex/wall"});
  AssetSetEntry* entry = AssetSetEntry::Find(asset);
  ASSERT_NE(entry, nullptr);
  // An entry remembers the level that was on top when it was loaded. Popping levels later depends
  // on this.
  EXPECT_EQ(entry->GetLoadLevel(), TestSet().GetTopLevel());

  // An asset that was never declared has no entry.
  TestAsset loose;
  // Having a name is not enough. Load and IsLoaded look for the entry, and an asset made on the
  // stack has none.
  loose.SetName(vix::AddPooledString("tex/loose"));
  EXPECT_FALSE(loose.Load());
  EXPECT_FALSE(loose.IsLoaded());
}

TEST_F(AssetTest, LoadAssetDeclaresAndLoads) {
  TestAsset* asset = vix::asset::LoadAsset<TestAsset>("tex/floor");
  ASSERT_NE(asset, nullptr);
  mDeclared.insert(asset);
  EXPECT_TRUE(asset->IsLoaded());
  // The fixture's loader fails names that begin with "broken/". LoadAsset then returns null, but
  // the asset stays declared, which is why FindAsset can still fetch it for mDeclared below.
  TestAsset* broken = vix::asset::LoadAsset<TestAsset>("broken/floor");
  EXPECT_EQ(broken, nullptr);
  mDeclared.insert(TestAsset::GetClassStatic()->FindAsset("broken/floor"));
}

TEST_F(AssetTest, BulkLoadReportsWhetherAnythingLoaded) {
  AssetSet& set = TestSet();
  EXPECT_FALSE(set.Load(-1)) << "nothing declared yet";
  TestAsset* a = Declare<TestAsset>("bulk/a");
  TestAsset* broken = Declare<TestAsset>("broken/b");
  // No loader accepts this name. Declaring still succeeds, and the entry is left with a null
  // loader.
  TestAsset* noLoader = Declare<TestAsset>("unknown/c");
  EXPECT_EQ(set.FindEntry(noLoader->GetName())->GetLoader(), nullptr);

  // One success is enough for true, even though the other two entries could not be loaded.
  EXPECT_TRUE(set.Load(-1));
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_FALSE(broken->IsLoaded());
  EXPECT_FALSE(noLoader->IsLoaded());
  EXPECT_FALSE(noLoader->Load());
  EXPECT_FALSE(set.Load(-1)) << "a second call finds nothing new to load";

  EXPECT_TRUE(set.Unload(-1));
  EXPECT_FALSE(a->IsLoaded());
  // Unloading destroys what was loaded and nothing else: the failed entry and the one without a
  // loader are not passed to DestroyAsset.
  EXPECT_EQ(TestAsset::sLoader.mDestroyed, std::vector<std::string>{"bulk/a"});
  EXPECT_FALSE(set.Unload(-1));
}

// A bulk load, run until nothing more loads (a scene's pending assets), tries
// a failed entry once: a damaged file is read, and reported, once. Loading
// it by name tries again.
TEST_F(AssetTest, BulkLoadTriesAFailedEntryOnce) {
  AssetSet& set = TestSet();
  TestAsset* broken = Declare<TestAsset>("broken/once");
  AssetSetEntry* entry = set.FindEntry(broken->GetName());
  // The mark is set by a failed attempt, not by declaring.
  EXPECT_FALSE(entry->LoadFailed());
  Declare<TestAsset>("bulk/first");
  EXPECT_TRUE(set.Load(-1));
  EXPECT_TRUE(entry->LoadFailed());
  Declare<TestAsset>("bulk/second");
  EXPECT_TRUE(set.Load(-1)) << "a new entry still loads";
  // Nothing is left to do: both good entries are loaded, and the failed one is passed over instead
  // of being tried again.
  EXPECT_FALSE(set.Load(-1));
  EXPECT_EQ(TestAsset::sLoader.mFailed, std::vector<std::string>{"broken/once"});
  // Loading by name ignores the mark, so the loader is called and fails a second time.
  EXPECT_FALSE(broken->Load());
  EXPECT_EQ(TestAsset::sLoader.mFailed, (std::vector<std::string>{"broken/once", "broken/once"}));
  EXPECT_FALSE(broken->IsLoaded());
}

// Assets declared while another loads (an archetype file naming others) join
// the level during the bulk load and are loaded in the same pass; the level's
// list grows under the walk.
TEST_F(AssetTest, BulkLoadReachesAssetsDeclaredWhileItLoads) {
  AssetSet& set = TestSet();
  Declare<TestAsset>("chain/0");
  // Runs inside the loader, while the bulk load is still walking the level. Forty more entries
  // make it likely that the list's storage moves, so a walk that kept an iterator or a reference
  // into it would break.
  TestAsset::sLoader.mOnLoad = [this](const std::string& name) {
    if (name == "chain/0")
      for (int i = 1; i <= 40; ++i)
        Declare<TestAsset>(("chain/" + std::to_string(i)).c_str());
  };
  EXPECT_TRUE(set.Load(-1));
  // The loader is static and the callback captures this test, so it is removed before the test
  // ends.
  TestAsset::sLoader.mOnLoad = nullptr;
  // "chain/0" and the forty names it declared, all in one pass.
  EXPECT_EQ(TestAsset::sLoader.mLoaded.size(), 41u);
  EXPECT_FALSE(set.Load(-1));
}

TEST_F(AssetTest, LoadCountsLevelsFromTheTop) {
  TestAsset* lower = Declare<TestAsset>("levels/lower");
  PushAssets();
  TestAsset* upper = Declare<TestAsset>("levels/upper");
  AssetSet& set = TestSet();
  // A count of 1 means the top level, so the entry below stays unloaded.
  EXPECT_TRUE(set.Load(1));
  EXPECT_TRUE(upper->IsLoaded());
  EXPECT_FALSE(lower->IsLoaded());
  // The upper asset is already loaded; the true comes from the lower one.
  EXPECT_TRUE(set.Load(2));
  EXPECT_TRUE(lower->IsLoaded());
  // Both were loaded while the upper level was on top.
  EXPECT_EQ(set.FindEntry(lower->GetName())->GetLoadLevel(), set.GetTopLevel());
  // Both entries have the top level as their load level, yet the lower one stays loaded. The count
  // therefore goes by the level that lists an entry, not by the one it was loaded in.
  EXPECT_TRUE(set.Unload(1));
  EXPECT_FALSE(upper->IsLoaded());
  EXPECT_TRUE(lower->IsLoaded());
}

TEST_F(AssetTest, RedeclaringInANewLevelListsTheEntryInBoth) {
  AssetSet& set = TestSet();
  TestAsset* asset = Declare<TestAsset>("shared/door");
  AssetSetEntry* entry = set.FindEntry(asset->GetName());
  const int levels = set.GetLevelCount();

  PushAssets();
  EXPECT_EQ(set.GetLevelCount(), levels + 1);
  EXPECT_EQ(Declare<TestAsset>("shared/door"), asset);
  // An ASSERT, because the next line reads element 0.
  ASSERT_EQ(set.GetTopLevel()->Entries().size(), 1u);
  EXPECT_EQ(set.GetTopLevel()->Entries()[0], entry);
  // Listing the entry again does not move it: it still belongs to the level where it was first
  // declared, one below the top.
  EXPECT_EQ(entry->GetDeclaringLevel(), set.GetTopLevel()->Below());

  // Loaded while the new level is on top: popping it unloads but keeps it.
  EXPECT_TRUE(asset->Load());
  // The entry's load level is the one being popped, so the asset is unloaded. Its declaring level
  // remains, so the same asset can still be found afterwards.
  PopAssets();
  EXPECT_EQ(set.GetLevelCount(), levels);
  EXPECT_FALSE(asset->IsLoaded());
  EXPECT_EQ(TestAsset::sLoader.mDestroyed, std::vector<std::string>{"shared/door"});
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset("shared/door"), asset);

  // Loaded while the declaring level is on top: popping a newer level leaves it.
  EXPECT_TRUE(asset->Load());
  PushAssets();
  Declare<TestAsset>("shared/door");
  PopAssets();
  // The load level is the declaring level this time. Being listed in the popped level as well does
  // not unload the asset.
  EXPECT_TRUE(asset->IsLoaded());
}

TEST_F(AssetTest, PoppingTheDeclaringLevelUnloadsAndForgets) {
  PushAssets();
  TestAsset* asset = Declare<TestAsset>("scene/prop");
  // The entry is kept for a look after the pop: it outlives its level, while its asset pointer is
  // cleared.
  AssetSetEntry* entry = TestSet().FindEntry(asset->GetName());
  EXPECT_TRUE(asset->Load());
  PopAssets();
  EXPECT_EQ(TestAsset::sLoader.mDestroyed, std::vector<std::string>{"scene/prop"});
  EXPECT_EQ(entry->GetAsset(), nullptr);
  EXPECT_EQ(TestAsset::GetClassStatic()->FindAsset("scene/prop"), nullptr);
  // Declaring it again makes a new asset.
  TestAsset* again = Declare<TestAsset>("scene/prop");
  EXPECT_NE(again, nullptr);
  EXPECT_FALSE(again->IsLoaded());
}

// A dependant that follows an entry's load provider.
class Watcher : public vix::util::dependency::Dependent {
public:
  int mStarted = 0;
  int mStopped = 0;

protected:
  void OnProviderStarted() override { ++mStarted; }
  void OnProviderStopped() override { ++mStopped; }
};

TEST_F(AssetTest, TheLoadProviderProvidesWhileLoaded) {
  Watcher watcher;
  {
    TestAsset* asset = Declare<TestAsset>("provided/asset");
    AssetSetEntry* entry = AssetSetEntry::Find(asset);
    // Connected while the asset is not loaded, so the watcher is not provided yet and no start is
    // counted.
    watcher.SetProvider(&entry->GetLoadProvider());
    EXPECT_FALSE(watcher.IsProvided());
    asset->Load();
    EXPECT_TRUE(watcher.IsProvided());
    // The first stop. The one refused two lines below must not reach the watcher, or the final
    // count would be 3.
    EXPECT_TRUE(entry->Unload());
    EXPECT_FALSE(watcher.IsProvided());
    EXPECT_FALSE(entry->Unload()) << "unloading twice";
    asset->Load();
    // One start for each of the two loads; the asset is left loaded for the pop that follows.
    EXPECT_EQ(watcher.mStarted, 2);
  }
  PopAssets();
  // The level that declared the asset is gone: the provider stopped and let
  // the dependant go.
  EXPECT_EQ(watcher.mStopped, 2);
  EXPECT_FALSE(watcher.IsProvided());
  // Detaching again after the provider has let go must do no harm.
  watcher.SetProvider(nullptr);
}

TEST_F(AssetTest, TheNamerRewritesDeclareFindAndLoaderChoice) {
  // The namer turns "alias/" into "real/", and the asset is stored under the rewritten name. Both
  // spellings therefore lead to one entry.
  NamedAsset* asset = Declare<NamedAsset>("alias/hero");
  ASSERT_NE(asset, nullptr);
  EXPECT_STREQ(asset->GetName().c_str(), "real/hero");
  EXPECT_EQ(NamedAsset::GetClassStatic()->FindAsset("real/hero"), asset);
  EXPECT_EQ(NamedAsset::GetClassStatic()->FindAsset("alias/hero"), asset);
  EXPECT_EQ(Declare<NamedAsset>("real/hero"), asset);
  // Loaders are asked about the rewritten name and never see the alias in this declaration.
  EXPECT_EQ(NamedAsset::sFirst.mChecked.front(), "real/hero");

  // The first loader in ring order that accepts the rewritten name wins.
  AssetClass* clazz = NamedAsset::GetClassStatic();
  EXPECT_EQ(clazz->FindLoader("alias/hero"), &NamedAsset::sFirst);
  // The first loader turns down "real/second/hero", so the search goes on to the second.
  EXPECT_EQ(clazz->FindLoader("alias/second/hero"), &NamedAsset::sSecond);
  NamedAsset* second = Declare<NamedAsset>("alias/second/hero");
  EXPECT_TRUE(second->Load());
  EXPECT_EQ(NamedAsset::sSecond.mLoaded, std::vector<std::string>{"real/second/hero"});
  EXPECT_TRUE(NamedAsset::sFirst.mLoaded.empty());
}

TEST_F(AssetTest, DumpNumbersTheNewestLevelZero) {
  // Declared in the old level and again in the new one, so the dump has to list it under both.
  Declare<TestAsset>("dump/old");
  PushAssets();
  Declare<TestAsset>("dump/new");
  Declare<TestAsset>("dump/old");
  std::string out = CaptureOutput([] { TestAsset::GetClassStatic()->Dump(); });
  // The text before "Level 1" is compared exactly, which fixes the header and the order of entries
  // in the newest level. The older level is searched for its line only, as more may follow it.
  EXPECT_EQ(out.substr(0, out.find("Level 1\n")),
            "Asset ------------ TestAsset ------------\nLevel 0\n+- dump/new\n+- dump/old\n");
  EXPECT_NE(out.find("Level 1\n+- dump/old\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
}

TEST_F(AssetTest, APlatformImplementationDoesTheWork) {
  LinkPlatformImplementation();
  AssetClass* generic = GenericAsset::GetClassStatic();
  AssetClass* platform = PlatformAsset::GetClassStatic();
  EXPECT_EQ(generic->GetPlatformImplementation(), platform);
  EXPECT_EQ(platform->GetGenericImplementation(), generic);
  // The two classes share one set, so an asset declared through either is found through both.
  EXPECT_EQ(&generic->GetAssetSet(), &platform->GetAssetSet());

  GenericAsset* asset = Declare<GenericAsset>("platform/thing");
  ASSERT_NE(asset, nullptr);
  // Asked of the generic class, the declaration makes an object of the platform class. Its type
  // name stays the generic one, so names written to data do not depend on the platform.
  EXPECT_EQ(asset->GetClass(), platform);
  EXPECT_STREQ(asset->GetType().c_str(), "GenericAsset");
  EXPECT_EQ(generic->FindAsset("platform/thing"), asset);
  EXPECT_TRUE(asset->Load());
  EXPECT_EQ(PlatformAsset::sLoader.mLoaded, std::vector<std::string>{"platform/thing"});

  // Only the generic class dumps, and it lists the platform's set.
  EXPECT_EQ(CaptureOutput([&] { platform->Dump(); }), "");
  EXPECT_NE(CaptureOutput([&] { generic->Dump(); }).find("+- platform/thing\n"), std::string::npos);
  // The loader is static; its records are cleared so that later tests start with empty ones.
  PlatformAsset::sLoader.Reset();
}

using AssetDeathTest = AssetFixture;

TEST_F(AssetDeathTest, DeclaringOnAnAbstractClassStops) {
  // The pattern wants the banner first and the assertion text after it, with anything in between,
  // line breaks included.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(Declare<AbstractAsset>("abstract/one"),
               "----------------------------------------\n Virtual Asset of type \"AbstractAsset\" "
               "created!\n----------------------------------------\n(.|\n)*" +
                   AssertMessage("Virtual Assets not supported yet"));
}

TEST_F(AssetDeathTest, RegisteringANewNameWithoutAssetStops) {
  // Registering an unknown name needs an asset to put in the new entry, so null stops the program.
  EXPECT_DEATH(TestSet().Register(vix::AddPooledString("orphan/name"), nullptr, nullptr),
               AssertCondition("asset != NULL"));
}

TEST_F(AssetDeathTest, SettingAPlatformImplementationTwiceStops) {
  LinkPlatformImplementation();
  // The link is checked from both ends. Here the generic class already has an implementation;
  // below, TestAsset has none, but the platform class already serves another generic class. Each
  // statement runs in a child process, so the first does not affect the second.
  EXPECT_DEATH(GenericAsset::GetClassStatic()->SetPlatformImplementation(
                   TestAsset::GetClassStatic()),
               AssertMessage("PlatformImplementation already set!"));
  EXPECT_DEATH(TestAsset::GetClassStatic()->SetPlatformImplementation(
                   PlatformAsset::GetClassStatic()),
               AssertMessage("PlatformImplementation's GenericImplmentation already set!"));
}

} // namespace
