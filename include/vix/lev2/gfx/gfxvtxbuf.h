// Vertex and index buffers: the vertex layouts, the buffer objects that the
// drawing target creates, locks, fills, unlocks, draws and releases, and the
// byte swapping of vertices loaded in the other byte order.
//
// Filling: set miNumVerts to 0, lock through the target, AddVertex once per
// vertex (or copy whole vertices and store the count), unlock, draw.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/math/vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vix::lev2 {

///////////////////////////////////////////////////////////////////////////////
// Vertex layouts. Colours are stored as the drawing target packs them.

struct SVtxV4C4 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V4C4;
  int16_t mX, mY;
  uint32_t mColor;
};

struct SVtxV4T4C4 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V4T4C4;
  int16_t mX, mY;
  int16_t mU, mV;
  uint32_t mColor;
};

struct SVtxV12C4T8 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V12C4T8;
  // Position (0,0,0), colour 0xFFFFFFFF, texture coordinate (0,0); the
  // trailing bytes are left as they are.
  SVtxV12C4T8() : mX(0), mY(0), mZ(0), mColor(0xFFFFFFFFu), mU(0), mV(0) {}
  SVtxV12C4T8(const TVector3<float>& pos, const TVector2<float>& uv, uint32_t color)
      : mX(pos.x), mY(pos.y), mZ(pos.z), mColor(color), mU(uv.x), mV(uv.y) {}
  float mX, mY, mZ;
  uint32_t mColor;
  float mU, mV;
  uint8_t mPad[8]; // copied with the vertex, never read
};

struct SVtxV12N6I1T4 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V12N6I1T4;
  float mX, mY, mZ;
  int16_t mNX, mNY, mNZ;
  uint8_t mBone;
  uint8_t mPad;
  int16_t mU, mV;
};

struct SVtxV12N6C2T4 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V12N6C2T4;
  float mX, mY, mZ;
  int16_t mNX, mNY, mNZ;
  uint16_t mColor;
  int16_t mU, mV;
};

struct SVtxV12I4N12T8 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V12I4N12T8;
  float mX, mY, mZ;
  uint8_t mBoneIndices[4]; // declared to the device as a colour
  float mNX, mNY, mNZ;
  float mU, mV;
};

struct SVtxV12N12T8I4W4 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V12N12T8I4W4;
  float mX, mY, mZ;
  float mNX, mNY, mNZ;
  float mU, mV;
  uint8_t mBoneIndices[4];
  uint8_t mBoneWeights[4];
};

struct SVtxV12N12B12T8C4 {
  static constexpr EVtxStreamFormat kFormat = EVTXSTREAMFMT_V12N12B12T8C4;
  float mX, mY, mZ;
  float mNX, mNY, mNZ;
  float mBX, mBY, mBZ;
  float mU, mV;
  uint32_t mColor;
};

static_assert(sizeof(SVtxV4C4) == 8 && offsetof(SVtxV4C4, mColor) == 4);
static_assert(sizeof(SVtxV4T4C4) == 12 && offsetof(SVtxV4T4C4, mU) == 4 &&
              offsetof(SVtxV4T4C4, mColor) == 8);
static_assert(sizeof(SVtxV12C4T8) == 32 && offsetof(SVtxV12C4T8, mColor) == 12 &&
              offsetof(SVtxV12C4T8, mU) == 16 && offsetof(SVtxV12C4T8, mPad) == 24);
static_assert(sizeof(SVtxV12N6I1T4) == 24 && offsetof(SVtxV12N6I1T4, mNX) == 12 &&
              offsetof(SVtxV12N6I1T4, mBone) == 18 && offsetof(SVtxV12N6I1T4, mU) == 20);
static_assert(sizeof(SVtxV12N6C2T4) == 24 && offsetof(SVtxV12N6C2T4, mColor) == 18 &&
              offsetof(SVtxV12N6C2T4, mU) == 20);
static_assert(sizeof(SVtxV12I4N12T8) == 36 && offsetof(SVtxV12I4N12T8, mBoneIndices) == 12 &&
              offsetof(SVtxV12I4N12T8, mNX) == 16 && offsetof(SVtxV12I4N12T8, mU) == 28);
static_assert(sizeof(SVtxV12N12T8I4W4) == 40 && offsetof(SVtxV12N12T8I4W4, mU) == 24 &&
              offsetof(SVtxV12N12T8I4W4, mBoneIndices) == 32 &&
              offsetof(SVtxV12N12T8I4W4, mBoneWeights) == 36);
static_assert(sizeof(SVtxV12N12B12T8C4) == 48 && offsetof(SVtxV12N12B12T8C4, mBX) == 24 &&
              offsetof(SVtxV12N12B12T8C4, mU) == 36 && offsetof(SVtxV12N12B12T8C4, mColor) == 44);

// The words that EndianSwap reverses in one vertex: byte offset and width.
struct VtxSwapWord {
  int offset, width;
};
template <typename T> struct VtxSwapLayout {
  static constexpr int kCount = 0;
  static constexpr VtxSwapWord kWords[1] = {{0, 0}};
};
template <> struct VtxSwapLayout<SVtxV12N6I1T4> {
  static constexpr int kCount = 8;
  static constexpr VtxSwapWord kWords[kCount] = {{0, 4},  {4, 4},  {8, 4},  {12, 2},
                                                  {14, 2}, {16, 2}, {20, 2}, {22, 2}};
};
template <> struct VtxSwapLayout<SVtxV12N6C2T4> {
  static constexpr int kCount = 9;
  static constexpr VtxSwapWord kWords[kCount] = {{0, 4},  {4, 4},  {8, 4},  {12, 2}, {14, 2},
                                                  {16, 2}, {18, 2}, {20, 2}, {22, 2}};
};
template <> struct VtxSwapLayout<SVtxV12N12T8I4W4> {
  static constexpr int kCount = 8;
  static constexpr VtxSwapWord kWords[kCount] = {{0, 4},  {4, 4},  {8, 4},  {12, 4},
                                                  {16, 4}, {20, 4}, {24, 4}, {28, 4}};
};
template <> struct VtxSwapLayout<SVtxV12N12B12T8C4> {
  static constexpr int kCount = 12;
  static constexpr VtxSwapWord kWords[kCount] = {{0, 4},  {4, 4},  {8, 4},  {12, 4},
                                                  {16, 4}, {20, 4}, {24, 4}, {28, 4},
                                                  {32, 4}, {36, 4}, {40, 4}, {44, 4}};
};

// Reverses the given words of count vertices of the given size in place,
// when the current endian context asks for swapping.
void EndianSwapVertices(void* vertices, int count, int vtxsize, const VtxSwapWord* words,
                        int nwords);

///////////////////////////////////////////////////////////////////////////////
// Vertex buffers.

class VertexBufferBase {
public:
  VertexBufferBase(int imax, int iauxcount, int ivtxsize, EPrimitiveType eprimtype,
                   EVtxStreamFormat eformat)
      : miMaxVerts(imax), miVtxSize(ivtxsize), miAuxCount(iauxcount), mePrimType(eprimtype),
        meStreamFormat(eformat) {}
  VertexBufferBase(const VertexBufferBase&) = delete;
  VertexBufferBase& operator=(const VertexBufferBase&) = delete;

  // Byte-swaps the first miNumVerts vertices when the current endian context
  // asks for it.
  virtual void EndianSwap() = 0;
  virtual bool IsStatic() const = 0;
  // Releasing the device buffer is the owner's business (the target's slot 8).
  virtual ~VertexBufferBase() = default;

  bool IsLocked() const { return mbLocked; }
  int GetNumVertices() const { return miNumVerts; }
  void SetNumVertices(int count) { miNumVerts = count; }
  void Reset() { miNumVerts = 0; }
  int GetMax() const { return miMaxVerts; }
  int GetVtxSize() const { return miVtxSize; }
  int GetAuxCount() const { return miAuxCount; }
  EPrimitiveType GetPrimType() const { return mePrimType; }
  EVtxStreamFormat GetStreamFormat() const { return meStreamFormat; }
  void* GetHandle() const { return mhHandle; }
  void* GetVertexPointer() const { return mpVertices; }

  // Shared by every back end.
  int miNumVerts = 0;
  void* mpVertices = nullptr;
  int miMaxVerts;
  int miVtxSize;
  int miWriteIndex = 0;
  int miAuxCount;
  EPrimitiveType mePrimType;
  EVtxStreamFormat meStreamFormat;
  void* mhHandle = nullptr;
  int miUnused = 0;
  int miAuxFlag = 0;
  bool mbLocked = false;
};

template <typename T> class CVtxBuffer : public VertexBufferBase {
public:
  CVtxBuffer(int imax, int iauxcount, EPrimitiveType eprimtype)
      : VertexBufferBase(imax, iauxcount, int(sizeof(T)), eprimtype, T::kFormat) {}

  void EndianSwap() override {
    if constexpr (VtxSwapLayout<T>::kCount > 0)
      EndianSwapVertices(mpVertices, miNumVerts, int(sizeof(T)), VtxSwapLayout<T>::kWords,
                         VtxSwapLayout<T>::kCount);
  }

  // Appends at the write cursor of a locked buffer. The capacity is checked
  // before anything is written.
  void AddVertex(const T& v) {
    VIX_ASSERT(mpVertices);
    if (!(miNumVerts + 1 <= miMaxVerts && miWriteIndex < miMaxVerts))
      VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]", __FILE__,
                        __LINE__, "miNumVerts <= miMaxVerts");
    std::memcpy(static_cast<char*>(mpVertices) + size_t(miWriteIndex) * sizeof(T), &v, sizeof(T));
    ++miWriteIndex;
    ++miNumVerts;
  }

  T* GetVertices() const { return static_cast<T*>(mpVertices); }
};

// The layouts that have static and dynamic buffer classes.
template <typename T>
concept StaticVertexLayout =
    std::is_same_v<T, SVtxV12C4T8> || std::is_same_v<T, SVtxV12N6I1T4> ||
    std::is_same_v<T, SVtxV12N6C2T4> || std::is_same_v<T, SVtxV12I4N12T8> ||
    std::is_same_v<T, SVtxV12N12T8I4W4> || std::is_same_v<T, SVtxV12N12B12T8C4>;
template <typename T>
concept DynamicVertexLayout =
    StaticVertexLayout<T> || std::is_same_v<T, SVtxV4C4> || std::is_same_v<T, SVtxV4T4C4>;

template <StaticVertexLayout T> class StaticVertexBuffer : public CVtxBuffer<T> {
public:
  StaticVertexBuffer(int imax, int iauxcount, EPrimitiveType eprimtype)
      : CVtxBuffer<T>(imax, iauxcount, eprimtype) {}
  bool IsStatic() const override { return true; }
};

template <DynamicVertexLayout T> class DynamicVertexBuffer : public CVtxBuffer<T> {
public:
  DynamicVertexBuffer(int imax, int iauxcount, EPrimitiveType eprimtype)
      : CVtxBuffer<T>(imax, iauxcount, eprimtype) {}
  bool IsStatic() const override { return false; }
};

// A new buffer for a format a model file names (5, 6, 8, 12 or 14; any other
// stops the program), owned by the caller: static or dynamic, capacity = count,
// primitive type EPRIM_MULTI.
VertexBufferBase* CreateVertexBufferForFormat(EVtxStreamFormat eformat, int inumverts,
                                              bool bstatic);

///////////////////////////////////////////////////////////////////////////////
// Index buffers.

class IndexBufferBase {
public:
  explicit IndexBufferBase(int inumindices) : miNumIndices(inumindices) {}
  IndexBufferBase(const IndexBufferBase&) = delete;
  IndexBufferBase& operator=(const IndexBufferBase&) = delete;

  virtual int GetIndexSize() const = 0;
  virtual bool IsStatic() const = 0;
  // Clears the data pointer and frees nothing.
  virtual ~IndexBufferBase() { mpData = nullptr; }

  int GetNumIndices() const { return miNumIndices; }
  void* GetHandle() const { return mhHandle; }
  void SetHandle(void* handle) { mhHandle = handle; }
  void* GetDataPointer() const { return mpData; }
  void SetDataPointer(void* data) { mpData = data; }

private:
  int miNumIndices;
  void* mhHandle = nullptr;
  void* mpData = nullptr;
};

template <typename T>
  requires std::is_same_v<T, unsigned short> || std::is_same_v<T, unsigned int>
class IdxBuffer : public IndexBufferBase {
public:
  using IndexBufferBase::IndexBufferBase;
  int GetIndexSize() const override { return int(sizeof(T)); }
};

template <typename T> class StaticIndexBuffer : public IdxBuffer<T> {
public:
  // A count of 0 ignores the data.
  explicit StaticIndexBuffer(int inumindices, void* data = nullptr) : IdxBuffer<T>(inumindices) {
    if (inumindices != 0)
      this->SetDataPointer(data);
  }
  bool IsStatic() const override { return true; }
};

template <typename T> class DynamicIndexBuffer : public IdxBuffer<T> {
public:
  explicit DynamicIndexBuffer(int inumindices) : IdxBuffer<T>(inumindices) {}
  bool IsStatic() const override { return false; }
};

} // namespace vix::lev2
