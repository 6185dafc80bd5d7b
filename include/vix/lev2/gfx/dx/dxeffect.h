// The effect record of an FX shader under the Direct3D target: the compiled
// effect, the shader it belongs to and the absolute path of its file. Every
// record ever made is kept, so that all effects can be compiled again after
// the device has been reset.
#pragma once

#include "vix/file/path.h"
#include "vix/mem/system_heap.h"

#include <set>

namespace plat::gfx {
class Device;
}
namespace plat::dxx {
class Effect;
}

namespace vix::lev2 {

class FxShader;

class DxEffect {
public:
  // Entered in the set of loaded effects until it is destroyed with its
  // shader.
  DxEffect(FxShader* owner, const file::Path& path);
  // Leaves the set of loaded effects and releases the compiled effect.
  ~DxEffect();
  DxEffect(const DxEffect&) = delete;
  DxEffect& operator=(const DxEffect&) = delete;

  plat::dxx::Effect* GetEffect() const { return mEffect; }
  FxShader* GetOwner() const { return mOwner; }
  const file::Path& GetPath() const { return mPath; }

  // Compiles the file and fills the owner's records in declaration order:
  // records found by name get the new handles, missing ones are added (an
  // existing technique keeps its passes). Compiler messages, warnings
  // included, go to the debugger output and the "ShaderError" box. A failed
  // compile prints an "ERROR: " line naming the file, keeps the effect and
  // records it had and answers false. A replaced effect is released.
  bool Compile(plat::gfx::Device* device);

  // Compiles every loaded effect again (after a device reset), calling each
  // owner's OnReload first.
  static void ReloadAll(plat::gfx::Device* device);
  // The shader's release of its record: destroys it.
  static void Release(void* record);
  using EffectSet = std::set<DxEffect*, std::less<DxEffect*>, SystemAllocator<DxEffect*>>;
  static const EffectSet& GetLoadedEffects() { return LoadedEffects(); }

private:
  void ReadParameters();
  void ReadTechniques();

  plat::dxx::Effect* mEffect = nullptr;
  FxShader* mOwner;
  file::Path mPath;

  // Every live record, ordered by address.
  static EffectSet& LoadedEffects();
};

} // namespace vix::lev2
