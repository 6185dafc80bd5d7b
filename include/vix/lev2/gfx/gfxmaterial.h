// The material base: the raster state a material binds, its name, four
// texture slots, its render-queue sorting record, and the pass protocol every
// drawing loop follows:
//   target->BindMaterial(m); n = m->BeginBlock(target, ctx);
//   for each pass i < n: if (m->BeginPass(target, i)) draw; m->EndPass(target);
//   m->EndBlock(target);
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/string_pool.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxrasterstate.h"
#include "vix/object/Object.h"

namespace vix::lev2 {

class GfxTarget;
class CTexture;
class FxShader;
struct FxShaderParam;
struct FxShaderTechnique;
class XgmMaterialInstItem;
struct RenderDrawContext;

// The value of one texture slot.
struct TextureContext {
  TextureContext() = default;
  TextureContext(CTexture* texture, float repeatu, float repeatv)
      : mpTexture(texture), mfRepeatU(repeatu), mfRepeatV(repeatv) {}

  CTexture* mpTexture = nullptr; // not owned
  float mfRepeatU = 1.0f;
  float mfRepeatV = 1.0f;
};

// Where geometry drawn with a material or an FX pass sorts in the render queue.
struct RenderQueueSortingData {
  int miSortingPass = 4;
  int miSortingOffset = 0;
  bool mbTransparency = false;
};

// The slot named by a texture-slot name: the last equal entry of the name
// table, ETEXDEST_END for an unknown name.
ETextureDest ETextureDestFromName(const char* name);

class GfxMaterial : public rtti::RTTI<GfxMaterial, Object, rtti::AbstractPolicy> {
public:
  GfxMaterial();
  ~GfxMaterial() override;

  virtual int GetNumPasses() { return miNumPasses; }
  virtual void ReservedHook() = 0;
  // Looks up the shader, its techniques and parameters on the target.
  virtual void Init(GfxTarget* target) = 0;
  // Binds the raster state, begins the pass and binds the per-draw values;
  // true when the pass may be drawn.
  virtual bool BeginPass(GfxTarget* target, int ipass) = 0;
  virtual void EndPass(GfxTarget* target) = 0;
  // Selects the technique and begins the effect; answers the pass count.
  virtual int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) = 0;
  virtual void EndBlock(GfxTarget* target) = 0;
  // Rebinds the model-view-projection matrix inside an open pass.
  virtual void UpdateMVPMatrix(GfxTarget* target);
  // Attaches an applicator to the item when the material can use it.
  virtual void BindMaterialInstItem(XgmMaterialInstItem* item) const;
  virtual void UnBindMaterialInstItem(XgmMaterialInstItem* item) const;

  // The pass protocol above for one block: every pass begun, drawn with
  // `draw` when it may be, and ended (a refused pass too unless `endRefused`
  // is false).
  template <typename Draw>
  void DrawPasses(GfxTarget* target, const RenderDrawContext& ctx, Draw&& draw,
                  bool endRefused = true) {
    const int passes = BeginBlock(target, ctx);
    for (int ipass = 0; ipass < passes; ++ipass) {
      const bool begun = BeginPass(target, ipass);
      if (begun)
        draw();
      if (begun || endRefused)
        EndPass(target);
    }
    EndBlock(target);
  }
  // One block drawing pass `ipass` alone, which must be one of its passes.
  template <typename Draw>
  void DrawPass(GfxTarget* target, const RenderDrawContext& ctx, int ipass, Draw&& draw) {
    const int inumpasses = BeginBlock(target, ctx);
    VIX_ASSERT(ipass<inumpasses);
    (void)inumpasses;
    if (BeginPass(target, ipass))
      draw();
    EndPass(target);
    EndBlock(target);
  }

  // The slot must be one of the four (stops the program otherwise).
  void SetTexture(ETextureDest slot, const TextureContext& value);
  TextureContext& GetTexture(ETextureDest slot);
  const TextureContext& GetTexture(ETextureDest slot) const;

  const PoolString& GetName() const { return mMaterialName; }
  void SetName(const PoolString& name) { mMaterialName = name; }
  void SetFogStart(float start) { mfFogStart = start; }
  void SetFogRange(float range) { mfFogRange = range; }
  float GetFogStart() const { return mfFogStart; }
  float GetFogRange() const { return mfFogRange; }

  SRasterState& RefRasterState() { return mRasterState; }
  RenderQueueSortingData& RefSortingData() { return mSortingData; }
  const RenderQueueSortingData& GetSortingData() const { return mSortingData; }
  const RenderDrawContext* GetRenderContext() const { return mpRenderContext; }
  // True after an Init that printed an "ERROR: " line (its shader did not
  // load, or its parameters clash): the material cannot draw.
  bool InitFailed() const { return mbInitFailed; }

protected:
  // Steps of the materials drawn through one effect shader; without a shader
  // (it did not load) a block has no passes and no effect call is made.
  // Binds `technique` first when `bindTechnique` is set.
  static int BeginShaderBlock(GfxTarget* target, FxShader* shader, const RenderDrawContext& ctx,
                              bool bindTechnique, const FxShaderTechnique* technique);
  static void EndShaderPass(GfxTarget* target, FxShader* shader);
  static void EndShaderBlock(GfxTarget* target, FxShader* shader);
  // Binds the modulation colour, then commits the parameters.
  static void BindModColorAndCommit(GfxTarget* target, FxShader* shader,
                                    const FxShaderParam* modColor);

  SRasterState mRasterState;
  int miNumPasses = 0;
  PoolString mMaterialName;
  TextureContext mTextureContexts[ETEXDEST_END];
  float mfFogStart = 0.0f;
  float mfFogRange = 0.0f;
  RenderQueueSortingData mSortingData;
  const RenderDrawContext* mpRenderContext = nullptr; // inside a block of a material that keeps it
  bool mbInitFailed = false;
};

} // namespace vix::lev2
