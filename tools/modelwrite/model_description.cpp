/*
 * Reads a line-based model description into an XgmModelDesc and writes that as a chunk file of
 * type "xgm". ParseModelDescription attaches each line to the latest joint, material, submesh or
 * cluster, so the order of lines carries the structure. WriteModel then fills two byte buffers
 * side by side: "header" holds the records, and "modeldata" holds the vertex and index bytes that
 * the header's offsets point into. Several counts, sizes and offsets can be set in the
 * description; those left at kXgmDefault are computed from the data while writing.
 */
#include "model_description.h"

#include "description_lines.h"

#include <cstdio>

namespace vixtools {

namespace {

// The order matters: XgmFourTextures adds the missing slots in this order.
const char* const kXgmTextureDests[4] = {"ETEXDEST_AMBIENT", "ETEXDEST_DIFFUSE", "ETEXDEST_SPECULAR",
                                         "ETEXDEST_BUMP"};

// Sixteen numbers in array order with single spaces between them. %g keeps six significant digits,
// so 0.12345678 is written as 0.123457; the longest result, with its space, is well within the 32
// bytes.
std::string XgmMatrixText(const float (&m)[16]) {
  std::string text;
  char number[32];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(number, sizeof(number), i == 0 ? "%g" : " %g", double(m[i]));
    text += number;
  }
  return text;
}

// A given value wins even when it disagrees with the data: with two joints the header says 2, but
// after "jointcount 5" it says 5 while two records still follow. kXgmDefault itself cannot be
// asked for as a value.
int32_t Or(int32_t given, int32_t computed) { return given == kXgmDefault ? computed : given; }

// The four texture records of a material: the named ones first, then the
// slots not named, each with no texture.
std::vector<XgmTexture> XgmFourTextures(const XgmMaterialDesc& material) {
  std::vector<XgmTexture> out = material.textures;
  for (const char* dest : kXgmTextureDests) {
    // Stops at four even if slots are still unnamed, which happens when a slot is named twice: two
    // diffuse records are followed by ambient and specular, and bump gets none. With diffuse named
    // once the order is diffuse, ambient, specular, bump.
    if (out.size() >= 4)
      break;
    bool named = false;
    for (const XgmTexture& t : material.textures)
      named = named || t.dest == dest;
    if (!named) {
      XgmTexture none;
      none.dest = dest;
      out.push_back(none);
    }
  }
  return out;
}

// Appends one material record to the header. The sequence of the Put calls is the file layout, so
// a reader has to take the fields in exactly this order.
void WriteXgmMaterial(const XgmMaterialDesc& material, int32_t index, ChunkWriter& writer,
                      ChunkWriter::Bytes& header) {
  ChunkWriter::PutInt(header, index);
  ChunkWriter::PutInt(header, writer.AddString(material.name));
  ChunkWriter::PutInt(header, writer.AddString(material.className));
  // The class name decides the layout of what follows: a MaterialBasic has two strings, any other
  // class a count and that many type, name and value triples. Params given to a MaterialBasic are
  // not written, nor is the technique of another class.
  if (material.className == "MaterialBasic") {
    ChunkWriter::PutInt(header, writer.AddString(material.technique));
    ChunkWriter::PutInt(header, writer.AddString(material.blending));
  } else {
    ChunkWriter::PutInt(header, int32_t(material.params.size()));
    for (const XgmParam& param : material.params) {
      ChunkWriter::PutInt(header, param.type);
      ChunkWriter::PutInt(header, writer.AddString(param.name));
      ChunkWriter::PutInt(header, writer.AddString(param.value));
    }
  }
  // No count is written before these records; the layout relies on there being exactly four.
  for (const XgmTexture& texture : XgmFourTextures(material)) {
    ChunkWriter::PutInt(header, writer.AddString(texture.dest));
    ChunkWriter::PutInt(header, writer.AddString(texture.path));
    ChunkWriter::PutFloat(header, texture.repeatU);
    ChunkWriter::PutFloat(header, texture.repeatV);
  }
}

// Appends the cluster's record to the header and its bytes to modeldata, first the vertices and
// then each group's indices, without padding. For a first cluster of 4 vertices of 24 bytes and
// one group of 6 indices, the vertices are at 0, the indices at 96, and the next cluster starts at
// 108.
void WriteXgmCluster(const XgmClusterDesc& cluster, int32_t index, ChunkWriter& writer,
                     ChunkWriter::Bytes& header, ChunkWriter::Bytes& modeldata) {
  ChunkWriter::PutInt(header, index);
  ChunkWriter::PutInt(header, int32_t(cluster.groups.size()));
  ChunkWriter::PutInt(header, int32_t(cluster.joints.size()));
  ChunkWriter::PutInt(header, writer.AddString(cluster.format));
  // Has to be taken before the vertices are appended below, since the buffer's present size is
  // where they will start.
  ChunkWriter::PutInt(header, Or(cluster.offset, int32_t(modeldata.size())));
  ChunkWriter::PutInt(header, Or(cluster.count, cluster.numVertices));
  const int32_t known = XgmVertexSize(cluster.format);
  // The size comes from the bytes actually given, 96 bytes in 4 vertices making 24, and not from
  // the format's name. The format's size is used just for a cluster without vertices, where there
  // is nothing to divide.
  const int32_t computed = cluster.numVertices > 0 ? int32_t(cluster.vertices.size()) / cluster.numVertices : known;
  ChunkWriter::PutInt(header, Or(cluster.size, computed));
  modeldata.insert(modeldata.end(), cluster.vertices.begin(), cluster.vertices.end());
  for (size_t g = 0; g < cluster.groups.size(); ++g) {
    const XgmGroup& group = cluster.groups[g];
    ChunkWriter::PutInt(header, int32_t(g));
    ChunkWriter::PutInt(header, writer.AddString(group.primType));
    ChunkWriter::PutInt(header, Or(group.count, int32_t(group.indices.size())));
    ChunkWriter::PutInt(header, Or(group.offset, int32_t(modeldata.size())));
    // Indices are stored low byte first: 258 becomes 02 01.
    for (uint16_t i : group.indices) {
      modeldata.push_back(static_cast<unsigned char>(i & 0xff));
      modeldata.push_back(static_cast<unsigned char>(i >> 8));
    }
  }
  // Cluster joints are stored by name, not by index, and come after the groups although their
  // count stands before them.
  for (const std::string& joint : cluster.joints) {
    ChunkWriter::PutInt(header, 0);
    ChunkWriter::PutInt(header, writer.AddString(joint));
  }
}

} // namespace

// Bytes per vertex of the known formats, and 0 for any other name. The size cannot be had by
// adding up the numbers in the name: V12N6I1T4 adds up to 23 but takes 24.
int32_t XgmVertexSize(const std::string& format) {
  if (format == "EVTXSTREAMFMT_V12N6I1T4" || format == "EVTXSTREAMFMT_V12N6C2T4")
    return 24;
  if (format == "EVTXSTREAMFMT_V12I4N12T8")
    return 36;
  if (format == "EVTXSTREAMFMT_V12N12T8I4W4")
    return 40;
  if (format == "EVTXSTREAMFMT_V12N12B12T8C4")
    return 48;
  return 0;
}

// Fills the writer but leaves Build to the caller. The header lists joints, bones, bounds, counts,
// materials and meshes in that order, and nested records carry their index within their parent.
void WriteModel(const XgmModelDesc& model, ChunkWriter& writer) {
  writer.SetType("xgm");
  ChunkWriter::Bytes header;
  ChunkWriter::Bytes modeldata;
  // An overridden count changes this number alone; the loop still writes one record per joint
  // held. The bone, mesh and material counts work the same way.
  ChunkWriter::PutInt(header, Or(model.jointCount, int32_t(model.joints.size())));
  for (size_t j = 0; j < model.joints.size(); ++j) {
    const XgmJoint& joint = model.joints[j];
    ChunkWriter::PutInt(header, int32_t(j));
    ChunkWriter::PutInt(header, joint.parent);
    ChunkWriter::PutInt(header, writer.AddString(joint.name));
    ChunkWriter::PutInt(header, writer.AddString(XgmMatrixText(joint.bind)));
    ChunkWriter::PutInt(header, writer.AddString(XgmMatrixText(joint.inverse)));
  }
  ChunkWriter::PutInt(header, Or(model.boneCount, int32_t(model.bones.size())));
  for (size_t b = 0; b < model.bones.size(); ++b) {
    ChunkWriter::PutInt(header, int32_t(b));
    ChunkWriter::PutInt(header, model.bones[b].first);
    ChunkWriter::PutInt(header, model.bones[b].second);
  }
  for (float v : model.centre)
    ChunkWriter::PutFloat(header, v);
  for (float v : model.size)
    ChunkWriter::PutFloat(header, v);
  // Written as it stands, without Or, because there is no list here to compute it from.
  ChunkWriter::PutInt(header, model.bonesPerCluster);
  // The mesh count stands before the material count, yet the material records come before the mesh
  // records.
  ChunkWriter::PutInt(header, Or(model.meshCount, int32_t(model.meshes.size())));
  ChunkWriter::PutInt(header, Or(model.materialCount, int32_t(model.materials.size())));
  for (size_t m = 0; m < model.materials.size(); ++m)
    WriteXgmMaterial(model.materials[m], int32_t(m), writer, header);
  for (size_t m = 0; m < model.meshes.size(); ++m) {
    const XgmMeshDesc& mesh = model.meshes[m];
    ChunkWriter::PutInt(header, int32_t(m));
    ChunkWriter::PutInt(header, writer.AddString(mesh.name));
    ChunkWriter::PutInt(header, int32_t(mesh.submeshes.size()));
    for (size_t s = 0; s < mesh.submeshes.size(); ++s) {
      const XgmSubMeshDesc& submesh = mesh.submeshes[s];
      ChunkWriter::PutInt(header, int32_t(s));
      ChunkWriter::PutInt(header, int32_t(submesh.clusters.size()));
      // The submesh refers to its material by name; whether such a material exists is not checked
      // here.
      ChunkWriter::PutInt(header, writer.AddString(submesh.material));
      for (size_t c = 0; c < submesh.clusters.size(); ++c)
        WriteXgmCluster(submesh.clusters[c], int32_t(c), writer, header, modeldata);
    }
  }
  // Added once both buffers are complete, because writing the meshes grows the two together.
  writer.AddChunk("header") = header;
  writer.AddChunk("modeldata") = modeldata;
}

// Uses a new writer for each call, so no strings or chunks carry over from one model to the next.
ChunkWriter::Bytes BuildModel(const XgmModelDesc& model) {
  ChunkWriter writer;
  WriteModel(model, writer);
  return writer.Build();
}

namespace {

// A missing or bad number returns false with the earlier elements already overwritten; words after
// the sixteenth are not looked at.
bool ReadXgmMatrix(std::istringstream& words, float (&m)[16]) {
  std::string word;
  for (float& v : m)
    if (!(words >> word) || !ParseFloat(word, v))
      return false;
  return true;
}

// "key=N" into `out`; false when the word is not of that form.
bool ReadXgmOption(const std::string& word, const char* key, int32_t& out) {
  // "size=24" with the key "size" gives 24. A matching key with a bad number is false too, so
  // callers report it like a word they do not know.
  const std::string prefix = std::string(key) + "=";
  return word.compare(0, prefix.size(), prefix) == 0 && ParseInt(word.substr(prefix.size()), out);
}

// Appends one item of a vertex: a plain number as a float, or an integer after "b:", "s:" or "i:"
// as 1, 2 or 4 bytes, low byte first. Just the low bytes are kept, so "s:-2" gives FE FF and
// "b:300" gives 2C. A refused word appends nothing.
bool ReadXgmVertexItem(const std::string& word, ChunkWriter::Bytes& out) {
  int32_t value = 0;
  const std::string kind = word.size() > 2 && word[1] == ':' ? word.substr(0, 1) : "";
  if (kind.empty()) {
    float f = 0.0f;
    if (!ParseFloat(word, f))
      return false;
    ChunkWriter::PutFloat(out, f);
    return true;
  }
  if (!ParseInt(word.substr(2), value))
    return false;
  const int bytes = kind == "b" ? 1 : kind == "s" ? 2 : kind == "i" ? 4 : 0;
  if (bytes == 0)
    return false;
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<unsigned char>(uint32_t(value) >> (8 * i)));
  return true;
}

} // namespace

// Handles one line per turn and returns false at the first one it cannot use, leaving what was
// read before it in `model`. It adds to the model without clearing it, so callers should pass a
// fresh one. A description without any lines succeeds.
bool ParseModelDescription(std::istream& in, XgmModelDesc& model, std::string& error) {
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  // These point into vectors inside the model, which move their elements when they grow. That is
  // why a new mesh clears both and a new submesh sets its own pointer and clears the cluster's. It
  // also means that a cluster line straight after a mesh line is refused instead of joining the
  // previous mesh.
  XgmClusterDesc* cluster = nullptr;
  XgmSubMeshDesc* submesh = nullptr;
  while (lines.Next(keyword, words)) {
    std::string word;
    // The keywords that set a single number share one branch; the pointer says which field the
    // number goes to.
    int32_t* count = keyword == "jointcount" ? &model.jointCount
                     : keyword == "bonecount" ? &model.boneCount
                     : keyword == "materialcount" ? &model.materialCount
                     : keyword == "meshcount" ? &model.meshCount
                     : keyword == "bonespercluster" ? &model.bonesPerCluster
                                                    : nullptr;
    if (count != nullptr) {
      if (!(words >> word) || !ParseInt(word, *count))
        return lines.Fail(error, keyword + " needs a number");
    } else if (keyword == "joint") {
      XgmJoint joint;
      if (!(words >> joint.name >> word) || !ParseInt(word, joint.parent))
        return lines.Fail(error, "joint needs a name and a parent index");
      model.joints.push_back(joint);
    } else if (keyword == "bind" || keyword == "inverse") {
      if (model.joints.empty())
        return lines.Fail(error, keyword + " before any joint");
      // Matrices go to the latest joint, in either order; a repeated line overwrites the earlier
      // one.
      XgmJoint& joint = model.joints.back();
      if (!ReadXgmMatrix(words, keyword == "bind" ? joint.bind : joint.inverse))
        return lines.Fail(error, keyword + " needs sixteen numbers");
    } else if (keyword == "bone") {
      std::string child;
      std::pair<int32_t, int32_t> bone;
      if (!(words >> word >> child) || !ParseInt(word, bone.first) || !ParseInt(child, bone.second))
        return lines.Fail(error, "bone needs two joint indices");
      model.bones.push_back(bone);
    } else if (keyword == "bounds") {
      // Read into a temporary first, so that a short line leaves the model's bounds alone. "bounds
      // 0 1 0 2 4 2" gives the centre 0 1 0 and the size 2 4 2.
      float values[6];
      for (float& v : values)
        if (!(words >> word) || !ParseFloat(word, v))
          return lines.Fail(error, "bounds needs six numbers");
      for (int i = 0; i < 3; ++i) {
        model.centre[i] = values[i];
        model.size[i] = values[3 + i];
      }
    } else if (keyword == "material") {
      XgmMaterialDesc material;
      if (!(words >> material.name >> material.className))
        return lines.Fail(error, "material needs a name and a class");
      model.materials.push_back(material);
    } else if (keyword == "technique" || keyword == "param" || keyword == "texture") {
      if (model.materials.empty())
        return lines.Fail(error, keyword + " before any material");
      // The latest material stays open for the rest of the description: unlike clusters, it is not
      // closed by a mesh line.
      XgmMaterialDesc& material = model.materials.back();
      if (keyword == "technique") {
        if (!(words >> material.technique >> material.blending))
          return lines.Fail(error, "technique needs a key and a blending name");
      } else if (keyword == "param") {
        XgmParam param;
        if (!(words >> word >> param.name) || !ParseInt(word, param.type))
          return lines.Fail(error, "param needs a type and a name");
        // The value is the rest of the line, spaces included, without its leading blanks. A lone
        // "-" stands for an empty value.
        std::getline(words >> std::ws, param.value);
        if (param.value == "-")
          param.value.clear();
        material.params.push_back(param);
      } else {
        XgmTexture texture;
        std::string v;
        if (!(words >> texture.dest >> texture.path >> word >> v) || !ParseFloat(word, texture.repeatU) ||
            !ParseFloat(v, texture.repeatV))
          return lines.Fail(error, "texture needs a slot, a path and two repeats");
        // XgmFourTextures copies the named records without cutting them, so a fifth one would
        // break the fixed layout of four.
        if (material.textures.size() == 4)
          return lines.Fail(error, "a material has four texture records");
        material.textures.push_back(texture);
      }
    } else if (keyword == "mesh") {
      XgmMeshDesc mesh;
      if (!(words >> mesh.name))
        return lines.Fail(error, "mesh needs a name");
      model.meshes.push_back(mesh);
      submesh = nullptr;
      cluster = nullptr;
    } else if (keyword == "submesh") {
      if (model.meshes.empty())
        return lines.Fail(error, "submesh before any mesh");
      XgmSubMeshDesc made;
      if (!(words >> made.material))
        return lines.Fail(error, "submesh needs a material name");
      model.meshes.back().submeshes.push_back(made);
      // Points at the stored copy, not at `made`, so that later clusters land in the model.
      submesh = &model.meshes.back().submeshes.back();
      cluster = nullptr;
    } else if (keyword == "cluster") {
      if (submesh == nullptr)
        return lines.Fail(error, "cluster before any submesh");
      XgmClusterDesc made;
      if (!(words >> made.format))
        return lines.Fail(error, "cluster needs a vertex format");
      // Options may come in any order, and each word is tried against the three keys in turn.
      while (words >> word)
        if (!ReadXgmOption(word, "size", made.size) && !ReadXgmOption(word, "offset", made.offset) &&
            !ReadXgmOption(word, "count", made.count))
          return lines.Fail(error, "unknown cluster option " + word);
      submesh->clusters.push_back(made);
      cluster = &submesh->clusters.back();
    } else if (keyword == "vertex" || keyword == "group" || keyword == "joints") {
      if (cluster == nullptr)
        return lines.Fail(error, keyword + " before any cluster");
      if (keyword == "vertex") {
        // The items are packed as given and are not compared with the format's size.
        while (words >> word)
          if (!ReadXgmVertexItem(word, cluster->vertices))
            return lines.Fail(error, "not a vertex item: " + word);
        // Each vertex line counts as one vertex however many items it holds; the computed vertex
        // size divides by this number.
        ++cluster->numVertices;
      } else if (keyword == "group") {
        XgmGroup group;
        if (!(words >> group.primType))
          return lines.Fail(error, "group needs a primitive type");
        while (words >> word) {
          int32_t index = 0;
          // Options are tried first and may stand anywhere among the indices. They change the
          // header's numbers but not the indices stored.
          if (ReadXgmOption(word, "offset", group.offset) || ReadXgmOption(word, "count", group.count))
            continue;
          if (!ParseInt(word, index) || index < 0 || index > 0xffff)
            return lines.Fail(error, "not a 16-bit index: " + word);
          group.indices.push_back(uint16_t(index));
        }
        cluster->groups.push_back(group);
      } else {
        // Several joints lines add up, and their order is the order written.
        while (words >> word)
          cluster->joints.push_back(word);
      }
    } else {
      // Refused rather than skipped, so that a misspelt keyword does not silently drop its data.
      return lines.Fail(error, "unknown keyword " + keyword);
    }
  }
  return true;
}

} // namespace vixtools
