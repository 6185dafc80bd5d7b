// Animation files read through the loader: channels filed by usage, samples
// copied per kind, the static pose in name order, and damaged files.
#include "anim_testing.h"
#include "testing/death.h"
#include "vix/application/app_context.h"
#include "vix/asset/AssetClass.h"
#include "vix/lev2/gfx/anim/animation.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vix::AddPooledString;

// Each sample line holds rotation x y z w, translation x y z and scale, the order in which
// DecompMatrix stores them. The dash fills the object field, ahead of the channel name and the
// usage.
const char* const kHip = R"(
frames 3
channel XgmDecompAnimChannel - hip Joint
sample 0 0 0 1  1 2 3  1
sample 0 0 1 0  4 5 6  2
sample 1 0 0 0  7 8 9  3
)";

TEST(AnimLoader, ReadsAJointChannelWithOneSamplePerFrame) {
  XgmAnim anim;
  ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(kHip)));
  EXPECT_EQ(anim.GetNumFrames(), 3);
  ASSERT_EQ(anim.GetJointChannels().size(), 1u);
  XgmDecompAnimChannel* hip = anim.FindJointChannel(AddPooledString("hip"));
  ASSERT_NE(hip, nullptr);
  EXPECT_EQ(hip->GetNumFrames(), 3);
  // The add index has reached the frame count, so GetFrame may be called for 0 to 2.
  EXPECT_EQ(hip->GetAddIndex(), 3);
  EXPECT_EQ(hip->GetUsageSemantic(), AddPooledString("Joint"));
  EXPECT_EQ(hip->GetChannelKind(), XgmAnimChannel::EACT_DECOMP);
  const DecompMatrix& first = hip->GetFrame(0);
  EXPECT_EQ(first.mRot, vix::TQuaternion<float>(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(first.mTrans.y, 2.0f);
  EXPECT_FLOAT_EQ(first.mScale, 1.0f);
  EXPECT_FLOAT_EQ(hip->GetFrame(2).mTrans.z, 9.0f);
  EXPECT_FLOAT_EQ(hip->GetFrame(2).mRot.x, 1.0f);
  EXPECT_TRUE(anim.GetMaterialChannels().empty());
}

// Each level loads its animations in its own memory, which the level's end
// drops whole: the channels go with their animation, and nothing the next
// level reads reaches back into the memory of the one before.
TEST(AnimLoader, EachLevelReadsItsAnimationsIntoItsOwnMemory) {
  // Built before the first Push and reused, so the bytes do not lie in a level's memory and each
  // round reads the same input.
  const std::vector<unsigned char> bytes = animtest::BuildFromText(kHip);
  // Read once before any level, as the start-up reads its preloads: the
  // names the reader interns then belong to the program.
  XgmAnim preloaded;
  ASSERT_TRUE(animtest::LoadBytes(preloaded, bytes));
  vix::AppContextStack& contexts = vix::AppContextStack::GetRef();
  // The later rounds matter most: they load after an earlier level's memory is gone, so a pointer
  // kept from that level would show up there.
  for (int level = 0; level < 3; ++level) {
    contexts.Push();
    {
      // The inner braces destroy the animation and its channels before Pop drops the memory they
      // live in. Without them the destructor would run on memory already dropped.
      XgmAnim anim;
      ASSERT_TRUE(animtest::LoadBytes(anim, bytes)) << level;
      ASSERT_NE(anim.FindJointChannel(AddPooledString("hip")), nullptr) << level;
      EXPECT_FLOAT_EQ(anim.FindJointChannel(AddPooledString("hip"))->GetFrame(2).mTrans.z, 9.0f) << level;
    }
    contexts.Pop();
  }
}

TEST(AnimLoader, FilesChannelsOfEachKindByUsage) {
  XgmAnim anim;
  // A matrix is written as 16 values, row by row, with the translation in the last row. Several
  // samples may share a line, as in glow, and "list 2" starts the second of the header's two
  // channel lists.
  ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(R"(
frames 2
channel XgmMatrixAnimChannel mat0 uv UvTransform
sample 1 0 0 0  0 1 0 0  0 0 1 0  0.5 0.25 0 1
sample 2 0 0 0  0 2 0 0  0 0 1 0  0 0 0 1
channel XgmFloatAnimChannel mat0 glow FxParam
sample 0.5 0.75
list 2
channel XgmVect3AnimChannel mat1 tint FxParam
sample 1 2 3  4 5 6
channel XgmVect4AnimChannel mat1 colour FxParam
channel XgmDecompAnimChannel - knee Scale
sample 0 0 0 1 0 0 0 1  0 0 0 1 0 0 0 1
)")));
  // The usage decides where a channel is filed, not its class: knee is a decomposed channel like
  // the joints, but its usage is "Scale".
  EXPECT_TRUE(anim.GetJointChannels().empty());
  const auto& material = anim.GetMaterialChannels();
  ASSERT_EQ(material.size(), 4u); // the "Scale" channel is kept nowhere
  // Both lists end up in one table ordered by channel name. The file order is uv, glow, tint,
  // colour, so the indexes used below follow the sorted order: colour 0, glow 1, tint 2, uv 3.
  const char* const names[] = {"colour", "glow", "tint", "uv"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(material[i].first, AddPooledString(names[i]));

  auto* uv = vix::rtti::downcast<XgmMatrixAnimChannel*>(material[3].second);
  EXPECT_EQ(uv->GetNumFrames(), 2);
  EXPECT_EQ(uv->GetObjectName(), AddPooledString("mat0"));
  // GetElemYX takes the row first. The fourth row of the first matrix is 0.5 0.25 0 1, so columns
  // 0 and 1 give 0.5 and 0.25.
  EXPECT_FLOAT_EQ(uv->GetFrame(0).GetElemYX(3, 0), 0.5f);
  EXPECT_FLOAT_EQ(uv->GetFrame(0).GetElemYX(3, 1), 0.25f);
  EXPECT_FLOAT_EQ(uv->GetFrame(1).GetElemYX(1, 1), 2.0f);
  auto* glow = vix::rtti::downcast<XgmFloatAnimChannel*>(material[1].second);
  EXPECT_EQ(glow->GetNumFrames(), 2);
  EXPECT_FLOAT_EQ(glow->GetFrame(1), 0.75f);
  auto* tint = vix::rtti::downcast<XgmVect3AnimChannel*>(material[2].second);
  EXPECT_FLOAT_EQ(tint->GetFrame(1).z, 6.0f);
  auto* colour = vix::rtti::downcast<XgmVect4AnimChannel*>(material[0].second);
  // A channel without samples is still filed, and its own frame count stays 0 although the
  // animation has 2 frames.
  EXPECT_EQ(colour->GetNumFrames(), 0); // read with no samples
}

TEST(AnimLoader, KeepsTheStaticPoseInNameOrderAndSharedSamples) {
  XgmAnim anim;
  // The line "offset 0" points b at the first sample in the data, the one written for a, so both
  // joints read the same values. The pose is written knee first so that a loader that kept the
  // file order would fail.
  ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(R"(
frames 1
channel XgmDecompAnimChannel - a Joint
sample 0 0 0 1 1 1 1 1
channel XgmDecompAnimChannel - b Joint
offset 0
pose knee 0 0 0 1 0 5 0 1
pose hip 0 0 0 1 0 7 0 2
)")));
  const auto& pose = anim.GetStaticPose();
  ASSERT_EQ(pose.size(), 2u);
  EXPECT_EQ(pose[0].first, AddPooledString("hip"));
  EXPECT_FLOAT_EQ(pose[0].second.mTrans.y, 7.0f);
  EXPECT_FLOAT_EQ(pose[0].second.mScale, 2.0f);
  EXPECT_EQ(pose[1].first, AddPooledString("knee"));
  EXPECT_FLOAT_EQ(anim.FindJointChannel(AddPooledString("b"))->GetFrame(0).mTrans.x, 1.0f);
}

TEST(AnimLoader, AGgaNameReadsTheXgaFile) {
  const std::string full = animtest::WriteBytes("walk.xga", animtest::BuildFromText(kHip));
  XgmAnim anim;
  XgmAnimLoader loader;
  // Replaces the four characters of ".xga" with ".gga". LoadAsset also returns true for a missing
  // file, so it is the count of 3 frames below that shows walk.xga was really read.
  const std::string gga = full.substr(0, full.size() - 4) + ".gga";
  EXPECT_TRUE(loader.LoadAsset(&anim, vix::file::Path(gga.c_str())));
  EXPECT_EQ(anim.GetNumFrames(), 3);
  EXPECT_EQ(loader.GetExtensions().size(), 2u);
  EXPECT_EQ(loader.GetExtensions()[0], AddPooledString(".xga"));
  EXPECT_EQ(loader.GetExtensions()[1], AddPooledString(".gga"));
}

TEST(AnimLoader, AMissingFileLeavesTheAnimationEmptyAndSucceedsSilently) {
  XgmAnim anim;
  XgmAnimLoader loader;
  testing::internal::CaptureStdout();
  // True does not mean that something was read. A caller who needs to know has to look at the
  // animation itself, for example at its frame count.
  EXPECT_TRUE(loader.LoadAsset(&anim, vix::file::Path((animtest::Folder() / "none.xga").c_str())));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(anim.GetNumFrames(), 0);
  EXPECT_TRUE(anim.GetJointChannels().empty());
}

TEST(AnimLoader, DestroyAssetEmptiesTheAnimation) {
  XgmAnim anim;
  // The added lines supply a pose entry and a material channel, so that all three containers have
  // something to lose. Text can be appended directly because kHip ends with a newline.
  ASSERT_TRUE(animtest::LoadBytes(anim, animtest::BuildFromText(std::string(kHip) + "pose hip 0 0 0 1 0 0 0 1\n"
                                                                               "channel XgmFloatAnimChannel m f FxParam\n"
                                                                               "sample 1 2 3\n")));
  XgmAnimLoader loader;
  // DestroyAsset empties the object without freeing it: anim is a local variable and is still read
  // afterwards.
  loader.DestroyAsset(&anim);
  EXPECT_EQ(anim.GetNumFrames(), 0);
  EXPECT_EQ(anim.GetJointChannels().size(), 0u);
  EXPECT_EQ(anim.GetMaterialChannels().size(), 0u);
  EXPECT_EQ(anim.GetStaticPose().size(), 0u);
}

TEST(AnimLoader, TheAssetClassIsRegistered) {
  // The registered name differs from the C++ class name, so a lookup has to use this string.
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("xganim");
  ASSERT_EQ(clazz, XgmAnim::GetClassStatic());
  vix::rtti::ICastable* made = clazz->CreateObject();
  ASSERT_NE(made, nullptr);
  delete made;
}

// Damaged files the reader reports: an "ERROR: " line naming the file and
// the defect; the load fails and the animation stays empty.
struct ReportedDefect {
  // Becomes the end of the test's name through the lambda below, so it must be unique and made of
  // letters, digits and underscores.
  const char* what;
  std::string description; // chunkwrite
  // Only a part of the expected line; it may stand anywhere in the output.
  const char* message;
};

class AnimLoaderReportTest : public testing::TestWithParam<ReportedDefect> {};

TEST_P(AnimLoaderReportTest, PrintsAnErrorAndFails) {
  const ReportedDefect& defect = GetParam();
  XgmAnim anim;
  testing::internal::CaptureStdout();
  const bool loaded = animtest::LoadBytes(anim, animtest::BuildChunks(defect.description));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(out.rfind("ERROR: animation <", 0), 0u) << out;
  EXPECT_NE(out.find(".xga>: "), std::string::npos) << out;
  EXPECT_NE(out.find(defect.message), std::string::npos) << out;
  // Whatever was read before the defect must be gone too, so a failed load leaves no half-filled
  // animation behind.
  EXPECT_EQ(anim.GetNumFrames(), 0);
  EXPECT_TRUE(anim.GetJointChannels().empty());
  EXPECT_TRUE(anim.GetMaterialChannels().empty());
}

// One channel record; the samples follow in "animdata".
std::string Channel(const char* cls, int frames, int offset, const std::string& animdata, int count = 1) {
  // The header holds the frame count, a value kept at 0 here and the channel count. A channel
  // record follows with class, object, name, usage and the byte offset of its samples; the last
  // two zeros are the sizes of the second list and of the pose. One record is written whatever
  // count says.
  return "type xga\nchunk header\ni32 " + std::to_string(frames) + " 0 " + std::to_string(count) +
         "\nstr " + cls + "\nstr obj\nstr hip\nstr Joint\ni32 " + std::to_string(offset) +
         "\ni32 0 0\nchunk animdata\n" + animdata;
}

// A decomposed sample takes 32 bytes and a float 4. Two decomposed samples from offset 0 need 64
// bytes where 32 exist, two floats from offset 4 end at 12 of 8, and in the last case channel b
// runs from 16 to 48 of 32. The negative counts run from -1 to -4 so that each message can be
// traced to its own header field.
INSTANTIATE_TEST_SUITE_P(
    Defects, AnimLoaderReportTest,
    testing::Values(
        ReportedDefect{"NoHeader", "type xga\nchunk animdata\ni32 0\n", "\"header\" and \"animdata\" are required"},
        ReportedDefect{"NoAnimdata", "type xga\nchunk header\ni32 0 0 0 0 0\n", "are required"},
        ReportedDefect{"NegativeFrames", "type xga\nchunk header\ni32 -1 0 0 0 0\nchunk animdata\ni32 0\n",
                       "negative frame count -1"},
        ReportedDefect{"NegativeFirstList", "type xga\nchunk header\ni32 1 0 -2\nchunk animdata\ni32 0\n",
                       "negative channel count -2"},
        ReportedDefect{"NegativeSecondList", "type xga\nchunk header\ni32 1 0 0 -3\nchunk animdata\ni32 0\n",
                       "negative channel count -3"},
        ReportedDefect{"NegativePose", "type xga\nchunk header\ni32 1 0 0 0 -4\nchunk animdata\ni32 0\n",
                       "negative static-pose count -4"},
        ReportedDefect{"SamplesPastTheEnd", Channel("XgmDecompAnimChannel", 2, 0, "f32 0 0 0 1 0 0 0 1\n"),
                       "2 samples from offset 0 end beyond \"animdata\" (32 bytes)"},
        ReportedDefect{"LastSampleCut", Channel("XgmFloatAnimChannel", 2, 4, "f32 1 2\n"),
                       "end beyond \"animdata\" (8 bytes)"},
        ReportedDefect{"NotAChannelClass", Channel("GfxMaterial", 1, 0, "f32 1\n"),
                       "<GfxMaterial> is not an animation channel class"},
        ReportedDefect{"AbstractChannelClass", Channel("XgmAnimChannel", 1, 0, "f32 1\n"),
                       "<XgmAnimChannel> is not an animation channel class"},
        ReportedDefect{"UnknownClass", Channel("NoSuchClass", 1, 0, "f32 1\n"),
                       "<NoSuchClass> is not an animation channel class"},
        // The second channel is damaged: the first one read is given back too.
        ReportedDefect{"SecondChannelDamaged",
                       "type xga\nchunk header\ni32 1 0 2\n"
                       "str XgmDecompAnimChannel\nstr -\nstr a\nstr Joint\ni32 0\n"
                       "str XgmDecompAnimChannel\nstr -\nstr b\nstr Joint\ni32 16\n"
                       "i32 0 0\nchunk animdata\nf32 0 0 0 1 0 0 0 1\n",
                       "channel <b>"}),
    [](const testing::TestParamInfo<ReportedDefect>& info) { return std::string(info.param.what); });

// Damaged files that stop the program with the documented texts.
struct StoppingDefect {
  const char* what;
  std::string description; // chunkwrite
  // A regular expression for the text printed when the program stops, built by the vixtest helpers
  // from an assertion's condition or message.
  std::string pattern;
};

class AnimLoaderDeathTest : public testing::TestWithParam<StoppingDefect> {};

TEST_P(AnimLoaderDeathTest, StopsWithTheDocumentedText) {
  const StoppingDefect& defect = GetParam();
  // Built outside the death statement, so that a stop caused by the description itself cannot pass
  // for the expected one.
  const std::vector<unsigned char> bytes = animtest::BuildChunks(defect.description);
  EXPECT_DEATH(
      {
        XgmAnim anim;
        animtest::LoadBytes(anim, bytes);
      },
      defect.pattern);
}

std::string Uv(const char* cls, const char* usage) {
  // Only class and usage vary. The data is one identity matrix of 64 bytes, which is also enough
  // for the single frame of a float channel, so the sample range is valid and the mismatch of
  // class and usage is what stops the load.
  return std::string("type xga\nchunk header\ni32 1 0 1\nstr ") + cls + "\nstr m\nstr uv\nstr " + usage +
         "\ni32 0\ni32 0 0\nchunk animdata\nf32 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
}

// These defects trip an assertion instead of printing an error line. For samples the border is
// narrow: offset 4 in a 4-byte "animdata" is not below its length and stops here, while a start
// inside the chunk with an end beyond it is reported, as in LastSampleCut. TruncatedHeader ends
// after the first field of its only channel, and StringOutsideTable puts 999 where an index into
// the string table belongs. The duplicate cases have valid sample data, so only the repeated name
// is wrong.
INSTANTIATE_TEST_SUITE_P(
    Defects, AnimLoaderDeathTest,
    testing::Values(
        StoppingDefect{"JointNotDecomposed", Uv("XgmMatrixAnimChannel", "Joint"), vixtest::AssertCondition("MtxChan")},
        StoppingDefect{"UvNotMatrix", Uv("XgmFloatAnimChannel", "UvTransform"), vixtest::AssertCondition("MtxChan")},
        StoppingDefect{"ThirdChunk", "type xga\nchunk header\ni32 0 0 0 0 0\nchunk animdata\ni32 0\nchunk extra\ni32 1 2\n",
                       vixtest::AssertCondition("pdata != 0")},
        StoppingDefect{"WrongType", "type xgm\nchunk header\ni32 0 0 0 0 0\nchunk animdata\ni32 0\n",
                       vixtest::AssertCondition("0 == strcmp(pthistype,ptype)")},
        StoppingDefect{"TruncatedHeader", "type xga\nchunk header\ni32 1 0 1 0\nchunk animdata\ni32 0\n",
                       vixtest::AssertCondition("(midx+isize)<=milength")},
        StoppingDefect{"StringOutsideTable", "type xga\nchunk header\ni32 1 0 1 999 0 0 0 0\nchunk animdata\ni32 0\n",
                       vixtest::AssertCondition("index<mistrtablen")},
        StoppingDefect{"SampleOffsetOutside", Channel("XgmFloatAnimChannel", 1, 4, "f32 1\n"),
                       vixtest::AssertCondition("idx<milength")},
        StoppingDefect{"DuplicateChannel",
                       "type xga\nchunk header\ni32 1 0 2\n"
                       "str XgmDecompAnimChannel\nstr -\nstr a\nstr Joint\ni32 0\n"
                       "str XgmDecompAnimChannel\nstr -\nstr a\nstr Joint\ni32 0\n"
                       "i32 0 0\nchunk animdata\nf32 0 0 0 1 0 0 0 1\n",
                       vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the same key, "
                                              "use EKEYPOLICY_MULTILUT if you want a multilut")},
        StoppingDefect{"DuplicatePoseJoint",
                       "type xga\nchunk header\ni32 0 0 0 0 2\nstr hip\nf32 0 0 0 1 0 0 0 1\n"
                       "str hip\nf32 0 0 0 1 0 0 0 1\nchunk animdata\ni32 0\n",
                       vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the same key, "
                                              "use EKEYPOLICY_MULTILUT if you want a multilut")}),
    [](const testing::TestParamInfo<StoppingDefect>& info) { return std::string(info.param.what); });

} // namespace
