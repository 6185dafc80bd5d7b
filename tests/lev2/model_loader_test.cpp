// Model files read through the loader: meshes in name order, materials made
// by class name with their texture records, clusters with filled buffers and
// resolved joint bindings, the skeleton, and damaged files.
#include "model_testing.h"
#include "testing/death.h"
#include "vix/kernel/string_pool.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3d9/buffer.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vix::AddPooledString;
using modeltest::ModelTestMaterial;

// Two meshes in the file order b, a; "b" has two sub-meshes; a second
// material shares the name "skin" with the first.
const char* const kRigid = R"(
bounds 1 2 3  2 2 1
bonespercluster 0
material skin ModelTestMaterial
texture ETEXDEST_DIFFUSE None 2 3
material cloth ModelTestMaterial
material skin ModelTestMaterial
mesh b
submesh skin
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0  s:0 s:0 s:1  s:0  s:0 s:0
vertex 1 0 0  s:0 s:0 s:1  s:0  s:4 s:0
vertex 0 1 0  s:0 s:0 s:1  s:0  s:0 s:4
group EPRIM_TRIANGLES 0 1 2
group EPRIM_TRIANGLESTRIP 2 1 0
submesh cloth
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 5 5 5  s:0 s:0 s:1  s:0  s:0 s:0
group EPRIM_POINTS 0
submesh nothing
mesh a
submesh cloth
)";

// Three joints, two bones, a cluster bound to two of them.
const char* const kSkinned = R"(
joint root -1
joint hip 0
bind 1 0 0 0  0 1 0 0  0 0 1 0  0 2 0 1
inverse 1 0 0 0  0 1 0 0  0 0 1 0  0 -2 0 1
joint knee 1
bone 0 1
bone 1 2
bounds 0 0 0  0 0 0
bonespercluster 2
material skin ModelTestMaterial
mesh body
submesh skin
cluster EVTXSTREAMFMT_V12N12T8I4W4
vertex 0 0 0  0 0 1  0 0  b:0 b:1 b:0 b:0  b:128 b:127 b:0 b:0
group EPRIM_POINTS 0
joints knee hip
)";

// The fixture holds no state. It exists so that the stop tests further down can use it under a
// second name ending in DeathTest, because googletest runs suites with that ending before the
// others.
class ModelLoader : public testing::Test {};

// The file lists mesh b before mesh a, yet a gets index 0 and b index 1, so code that uses mesh
// indices must not assume the order in the file.
TEST_F(ModelLoader, ReadsMeshesInNameOrderWithTheirBuffers) {
  XgmModel model;
  std::string out;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kRigid), &out)) << out;
  ASSERT_EQ(model.GetNumMeshes(), 2);
  EXPECT_EQ(model.GetMeshName(0), AddPooledString("a"));
  EXPECT_EQ(model.FindMeshIndex(AddPooledString("a")), 0);
  EXPECT_EQ(model.FindMeshIndex(AddPooledString("b")), 1);
  // An unknown mesh name gives -1, not a stop.
  EXPECT_EQ(model.FindMeshIndex(AddPooledString("c")), -1);
  EXPECT_FALSE(model.IsSkinned());
  // Half the diagonal of the 2 by 2 by 1 box: sqrt(4 + 4 + 1) / 2 = 1.5.
  EXPECT_FLOAT_EQ(model.GetBoundingRadius(), 1.5f);
  EXPECT_FLOAT_EQ(model.GetBoundingCenter().y, 2.0f);
  EXPECT_FLOAT_EQ(model.GetBoundingAA_XYZ().z, 1.0f);
  EXPECT_EQ(model.RefSkel().GetNumJoints(), 0);
  // With no joints there is no root, and -1 says so.
  EXPECT_EQ(model.RefSkel().GetRootIndex(), -1);
  EXPECT_NE(std::strstr(model.GetModelName().c_str(), ".xgm"), nullptr);
  // Three vertices of 24 bytes each make the 72. The sub-mesh with one vertex prints a line of its
  // own.
  EXPECT_NE(out.find("b vert mem2 size 72\n"), std::string::npos) << out;

  XgmMesh* b = model.GetMesh(1);
  ASSERT_EQ(b->GetNumSubMeshes(), 3);
  // Materials are numbered in file order, duplicates of a name included: skin is 0, cloth is 1 and
  // the second skin is 2.
  const XgmSubMesh& first = *b->GetSubMesh(0);
  // The later of the two materials named "skin".
  EXPECT_EQ(first.GetMaterial(), model.GetMaterial(2));
  EXPECT_EQ(b->GetSubMesh(1)->GetMaterial(), model.GetMaterial(1));
  // The sub-mesh names a material that the file does not define. The load still succeeds and the
  // pointer stays null, so users of a sub-mesh have to expect that.
  EXPECT_EQ(b->GetSubMesh(2)->GetMaterial(), nullptr);
  EXPECT_EQ(b->GetSubMesh(2)->GetNumClusters(), 0);
  ASSERT_EQ(first.GetNumClusters(), 1);
  const XgmCluster& cluster = first.RefCluster(0);
  EXPECT_EQ(cluster.GetNumJointBindings(), 0);
  const VertexBufferBase* vb = cluster.GetVertexBuffer();
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->GetStreamFormat(), EVTXSTREAMFMT_V12N6C2T4);
  EXPECT_EQ(vb->GetNumVertices(), 3);
  EXPECT_EQ(vb->miAuxFlag, 1);
  const auto* vertices = static_cast<const SVtxV12N6C2T4*>(vb->GetVertexPointer());
  EXPECT_FLOAT_EQ(vertices[1].mX, 1.0f);
  // The third vertex ends in "s:0 s:4", so this reads the last field of the last record; a wrong
  // stride or field offset would show here.
  EXPECT_EQ(vertices[2].mV, 4);
  ASSERT_EQ(cluster.GetNumPrimGroups(), 2);
  // The second group is checked because its indices do not start at the beginning of the index
  // data: they follow the three of the triangle group.
  const XgmPrimGroup& strip = cluster.RefPrimGroup(1);
  EXPECT_EQ(strip.GetPrimType(), EPRIM_TRIANGLESTRIP);
  EXPECT_EQ(strip.GetNumIndices(), 3);
  GfxTarget* loader = GfxEnv::GetRef()->GetLoaderTarget();
  // The lock takes a non-const buffer while the group hands out a const one, hence the cast. The
  // test only reads through it and unlocks afterwards.
  auto& ib = const_cast<IndexBufferBase&>(*strip.GetIndexBuffer());
  const auto* indices = static_cast<const unsigned short*>(loader->IdxBuf_Lock(ib, 0, 3));
  ASSERT_NE(indices, nullptr);
  // The strip is written 2 1 0. The triangle group before it is 0 1 2, so a buffer filled from the
  // wrong group would give 0 here.
  EXPECT_EQ(indices[0], 2);
  EXPECT_EQ(indices[2], 0);
  loader->IdxBuf_UnLock(ib);
  EXPECT_EQ(model.GetMesh(0)->GetSubMesh(0)->GetMaterial(), model.GetMaterial(1));
}

// Covers what the loader does for each material record: make an object of the named class, name
// it, fill its texture slots and initialise it once against the loader target.
TEST_F(ModelLoader, MakesEachMaterialByClassNameAndFillsItsTextureSlots) {
  XgmModel model;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kRigid)));
  // Both materials named "skin" are kept; a shared name does not merge them.
  ASSERT_EQ(model.GetNumMaterials(), 3);
  auto* skin = static_cast<ModelTestMaterial*>(model.GetMaterial(0));
  // Comparing the class objects confirms that the cast above names the right type, so a mismatch
  // ends the test before the test class's own fields are read.
  ASSERT_EQ(skin->GetClass(), ModelTestMaterial::GetClassStatic());
  EXPECT_EQ(skin->GetName(), AddPooledString("skin"));
  EXPECT_EQ(skin->miInits, 1);
  EXPECT_EQ(skin->mpInitTarget, GfxEnv::GetRef()->GetLoaderTarget());
  // "None": no texture, but the record's repeats.
  const TextureContext& diffuse = skin->GetTexture(ETEXDEST_DIFFUSE);
  EXPECT_EQ(diffuse.mpTexture, nullptr);
  EXPECT_FLOAT_EQ(diffuse.mfRepeatU, 2.0f);
  EXPECT_FLOAT_EQ(diffuse.mfRepeatV, 3.0f);
  // No record mentions the bump slot, so it keeps the default repeat of 1. The 2 and 3 went to the
  // diffuse slot alone.
  EXPECT_FLOAT_EQ(skin->GetTexture(ETEXDEST_BUMP).mfRepeatU, 1.0f);
}

// Follows a joint name from the skeleton to the cluster: the file binds joints by name, and the
// loader turns each name into an index of this skeleton.
TEST_F(ModelLoader, ReadsTheSkeletonAndResolvesJointBindings) {
  XgmModel model;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kSkinned)));
  const XgmSkeleton& skel = model.RefSkel();
  ASSERT_EQ(skel.GetNumJoints(), 3);
  EXPECT_EQ(skel.GetJointName(2), AddPooledString("knee"));
  EXPECT_EQ(skel.GetJointParent(2), 1);
  EXPECT_EQ(skel.GetJointIndex(AddPooledString("hip")), 1);
  // The sixteen numbers fill the matrix row by row, so row 3 column 1 is number 3 * 4 + 1 = 13
  // counted from 0. In "0 2 0 1", the last row of hip, that is the 2.
  EXPECT_FLOAT_EQ(skel.RefBindMatrix(1).GetElemYX(3, 1), 2.0f);
  EXPECT_FLOAT_EQ(skel.RefInverseBindMatrix(1).GetElemYX(3, 1), -2.0f);
  // The description gives root no bind line, and its matrix still has 1 in the first diagonal
  // element.
  EXPECT_FLOAT_EQ(skel.RefBindMatrix(0).GetElemYX(0, 0), 1.0f);
  ASSERT_EQ(skel.GetNumBones(), 2);
  // Bone 1 is the line "bone 1 2", whose second number is the child joint.
  EXPECT_EQ(skel.GetBone(1).miChild, 2);
  EXPECT_EQ(skel.GetRootIndex(), 0);
  EXPECT_EQ(model.GetBonesPerCluster(), 2);
  EXPECT_TRUE(model.IsSkinned());
  const XgmCluster& cluster = model.GetMesh(0)->GetSubMesh(0)->RefCluster(0);
  ASSERT_EQ(cluster.GetNumJointBindings(), 2);
  EXPECT_EQ(cluster.GetJointBinding(0), AddPooledString("knee"));
  // The cluster lists knee before hip, so slot 0 holds skeleton index 2 and slot 1 holds index 1.
  // Slots follow the cluster's own order, which is what the vertices' joint numbers refer to.
  EXPECT_EQ(cluster.mJointSkelIndices[0], 2);
  EXPECT_EQ(cluster.mJointSkelIndices[1], 1);
}

// Clusters that bind the same joints in the same order, in another order,
// more of them and fewer: each binding names its own joint.
TEST_F(ModelLoader, EachClusterResolvesItsOwnBindings) {
  // One row for each cluster, ended by a null pointer unless all four places are used. Rows 0 and
  // 1 are equal, row 2 reorders and adds a joint, row 3 shrinks to one, and row 4 binds hip twice.
  const char* const clusters[][4] = {
      {"knee", "hip", nullptr, nullptr},
      {"knee", "hip", nullptr, nullptr},
      {"hip", "root", "knee", nullptr},
      {"root", nullptr, nullptr, nullptr},
      {"root", "hip", "knee", "hip"},
  };
  // Keeps the joints, bones and material of the skinned model and drops its mesh, so the clusters
  // below resolve against the same three-joint skeleton.
  std::string description = std::string(kSkinned).substr(0, std::string(kSkinned).find("mesh body"));
  description += "mesh body\nsubmesh skin\n";
  for (const auto& joints : clusters) {
    // These clusters have bindings but no vertices or groups, which the loader accepts.
    description += "cluster EVTXSTREAMFMT_V12N12T8I4W4\njoints";
    for (const char* joint : joints)
      if (joint != nullptr)
        description += std::string(" ") + joint;
    description += "\n";
  }
  XgmModel model;
  std::string out;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(description), &out)) << out;
  const XgmSubMesh& submesh = *model.GetMesh(0)->GetSubMesh(0);
  ASSERT_EQ(submesh.GetNumClusters(), 5);
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    const XgmCluster& cluster = submesh.RefCluster(c);
    int count = 0;
    // The bound is tested before the element, because the last row has no null pointer and reading
    // a fifth place would run outside it.
    while (count < 4 && clusters[c][count] != nullptr)
      ++count;
    ASSERT_EQ(cluster.GetNumJointBindings(), count);
    for (int b = 0; b < count; ++b) {
      EXPECT_EQ(cluster.GetJointBinding(b), AddPooledString(clusters[c][b]));
      // The expected index comes from the skeleton's own name lookup, so the check holds for
      // repeated joints too: hip gives 1 in both slot 1 and slot 3 of the last row.
      EXPECT_EQ(cluster.mJointSkelIndices[size_t(b)], model.RefSkel().GetJointIndex(AddPooledString(clusters[c][b])));
    }
  }
}

// A file that is not there counts as loaded, whereas a damaged one returns false. A caller cannot
// tell a missing model by the return value and has to look at the mesh count.
TEST_F(ModelLoader, AMissingFileLeavesTheModelEmptyAndLoaded) {
  // The loader is called directly here, without the LoadBytes helper, so the test makes sure of
  // the loader target itself.
  modeltest::EnsureLoaderTarget();
  XgmModel model;
  XgmModelLoader loader;
  EXPECT_TRUE(loader.LoadAsset(&model, vix::file::Path("/nonexistent-folder/nothing.xgm")));
  EXPECT_EQ(model.GetNumMeshes(), 0);
  EXPECT_EQ(model.GetNumMaterials(), 0);
}

// A blended basic material sorts one pass later and alpha-tests against 0;
// an opaque one keeps the defaults.
TEST_F(ModelLoader, BasicMaterialsTakeTheirTechniqueKeyAndBlending) {
  // Two basic materials that differ in blending are read from one file, so the settings of the
  // blended one must not leak into the other, nor the reverse.
  XgmModel model;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(R"(
material skin MaterialBasic
technique /lambert/tex EBLENDING_OFF
material glass MaterialBasic
technique /lambert/tex/skinned EBLENDING_ADDITIVE
texture ETEXDEST_DIFFUSE None 2 3
)")));
  ASSERT_EQ(model.GetNumMaterials(), 2);
  // The opaque material is compared with a newly made one instead of with fixed numbers, so the
  // test goes on holding if the defaults change.
  GfxMaterialWiiBasic fresh;
  const EAlphaTest plain = fresh.RefRasterState().GetAlphaTest();
  const unsigned plainRef = fresh.RefRasterState().GetAlphaRef();
  // One row per material, in file order. Opaque skin sorts in pass 4 with the default alpha test;
  // blended glass sorts in pass 5 and passes only alpha greater than 0, so fully transparent
  // pixels are dropped.
  struct Expected {
    const char* name;
    const char* technique;
    int sortPass;
    EAlphaTest alphaTest;
    unsigned alphaRef;
    EBlending blending;
  } expected[] = {
      {"skin", "/lambert/tex", 4, plain, plainRef, EBLENDING_OFF},
      {"glass", "/lambert/tex/skinned", 5, EALPHATEST_GREATER, 0, EBLENDING_ADDITIVE},
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].name);
    // The dynamic cast checks the class made from the name in the file; a null result ends the
    // test before the material is used.
    auto* material = dynamic_cast<GfxMaterialWiiBasic*>(model.GetMaterial(i));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName().c_str(), expected[i].name);
    EXPECT_EQ(material->GetTechniqueKey(), expected[i].technique);
    EXPECT_EQ(material->GetSortingData().miSortingPass, expected[i].sortPass);
    EXPECT_EQ(material->RefRasterState().GetAlphaTest(), expected[i].alphaTest);
    EXPECT_EQ(material->RefRasterState().GetAlphaRef(), expected[i].alphaRef);
    EXPECT_EQ(material->RefRasterState().GetBlending(), expected[i].blending);
  }
  // Texture records are read for this material class as well: the 3 is the second repeat on the
  // glass texture line.
  EXPECT_FLOAT_EQ(model.GetMaterial(1)->GetTexture(ETEXDEST_DIFFUSE).mfRepeatV, 3.0f);
}

// Each parameter becomes an artist parameter of its kind, all of them in the
// material before its Init.
TEST_F(ModelLoader, FxParametersBecomeArtistParametersBeforeInit) {
  // The number after "param" selects the kind of value: 8 one float, 9 a text, 12, 13 and 14
  // vectors of two, three and four, 15 a matrix, 20 a texture.
  XgmModel model;
  std::string out;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(R"(
material skin ModelTestMaterial
param 8 glow 0.5
param 9 shader quibshader<skin>
param 12 scroll 1 -2
param 13 tint 0.25 0.5 0.75
param 14 colour 1 2 3 4
param 15 warp 1 0 0 0  0 2 0 0  0 0 3 0  4 5 6 1
param 20 none None
param 20 detail ../elsewhere/detail.png
)"), &out));
  auto* material = static_cast<ModelTestMaterial*>(model.GetMaterial(0));
  EXPECT_EQ(material->miInits, 1);
  // Eight param lines, eight parameters present when Init ran. A parameter added after Init would
  // make this count smaller, even though the finished material would look the same.
  EXPECT_EQ(material->miParamsAtInit, 8u);
  // Each value is reached through a cast to the exact parameter type, so these lines check the
  // kind as well as the number.
  EXPECT_EQ(dynamic_cast<GfxMaterialFxParamArtist<float>*>(material->FindParameter("glow"))->mValue, 0.5f);
  auto* text = dynamic_cast<GfxMaterialFxParamArtist<std::string>*>(material->FindParameter("shader"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->mValue, "quibshader<skin>");
  // The text parameter is stored with its value but switched off, while the float one stays
  // enabled.
  EXPECT_FALSE(text->IsEnabled());
  EXPECT_TRUE(material->FindParameter("glow")->IsEnabled());
  EXPECT_EQ(dynamic_cast<GfxMaterialFxParamArtist<vix::TVector2<float>>*>(material->FindParameter("scroll"))->mValue,
            vix::TVector2<float>(1, -2));
  EXPECT_EQ(dynamic_cast<GfxMaterialFxParamArtist<vix::TVector3<float>>*>(material->FindParameter("tint"))->mValue,
            vix::TVector3<float>(0.25f, 0.5f, 0.75f));
  EXPECT_EQ(dynamic_cast<GfxMaterialFxParamArtist<vix::TVector4<float>>*>(material->FindParameter("colour"))->mValue,
            vix::TVector4<float>(1, 2, 3, 4));
  const vix::TMatrix4<float> warp =
      dynamic_cast<GfxMaterialFxParamArtist<vix::TMatrix4<float>>*>(material->FindParameter("warp"))->mValue;
  // Row 1 column 1 is the sixth number of the text and row 3 column 0 the thirteenth, which shows
  // that the matrix is filled row by row.
  EXPECT_EQ(warp.GetElemYX(1, 1), 2.0f);
  EXPECT_EQ(warp.GetElemYX(3, 0), 4.0f);
  // Both texture parameters exist with a null texture, one because its name is None and the other
  // because its image cannot be found. Neither case makes the load fail.
  for (const char* name : {"none", "detail"}) {
    auto* texture = dynamic_cast<GfxMaterialFxParamArtist<CTexture*>*>(material->FindParameter(name));
    ASSERT_NE(texture, nullptr) << name;
    EXPECT_EQ(texture->mValue, nullptr) << name;
  }
  // A texture parameter is looked for in the model's folder (here named by
  // the folder's own URL base), without the texture record's "Loadtexture"
  // line.
  const std::string missing = "://detail.png> did not load: no file of that name; asked for by model <" +
                              std::string(model.GetModelName().c_str()) + ">";
  // The search text starts at "://" so that it matches whatever URL base the temporary folder was
  // given.
  EXPECT_NE(out.find(missing), std::string::npos) << out;
  EXPECT_EQ(out.find("Loadtexture"), std::string::npos) << out;
  // The folder part of "../elsewhere/detail.png" is dropped before the search, so it must not turn
  // up in any message.
  EXPECT_EQ(out.find("elsewhere"), std::string::npos) << out;
}

TEST_F(ModelLoader, DumpPrintsMeshesSubMeshesAndClusters) {
  XgmModel model;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kSkinned)));
  // Capturing starts after the load, so the text holds what Dump prints and none of the loader's
  // own lines.
  testing::internal::CaptureStdout();
  model.Dump();
  const std::string out = testing::internal::GetCapturedStdout();
  // The joint lines show the two parallel lists of the cluster: name slot 0 is knee, and index
  // slot 1 is 1, the skeleton index of hip.
  for (const char* line : {" NumMeshes 1\n", " NumClusterSets 1\n", "   NumClusters<1>\n", "    NumPrimGroups<1>\n",
                           "    NumJointSkelIndices<2>\n", "     JointSkelIndices<1>=<1>\n",
                           "    NumJointNames<2>\n", "     JointName<0>=<knee>\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  // Searching backwards from position 0 can only match at the very start, so this asks for a
  // prefix. The object's address follows it and differs from run to run.
  EXPECT_EQ(out.rfind("CXGMModelDump this<", 0), 0u);
}

// Adding a pointer the model already has changes neither the count nor the order: after a, b, a
// there are two materials and b is still at index 1.
TEST_F(ModelLoader, AddMaterialKeepsEachMaterialOnce) {
  XgmModel model;
  ModelTestMaterial a, b;
  model.AddMaterial(&a);
  model.AddMaterial(&b);
  model.AddMaterial(&a);
  EXPECT_EQ(model.GetNumMaterials(), 2);
  EXPECT_EQ(model.GetMaterial(1), &b);
}

// Damaged files: an "ERROR: " line naming the file and the defect, a failed
// load, an empty model and the global mutex free again.
TEST_F(ModelLoader, DamagedFilesFailWithAnErrorLine) {
  // Ends without a newline so that a case can append an override such as " count=100" to the
  // cluster line. The vertex text therefore begins with the newline that closes it.
  const std::string cluster = "mesh m\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N6C2T4";
  const std::string vertex = "\nvertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0\n";
  const std::string mat = "material skin ModelTestMaterial\n";
  // Each case pairs a description with part of the expected message. The numbers follow from the
  // sizes: 100 vertices of 24 bytes are 2400 bytes, and 9 indices of 2 bytes are 18, starting at
  // offset 24 behind the single vertex.
  struct Case {
    std::string description;
    std::string defect;
  } cases[] = {
      {"material skin NoSuchMaterialClass\n", "the class <NoSuchMaterialClass> is not registered"},
      {"material skin xganim\n", "the class <xganim> is not a material"},
      {"material skin ModelPlainMaterial\n", "the class <ModelPlainMaterial> is not an FX material"},
      {"material skin MaterialFx\nparam 9 description quibshader<../../secret>\nparam 9 technique flat\n",
       "material <skin>: the FX material did not initialise"},
      {mat + cluster + " count=100" + vertex, "vertex data: 2400 bytes from offset 0 run past \"modeldata\""},
      {mat + cluster + " size=12" + vertex, "mesh <m>: vertex size 12 is not the 24 bytes of EVTXSTREAMFMT_V12N6C2T4"},
      {mat + cluster + vertex + "group EPRIM_TRIANGLES 0 1 0\n",
       "mesh <m>: index 1 of a group is 1, not below the cluster's 1"},
      {mat + cluster + vertex + "group EPRIM_TRIANGLES count=9 0\n", "index data: 18 bytes from offset 24 run past"},
      {"joint root -1\nbone 0 1\n", "bone 0: joints 0 and 1 outside the 1 joints"},
      {"joint root 3\n", "joint <root>: parent 3 outside the 1 joints"},
      {"joint root -1\njointcount -1\n", "negative joint count -1"},
      {"bonecount -2\n", "negative bone count -2"},
      {"meshcount -1\n", "negative mesh count -1"},
      {"materialcount -3\n", "material count -3"},
      {mat + "texture ETEXDEST_SHINY None 1 1\n", "<ETEXDEST_SHINY> is not a texture slot"},
      {mat + cluster + " count=-1\n", "vertex count -1"},
  };
  // The same global lock is looked at after every case, because a failing load leaves the loader
  // by many different paths and each of them has to release it.
  vix::MutexLock& lock = GfxEnv::GetRef()->GetGlobalLock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    XgmModel model;
    std::string out;
    EXPECT_FALSE(modeltest::LoadBytes(model, modeltest::BuildFromText(c.description), &out));
    // The message is matched in pieces, since the folder and number of the temporary file between
    // them vary.
    EXPECT_NE(out.find("ERROR: model <"), std::string::npos) << out;
    EXPECT_NE(out.find(".xgm>: "), std::string::npos) << out;
    EXPECT_NE(out.find(c.defect), std::string::npos) << out;
    // The defects lie at different depths of the file, so meshes, materials or joints may already
    // have been read. A failed load must drop them too, along with the data block.
    EXPECT_EQ(model.GetNumMeshes(), 0);
    EXPECT_EQ(model.GetNumMaterials(), 0);
    EXPECT_EQ(model.RefSkel().GetNumJoints(), 0);
    EXPECT_EQ(model.RefSkel().GetNumBones(), 0);
    EXPECT_FALSE(model.HoldsModelData());
    EXPECT_FALSE(lock.IsLocked());
  }
}

// The index check takes long groups 32 indices at a time and the rest one by
// one: a bad index anywhere is found and named, and a group of good ones loads.
TEST_F(ModelLoader, ABadIndexIsFoundWhereverItLies) {
  // The cluster has two vertices, so 0 and 1 are good indices and 2 is the smallest bad one. The
  // text stops inside the group line, and the loop below adds the indices.
  const std::string head =
      "material skin ModelTestMaterial\nmesh m\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N6C2T4\n"
      "vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0\nvertex 1 0 0 s:0 s:0 s:0 s:0 s:0 s:0\ngroup EPRIM_POINTS";
  // With 71 indices there are two blocks of 32 and a rest of 7. The positions are the first and
  // last of each: 0 and 31, 32 and 63, 64 and 70. The -1 puts no bad index in and must load.
  for (int bad : {-1, 0, 31, 32, 63, 64, 70}) {
    SCOPED_TRACE(bad);
    std::string text = head;
    for (int i = 0; i < 71; ++i)
      text += i == bad ? " 2" : (i % 3 == 0 ? " 1" : " 0");
    XgmModel model;
    std::string out;
    const bool loaded = modeltest::LoadBytes(model, modeltest::BuildFromText(text + "\n"), &out);
    EXPECT_EQ(loaded, bad < 0) << out;
    if (bad >= 0) {
      // The message has to give the exact position, so it is not enough for the block check to
      // notice that one of its 32 indices is bad.
      EXPECT_NE(out.find("index " + std::to_string(bad) + " of a group is 2, not below the cluster's 2"),
                std::string::npos)
          << out;
    }
  }
}

// Texts the property reader reads loosely load: an empty or unknown blending
// name is blending off in a material that sorts and alpha-tests as a blended
// one; numbers missing from an FX parameter or a joint matrix are 0 and extra
// ones are ignored. Each prints one "WARNING: " line naming the model and the
// record.
TEST_F(ModelLoader, LooseTextsLoadWithAWarning) {
  // The matrix text of a joint without a bind line, used below to find and shorten it in the
  // finished file.
  const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
  // Some defects cannot be written in a description, so a case may also patch the built bytes.
  // Replacement and original have equal length, which keeps every size and offset in the file
  // true. An empty "from" means no patch.
  struct Case {
    std::string description;
    std::string warning;
    std::string from, to; // a text of the file replaced by one of its length
  } cases[] = {
      {"material skin MaterialBasic\ntechnique /modvtx EBLENDING_SHINY\n",
       "material <skin>: <EBLENDING_SHINY> is not a blending mode: blending off", "", ""},
      {"material skin MaterialBasic\ntechnique /modvtx EBLENDING_EMPTY\n", "material <skin>: <> is not a blending mode",
       "EBLENDING_EMPTY", std::string(15, '\0')},
      {"material skin ModelTestMaterial\nparam 13 tint 1 2\n", "material <skin>: parameter <tint>: <1 2> is not 3 numbers", "", ""},
      {"material skin ModelTestMaterial\nparam 13 tint 1 2 3 4\n", "parameter <tint>: <1 2 3 4> is not 3 numbers", "", ""},
      {"material skin ModelTestMaterial\nparam 8 glow bright\n", "parameter <glow>: <bright> is not 1 numbers", "", ""},
      {"material skin ModelTestMaterial\nparam 15 m 1 2 3\n", "parameter <m>: <1 2 3> is not 16 numbers", "", ""},
      {"joint root -1\n", "joint <root>: a matrix text is not 16 numbers", identity,
       identity.substr(0, 21) + std::string(identity.size() - 21, ' ')},
  };
  // Builds a case's file and then patches every occurrence of its text. The bytes pass through a
  // string made from iterators, so zero bytes inside the file do not cut it short.
  const auto bytesOf = [](const Case& c) {
    std::vector<unsigned char> bytes = modeltest::BuildFromText(c.description);
    if (!c.from.empty()) {
      std::string text(bytes.begin(), bytes.end());
      for (size_t at = text.find(c.from); at != std::string::npos; at = text.find(c.from, at))
        text.replace(at, c.from.size(), c.to);
      bytes.assign(text.begin(), text.end());
    }
    return bytes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    XgmModel model;
    std::string out;
    EXPECT_TRUE(modeltest::LoadBytes(model, bytesOf(c), &out)) << out;
    EXPECT_NE(out.find("WARNING: model <"), std::string::npos) << out;
    EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    // Searches again from one character past the first warning: finding nothing proves that
    // exactly one was printed.
    EXPECT_EQ(out.find("WARNING: ", out.find("WARNING: ") + 1), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR: "), std::string::npos) << out;
  }
  // Cases 0 and 1 are the two blending ones. These lookups, like cases[2] and cases[6] below,
  // depend on the order of the table.
  for (int i : {0, 1}) {
    XgmModel basic;
    ASSERT_TRUE(modeltest::LoadBytes(basic, bytesOf(cases[i])));
    GfxMaterial* material = basic.GetMaterial(0);
    // Blending ends up off, yet the alpha test and pass 5 are those of a blended material: the
    // name decides the sorting even though it is not a known mode.
    EXPECT_EQ(material->RefRasterState().GetBlending(), EBLENDING_OFF);
    EXPECT_EQ(material->RefRasterState().GetAlphaTest(), EALPHATEST_GREATER);
    EXPECT_EQ(material->RefRasterState().GetAlphaRef(), 0u);
    EXPECT_EQ(material->GetSortingData().miSortingPass, 5);
  }

  XgmModel fx;
  // Adds to the short tint of case 2 a vector with too many numbers: "1 2" becomes (1, 2, 0), and
  // of 1 to 6 the first four are kept.
  ASSERT_TRUE(modeltest::LoadBytes(fx, modeltest::BuildFromText(cases[2].description + "param 14 c 1 2 3 4 5 6\n")));
  auto* params = static_cast<ModelTestMaterial*>(fx.GetMaterial(0));
  EXPECT_EQ(dynamic_cast<GfxMaterialFxParamArtist<vix::TVector3<float>>*>(params->FindParameter("tint"))->mValue,
            vix::TVector3<float>(1, 2, 0));
  EXPECT_EQ(dynamic_cast<GfxMaterialFxParamArtist<vix::TVector4<float>>*>(params->FindParameter("c"))->mValue,
            vix::TVector4<float>(1, 2, 3, 4));

  XgmModel skeleton;
  // Case 6 keeps the first 21 characters of the identity text, which are eleven numbers, and
  // blanks out the other five.
  ASSERT_TRUE(modeltest::LoadBytes(skeleton, bytesOf(cases[6])));
  const vix::TMatrix4<float>& bind = skeleton.RefSkel().RefBindMatrix(0);
  // The eleventh number, index 2 * 4 + 2 = 10, is the last one left in the text. Everything after
  // it reads as 0, including the corner element, so the result is no longer an identity.
  EXPECT_EQ(bind.GetElemYX(2, 2), 1.0f);
  EXPECT_EQ(bind.GetElemYX(3, 3), 0.0f); // missing
}

// Matrix texts in every form the "%g" conversion reads: each joint matrix
// holds what a loop of sscanf("%g%n") over the text reads, bit for bit, and
// a text that is not sixteen numbers warns.
TEST_F(ModelLoader, MatrixNumbersReadAsTheFormattedReaderReadsThem) {
  // The reference reader. It zeroes all sixteen values, stores the numbers it finds and returns
  // their count, stopping at the first text that is not a number.
  const auto byScanf = [](const std::string& text, float* v) {
    for (int i = 0; i < 16; ++i)
      v[i] = 0.0f;
    int found = 0;
    // Runs on to a seventeenth number, which is counted but not stored. A return of 17 therefore
    // means too many, and the caller can tell it from exactly 16.
    for (const char* p = text.c_str(); found <= 16;) {
      float value = 0.0f;
      int used = 0;
      // The %n conversion does not count towards the result, so 1 means a number was read. At the
      // end of the text the result is EOF, which also leaves the loop.
      if (std::sscanf(p, "%g%n", &value, &used) != 1)
        break;
      if (found < 16)
        v[found] = value;
      ++found;
      p += used;
    }
    return found;
  };
  // Covers rounding close to the halfway point between floats, hexadecimal, overflow and
  // underflow, infinities and NaN, every kind of white space, a comma, broken exponents, a lone
  // sign, trailing letters, too few and too many numbers, and an empty text.
  const char* const texts[] = {
      "0.1 -2.5e-3 1e10 3.4028235e38 1.17549435e-38 1e-45 7 -0 .5 -.5 5. 123456789 0.333333343 1E5 2.5E-3 16",
      "1.00000005960464477539062 1.0000001788139343262 0.1000000000000000055511151231257827 3 4 5 6 7 8 9 10 11 12 13 14 15",
      "+1 +2.5 0x1p3 0X10 -0x.8p1 1 2 3 4 5 6 7 8 9 10 11",
      "1e39 -1e39 1e-50 inf -inf INFINITY nan -nan 1 2 3 4 5 6 7 8",
      "1\t2\n3\v4\f5\r6 7 8 9 10 11 12 13 14 15 16 17",
      "  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15",
      "1,2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
      "1 2 3 1e 5 6",
      "1 2 3 1.5e+ 6",
      "1 2 3 1.5e+x 6",
      "1 2 - 1 2",
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16x",
      "",
  };
  // A bind text long enough to be replaced by any of the above, padded.
  const std::string description =
      "joint root -1\nbind" + [] {
        std::string numbers;
        for (int i = 0; i < 16; ++i)
          numbers += " 1111111111";
        return numbers;
      }() + "\n";
  // The file is built once and patched for each text. Its sixteen large numbers serve only to make
  // the matrix text long enough.
  const std::vector<unsigned char> built = modeltest::BuildFromText(description);
  // How the builder writes 1111111111 with six significant digits. Sixteen of these at 11
  // characters and 15 spaces give 191 characters of room.
  const std::string placeholder = [] {
    std::string text = "1.11111e+09";
    for (int i = 1; i < 16; ++i)
      text += " 1.11111e+09";
    return text;
  }();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // A longer text would grow the file and shift everything behind it, so a new entry in the list
    // must fit the room.
    ASSERT_LE(std::strlen(text), placeholder.size());
    std::string bytes(built.begin(), built.end());
    const size_t at = bytes.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    // The rest of the room is filled with spaces, which no number reader counts, so the file keeps
    // its length.
    bytes.replace(at, placeholder.size(), text + std::string(placeholder.size() - std::strlen(text), ' '));
    XgmModel model;
    std::string out;
    ASSERT_TRUE(modeltest::LoadBytes(model, std::vector<unsigned char>(bytes.begin(), bytes.end()), &out)) << out;
    float expected[16];
    const int found = byScanf(text, expected);
    const vix::TMatrix4<float>& bind = model.RefSkel().RefBindMatrix(0);
    for (int i = 0; i < 16; ++i) {
      // Value i sits in row i / 4, column i % 4; value 6, for example, in row 1, column 2.
      const float got = bind.GetElemYX(i / 4, i % 4);
      // The bits are compared because float equality would never accept a NaN and would take -0
      // for 0.
      uint32_t gotBits = 0, expectedBits = 0;
      std::memcpy(&gotBits, &got, 4);
      std::memcpy(&expectedBits, &expected[i], 4);
      EXPECT_EQ(gotBits, expectedBits) << "number " << i << ": " << got << " against " << expected[i];
    }
    // The warning must appear exactly when the count is not 16. "16x" as the last entry still
    // gives sixteen numbers and no warning, while the line that goes on to 17 warns although its
    // matrix is full.
    EXPECT_EQ(out.find("a matrix text is not 16 numbers") != std::string::npos, found != 16) << out;
  }
}

// Either chunk alone fails; a "modeldata" block read without its header is
// given back (the sanitizer build sees a leak or a second free).
TEST_F(ModelLoader, AFileWithoutModelDataOrHeaderFails) {
  // Each pass writes a container with just one of the two chunks, holding a single integer. The
  // type is right, so the load gets as far as looking for the missing chunk.
  for (const char* chunk : {"header", "modeldata"}) {
    SCOPED_TRACE(chunk);
    vixtools::ChunkWriter writer;
    writer.SetType("xgm");
    vixtools::ChunkWriter::PutInt(writer.AddChunk(chunk), 0);
    XgmModel model;
    std::string out;
    EXPECT_FALSE(modeltest::LoadBytes(model, writer.Build(), &out));
    EXPECT_NE(out.find("the chunks \"header\" and \"modeldata\" are required"), std::string::npos) << out;
    EXPECT_FALSE(model.HoldsModelData());
  }
}

// On the Direct3D target the clusters' vertex and index buffers take the
// file's "modeldata" bytes as their system copy instead of copying them: the
// model keeps the block until it is emptied. A lock that may write gives a
// buffer its own copy first, so the block and the other buffers stay as read.
TEST_F(ModelLoader, BuffersShareTheModelDataBlockUntilWrittenTo) {
  XgmModel model;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kRigid)));
  EXPECT_TRUE(model.HoldsModelData());
  const XgmCluster& cluster = model.GetMesh(1)->GetSubMesh(0)->RefCluster(0);
  // The handle is the platform's own buffer object behind the general one. Only there can the test
  // ask whether the bytes are shared.
  const auto* vb = static_cast<const plat::gfx::VertexBuffer*>(cluster.GetVertexBuffer()->GetHandle());
  auto& ibase = const_cast<IndexBufferBase&>(*cluster.RefPrimGroup(1).GetIndexBuffer());
  auto* ib = static_cast<plat::gfx::IndexBuffer*>(ibase.GetHandle());
  ASSERT_NE(vb, nullptr);
  ASSERT_NE(ib, nullptr);
  EXPECT_TRUE(vb->SharesData());
  EXPECT_TRUE(ib->SharesData());
  // Nothing was copied on the way: the general buffer's vertex pointer and the platform buffer's
  // data are the same address in the block.
  EXPECT_EQ(vb->Data(), cluster.GetVertexBuffer()->GetVertexPointer());
  // The file keeps the cluster's vertices, then its groups' indices.
  EXPECT_EQ(ib->Data(), vb->Data() + 3 * 24 + 3 * 2);
  // Remembers the address inside the block, since the buffer's own data pointer moves to a new
  // copy at the lock below.
  const unsigned char* shared = ib->Data();
  // The low byte of the strip's first index, which is 2.
  EXPECT_EQ(shared[0], 2);

  GfxTarget* loader = GfxEnv::GetRef()->GetLoaderTarget();
  auto* indices = static_cast<unsigned short*>(loader->IdxBuf_Lock(ibase, 0, 3));
  ASSERT_NE(indices, nullptr);
  // The lock hands out other memory than the block, and the next line shows that the old contents
  // were copied there before any write.
  EXPECT_NE(static_cast<const void*>(indices), static_cast<const void*>(shared));
  EXPECT_EQ(indices[0], 2);
  indices[0] = 1;
  loader->IdxBuf_UnLock(ibase);
  EXPECT_FALSE(ib->SharesData());
  // The write of 1 above reached the private copy only, so the block still has its 2. The vertex
  // buffer was not locked and goes on sharing.
  EXPECT_EQ(shared[0], 2);
  EXPECT_TRUE(vb->SharesData());

  // Emptying the model gives the block up, so the pointers into it taken above are not used after
  // this line.
  model.Empty();
  EXPECT_FALSE(model.HoldsModelData());
}

using ModelLoaderDeathTest = ModelLoader;

// The line a stop prints first while a model file is read. The child of a
// death test writes its model into a temporary folder of its own, so the
// file is matched by its kind.
const std::string kNamesTheModel =
    "ERROR: <[^>]*/model[0-9]+\\.xgm> failed a check while it was read: the program stops\n";

// Unlike the damaged files above, these inputs end the program instead of returning false: two
// meshes of one name, a binding to a joint the skeleton lacks, a parameter kind the reader does
// not handle and a vertex format it does not take.
TEST_F(ModelLoaderDeathTest, DocumentedStopsOfTheReaderAndTheAccessors) {
  struct Case {
    std::string description;
    std::string expected;
  } cases[] = {
      {"material skin ModelTestMaterial\nmesh m\nmesh m\n",
       vixtest::AssertMessage(
           "lut is a singlekey lut and can not have multiple items with the same key, use EKEYPOLICY_MULTILUT "
           "if you want a multilut")},
      {"material skin ModelTestMaterial\nmesh m\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N6C2T4\njoints hip\n",
       vixtest::AssertCondition("itfind != mdl->mSkeleton.mmJointNameMap.end()")},
      {"material skin ModelTestMaterial\nparam 7 glow 1\n", vixtest::AssertCondition("false")},
      {"mesh m\nsubmesh skin\ncluster EVTXSTREAMFMT_V12C4T8\n", vixtest::AssertCondition("false")},
  };
  // The child's printed lines go with its stop message: a capture of them
  // would leave its file behind when the child stops.
  modeltest::EnsureLoaderTarget();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string path = modeltest::WriteModelBytes(modeltest::BuildFromText(c.description));
    // The load is the whole statement under test, with a model of its own, so each case stops on
    // its own input.
    VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
        {
          XgmModel model;
          XgmModelLoader().LoadAsset(&model, vix::file::Path(path.c_str()));
        },
        c.expected);
  }
}

// The lines of the clusters read so far are out before a stop.
TEST_F(ModelLoaderDeathTest, AClusterLineIsOutBeforeAStop) {
  // The skeleton has no joints, so the binding to hip stops the load. The cluster has no vertices,
  // which makes its printed size 0.
  const auto bytes = modeltest::BuildFromText(
      "material skin ModelTestMaterial\nmesh m\nsubmesh skin\ncluster EVTXSTREAMFMT_V12N6C2T4\njoints hip\n");
  modeltest::EnsureLoaderTarget();
  const std::string path = modeltest::WriteModelBytes(bytes);
  // The expected text fixes the order: first the cluster's line, then the line naming the file,
  // then the failed check. Output held back until the end of the load would be lost at the stop.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
      {
        XgmModel model;
        XgmModelLoader().LoadAsset(&model, vix::file::Path(path.c_str()));
      },
      "m vert mem2 size 0\n" + kNamesTheModel +
          vixtest::AssertCondition("itfind != mdl->mSkeleton.mmJointNameMap.end()"));
}

// A model file cut in half ends in the container's stop, the model named
// before it.
TEST_F(ModelLoaderDeathTest, AModelCutInHalfIsNamedBeforeTheStop) {
  auto bytes = modeltest::BuildFromText("material skin ModelTestMaterial\nmesh m\n");
  // The container still announces its full payload, which now ends beyond the file's length, and
  // that is the check that fails.
  bytes.resize(bytes.size() / 2);
  modeltest::EnsureLoaderTarget();
  const std::string path = modeltest::WriteModelBytes(bytes);
  // The leading ^ ties the naming line to the start of the error output, so nothing may be printed
  // there before it.
  EXPECT_DEATH(
      {
        XgmModel model;
        XgmModelLoader().LoadAsset(&model, vix::file::Path(path.c_str()));
      },
      "^" + kNamesTheModel + vixtest::AssertCondition("ipayloadend<=ifilelen"));
}

// The accessors stop on a bad index instead of returning null. The two bounds have separate
// checks, so each side is tried with its own message.
TEST_F(ModelLoaderDeathTest, ClusterAndGroupAccessorsCheckTheirIndex) {
  XgmSubMesh submesh;
  // Two clusters make 0 and 1 the valid indices; -1 and 2 are the nearest ones outside.
  submesh.MakeClusters(2);
  EXPECT_DEATH(submesh.RefCluster(-1), vixtest::AssertCondition("idx >= 0"));
  EXPECT_DEATH(submesh.RefCluster(2), vixtest::AssertCondition("idx < miNumClusters"));
  // A cluster just made has no primitive groups yet, so even index 0 is out of range.
  const XgmCluster& cluster = submesh.RefCluster(1);
  EXPECT_DEATH(cluster.RefPrimGroup(0), vixtest::AssertCondition("idx < miNumPrimGroups"));
  EXPECT_DEATH(cluster.RefPrimGroup(-1), vixtest::AssertCondition("idx >= 0"));
}

} // namespace
