// Reading ".xgm" files: a chunk file of type "xgm" with the chunks "header"
// (skeleton, bones, bounds, materials with their texture records, meshes with
// their sub-meshes, clusters and primitive groups) and "modeldata" (the raw
// vertex and 16-bit index data the clusters copy into their buffers).
#include "vix/lev2/gfx/model/xgmodel.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetNameCheck.h"
#include "vix/asset/AssetSet.h"
#include "vix/file/chunkfile.h"
#include "vix/file/file_env.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxmaterial_fx.h"
#include "vix/lev2/gfx/gfxmaterial_fxparam.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/gfxrasterstate.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/rtti/Class.h"
#include "vix/rtti/RTTI.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>
#include "vix/kernel/stop_note.h"

namespace vix::lev2 {

// Only "header" and "modeldata" get memory. "header" is given back when the
// reader ends; "modeldata" passes to the model, whose buffers may share it
// as their system copy (the reader hands it over as soon as it has the
// chunk; both are given back when a stop unwinds out of the file's read).
// They are read whole right after (the reader checks that every payload lies
// inside the file first, and a short read fills the rest with zeros), so they
// come from the C heap as they are: the global allocator would zero-fill
// megabytes only to have them overwritten.
struct XgmModelChunkAllocator {
  void* Allocate(const PoolString& name, int length) {
    if (name == AddPooledLiteral("header") || name == AddPooledLiteral("modeldata")) {
      void* buffer = std::malloc(size_t(length));
      if (buffer == nullptr)
        throw std::bad_alloc();
      return buffer;
    }
    return nullptr;
  }
  void Release(const PoolString& name, void* buffer) {
    if (name == AddPooledLiteral("header"))
      std::free(buffer);
  }
  void Discard(const PoolString&, void* buffer) { std::free(buffer); }
};

namespace {

using XgmReader = ChunkFileReader<XgmModelChunkAllocator>;

int32_t XgmReadInt(ChunkInputStream& stream) {
  int32_t value = 0;
  stream.GetItem(value);
  return value;
}

float XgmReadFloat(ChunkInputStream& stream) {
  float value = 0.0f;
  stream.GetItem(value);
  return value;
}

int XgmIndexAt(const unsigned char* src, int32_t i) { return src[2 * i] | (src[2 * i + 1] << 8); }

// The largest of `count` 16-bit indices (0 for none): loops without an exit
// over whole 16-bit loads, which the compiler turns into vector code, the
// indices taken 32 at a time into as many running maxima (several vector
// registers, whose steps do not wait on each other).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize")))
#endif
int XgmLargestIndex(const unsigned char* src, int32_t count) {
  if constexpr (std::endian::native != std::endian::little) {
    int largest = 0;
    for (int32_t i = 0; i < count; ++i)
      largest = std::max(largest, XgmIndexAt(src, i));
    return largest;
  }
  constexpr int32_t kLanes = 32;
  uint16_t lanes[kLanes] = {};
  int32_t i = 0;
  for (; i + kLanes <= count; i += kLanes)
    for (int32_t k = 0; k < kLanes; ++k) {
      uint16_t index;
      std::memcpy(&index, src + 2 * (i + k), 2);
      lanes[k] = std::max(lanes[k], index);
    }
  uint16_t largest = 0;
  for (; i < count; ++i) {
    uint16_t index;
    std::memcpy(&index, src + 2 * i, 2);
    largest = std::max(largest, index);
  }
  for (uint16_t lane : lanes)
    largest = std::max(largest, lane);
  return largest;
}

// The blanks sscanf skips.
bool XgmIsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%g" number at `p` (the text ends at `end`) as sscanf reads it, or
// false when there is none.
// Plain decimal numbers ending at a blank or the text's end are read with
// from_chars (the same correctly rounded value); any other form (a sign of
// "+", hexadecimal, a number running into other characters, a value out of
// range) goes to sscanf itself.
bool XgmReadNumber(const char*& p, const char* end, float& value) {
  const char* q = p;
  while (XgmIsBlank(*q))
    ++q;
  const auto [next, ec] = std::from_chars(q, end, value);
  if (ec == std::errc() && (next == end || XgmIsBlank(*next))) {
    p = next;
    return true;
  }
  int used = 0;
  if (std::sscanf(p, "%g%n", &value, &used) != 1)
    return false;
  p += used;
  return true;
}

// Reads `count` numbers from the text as the property text reader does:
// whitespace-separated "%g" numbers, the missing ones 0, the ones after them
// ignored. Answers how many numbers the text holds, at most count + 1
// (reading stops at the first token that is not one).
int XgmReadNumbers(const char* text, float* v, int count) {
  for (int i = 0; i < count; ++i)
    v[i] = 0.0f;
  int found = 0;
  const char* p = text;
  const char* end = text + std::strlen(text);
  while (found <= count) {
    float value = 0.0f;
    if (!XgmReadNumber(p, end, value))
      break;
    if (found < count)
      v[found] = value;
    ++found;
  }
  return found;
}

// Sixteen numbers, row by row, read as above; answers what the reading does.
int XgmParseMatrix(const char* text, TMatrix4<float>& out) {
  float v[16];
  const int found = XgmReadNumbers(text, v, 16);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.SetElemYX(r, c, v[r * 4 + c]);
  return found;
}

class XgmFileReader {
public:
  XgmFileReader(XgmModel& model, const file::Path& path) : mModel(model), mPath(path) {}

  bool Read();

private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A "WARNING: " line naming the model; the load goes on.
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "<level>: model <path>: <text>".
  void Print(const char* level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
  bool ReadSkeleton(XgmReader& reader, ChunkInputStream& header);
  bool ReadMaterial(XgmReader& reader, ChunkInputStream& header, int32_t imat);
  // Null after an "ERROR: " line.
  GfxMaterial* ReadBasicMaterial(XgmReader& reader, ChunkInputStream& header, const char* name);
  GfxMaterial* ReadFxMaterial(XgmReader& reader, ChunkInputStream& header, const char* name, rtti::Class* clazz);
  // The artist parameter of a value kind, its numbers read as the property
  // text reader reads them (a warning when the count differs). An unknown
  // kind stops the program.
  GfxMaterialFxParamBase* MakeFxParam(int32_t itype, const char* value, const char* material,
                                      const char* paramname);
  bool ReadTextures(XgmReader& reader, ChunkInputStream& header, GfxMaterial* material);
  CTexture* ResolveTexture(const char* text);
  bool ReadMesh(XgmReader& reader, ChunkInputStream& header, int32_t imesh);
  bool ReadCluster(XgmReader& reader, ChunkInputStream& header, XgmMesh& mesh, XgmCluster& cluster);
  bool ReadPrimGroup(XgmReader& reader, ChunkInputStream& header, XgmPrimGroup& group, int32_t inumverts,
                     const char* meshname);
  // The `count` bytes at `offset` of "modeldata", or null after an "ERROR: "
  // line when they run past its end.
  const unsigned char* DataAt(int32_t offset, int64_t count, const char* what);

  XgmModel& mModel;
  const file::Path& mPath;
  GfxTarget* mpTarget = nullptr;
  ChunkInputStream* mpModelData = nullptr;
  // "modeldata" from the moment the reader has it (the model keeps a share).
  std::shared_ptr<const uint8_t> mModelBytes;
  // Joint bindings already resolved, by the string offset that names the
  // joint: clusters of one skeleton bind the same joints over and over,
  // mostly in the same order, so the binding at each position of the last
  // cluster is tried first.
  struct XgmBoundJoint {
    bool resolved = false; // any offset a file holds may name a joint
    int32_t offset = 0;
    PoolString name;
    int index = 0;
  };
  std::unordered_map<int32_t, XgmBoundJoint> mBoundJoints;
  std::vector<XgmBoundJoint> mLastBindings;
};

void XgmFileReader::Print(const char* level, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof(text), format, args);
  vixprintf("%s: model <%s>: %s\n", level, mPath.c_str(), text);
}

bool XgmFileReader::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Print("ERROR", format, args);
  va_end(args);
  mModel.Empty();
  return false;
}

void XgmFileReader::Warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Print("WARNING", format, args);
  va_end(args);
}

const unsigned char* XgmFileReader::DataAt(int32_t offset, int64_t count, const char* what) {
  const auto* data = static_cast<const unsigned char*>(mpModelData->GetDataAt(offset));
  if (int64_t(offset) + count > mpModelData->milength) {
    Fail("%s: %lld bytes from offset %d run past \"modeldata\" (%d bytes)", what, static_cast<long long>(count),
         offset, mpModelData->milength);
    return nullptr;
  }
  return data;
}

bool XgmFileReader::Read() {
  file::Path filename(mPath);
  filename.SetExtension("xgm");
  // A check of the model's contents that stops the program names the model.
  StopNote note(filename.c_str());
  XgmReader reader(filename, "xgm");
  if (!reader.IsLoaded())
    return true; // a missing file leaves the model empty
  ChunkInputStream* header = reader.GetChunk("header");
  mpModelData = reader.GetChunk("modeldata");
  if (mpModelData != nullptr && mpModelData->mpbase != nullptr) {
    mModelBytes = std::shared_ptr<const uint8_t>(mpModelData->mpbase, [](const uint8_t* block) {
      std::free(const_cast<uint8_t*>(block));
    });
    mModel.KeepModelData(mModelBytes);
  }
  if (header == nullptr || mpModelData == nullptr)
    return Fail("the chunks \"header\" and \"modeldata\" are required");
  mpTarget = GfxEnv::GetRef()->GetLoaderTarget();
  if (mpTarget == nullptr)
    return Fail("no loading target to create the buffers on");

  mModel.SetModelName(AddPooledString(mPath.c_str()));
  mModel.SetSkinned(false);
  if (!ReadSkeleton(reader, *header))
    return false;

  TVector3<float> centre, size;
  centre.x = XgmReadFloat(*header);
  centre.y = XgmReadFloat(*header);
  centre.z = XgmReadFloat(*header);
  size.x = XgmReadFloat(*header);
  size.y = XgmReadFloat(*header);
  size.z = XgmReadFloat(*header);
  mModel.SetBounds(centre, size);
  mModel.SetBonesPerCluster(XgmReadInt(*header));
  const int32_t inummeshes = XgmReadInt(*header);
  const int32_t inummats = XgmReadInt(*header);
  if (inummeshes < 0 || inummats < 0)
    return Fail("negative mesh count %d or material count %d", inummeshes, inummats);

  for (int32_t imat = 0; imat < inummats; ++imat)
    if (!ReadMaterial(reader, *header, imat))
      return false;
  for (int32_t imesh = 0; imesh < inummeshes; ++imesh)
    if (!ReadMesh(reader, *header, imesh))
      return false;
  mModel.PostLoad(mpTarget);
  return true;
}

bool XgmFileReader::ReadSkeleton(XgmReader& reader, ChunkInputStream& header) {
  XgmSkeleton& skel = mModel.RefSkel();
  const int32_t inumjoints = XgmReadInt(header);
  if (inumjoints < 0)
    return Fail("negative joint count %d", inumjoints);
  // Every joint record takes five words: a count larger than the rest of the
  // header can hold is refused before anything is sized by it.
  if (int64_t(inumjoints) * 20 > int64_t(header.milength - header.midx))
    return Fail("%d joints do not fit in \"header\"", inumjoints);
  if (inumjoints != 0)
    skel.SetNumJoints(inumjoints);
  for (int32_t iskelindex = 0; iskelindex < inumjoints; ++iskelindex) {
    const int32_t ib = XgmReadInt(header);
    VIX_ASSERT(ib==iskelindex);
    const int32_t iparent = XgmReadInt(header);
    const char* name = reader.GetString(XgmReadInt(header));
    const char* bind = reader.GetString(XgmReadInt(header));
    const char* inverse = reader.GetString(XgmReadInt(header));
    if (iparent < -1 || iparent >= inumjoints)
      return Fail("joint <%s>: parent %d outside the %d joints", name, iparent, inumjoints);
    skel.AddJoint(iskelindex, iparent, AddPooledString(name));
    const int bindNumbers = XgmParseMatrix(bind, skel.RefBindMatrix(iskelindex));
    const int inverseNumbers = XgmParseMatrix(inverse, skel.RefInverseBindMatrix(iskelindex));
    if (bindNumbers != 16 || inverseNumbers != 16)
      Warn("joint <%s>: a matrix text is not 16 numbers: the missing ones are 0, extra ones ignored", name);
  }
  const int32_t inumbones = XgmReadInt(header);
  if (inumbones < 0)
    return Fail("negative bone count %d", inumbones);
  for (int32_t ib = 0; ib < inumbones; ++ib) {
    const int32_t iib = XgmReadInt(header);
    VIX_ASSERT(iib==ib);
    XgmBone bone;
    bone.miParent = XgmReadInt(header);
    bone.miChild = XgmReadInt(header);
    if (bone.miParent < 0 || bone.miParent >= inumjoints || bone.miChild < 0 || bone.miChild >= inumjoints)
      return Fail("bone %d: joints %d and %d outside the %d joints", ib, bone.miParent, bone.miChild, inumjoints);
    skel.AddBone(bone);
  }
  if (inumbones != 0)
    skel.SetRootIndex(skel.GetBone(0).miParent);
  return true;
}

bool XgmFileReader::ReadMaterial(XgmReader& reader, ChunkInputStream& header, int32_t imat) {
  const int32_t iimat = XgmReadInt(header);
  VIX_ASSERT(iimat==imat);
  const char* name = reader.GetString(XgmReadInt(header));
  const char* classname = reader.GetString(XgmReadInt(header));
  rtti::Class* clazz = rtti::Class::FindClass(classname);
  if (clazz == nullptr)
    return Fail("material <%s>: the class <%s> is not registered", name, classname);
  if (!clazz->IsSubclassOf(GfxMaterial::GetClassStatic()) || !clazz->HasFactory())
    return Fail("material <%s>: the class <%s> is not a material", name, classname);

  GfxMaterial* material = nullptr;
  if (clazz == GfxMaterialWiiBasic::GetClassStatic())
    material = ReadBasicMaterial(reader, header, name);
  else
    material = ReadFxMaterial(reader, header, name, clazz);
  if (material == nullptr)
    return false;
  mModel.AddMaterial(material);
  return ReadTextures(reader, header, material);
}

// Technique key and blending: a blended material sorts one pass later and
// alpha-tests against 0.
GfxMaterial* XgmFileReader::ReadBasicMaterial(XgmReader& reader, ChunkInputStream& header, const char* name) {
  const char* techniquekey = reader.GetString(XgmReadInt(header));
  const char* blendingname = reader.GetString(XgmReadInt(header));
  auto* material = new GfxMaterialWiiBasic(techniquekey);
  mModel.AdoptMaterial(material);
  material->SetName(AddPooledString(name));
  material->Init(mpTarget);
  // Without its shader (a file missing or not compiling, said once where it
  // was read) the model stays empty and draws nothing; every model would
  // otherwise repeat that line.
  if (material->InitFailed()) {
    mModel.Empty();
    return nullptr;
  }
  EBlending blending = PropTypeString2EBlending(blendingname);
  if (blending != EBLENDING_OFF) {
    material->RefSortingData().miSortingPass += 1;
    material->RefRasterState().SetAlphaTest(EALPHATEST_GREATER, 0.0f);
  }
  // An empty or unknown name has no mode: blending is off (the material
  // still sorts as a blended one).
  if (blending < EBLENDING_OFF || blending >= EBLENDING_END) {
    Warn("material <%s>: <%s> is not a blending mode: blending off", name, blendingname);
    blending = EBLENDING_OFF;
  }
  material->RefRasterState().SetBlending(blending);
  return material;
}

// The parameters become artist parameters of the material, which is then
// initialised: its shader and technique come from them.
GfxMaterial* XgmFileReader::ReadFxMaterial(XgmReader& reader, ChunkInputStream& header, const char* name,
                                           rtti::Class* clazz) {
  if (!clazz->IsSubclassOf(GfxMaterialFx::GetClassStatic())) {
    Fail("material <%s>: the class <%s> is not an FX material", name, clazz->Name().c_str());
    return nullptr;
  }
  auto* material = rtti::downcast<GfxMaterialFx*>(clazz->CreateObject());
  mModel.AdoptMaterial(material);
  material->SetName(AddPooledString(name));
  const int32_t inumparams = XgmReadInt(header);
  if (inumparams < 0) {
    Fail("material <%s>: negative parameter count %d", name, inumparams);
    return nullptr;
  }
  for (int32_t ip = 0; ip < inumparams; ++ip) {
    const int32_t itype = XgmReadInt(header);
    const char* paramname = reader.GetString(XgmReadInt(header));
    const char* value = reader.GetString(XgmReadInt(header));
    GfxMaterialFxParamBase* param = MakeFxParam(itype, value, name, paramname);
    if (param == nullptr) {
      Fail("material <%s>: parameter <%s>: %d is not a parameter type", name, paramname, itype);
      return nullptr;
    }
    auto* instance = new FxParamInstance;
    instance->mInstanceName = paramname;
    param->SetInstance(instance);
    mModel.AdoptFxParam(param, instance);
    material->AddParameter(param);
  }
  material->Init(mpTarget);
  if (material->InitFailed()) {
    Fail("material <%s>: the FX material did not initialise", name);
    return nullptr;
  }
  return material;
}

GfxMaterialFxParamBase* XgmFileReader::MakeFxParam(int32_t itype, const char* value, const char* material,
                                                   const char* paramname) {
  float v[16] = {};
  // The numbers of the type; another count prints one warning.
  const auto numbers = [&](int count) {
    const int found = XgmReadNumbers(value, v, count);
    if (found != count)
      Warn("material <%s>: parameter <%s>: <%s> is not %d numbers: the missing ones are 0, extra ones ignored",
           material, paramname, value, count);
  };
  switch (itype) {
  case 8: {
    numbers(1);
    auto* param = new GfxMaterialFxParamArtist<float>();
    param->mValue = v[0];
    return param;
  }
  case 9: {
    auto* param = new GfxMaterialFxParamArtist<std::string>();
    param->mValue = value;
    param->SetEnabled(false);
    return param;
  }
  case 12: {
    numbers(2);
    auto* param = new GfxMaterialFxParamArtist<TVector2<float>>();
    param->mValue = TVector2<float>(v[0], v[1]);
    return param;
  }
  case 13: {
    numbers(3);
    auto* param = new GfxMaterialFxParamArtist<TVector3<float>>();
    param->mValue = TVector3<float>(v[0], v[1], v[2]);
    return param;
  }
  case 14: {
    numbers(4);
    auto* param = new GfxMaterialFxParamArtist<TVector4<float>>();
    param->mValue = TVector4<float>(v[0], v[1], v[2], v[3]);
    return param;
  }
  case 15: {
    numbers(16);
    TMatrix4<float> matrix;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        matrix.SetElemYX(r, c, v[r * 4 + c]);
    auto* param = new GfxMaterialFxParamArtist<TMatrix4<float>>();
    param->mValue = matrix;
    return param;
  }
  case 20: {
    auto* param = new GfxMaterialFxParamArtist<CTexture*>();
    if (std::strcmp(value, "None") != 0)
      param->mValue = ResolveTexture(value);
    return param;
  }
  default:
    VIX_ASSERT(false);
    return nullptr;
  }
}

bool XgmFileReader::ReadTextures(XgmReader& reader, ChunkInputStream& header, GfxMaterial* material) {
  for (int i = 0; i < 4; ++i) {
    const char* destname = reader.GetString(XgmReadInt(header));
    const char* texname = reader.GetString(XgmReadInt(header));
    const float repeatu = XgmReadFloat(header);
    const float repeatv = XgmReadFloat(header);
    const ETextureDest dest = ETextureDestFromName(destname);
    if (dest < ETEXDEST_AMBIENT || dest >= ETEXDEST_END)
      return Fail("material <%s>: <%s> is not a texture slot", material->GetName().c_str(), destname);
    CTexture* texture = nullptr;
    if (std::strcmp(texname, "None") != 0) {
      vixprintf("Loadtexture<%s>\n", texname);
      texture = ResolveTexture(texname);
    }
    material->SetTexture(dest, TextureContext(texture, 1.0f, 1.0f));
    material->GetTexture(dest).mfRepeatU = repeatu;
    material->GetTexture(dest).mfRepeatV = repeatv;
  }
  return true;
}

// The texture keeps only its file name and extension and is looked for in
// the model's own folder: a model names nothing outside it. A model opened
// by a file-system path rather than by URL has its folder named by a URL
// base of its own, so that its textures are found beside it too.
CTexture* XgmFileReader::ResolveTexture(const char* text) {
  const char* base = text;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\' || *p == ':')
      base = p + 1;
  if (*base == '\0' || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
    vixprintf("ERROR: model <%s>: the texture <%s> names no file; the slot stays without texture\n", mPath.c_str(),
              text);
    return nullptr;
  }
  char part[sizeof(file::Path::NameString)] = {0};
  std::string folder;
  if (mPath.HasUrlBase()) {
    folder = mPath.GetUrlBase(part);
    folder += mPath.GetFolder(part);
  } else {
    file::Path absolute;
    mPath.ToAbsoluteFolder(absolute, file::Path::EPATHTYPE_NATIVE);
    folder = CFileEnv::UrlBaseForFolder(absolute.c_str());
    if (folder.empty()) {
      vixprintf("ERROR: model <%s>: its folder cannot be named for the texture <%s>; the slot stays without "
                "texture\n", mPath.c_str(), text);
      return nullptr;
    }
  }
  const std::string name = folder + base;
  if (!file::Path::Fits(name.c_str()) || !asset::CheckAssetName(PieceString(name.c_str()), "texture"))
    return nullptr;
  asset::Asset* asset = CTexture::GetClassStatic()->DeclareAsset(PieceString(name.c_str()));
  if (asset == nullptr)
    return nullptr;
  CTexture* texture = rtti::downcast<CTexture*>(asset);
  const std::string requester = std::string("model <") + mPath.c_str() + ">";
  asset::LoadRequester asking(requester.c_str());
  return texture->Load() ? texture : nullptr;
}

bool XgmFileReader::ReadMesh(XgmReader& reader, ChunkInputStream& header, int32_t imesh) {
  const int32_t itestmeshindex = XgmReadInt(header);
  VIX_ASSERT(itestmeshindex==imesh);
  const char* name = reader.GetString(XgmReadInt(header));
  const int32_t inumsubmeshes = XgmReadInt(header);
  if (inumsubmeshes < 0)
    return Fail("mesh <%s>: negative sub-mesh count %d", name, inumsubmeshes);
  // Owned here until the table holds it: a second mesh of the name stops
  // inside AddMesh.
  auto owned = std::make_unique<XgmMesh>();
  XgmMesh* mesh = owned.get();
  mesh->SetMeshName(AddPooledString(name));
  mModel.AddMesh(mesh);
  owned.release();
  for (int32_t itestclussetindex = 0; itestclussetindex < inumsubmeshes; ++itestclussetindex) {
    const int32_t ics = XgmReadInt(header);
    VIX_ASSERT(ics==itestclussetindex);
    const int32_t inumclusters = XgmReadInt(header);
    const PoolString matname = AddPooledString(reader.GetString(XgmReadInt(header)));
    if (inumclusters < 0)
      return Fail("mesh <%s>: negative cluster count %d", name, inumclusters);
    auto* submesh = new XgmSubMesh();
    mesh->AddSubMesh(submesh);
    for (int m = 0; m < mModel.GetNumMaterials(); ++m)
      if (mModel.GetMaterial(m)->GetName() == matname)
        submesh->SetMaterial(mModel.GetMaterial(m));
    // Every cluster record takes at least seven words.
    if (int64_t(inumclusters) * 28 > int64_t(header.milength - header.midx))
      return Fail("mesh <%s>: %d clusters do not fit in \"header\"", name, inumclusters);
    submesh->MakeClusters(inumclusters);
    for (int32_t ic = 0; ic < inumclusters; ++ic) {
      const int32_t iclusindex = XgmReadInt(header);
      VIX_ASSERT(ic==iclusindex);
      if (!ReadCluster(reader, header, *mesh, submesh->RefCluster(ic)))
        return false;
    }
  }
  return true;
}

bool XgmFileReader::ReadCluster(XgmReader& reader, ChunkInputStream& header, XgmMesh& mesh, XgmCluster& cluster) {
  const char* meshname = mesh.GetMeshName().c_str();
  const int32_t inumpg = XgmReadInt(header);
  const int32_t inumjb = XgmReadInt(header);
  const char* formatname = reader.GetString(XgmReadInt(header));
  const int32_t ivtxoffset = XgmReadInt(header);
  const int32_t inumverts = XgmReadInt(header);
  const int32_t ivtxsize = XgmReadInt(header);
  if (inumpg < 0 || inumjb < 0 || inumverts < 0)
    return Fail("mesh <%s>: negative group count %d, binding count %d or vertex count %d", meshname, inumpg, inumjb,
                inumverts);
  const EVtxStreamFormat format = PropTypeString2EVtxStreamFormat(formatname);
  VertexBufferBase* vb = CreateVertexBufferForFormat(format, inumverts, true);
  cluster.SetVertexBuffer(vb);
  if (ivtxsize != vb->GetVtxSize())
    return Fail("mesh <%s>: vertex size %d is not the %d bytes of %s", meshname, ivtxsize, vb->GetVtxSize(),
                formatname);
  const int64_t ivtxbytes = int64_t(inumverts) * ivtxsize;
  vixprintf_unflushed("%s vert mem2 size %d\n", meshname, int(ivtxbytes));
  if (inumverts > 0) {
    const unsigned char* src = DataAt(ivtxoffset, ivtxbytes, "vertex data");
    if (src == nullptr)
      return false;
    mpTarget->VtxBuf_FillShared(*vb, std::shared_ptr<const uint8_t>(mModelBytes, src), inumverts);
    vb->miAuxFlag = 1;
  }

  // Every group record takes four words.
  if (int64_t(inumpg) * 16 > int64_t(header.milength - header.midx))
    return Fail("mesh <%s>: %d primitive groups do not fit in \"header\"", meshname, inumpg);
  auto* groups = inumpg > 0 ? new XgmPrimGroup[size_t(inumpg)] : nullptr;
  cluster.SetPrimGroups(inumpg, groups);
  for (int32_t ipg = 0; ipg < inumpg; ++ipg) {
    const int32_t ipgindex = XgmReadInt(header);
    VIX_ASSERT(ipgindex==ipg);
    if (!ReadPrimGroup(reader, header, groups[ipg], inumverts, meshname))
      return false;
  }

  if (int64_t(inumjb) * 8 > int64_t(header.milength - header.midx))
    return Fail("mesh <%s>: %d joint bindings do not fit in \"header\"", meshname, inumjb);
  cluster.mJoints.resize(size_t(inumjb));
  cluster.mJointSkelIndices.resize(size_t(inumjb), 0);
  const auto& jointmap = mModel.RefSkel().GetJointNameMap();
  for (int32_t ijb = 0; ijb < inumjb; ++ijb) {
    XgmReadInt(header); // not used
    const int32_t inameoffset = XgmReadInt(header);
    if (size_t(ijb) >= mLastBindings.size())
      mLastBindings.resize(size_t(ijb) + 1);
    XgmBoundJoint& last = mLastBindings[size_t(ijb)];
    if (!last.resolved || last.offset != inameoffset) {
      auto known = mBoundJoints.find(inameoffset);
      if (known == mBoundJoints.end()) {
        const PoolString jointname = AddPooledString(reader.GetString(inameoffset));
        auto itfind = jointmap.find(jointname);
        if (!(itfind != jointmap.end()))
          VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]", __FILE__, __LINE__,
                            "itfind != mdl->mSkeleton.mmJointNameMap.end()");
        known = mBoundJoints.emplace(inameoffset, XgmBoundJoint{true, inameoffset, jointname, (*itfind).second}).first;
      }
      last = known->second;
    }
    cluster.mJoints[size_t(ijb)] = last.name;
    cluster.mJointSkelIndices[size_t(ijb)] = last.index;
  }
  if (inumjb > 0)
    mModel.SetSkinned(true);
  return true;
}

bool XgmFileReader::ReadPrimGroup(XgmReader& reader, ChunkInputStream& header, XgmPrimGroup& group,
                                  int32_t inumverts, const char* meshname) {
  const EPrimitiveType type = PropTypeString2EPrimitiveType(reader.GetString(XgmReadInt(header)));
  const int32_t inumindices = XgmReadInt(header);
  const int32_t ioffset = XgmReadInt(header);
  if (inumindices < 0)
    return Fail("mesh <%s>: negative index count %d", meshname, inumindices);
  auto* ib = new StaticIndexBuffer<unsigned short>(inumindices);
  group.Set(inumindices, ib, type);
  if (inumindices == 0)
    return true;
  const unsigned char* src = DataAt(ioffset, int64_t(inumindices) * 2, "index data");
  if (src == nullptr)
    return false;
  // Checked before the buffer takes them (a bad index empties the model);
  // the buffer shares the file's bytes, as they are stored.
  if (XgmLargestIndex(src, inumindices) >= inumverts) {
    int32_t i = 0;
    while (XgmIndexAt(src, i) < inumverts)
      ++i;
    return Fail("mesh <%s>: index %d of a group is %d, not below the cluster's %d vertices", meshname, i,
                XgmIndexAt(src, i), inumverts);
  }
  mpTarget->IdxBuf_FillShared(*ib, std::shared_ptr<const uint8_t>(mModelBytes, src));
  return true;
}

} // namespace

bool LoadXgmModel(XgmModel* model, const file::Path& path) { return XgmFileReader(*model, path).Read(); }

} // namespace vix::lev2
