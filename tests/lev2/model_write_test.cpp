// The modelwrite description: what it writes reads back through the loader
// (see the loader tests); lines it cannot understand are named.
#include "model_description.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Drives ParseModelDescription with descriptions held in string streams, so no model file is
// written or loaded. The first test gives the parser one faulty description per table row and
// compares the whole error text, line number included. The second gives it one valid description
// and reads the result down through materials, meshes, submeshes and clusters to the packed vertex
// bytes. That test ends with the sizes XgmVertexSize answers for two vertex format names.
struct BadModelLine {
  const char* text;
  const char* error;
};

TEST(ModelWriteDescription, NamesTheLineItCannotUnderstand) {
  const BadModelLine rows[] = {
      {"joint hip\n", "line 1: joint needs a name and a parent index"},
      {"bind 1 0 0 1\n", "line 1: bind before any joint"},
      {"joint hip -1\ninverse 1 2 3\n", "line 2: inverse needs sixteen numbers"},
      {"bone 0\n", "line 1: bone needs two joint indices"},
      {"bounds 1 2 3 4 5\n", "line 1: bounds needs six numbers"},
      {"meshcount x\n", "line 1: meshcount needs a number"},
      {"texture ETEXDEST_DIFFUSE None 1 1\n", "line 1: texture before any material"},
      {"material m C\ntexture ETEXDEST_DIFFUSE None 1\n", "line 2: texture needs a slot, a path and two repeats"},
      {"material m C\ntexture A None 1 1\ntexture B None 1 1\ntexture C None 1 1\ntexture D None 1 1\n"
       "texture E None 1 1\n",
       "line 6: a material has four texture records"},
      {"material m C\nparam x glow\n", "line 2: param needs a type and a name"},
      {"submesh m\n", "line 1: submesh before any mesh"},
      {"mesh a\ncluster F\n", "line 2: cluster before any submesh"},
      {"mesh a\nsubmesh m\ncluster F stride=3\n", "line 3: unknown cluster option stride=3"},
      {"vertex 1\n", "line 1: vertex before any cluster"},
      {"mesh a\nsubmesh m\ncluster F\nvertex 1 q:3\n", "line 4: not a vertex item: q:3"},
      {"mesh a\nsubmesh m\ncluster F\ngroup EPRIM_POINTS 70000\n", "line 4: not a 16-bit index: 70000"},
      {"meshes 3\n", "line 1: unknown keyword meshes"},
  };
  for (const BadModelLine& row : rows) {
    std::istringstream in(row.text);
    vixtools::XgmModelDesc model;
    std::string error;
    EXPECT_FALSE(vixtools::ParseModelDescription(in, model, error)) << row.text;
    EXPECT_EQ(error, row.error);
  }
}

TEST(ModelWriteDescription, VertexItemsAndParametersKeepTheirWidthAndText) {
  std::istringstream in("material m FxClass\nparam 9 name some text here\nparam 20 tex -\n"
                        "mesh a\nsubmesh m\ncluster EVTXSTREAMFMT_V12N6I1T4 size=30\n"
                        "vertex 1.5 b:7 s:-2 i:0x01020304\ngroup EPRIM_LINES offset=8 count=4 0 0\njoints hip knee\n");
  vixtools::XgmModelDesc model;
  std::string error;
  ASSERT_TRUE(vixtools::ParseModelDescription(in, model, error)) << error;
  ASSERT_EQ(model.materials[0].params.size(), 2u);
  // A parameter's value is the rest of its line, spaces included; a lone "-" stands for an empty
  // value, as the next check shows.
  EXPECT_EQ(model.materials[0].params[0].value, "some text here");
  EXPECT_EQ(model.materials[0].params[1].value, "");
  const vixtools::XgmClusterDesc& cluster = model.meshes[0].submeshes[0].clusters[0];
  // The size comes from the size=30 option and not from the data: the one vertex written here
  // packs into 11 bytes.
  EXPECT_EQ(cluster.size, 30);
  EXPECT_EQ(cluster.numVertices, 1);
  // Items are packed low byte first with no padding: 1.5 is the float 0x3FC00000, b:7 takes one
  // byte, s:-2 is 0xFFFE in two, and i:0x01020304 takes four.
  const std::vector<unsigned char> expected = {0x00, 0x00, 0xc0, 0x3f, 7, 0xfe, 0xff, 4, 3, 2, 1};
  EXPECT_EQ(cluster.vertices, expected);
  // Offset and count are kept as the line states them, although just two indices follow.
  EXPECT_EQ(cluster.groups[0].offset, 8);
  EXPECT_EQ(cluster.groups[0].count, 4);
  EXPECT_EQ(cluster.joints.size(), 2u);
  // The numbers in this name add up to its size: 12 + 12 + 12 + 8 + 4 = 48.
  EXPECT_EQ(vixtools::XgmVertexSize("EVTXSTREAMFMT_V12N12B12T8C4"), 48);
  EXPECT_EQ(vixtools::XgmVertexSize("EVTXSTREAMFMT_V16"), 0);
}

} // namespace
