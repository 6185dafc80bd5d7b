#include "vix/lev2/gfx/texloader.h"

#include "vix/asset/AssetNameCheck.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/mem/memmanager.h"

namespace vix::lev2 {

TexLoader& TexLoader::GetRef() {
  static TexLoader* sLoader = new TexLoader(); // lives as long as the texture class
  return *sLoader;
}

TexLoader::TexLoader() : NameCheckedFileAssetLoader("texture") {
  AddExtension(AddPooledLiteral(".dds"));
  AddExtension(AddPooledLiteral(".tga"));
  AddExtension(AddPooledLiteral(".png"));
}

bool TexLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  GfxEnv* env = GfxEnv::GetRef();
  MutexLock& lock = env->GetGlobalLock();
  lock.Lock();
  {
    MemoryTag tag("lev2tex");
    CTexture* texture = rtti::downcast<CTexture*>(asset);
    GfxTarget* target = env->GetLoaderTarget();
    VIX_ASSERT_MSG(target != nullptr, "a texture load needs the loader target: call GfxEnv::SetLoaderTarget first");
    const bool bOK = target->LoadTexture(file::Path(path), texture);
    VIX_ASSERT(bOK);
  }
  lock.UnLock();
  return true;
}

// A texture whose file was missing has no record: there is nothing to check.
// The record goes with the load: its file bytes and the device's copy are
// released here, since the texture object itself may live in memory that is
// dropped whole (a level's) without its destructor running.
void TexLoader::DestroyAsset(asset::Asset* asset) {
  CTexture* texture = rtti::downcast<CTexture*>(asset);
  if (texture->GetTexturePackage() == nullptr)
    return;
  GfxTarget* target = GfxEnv::GetRef()->GetLoaderTarget();
  if (target != nullptr)
    target->TexCheckPackage(texture);
  texture->SetTexturePackage(nullptr);
}

} // namespace vix::lev2
