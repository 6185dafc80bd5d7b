// Models (".xgm") from a readable description:
//
//   # a comment
//   joint <name> <parent>           a skeleton joint (index = its position)
//   bind <16 numbers>               the last joint's bind matrix, row by row
//   inverse <16 numbers>            the last joint's inverse bind matrix
//                                   (both default to the identity)
//   bone <parent> <child>           a bone between two joint indices
//   bounds cx cy cz sx sy sz        bounding centre and box size
//   bonespercluster <n>
//   material <name> <class>         a material; "MaterialBasic" takes a
//   technique <key> <blending>      technique line, any other class params
//   param <type> <name> <value...>  an FX parameter (the value is the rest of
//                                   the line, "-" for an empty text)
//   texture <dest> <path> <ru> <rv> a texture record; a material gets four,
//                                   the slots not named are written "None"
//   mesh <name>
//   submesh <material>
//   cluster <format> [size=N] [offset=N] [count=N]
//                                   a cluster; size, offset and count replace
//                                   the vertex size, the data offset and the
//                                   vertex count written for it
//   vertex <item...>                one vertex: a plain number is a float,
//                                   b:N a byte, s:N a 16-bit and i:N a 32-bit
//                                   integer
//   group <primtype> [offset=N] [count=N] <index...>
//                                   a primitive group of 16-bit indices
//   joints <name...>                the cluster's joint bindings
//   jointcount <n> / bonecount <n> / materialcount <n> / meshcount <n>
//                                   replace a count written in the file
#pragma once

#include "chunk_writer.h"

#include <climits>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

struct XgmJoint {
  std::string name;
  int32_t parent = -1;
  float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct XgmParam {
  int32_t type = 8;
  std::string name;
  std::string value;
};

struct XgmTexture {
  std::string dest;
  std::string path = "None";
  float repeatU = 1.0f;
  float repeatV = 1.0f;
};

struct XgmMaterialDesc {
  std::string name;
  std::string className;
  std::string technique = "/modvtx";
  std::string blending = "EBLENDING_OFF";
  std::vector<XgmParam> params;
  std::vector<XgmTexture> textures;
};

constexpr int32_t kXgmDefault = INT32_MIN; // "write the computed value"

struct XgmGroup {
  std::string primType;
  std::vector<uint16_t> indices;
  int32_t offset = kXgmDefault;
  int32_t count = kXgmDefault;
};

struct XgmClusterDesc {
  std::string format;
  ChunkWriter::Bytes vertices;
  int32_t numVertices = 0;
  int32_t size = kXgmDefault;
  int32_t offset = kXgmDefault;
  int32_t count = kXgmDefault;
  std::vector<XgmGroup> groups;
  std::vector<std::string> joints;
};

struct XgmSubMeshDesc {
  std::string material;
  std::vector<XgmClusterDesc> clusters;
};

struct XgmMeshDesc {
  std::string name;
  std::vector<XgmSubMeshDesc> submeshes;
};

struct XgmModelDesc {
  std::vector<XgmJoint> joints;
  std::vector<std::pair<int32_t, int32_t>> bones;
  float centre[3] = {0, 0, 0};
  float size[3] = {0, 0, 0};
  int32_t bonesPerCluster = 0;
  std::vector<XgmMaterialDesc> materials;
  std::vector<XgmMeshDesc> meshes;
  int32_t jointCount = kXgmDefault;
  int32_t boneCount = kXgmDefault;
  int32_t materialCount = kXgmDefault;
  int32_t meshCount = kXgmDefault;
};

// Bytes per vertex of the formats a model file may name (0 for any other).
int32_t XgmVertexSize(const std::string& format);

// Writes the model's "header" and "modeldata" chunks (file type "xgm").
void WriteModel(const XgmModelDesc& model, ChunkWriter& writer);

// The whole ".xgm" file.
ChunkWriter::Bytes BuildModel(const XgmModelDesc& model);

// Fills the model from a description; false with a message naming the line
// when a line cannot be understood.
bool ParseModelDescription(std::istream& in, XgmModelDesc& model, std::string& error);

} // namespace vixtools
