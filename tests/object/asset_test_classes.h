// Asset classes, loaders and namers for the asset tests, and a fixture that
// runs each test inside its own asset context.
#pragma once

#include "reflect_test_support.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetLoader.h"
#include "vix/mem/memmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vixtest {

// A loader that records what it is asked. It accepts every name that does
// not start with "unknown", and fails to load names that start with "broken".
class RecordingLoader : public vix::asset::AssetLoader {
public:
  explicit RecordingLoader(std::string label) : mLabel(std::move(label)) {}

  bool CheckAsset(const vix::PieceString& name) override;
  bool ResolveAndLoad(vix::asset::Asset* asset) override;
  void DestroyAsset(vix::asset::Asset* asset) override;

  void Reset();

  std::string mLabel;
  std::string mRejectPrefix = "unknown";
  std::vector<std::string> mChecked;
  std::vector<std::string> mLoaded;
  std::vector<std::string> mFailed;
  std::vector<std::string> mDestroyed;
  // Runs as an asset loads (a file that names other assets declares them).
  std::function<void(const std::string&)> mOnLoad;
};

// Maps "alias/..." to "real/..." and leaves other names alone.
class AliasNamer : public vix::asset::AssetNamer {
public:
  bool Translate(vix::WritableString& output, const vix::PieceString& name) override;
};

// An asset class with one loader and the type name "testasset".
class TestAsset : public vix::rtti::RTTI<TestAsset, vix::asset::Asset> {
public:
  static void Describe();
  static RecordingLoader sLoader;
};

// Derives from TestAsset: its own class, no loaders of its own.
class DerivedTestAsset : public vix::rtti::RTTI<DerivedTestAsset, TestAsset> {};

// Two loaders: the first rejects names starting with "second", the second
// accepts them; the class renames through AliasNamer.
class NamedAsset : public vix::rtti::RTTI<NamedAsset, vix::asset::Asset> {
public:
  static void Describe();
  static RecordingLoader sFirst;
  static RecordingLoader sSecond;
  static AliasNamer sNamer;
};

// Cannot be created: declaring one makes a virtual asset.
class AbstractAsset
    : public vix::rtti::RTTI<AbstractAsset, vix::asset::Asset, vix::rtti::AbstractPolicy> {};

// Runs the test inside an asset context and deletes the assets the test declared once the context is popped.
class AssetFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Declares through the class and remembers the asset for deletion.
  template <typename T> T* Declare(const char* name) {
    T* asset = vix::asset::DeclareAsset<T>(name);
    if (asset != nullptr)
      mDeclared.insert(asset);
    return asset;
  }
  void PushAssets();
  void PopAssets();

  std::set<vix::asset::Asset*> mDeclared;
  int mPushed = 0;
};

// The captured standard output of a call.
template <typename F> std::string CaptureOutput(F&& function) {
  ::testing::internal::CaptureStdout();
  function();
  return ::testing::internal::GetCapturedStdout();
}

} // namespace vixtest

namespace vixtest {

// A generic asset class whose work a platform class does (linked once by
// LinkPlatformImplementation).
class GenericAsset : public vix::rtti::RTTI<GenericAsset, vix::asset::Asset> {};
class PlatformAsset : public vix::rtti::RTTI<PlatformAsset, GenericAsset> {
public:
  static void Describe();
  static RecordingLoader sLoader;
};

void LinkPlatformImplementation();

} // namespace vixtest

namespace vixtest {

// An object that refers to assets.
class AssetHolder : public vix::rtti::RTTI<AssetHolder, vix::Object> {
public:
  static void Describe();
  TestAsset* first = nullptr;
  TestAsset* second = nullptr;
  vix::asset::Asset* any = nullptr;
};

} // namespace vixtest
