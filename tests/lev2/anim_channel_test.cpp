// Decomposed transforms, the channel classes and the array channels' checks.
#include "anim_testing.h"
#include "testing/death.h"
#include "vix/lev2/gfx/anim/animchannel.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vix::AddPooledString;

TEST(DecompMatrix, Is32BytesWithTheFileLayout) {
  // The fields must lie as the samples do in a file: 16 bytes of rotation, 12 of translation and 4
  // of scale, 32 in all. A field added or moved would shift what is read from existing files.
  EXPECT_EQ(sizeof(DecompMatrix), 32u);
  EXPECT_EQ(offsetof(DecompMatrix, mRot), 0u);
  EXPECT_EQ(offsetof(DecompMatrix, mTrans), 16u);
  EXPECT_EQ(offsetof(DecompMatrix, mScale), 28u);
  const DecompMatrix d;
  EXPECT_EQ(d.mRot, vix::TQuaternion<float>(0, 0, 0, 1));
  EXPECT_EQ(d.mTrans, vix::TVector3<float>(0, 0, 0));
}

TEST(AnimChannelClasses, AreRegisteredWithFactoriesUnderTheirNames) {
  struct Row {
    const char* name;
    XgmAnimChannel::EChannelKind kind;
  };
  const Row rows[] = {{"XgmFloatAnimChannel", XgmAnimChannel::EACT_FLOAT},
                      {"XgmVect3AnimChannel", XgmAnimChannel::EACT_VECT3},
                      {"XgmVect4AnimChannel", XgmAnimChannel::EACT_VECT4},
                      {"XgmMatrixAnimChannel", XgmAnimChannel::EACT_MATRIX},
                      {"XgmDecompAnimChannel", XgmAnimChannel::EACT_DECOMP}};
  for (const Row& row : rows) {
    // An animation file names the class of each channel as text, so these registered names are
    // part of the file format.
    vix::rtti::Class* clazz = vix::rtti::Class::FindClass(row.name);
    ASSERT_NE(clazz, nullptr) << row.name;
    EXPECT_TRUE(clazz->IsSubclassOf(XgmAnimChannel::GetClassStatic())) << row.name;
    vix::rtti::ICastable* made = clazz->CreateObject();
    auto* channel = vix::rtti::downcast<XgmAnimChannel*>(made);
    ASSERT_NE(channel, nullptr) << row.name;
    EXPECT_EQ(channel->GetChannelKind(), row.kind) << row.name;
    EXPECT_EQ(channel->GetNumFrames(), 0) << row.name;
    EXPECT_TRUE(channel->GetChannelName().empty());
    delete made;
  }
  vix::rtti::Class* base = vix::rtti::Class::FindClass("XgmAnimChannel");
  ASSERT_EQ(base, XgmAnimChannel::GetClassStatic());
  // The base class is registered but cannot be created, and a file that names it as a channel
  // class is refused by the loader.
  EXPECT_FALSE(base->HasFactory());
  vix::rtti::Class* item = vix::rtti::Class::FindClass("XgmMaterialInstItem_UvXf");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->HasFactory());
}

TEST(AnimChannel, NamedConstructorTakesObjectChannelAndUsage) {
  // The three arguments share one type, so the compiler cannot notice a swap; the distinct values
  // here can.
  XgmDecompAnimChannel channel(AddPooledString("obj"), AddPooledString("chan"), AddPooledString("Joint"));
  EXPECT_EQ(channel.GetObjectName(), AddPooledString("obj"));
  EXPECT_EQ(channel.GetChannelName(), AddPooledString("chan"));
  EXPECT_EQ(channel.GetUsageSemantic(), AddPooledString("Joint"));
}

TEST(ArrayAnimChannel, ReserveGivesDefaultSamplesAndAddFillsInOrder) {
  XgmMatrixAnimChannel matrices;
  // Reserving sets the frame count at once but leaves the add index at 0. The samples hold
  // defaults until AddFrame writes the one at the add index and moves the index on.
  matrices.ReserveFrames(2);
  EXPECT_EQ(matrices.GetNumFrames(), 2);
  EXPECT_EQ(matrices.GetAddIndex(), 0);
  EXPECT_EQ(matrices.GetSamples()[1], vix::TMatrix4<float>());
  vix::TMatrix4<float> m;
  m.SetTranslation(1, 2, 3);
  matrices.AddFrame(m);
  EXPECT_EQ(matrices.GetAddIndex(), 1);
  EXPECT_EQ(matrices.GetFrame(0), m);

  XgmDecompAnimChannel decomp;
  decomp.ReserveFrames(1);
  EXPECT_EQ(decomp.GetSamples()[0].mRot, vix::TQuaternion<float>(0, 0, 0, 1));
  decomp.AddFrame(animtest::Decomp(0, 0, 0, 1, 4, 5, 6, 2));
  EXPECT_FLOAT_EQ(decomp.GetFrame(0).mTrans.y, 5.0f);
}

using ArrayAnimChannelDeathTest = testing::Test;

TEST_F(ArrayAnimChannelDeathTest, AddingPastTheReserveStops) {
  XgmDecompAnimChannel decomp;
  decomp.ReserveFrames(1);
  decomp.AddFrame(DecompMatrix());
  // After the first add the index is 1, and 1 <= 1 holds. The second add fails the check with 2 <=
  // 1, so the condition is tested after the index has grown.
  EXPECT_DEATH(decomp.AddFrame(DecompMatrix()), vixtest::AssertCondition("miAddIndex<= miNumFrames"));
}

// A frame beyond the samples written, and a negative frame, fail one check.
TEST_F(ArrayAnimChannelDeathTest, FramesOutsideTheWrittenSamplesStop) {
  XgmMatrixAnimChannel matrices;
  matrices.ReserveFrames(3);
  matrices.AddFrame(vix::TMatrix4<float>());
  // Frames 1 and 2 are reserved but not written, and 3 is past the reserve. As signed numbers -1 <
  // 1 would hold, so negative frames fail this condition only if the comparison is unsigned.
  for (int index : {1, 2, 3, -1, -100})
    EXPECT_DEATH(matrices.GetFrame(index), vixtest::AssertCondition("index < miAddIndex")) << index;
}

} // namespace
