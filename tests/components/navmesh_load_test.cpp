// The navigation mesh's component pair and its file: registration, loading,
// the load's stops and consistency check, and the rejected files.
#include "nav_fixtures.h"

#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"

#include "testing/death.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using tolv::ent::NavMeshData;
using tolv::ent::NavMeshInst;
using namespace navtest;

namespace {

// Two ground triangles making the square x, z in [0, 1] at height 0, sharing
// the diagonal from (0, 0, 1) to (1, 0, 0).
const char* const kSquare = "vertex 0 0 0\n"
                            "vertex 0 0 1\n"
                            "vertex 1 0 0\n"
                            "vertex 1 0 1\n"
                            "tri 7 0 1 2 -1 1 -1\n"
                            "tri 9 3 2 1 -1 0 -1\n";

TEST(NavMeshComponent, ClassesRegisterAndTheDataReadsFromAnObjectFile) {
  // Has to come before the lookups by name, which need the registered classes.
  InitializeClassesOnce();
  auto* dataClass = vix::rtti::Class::FindClass("NavMeshData");
  // Compares pointers: the name must lead to the very class object that the static accessor
  // returns.
  ASSERT_EQ(dataClass, NavMeshData::GetClassStatic());
  EXPECT_EQ(vix::rtti::Class::FindClass("NavMeshInst"), NavMeshInst::GetClassStatic());
  const auto& description = NavMeshData::GetClassStatic()->Description();
  EXPECT_STREQ(description.GetPropertyAnnotation("NavMesh", "editor.class").c_str(), "ged.factory.filelist");
  EXPECT_STREQ(description.GetPropertyAnnotation("NavMesh", "editor.filetype").c_str(), "nav");

  const std::string text = "<object type='NavMeshData' id='0'>\n"
                           "    <property name='NavMesh'>\"data://levels/one/one.qsx\"</property>\n"
                           "</object>\n";
  vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
  vix::reflect::serialize::XMLDeserializer reader(input);
  vix::rtti::ICastable* read = nullptr;
  ASSERT_TRUE(vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, read));
  // Cast answers with the object as a NavMeshData, or null if the reader made something else, so
  // the static_cast rests on a checked type. The unique_ptr then owns the object.
  std::unique_ptr<NavMeshData> data(static_cast<NavMeshData*>(NavMeshData::GetClassStatic()->Cast(read)));
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data->GetMeshFile().c_str(), "data://levels/one/one.qsx");
  // The empty family: no update list of the scene holds its instance.
  EXPECT_TRUE(data->GetFamily().IsSet());
  EXPECT_TRUE(data->GetFamily().empty());

  // Declared after the data, so it is destroyed first: the instance refers to its data for as long
  // as it lives.
  std::unique_ptr<vix::ent::ComponentInst> inst(data->CreateComponent(nullptr));
  auto* navInst = static_cast<NavMeshInst*>(NavMeshInst::GetClassStatic()->Cast(inst.get()));
  ASSERT_NE(navInst, nullptr);
  EXPECT_EQ(navInst->GetNavMeshData(), data.get());
  EXPECT_EQ(navInst->GetData(), data.get());
  // The instance handles no event here, and a null one is answered like any other it does not
  // take.
  EXPECT_FALSE(navInst->Notify(nullptr));
}

TEST(NavMeshLoad, ReadsTheFileWithItsExtensionReplacedOnce) {
  MeshFiles files;
  files.FromDescription("level.nav", kSquare);
  InitializeClassesOnce();
  NavMeshData mesh;
  // Only level.nav exists, so the load can succeed only if the loader swaps the extension of the
  // property.
  mesh.SetMeshFile(vix::file::Path((files.Folder() / "level.qsx").c_str()));
  ASSERT_TRUE(mesh.Load());
  ASSERT_EQ(mesh.GetNumVerts(), 4);
  ASSERT_EQ(mesh.GetNumTris(), 2);
  EXPECT_EQ(mesh.GetVert(3), Vec3(1, 0, 1));
  const tolv::ent::NavTri& second = mesh.GetTri(1);
  // The line "tri 9 3 2 1 -1 0 -1" holds the kind, three vertices and three neighbours, in that
  // order. A neighbour of -1 means that nothing lies across that edge.
  EXPECT_EQ(second.miKind, 9);
  EXPECT_EQ(second.miVerts[0], 3);
  EXPECT_EQ(second.miVerts[2], 1);
  EXPECT_EQ(second.miNeighbors[1], 0);
  EXPECT_EQ(second.miNeighbors[2], -1);
  // The edges (0, 0, 1) and (1, 0, 0) have the cross product (0, 1, 0): this winding faces up.
  EXPECT_EQ(mesh.GetTriNormal(0), Vec3(0, 1, 0));

  // A second load answers at once, without the file.
  std::filesystem::remove(files.Folder() / "level.nav");
  EXPECT_TRUE(mesh.Load());
  EXPECT_EQ(mesh.GetNumTris(), 2);
}

TEST(NavMeshLoad, EmptyPropertyOrMissingFileFailsSilently) {
  MeshFiles files;
  // Two ways to have no file: a property that is empty and one whose .nav file does not exist.
  for (const std::string& path : {std::string(), files.Folder() / "absent.qsx"}) {
    // Starts as true, so the check also fails if the result is never written.
    bool loaded = true;
    std::string printed;
    auto mesh = LoadFile(path, &loaded, &printed);
    EXPECT_FALSE(loaded) << path;
    EXPECT_EQ(printed, "") << path;
    EXPECT_EQ(mesh->GetNumTris(), 0);
    // A mesh that did not load can still be asked: empty tables give -1, not a stop.
    EXPECT_EQ(mesh->FindTri(Vec3(0, 0, 0)), -1);
  }
}

TEST(NavMeshLoad, ExtraWordsAreReadOverAndNormalsComputed) {
  // The same mesh with and without extra words; the second triangle is wound
  // the other way (faces down) and the third is small enough (cross product
  // shorter than 0.005) to keep its normal unnormalised.
  const std::string tris = "tri 0 0 1 2 -1 -1 -1\n"
                           "tri 0 0 2 1 -1 -1 -1\n"
                           "tri 0 3 4 5\n";
  // The third triangle has edges of 0.05 along z and x, so its cross product is 0.05 * 0.05 =
  // 0.0025 long. That is below 0.005, and the y of its normal stays 0.0025.
  const std::string plain = "vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\n"
                            "vertex 5 0 5\nvertex 5 0 5.05\nvertex 5.05 0 5\n";
  // The vertices carry 3, 0, 1, 0, 2 and 0 extra words. A reader that skipped one too many or too
  // few would misread every vertex after it, so equal tables show that each count is honoured.
  const std::string extra = "vertex 0 0 0 extra 1 2 3\nvertex 0 0 1 extra\nvertex 1 0 0 extra -7\n"
                            "vertex 5 0 5\nvertex 5 0 5.05 extra 0x7fffffff 0\nvertex 5.05 0 5\n";
  auto a = LoadMesh(plain + tris);
  auto b = LoadMesh(extra + tris);
  ASSERT_EQ(a->GetNumVerts(), 6);
  ASSERT_EQ(b->GetNumVerts(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(a->GetVert(i), b->GetVert(i)) << i;
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(a->GetTriNormal(t), b->GetTriNormal(t)) << t;
  EXPECT_EQ(a->GetTriNormal(0), Vec3(0, 1, 0));
  EXPECT_EQ(a->GetTriNormal(1), Vec3(0, -1, 0));
  // Lying flat is not enough: a triangle that faces down counts as a wall. The small one stays
  // ground, since its y of 0.0025 is still well above zero.
  EXPECT_TRUE(a->IsVerticalTri(1));
  const Vec3 small = a->GetTriNormal(2);
  EXPECT_NEAR(small.y, 0.0025f, 1e-6f);
  EXPECT_FALSE(a->IsVerticalTri(2));
}

// Describes a flat row of cells, each split into two triangles: FlatStrip(2) gives "grid 2 1 1",
// then "row 0 0".
std::string FlatStrip(int cells) {
  return "grid " + std::to_string(cells) + " 1 1\nrow" + [&] {
    std::string row;
    for (int i = 0; i < cells; ++i)
      row += " 0";
    return row;
  }() + "\n";
}

// The strip has 500 * 2 = 1000 vertices, numbered 0 to 999, which is why the extra triangle names
// 1000 to 1002.
TEST(NavMeshLoad, NineHundredNinetyNineTrianglesLoad) {
  // 499 cells and one triangle of its own: 999 triangles.
  auto mesh = LoadMesh(FlatStrip(499) + "vertex 0 0 -5\nvertex 0 0 -4\nvertex 1 0 -5\ntri 0 1000 1001 1002\n");
  EXPECT_EQ(mesh->GetNumTris(), 999);
}

using NavMeshLoadDeathTest = testing::Test;

// 500 cells of two triangles make exactly 1000, and that already stops the load: 999 is the
// largest count that passes.
TEST_F(NavMeshLoadDeathTest, ThousandTrianglesStop) {
  MeshFiles files;
  const std::string path = files.FromDescription("big.nav", FlatStrip(500));
  // The statement runs in a child process, so the stop does not end the test program. The second
  // argument is a pattern matched against what the child writes to standard error.
  EXPECT_DEATH(LoadFile(path, nullptr),
               vixtest::StopWhileReading(path) + vixtest::AssertMessage("More than 1000 tris in the navmesh!"));
}

// Damaged files that end in the documented stops.
struct StopCase {
  const char* name;
  std::string description; // a navwrite description, or empty for `bytes`
  vixtools::ChunkWriter::Bytes bytes;
  std::string expected; // regular expression of the stop
};

// Builds a file of the given type with the named chunks, each holding two zero words. As a "data"
// chunk that reads as no vertices and no triangles, a valid empty mesh, so a stop must come from
// the type or from another chunk.
vixtools::ChunkWriter::Bytes WithChunks(const char* type, std::initializer_list<const char*> names) {
  vixtools::ChunkWriter writer;
  writer.SetType(type);
  for (const char* name : names) {
    auto& payload = writer.AddChunk(name);
    for (int i = 0; i < 2; ++i)
      vixtools::ChunkWriter::PutInt(payload, 0);
  }
  return writer.Build();
}

TEST_F(NavMeshLoadDeathTest, DamagedFilesStopWithTheirTexts) {
  const std::string shared = "vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\nvertex 1 0 1\n";
  // The position in the text is that of the triangle's first listed vertex: vertex 0 for triangle
  // 0, vertex 3 at (1, 0, 1) for triangle 1.
  const std::string prefix0 = "NavMesh Sanity Check Failed on Tri 0 (0.000000 0.000000 0.000000):";
  const std::string prefix1 = "NavMesh Sanity Check Failed on Tri 1 (1.000000 0.000000 1.000000):";
  // The prefix is cut at 127 characters.
  const std::string huge = "340282346638528859811704183484516925440.000000";
  // The text up to the bracket takes 38 characters and each number 46, so the cut at 127 falls
  // inside the second number. The third number and the closing "):" are lost, and the message
  // about the edge follows directly.
  const std::string longPrefix =
      ("NavMesh Sanity Check Failed on Tri 0 (" + huge + " " + huge + " " + huge + "):").substr(0, 127);
  // Edge i runs from vertex i to the next, and neighbours must list a shared edge in opposite
  // directions: in the first case both triangles run 1 to 2. Each neighbour must also name the
  // triangle back, and its index must be -1 or below the triangle count. The raw cases announce
  // more than they hold: two vertices of eight words with three words present, three extra words
  // with two present, one triangle of seven words with three present.
  const StopCase cases[] = {
      {"same direction", shared + "tri 0 0 1 2 -1 1 -1\ntri 0 3 1 2 -1 0 -1\n", {},
       vixtest::AssertMessage(prefix0 + " Edge 1 neighbor (tri 1, edge 1) doesn't share verts!")},
      {"no backlink", shared + "tri 0 0 1 2 -1 1 -1\ntri 0 3 2 1 -1 -1 -1\n", {},
       vixtest::AssertMessage(prefix0 + " Edge 1 neighbor (tri 1) has no backlink (3, 2, 1)!")},
      {"backlink checked from the second", shared + "tri 0 0 1 2 -1 -1 -1\ntri 0 3 2 1 -1 0 -1\n", {},
       vixtest::AssertMessage(prefix1 + " Edge 1 neighbor (tri 0) has no backlink (0, 1, 2)!")},
      {"index equal to the count", shared + "tri 0 0 1 2 -1 1 -1\ntri 0 3 2 1 -1 0 2\n", {},
       vixtest::AssertMessage(prefix1 + " Edge 2 is out of bounds!")},
      {"negative index", shared + "tri 0 0 1 2 -2 -1 -1\n", {},
       vixtest::AssertMessage(prefix0 + " Edge 0 is out of bounds!")},
      {"long prefix",
       "vertex 3.4028235e38 3.4028235e38 3.4028235e38\nvertex 0 0 1\nvertex 1 0 0\ntri 0 0 1 2 5 -1 -1\n", {},
       vixtest::AssertMessage(longPrefix + " Edge 0 is out of bounds!")},
      {"short chunk", {}, NavBytes({2, 0, 0, 0, 0}), vixtest::AssertCondition("(midx+isize)<=milength")},
      {"short extra words", {}, NavBytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 2}),
       vixtest::AssertCondition("(midx+isize)<=milength")},
      {"short triangles", {}, NavBytes({0, 1, 0, -1, -1}), vixtest::AssertCondition("(midx+isize)<=milength")},
      {"foreign chunk with bytes", {}, WithChunks("nav", {"data", "extra"}), vixtest::AssertCondition("pdata != 0")},
      {"wrong type", {}, WithChunks("xga", {"data"}), vixtest::AssertCondition("0 == strcmp(pthistype,ptype)")},
  };
  for (const StopCase& c : cases) {
    MeshFiles files;
    // An empty description selects the raw bytes, so a case fills one of the two.
    const std::string path = c.description.empty() ? files.FromBytes("bad.nav", c.bytes)
                                                   : files.FromDescription("bad.nav", c.description);
    // The mesh is named before the stop's own lines.
    EXPECT_DEATH(LoadFile(path, nullptr), vixtest::StopWhileReading(path) + c.expected) << c.name;
  }
}

// The counterpart of the failing cases above: triangle 0 lists the diagonal from vertex 1 to 2,
// triangle 1 from 2 to 1, and each names the other across its edge 1.
TEST(NavMeshLoad, SharedEdgeListedInOppositeOrderPassesTheCheck) {
  auto mesh = LoadMesh(kSquare);
  EXPECT_TRUE(mesh->IsLoaded());
}

// Files this loader rejects: an "ERROR: " line naming the file and the
// defect, empty tables and a failed load.
TEST(NavMeshLoad, RejectedFilesReportAndLeaveTheTablesEmpty) {
  // Coordinates are stored as float bits. After the two counts, a vertex takes eight words, the
  // position first and the number of extra words last, and a triangle takes seven: kind, vertices,
  // neighbours. With three vertices the indices 0 to 2 are valid, so 3 is the first one past the
  // table.
  const int32_t one = FloatBits(1.0f);
  struct Case {
    const char* name;
    vixtools::ChunkWriter::Bytes bytes;
    std::string defect;
  } cases[] = {
      {"no data chunk", WithChunks("nav", {}),
       "the file has no \"data\" chunk"},
      {"negative vertex count", NavBytes({-1, 0}), "negative vertex count -1"},
      {"negative triangle count", NavBytes({0, -3}), "negative triangle count -3"},
      {"vertex index past the table",
       NavBytes({3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, one, 0, 0, 0, 0, 0, one, 0, 0, 0, 0, 0, 0, 0,
                 0, 0, 1, 2, -1, -1, -1, 0, 0, 1, 3, -1, -1, -1}),
       "tri 1 names vertex 3 outside the vertex table (3 vertices)"},
      {"negative vertex index",
       NavBytes({3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, one, 0, 0, 0, 0, 0, one, 0, 0, 0, 0, 0, 0, 0,
                 0, -1, 1, 2, -1, -1, -1}),
       "tri 0 names vertex -1 outside the vertex table (3 vertices)"},
  };
  for (const Case& c : cases) {
    MeshFiles files;
    const std::string path = files.FromBytes("bad.nav", c.bytes);
    bool loaded = true;
    std::string printed;
    auto mesh = LoadFile(path, &loaded, &printed);
    EXPECT_FALSE(loaded) << c.name;
    EXPECT_FALSE(mesh->IsLoaded()) << c.name;
    // Compares the whole output: one line for the first defect and nothing else.
    EXPECT_EQ(printed, "ERROR: NavMesh " + path + ": " + c.defect + "\n") << c.name;
    // Both tables must be empty even where sound entries came before the defect, as triangle 0
    // does in the case that fails on triangle 1.
    EXPECT_EQ(mesh->GetNumVerts(), 0) << c.name;
    EXPECT_EQ(mesh->GetNumTris(), 0) << c.name;
  }
}

TEST(NavMeshLoad, ZeroAreaTrianglesWarnAndLoad) {
  // Three vertices on one line: no normal, so a wall, and no area in the
  // wall's plane either. The ground triangle beside it has area.
  MeshFiles files;
  // Triangle 0 uses vertices 0, 1 and 3, at z = 0, 1 and 2 on the z axis, so its cross product is
  // zero. Triangle 1 has an area of one half and must not be warned about.
  const std::string path = files.FromDescription("flat.nav", "vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\n"
                                                             "vertex 0 0 2\n"
                                                             "tri 0 0 1 3\n"
                                                             "tri 0 0 1 2\n");
  bool loaded = false;
  std::string printed;
  auto mesh = LoadFile(path, &loaded, &printed);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(printed, "WARNING: NavMesh " + path + ": tri 0 has no area in its wall plane\n");
  // Without area there are no coordinates to solve for, and the answer is (0, 0) even for a point
  // on the line.
  EXPECT_EQ(mesh->PositionToUVWall(0, Vec3(0, 0, 0.5f), false), Vec2(0, 0));
  EXPECT_EQ(mesh->GetNumTris(), 2);
}

} // namespace
