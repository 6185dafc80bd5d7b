// The material base: defaults, texture slots, slot names, the pass protocol
// and the material-instance items.
#include "gfx_test_support.h"

#include "../testing/death.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/materialinst.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vixtest::CountingMaterial;

TEST(GfxMaterialTest, Defaults) {
  CountingMaterial material;
  EXPECT_EQ(material.GetNumPasses(), 0);
  EXPECT_STREQ(material.GetName().c_str(), "DefaultMaterial");
  // ETEXDEST_END doubles as the number of slots, so the loop visits exactly the valid ones.
  for (int slot = 0; slot < ETEXDEST_END; ++slot) {
    const TextureContext& tex = material.GetTexture(ETextureDest(slot));
    EXPECT_EQ(tex.mpTexture, nullptr);
    EXPECT_EQ(tex.mfRepeatU, 1.0f);
    EXPECT_EQ(tex.mfRepeatV, 1.0f);
  }
  EXPECT_EQ(material.GetSortingData().miSortingPass, 4);
  EXPECT_EQ(material.GetSortingData().miSortingOffset, 0);
  EXPECT_FALSE(material.GetSortingData().mbTransparency);
  EXPECT_EQ(material.GetRenderContext(), nullptr);
  EXPECT_EQ(material.RefRasterState().GetDepthTest(), EDEPTHTEST_LEQUALS);
  // CountingMaterial has no class entry of its own, so GetClass answers with the base class's. The
  // base is abstract to the class system: it is registered by name but has no factory.
  EXPECT_EQ(material.GetClass(), GfxMaterial::GetClassStatic());
  EXPECT_EQ(GfxMaterial::GetClassStatic()->Name(), vix::ConstString("GfxMaterial"));
  EXPECT_FALSE(GfxMaterial::GetClassStatic()->HasFactory());
}

TEST(GfxMaterialTest, SlotsNamesAndFog) {
  CountingMaterial material;
  // The address is just a marker to compare. No CTexture lives there, so nothing on this path may
  // dereference it.
  auto* texture = reinterpret_cast<CTexture*>(0x1000);
  material.SetTexture(ETEXDEST_BUMP, TextureContext(texture, 2.0f, 3.0f));
  // Reading through a const reference selects the const form of GetTexture, so both forms are
  // shown to see the same slots.
  const CountingMaterial& constant = material;
  EXPECT_EQ(constant.GetTexture(ETEXDEST_BUMP).mpTexture, texture);
  EXPECT_EQ(constant.GetTexture(ETEXDEST_BUMP).mfRepeatV, 3.0f);
  EXPECT_EQ(material.GetTexture(ETEXDEST_DIFFUSE).mpTexture, nullptr);
  // The non-const form returns a reference into the material, so assigning through it changes the
  // stored slot itself.
  material.GetTexture(ETEXDEST_AMBIENT).mfRepeatU = 5.0f;
  EXPECT_EQ(constant.GetTexture(ETEXDEST_AMBIENT).mfRepeatU, 5.0f);

  material.SetName(vix::AddPooledString("rock"));
  EXPECT_STREQ(material.GetName().c_str(), "rock");
  material.SetFogStart(10.0f);
  material.SetFogRange(20.0f);
  EXPECT_EQ(material.GetFogStart(), 10.0f);
  EXPECT_EQ(material.GetFogRange(), 20.0f);
}

// Matching is exact and case-sensitive. A name in the wrong case, an empty one and a null one all
// give ETEXDEST_END, the same value as the name "ETEXDEST_END".
TEST(GfxMaterialTest, TextureDestFromName) {
  struct Case {
    const char* name;
    ETextureDest slot;
  } cases[] = {
      {"ETEXDEST_AMBIENT", ETEXDEST_AMBIENT}, {"ETEXDEST_DIFFUSE", ETEXDEST_DIFFUSE},
      {"ETEXDEST_SPECULAR", ETEXDEST_SPECULAR}, {"ETEXDEST_BUMP", ETEXDEST_BUMP},
      {"ETEXDEST_END", ETEXDEST_END},          {"ETEXDEST_diffuse", ETEXDEST_END},
      {"", ETEXDEST_END},                       {nullptr, ETEXDEST_END},
  };
  // The null case needs its own text in the message, because streaming a null char pointer is
  // undefined behaviour.
  for (const Case& c : cases)
    EXPECT_EQ(ETextureDestFromName(c.name), c.slot) << (c.name ? c.name : "(null)");
}

TEST(GfxMaterialDeathTest, SlotsOutsideTheFourStop) {
  // The name lookup's "not found" answer is no slot: using it stops instead of
  // writing past the four slots.
  const std::string expected = vixtest::AssertCondition("slot >= 0 && slot < ETEXDEST_END");
  // The three statements cover SetTexture and both forms of GetTexture, and both ends of the
  // range: ETEXDEST_END is one past the last slot and -1 is one before the first.
  EXPECT_DEATH(
      {
        CountingMaterial material;
        material.SetTexture(ETextureDestFromName("unknown"), TextureContext());
      },
      expected);
  EXPECT_DEATH(
      {
        CountingMaterial material;
        material.GetTexture(ETextureDest(-1));
      },
      expected);
  // The object is const so that the const form of GetTexture is called and its range check is
  // tested as well.
  EXPECT_DEATH(
      {
        const CountingMaterial material;
        material.GetTexture(ETEXDEST_END);
      },
      expected);
}

// The loop every draw runs over a material.
void RunPassProtocol(GfxTarget& target, GfxMaterial& material, int* drawn) {
  // The material is bound before its passes run. DrawPasses then calls the lambda once for each
  // pass that was not refused, and the count goes back through the pointer.
  target.BindMaterial(&material);
  RenderDrawContext ctx;
  material.DrawPasses(&target, ctx, [&] { ++*drawn; });
}

TEST(GfxMaterialTest, PassProtocolEndsEveryPassEvenARefusedOne) {
  vixtest::RecordingTarget target;
  CountingMaterial material;
  material.SetNumPasses(3);
  // Pass 1 of 0, 1 and 2 is refused. All three are begun and all three are ended, but the draw
  // callback runs just for 0 and 2, so drawn is 2. Skipping the end of a refused pass would leave
  // passes_ended at 2.
  material.refused_pass = 1;
  int drawn = 0;
  RunPassProtocol(target, material, &drawn);
  EXPECT_EQ(target.GetCurMaterial(), &material);
  EXPECT_EQ(material.blocks_begun, 1);
  EXPECT_EQ(material.passes_begun, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(material.passes_ended, 3);
  EXPECT_EQ(material.blocks_ended, 1);
  EXPECT_EQ(drawn, 2);
}

TEST(GfxMaterialTest, RenderDrawContextClears) {
  RenderDrawContext ctx;
  ctx.imat = 3;
  ctx.ipass = 2;
  // This pointer is another marker that is never followed. It only has to be non-null so that
  // Clear has something to reset.
  ctx.mpRenderer = reinterpret_cast<Renderer*>(0x10);
  ctx.Clear();
  EXPECT_EQ(ctx.imat, 0);
  EXPECT_EQ(ctx.ipass, 0);
  EXPECT_EQ(ctx.mpRenderer, nullptr);
  EXPECT_EQ(ctx.mpLightMask, nullptr);
  EXPECT_EQ(ctx.mpMaterialInstState, nullptr);
}

///////////////////////////////////////////////////////////////////////////////

class CountingApplicator : public XgmMaterialInstApplicator {
public:
  void ApplyToTarget(GfxTarget* target) override {
    ++applied;
    last_target = target;
  }
  int applied = 0;
  GfxTarget* last_target = nullptr;
};

// A material that gives matrix items an applicator and nothing else.
class MatrixUsingMaterial : public CountingMaterial {
public:
  // Cast gives null for an item that is not a matrix item, so a matrix block keeps whatever
  // applicator it had, which is null for a new one.
  void BindMaterialInstItem(XgmMaterialInstItem* item) const override {
    if (XgmMaterialInstItemMatrix::GetClassStatic()->Cast(item) != nullptr)
      item->SetApplicator(&applicator);
  }
  void UnBindMaterialInstItem(XgmMaterialInstItem* item) const override {
    item->SetApplicator(nullptr);
  }
  // The bind methods are const but hand out a non-const pointer to this member, hence mutable. The
  // applicator lives inside the material, so a bound item must not be applied once the material is
  // gone.
  mutable CountingApplicator applicator;
};

TEST(MaterialInstItems, ClassesAreRegistered) {
  struct Case {
    const char* name;
    vix::rtti::Class* clazz;
    vix::rtti::Class* parent;
    bool factory;
  } cases[] = {
      {"XgmMaterialInstItem", XgmMaterialInstItem::GetClassStatic(),
       vix::Object::GetClassStatic(), false},
      {"XgmMaterialInstItemMatrix", XgmMaterialInstItemMatrix::GetClassStatic(),
       XgmMaterialInstItem::GetClassStatic(), true},
      {"XgmMaterialInstItemMatrixBlock", XgmMaterialInstItemMatrixBlock::GetClassStatic(),
       XgmMaterialInstItem::GetClassStatic(), true},
      {"XgmMaterialInstApplicator", XgmMaterialInstApplicator::GetClassStatic(),
       vix::Object::GetClassStatic(), false},
  };
  // Each row must agree in three ways: lookup by name gives the same class object, the parent is
  // the expected one, and only the two concrete items have a factory.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vix::rtti::Class::FindClass(c.name), c.clazz);
    EXPECT_EQ(c.clazz->Parent(), c.parent);
    EXPECT_EQ(c.clazz->HasFactory(), c.factory);
  }
  // CreateObject returns a new object that the caller owns, so it is deleted at the end through
  // the ICastable pointer.
  vix::rtti::ICastable* made = XgmMaterialInstItemMatrix::GetClassStatic()->CreateObject();
  auto* item = vix::rtti::downcast<XgmMaterialInstItemMatrix*>(made);
  EXPECT_EQ(item->GetMatrix(), vix::TMatrix4<float>());
  delete made;
}

TEST(MaterialInstItems, DefaultsAndFields) {
  XgmMaterialInstItemMatrixBlock block;
  EXPECT_EQ(block.GetNumMatrices(), 0);
  EXPECT_EQ(block.GetMatrices(), nullptr);
  EXPECT_EQ(block.GetMaterial(), nullptr);
  EXPECT_EQ(block.GetApplicator(), nullptr);
  EXPECT_TRUE(block.GetObjectName().empty());
  EXPECT_TRUE(block.GetChannelName().empty());
  vix::TMatrix4<float> palette[2];
  block.SetNumMatrices(2);
  // The block keeps the pointer it is given and does not copy the matrices, as the check below
  // shows. The array must outlive its use, and the count is set separately and must match it.
  block.SetMatrices(palette);
  block.SetObjectName(vix::AddPooledString("skin"));
  EXPECT_EQ(block.GetMatrices(), palette);
  EXPECT_STREQ(block.GetObjectName().c_str(), "skin");
}

TEST(MaterialInstItems, AnItemWithoutApplicatorIsSkipped) {
  vixtest::RecordingTarget target;
  MatrixUsingMaterial material;
  XgmMaterialInstItemMatrix matrix;
  XgmMaterialInstItemMatrixBlock block;
  material.BindMaterialInstItem(&matrix);
  material.BindMaterialInstItem(&block);
  EXPECT_EQ(matrix.GetApplicator(), &material.applicator);
  EXPECT_EQ(block.GetApplicator(), nullptr);
  matrix.Apply(&target);
  block.Apply(&target); // skipped: the draw goes on without it
  // The count is 1 after two Apply calls, so the block, which has no applicator, neither crashed
  // nor borrowed the matrix item's.
  EXPECT_EQ(material.applicator.applied, 1);
  EXPECT_EQ(material.applicator.last_target, &target);
  material.UnBindMaterialInstItem(&matrix);
  EXPECT_EQ(matrix.GetApplicator(), nullptr);

  // The base material uses no item.
  CountingMaterial plain;
  // The item arrives without an applicator, since it was just unbound, and binding it to a plain
  // material must leave it that way. Applying it afterwards would be skipped.
  plain.BindMaterialInstItem(&matrix);
  EXPECT_EQ(matrix.GetApplicator(), nullptr);
}

} // namespace
