/*
 * Gives the asset tests loaders that log each request, a renaming hook and a fixture that brackets
 * a test in its own context. Every Describe hangs static loaders, a namer or properties on its
 * class object, so those statics outlive a single test. SetUp therefore clears three of the
 * loaders before pushing a context, and TearDown pops whatever is still pushed before it deletes
 * the declared assets.
 */
#include "asset_test_classes.h"

#include "vix/reflect/ObjectPropertyType.h"

#include <string_view>

VIX_RTTI_IMPLEMENT(vixtest::TestAsset, "TestAsset");
VIX_RTTI_IMPLEMENT(vixtest::DerivedTestAsset, "DerivedTestAsset");
VIX_RTTI_IMPLEMENT(vixtest::NamedAsset, "NamedAsset");
VIX_RTTI_IMPLEMENT(vixtest::AbstractAsset, "AbstractAsset");

namespace vixtest {

RecordingLoader TestAsset::sLoader("test");
RecordingLoader NamedAsset::sFirst("first");
RecordingLoader NamedAsset::sSecond("second");
AliasNamer NamedAsset::sNamer;

namespace {
std::string Text(const vix::PieceString& name) { return std::string(name.data(), name.length()); }
} // namespace

bool RecordingLoader::CheckAsset(const vix::PieceString& name) {
  std::string text = Text(name);
  mChecked.push_back(text);
  // Searching backwards from position 0 can match only at the start: "unknown/a" is refused,
  // "my/unknown" is accepted. An empty prefix would refuse every name.
  return text.rfind(mRejectPrefix, 0) != 0;
}

bool RecordingLoader::ResolveAndLoad(vix::asset::Asset* asset) {
  std::string name = asset->GetName().c_str();
  if (name.rfind("broken", 0) == 0) {
    mFailed.push_back(name);
    return false;
  }
  // Logged before the callback, so that when mOnLoad leads to further loads the outer name comes
  // first.
  mLoaded.push_back(name);
  if (mOnLoad)
    mOnLoad(name);
  return true;
}

void RecordingLoader::DestroyAsset(vix::asset::Asset* asset) {
  mDestroyed.push_back(asset->GetName().c_str());
}

// Keeps mRejectPrefix, which NamedAsset::Describe changes for sFirst and which SetUp's resets must
// not undo.
void RecordingLoader::Reset() {
  mOnLoad = nullptr;
  mChecked.clear();
  mLoaded.clear();
  mFailed.clear();
  mDestroyed.clear();
}

bool AliasNamer::Translate(vix::WritableString& output, const vix::PieceString& name) {
  std::string text = Text(name);
  if (text.rfind("alias/", 0) != 0)
    return false;
  // "alias/" is six characters, so "alias/tree" becomes "real/tree"; when the answer is false the
  // output is left untouched.
  output = vix::PieceString(("real/" + text.substr(6)).c_str());
  return true;
}

void TestAsset::Describe() {
  GetClassStatic()->AddLoader(&sLoader);
  GetClassStatic()->RegisterTypeName("testasset");
}

void NamedAsset::Describe() {
  // Written for names the namer has changed: "alias/second" turns into "real/second", which sFirst
  // refuses and sSecond, with the default prefix, accepts.
  sFirst.mRejectPrefix = "real/second";
  GetClassStatic()->AddLoader(&sFirst);
  GetClassStatic()->AddLoader(&sSecond);
  GetClassStatic()->SetAssetNamer(&sNamer);
}

void AssetFixture::SetUp() {
  InitializeClassesOnce();
  TestAsset::sLoader.Reset();
  NamedAsset::sFirst.Reset();
  NamedAsset::sSecond.Reset();
  PushAssets();
}

void AssetFixture::TearDown() {
  while (mPushed > 0)
    PopAssets();
  // A set holds each pointer once, so declaring the same asset twice does not delete it twice.
  for (vix::asset::Asset* asset : mDeclared)
    delete asset;
}

namespace {

// Asset contexts are pushed on a manager of their own: every asset class
// hears the push, but levels, entries and pooled names are allocated from the
// current manager, which the pops leave alone, so names pooled during a test
// stay valid for the tests that follow.
vix::CMemoryManager& AssetContextManager() {
  constexpr size_t kBlock = 256 << 10;
  alignas(16) static unsigned char sBlock[kBlock];
  static vix::CMemoryManager sManager(sBlock, kBlock, 64 << 10, 128 << 10, false);
  return sManager;
}

} // namespace

void AssetFixture::PushAssets() {
  AssetContextManager().PushContext(vix::EPUSHWHAT_ASSETS, __FILE__, __LINE__);
  ++mPushed;
}

void AssetFixture::PopAssets() {
  AssetContextManager().PopContext();
  --mPushed;
}

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::GenericAsset, "GenericAsset");
VIX_RTTI_IMPLEMENT(vixtest::PlatformAsset, "PlatformAsset");

namespace vixtest {

RecordingLoader PlatformAsset::sLoader("platform");

void PlatformAsset::Describe() { GetClassStatic()->AddLoader(&sLoader); }

void LinkPlatformImplementation() {
  // The initialiser of a function static runs once, so repeated calls link the classes a single
  // time.
  static bool sLinked = [] {
    GenericAsset::GetClassStatic()->SetPlatformImplementation(PlatformAsset::GetClassStatic());
    return true;
  }();
  (void)sLinked;
}

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::AssetHolder, "AssetHolder");

namespace vixtest {

void AssetHolder::Describe() {
  using vix::reflect::DirectObjectPropertyType;
  auto& d = GetClassStatic()->Description();
  d.AddProperty("First", new DirectObjectPropertyType<TestAsset*>(&AssetHolder::first));
  d.AddProperty("Second", new DirectObjectPropertyType<TestAsset*>(&AssetHolder::second));
  d.AddProperty("Any", new DirectObjectPropertyType<vix::asset::Asset*>(&AssetHolder::any));
}

} // namespace vixtest
