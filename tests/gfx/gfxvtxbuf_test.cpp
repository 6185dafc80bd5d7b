// Vertex and index buffers: classes, the factory, adding vertices and byte
// swapping; the null target's plain-memory buffers.
#include "gfx_test_support.h"

#include "../testing/death.h"
#include "vix/file/endian.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

using namespace vix::lev2;

// Builds one buffer of each kind and checks that size and format follow from the vertex type:
// 12+12+12+8+4 gives 48 bytes, and 4+4 gives 8. Capacity, aux count and primitive type come from
// the constructor.
TEST(VertexBuffers, StaticAndDynamicFormsCarrySizeFormatAndType) {
  StaticVertexBuffer<SVtxV12N12B12T8C4> s(10, 3, EPRIM_TRIANGLES);
  DynamicVertexBuffer<SVtxV4C4> d(20, 0, EPRIM_LINES);
  EXPECT_TRUE(s.IsStatic());
  EXPECT_FALSE(d.IsStatic());
  EXPECT_EQ(s.GetVtxSize(), 48);
  EXPECT_EQ(s.GetStreamFormat(), EVTXSTREAMFMT_V12N12B12T8C4);
  EXPECT_EQ(s.GetMax(), 10);
  EXPECT_EQ(s.GetAuxCount(), 3);
  EXPECT_EQ(d.GetVtxSize(), 8);
  EXPECT_EQ(d.GetStreamFormat(), EVTXSTREAMFMT_V4C4);
  EXPECT_EQ(d.GetPrimType(), EPRIM_LINES);
  EXPECT_EQ(d.GetNumVertices(), 0);
  // No memory belongs to the buffer until a target locks it, so the handle and the vertex pointer
  // start as null.
  EXPECT_EQ(d.GetHandle(), nullptr);
  EXPECT_EQ(d.GetVertexPointer(), nullptr);
  EXPECT_FALSE(d.IsLocked());
  EXPECT_EQ(d.miAuxFlag, 0);
}

// The factory picks the vertex class at run time from the format value. The returned buffer
// belongs to the caller, hence the unique_ptr. V12N6I1T4 adds up to 23 bytes and takes a pad byte
// to reach 24.
TEST(VertexBuffers, FactoryMakesTheFiveModelFormats) {
  struct Case {
    EVtxStreamFormat format;
    int size;
  } cases[] = {{EVTXSTREAMFMT_V12N6I1T4, 24},
               {EVTXSTREAMFMT_V12N6C2T4, 24},
               {EVTXSTREAMFMT_V12I4N12T8, 36},
               {EVTXSTREAMFMT_V12N12T8I4W4, 40},
               {EVTXSTREAMFMT_V12N12B12T8C4, 48}};
  for (const Case& c : cases)
    for (bool bstatic : {true, false}) {
      std::unique_ptr<VertexBufferBase> vb(CreateVertexBufferForFormat(c.format, 77, bstatic));
      ASSERT_NE(vb, nullptr);
      EXPECT_EQ(vb->GetStreamFormat(), c.format);
      EXPECT_EQ(vb->GetVtxSize(), c.size);
      EXPECT_EQ(vb->IsStatic(), bstatic);
      EXPECT_EQ(vb->GetMax(), 77);
      EXPECT_EQ(vb->GetAuxCount(), 0);
      // The factory has no parameter for the primitive type, so its buffers carry MULTI.
      EXPECT_EQ(vb->GetPrimType(), EPRIM_MULTI);
    }
}

// V12C4T8 has a vertex class and can be built directly, yet the factory refuses it. A new format
// therefore needs its own case in the factory and a row in the test above.
TEST(VertexBuffersDeathTest, FactoryStopsOnOtherFormats) {
  for (EVtxStreamFormat format : {EVTXSTREAMFMT_V12C4T8, EVTXSTREAMFMT_V16, EVTXSTREAMFMT_END})
    EXPECT_DEATH(CreateVertexBufferForFormat(format, 4, true), vixtest::AssertCondition("false"));
}

TEST(IndexBuffers, SizesAndDataPointers) {
  int data[4] = {};
  StaticIndexBuffer<unsigned short> s16(6, data);
  // Static index buffers keep the caller's pointer and do not copy, so the data must outlive the
  // buffer. Six 16-bit indices take 12 of the array's 16 bytes.
  StaticIndexBuffer<unsigned int> s32(0, data);
  DynamicIndexBuffer<unsigned int> d32(9);
  DynamicIndexBuffer<unsigned short> d16(3);
  EXPECT_EQ(s16.GetIndexSize(), 2);
  EXPECT_EQ(s32.GetIndexSize(), 4);
  EXPECT_EQ(d32.GetIndexSize(), 4);
  EXPECT_EQ(d16.GetIndexSize(), 2);
  EXPECT_TRUE(s16.IsStatic());
  EXPECT_FALSE(d32.IsStatic());
  EXPECT_EQ(s16.GetDataPointer(), data);
  EXPECT_EQ(s32.GetDataPointer(), nullptr); // a count of 0 ignores the data
  EXPECT_EQ(s32.GetNumIndices(), 0);
  EXPECT_EQ(d32.GetNumIndices(), 9);
  EXPECT_EQ(d32.GetHandle(), nullptr);
  StaticIndexBuffer<unsigned short> nodata(4);
  EXPECT_EQ(nodata.GetDataPointer(), nullptr);
}

// Uses the null target, which backs buffers with plain memory, so locking and filling run without
// a graphics device. The alias below exists for its name: gtest runs suites ending in DeathTest
// before the others.
class NullTargetBuffers : public vixtest::GfxTest {
protected:
  GfxTargetDummy target;
};
using NullTargetBuffersDeathTest = NullTargetBuffers;

TEST_F(NullTargetBuffers, AddVertexWritesAtTheCursorAndCounts) {
  DynamicVertexBuffer<SVtxV4C4> vb(6, 0, EPRIM_LINES);
  void* memory = target.VtxBuf_Lock(vb, 0, 0);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(vb.GetVertexPointer(), memory);
  // The last vertex, i = 5, has x = 5 and colour 0xA0B0C0D0 + 5 = 0xA0B0C0D5, which shows that the
  // cursor moved one whole vertex per call.
  for (int16_t i = 0; i < 6; ++i)
    vb.AddVertex(SVtxV4C4{i, int16_t(-i), 0xA0B0C0D0u + uint32_t(i)});
  EXPECT_EQ(vb.GetNumVertices(), 6);
  EXPECT_EQ(vb.GetVertices()[5].mX, 5);
  EXPECT_EQ(vb.GetVertices()[5].mColor, 0xA0B0C0D5u);
  target.VtxBuf_UnLock(vb);
  target.VtxBuf_Release(vb);
}

// Each block runs in a child process, so its buffers and locks do not reach the parent. In the
// first, six vertices fit and the seventh raises the count to 7. In the last, the write index goes
// back to 0 but the count stays at 4, so the third new vertex makes 7 and stops although the index
// is only at 2.
TEST_F(NullTargetBuffersDeathTest, AddingPastCapacityOrWithoutLockStops) {
  // The failing call stops before it writes: under AddressSanitizer the
  // seventh vertex would otherwise land one past the six-vertex block.
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);
        target.VtxBuf_Lock(vb, 0, 0);
        for (int i = 0; i < 7; ++i)
          vb.AddVertex(SVtxV12C4T8());
      },
      vixtest::AssertCondition("miNumVerts <= miMaxVerts"));
  // Without a lock the vertex pointer is still null, and the check on it must come before the
  // write.
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV4C4> vb(6, 0, EPRIM_LINES);
        vb.AddVertex(SVtxV4C4{1, 2, 3});
      },
      vixtest::AssertCondition("mpVertices"));
  // A refilled buffer whose count was not reset counts on from the old count.
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV4C4> vb(6, 0, EPRIM_LINES);
        target.VtxBuf_Lock(vb, 0, 0);
        for (int i = 0; i < 4; ++i)
          vb.AddVertex(SVtxV4C4{1, 2, 3});
        target.VtxBuf_UnLock(vb);
        vb.mbLocked = true; // as a device lock that keeps the count would leave it
        vb.miWriteIndex = 0;
        for (int i = 0; i < 3; ++i)
          vb.AddVertex(SVtxV4C4{1, 2, 3});
      },
      vixtest::AssertCondition("miNumVerts <= miMaxVerts"));
}

// Follows one block through its life: the first lock allocates, unlocking keeps it, the next lock
// hands out the same address with the count back at 0, and release frees it.
TEST_F(NullTargetBuffers, LockFillUnlockTwiceKeepsOneBlockUntilRelease) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(8, 0, EPRIM_TRIANGLES);
  void* first = target.VtxBuf_Lock(vb, 0, 0);
  vb.AddVertex(SVtxV12C4T8());
  target.VtxBuf_UnLock(vb);
  EXPECT_EQ(vb.GetVertexPointer(), first); // left pointing at the memory
  void* second = target.VtxBuf_Lock(vb, 0, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(vb.GetNumVertices(), 0); // the null target's lock resets the count
  EXPECT_EQ(vb.miWriteIndex, 0);
  vb.AddVertex(SVtxV12C4T8());
  target.VtxBuf_UnLock(vb);
  EXPECT_EQ(vb.GetHandle(), first);

  target.VtxBuf_Release(vb);
  EXPECT_EQ(vb.GetHandle(), nullptr);
  EXPECT_EQ(vb.GetVertexPointer(), nullptr); // nothing left pointing into freed memory
  void* third = target.VtxBuf_Lock(vb, 0, 0);
  // Compared with null and not with the first address, because an allocator may hand the same
  // address out again.
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(vb.GetHandle(), third);
  target.VtxBuf_UnLock(vb);
  target.VtxBuf_Release(vb);

  // Index buffers: one block per handle, released on request.
  DynamicIndexBuffer<unsigned short> ib(12);
  void* indices = target.IdxBuf_Lock(ib, 0, 0);
  ASSERT_NE(indices, nullptr);
  // Writes the last of the twelve indices, so a block sized too small is caught by a memory
  // checker.
  static_cast<unsigned short*>(indices)[11] = 7;
  target.IdxBuf_UnLock(ib);
  EXPECT_EQ(target.IdxBuf_Lock(ib, 0, 0), indices);
  target.IdxBuf_Release(ib);
  EXPECT_EQ(ib.GetHandle(), nullptr);
  EXPECT_EQ(ib.GetDataPointer(), nullptr);

  // Draws change nothing.
  target.DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  target.DrawIndexedPrimitive(vb, ib, EPRIM_TRIANGLES, 0, 0);
  target.DrawPrimitiveEML(vb, EPRIM_NONE, 0, 0);
  target.DrawIndexedPrimitiveEML(vb, ib, EPRIM_LINES, 0, 0);
  // The buffer was released before these draws, so a null handle shows that drawing does not
  // allocate memory for it.
  EXPECT_EQ(vb.GetHandle(), nullptr);
}

// Locks do not nest and each unlock needs its own lock. The expected text is the asserted
// expression itself, so renaming the VBuf parameter in the target changes what these tests must
// look for.
TEST_F(NullTargetBuffersDeathTest, DoubleLockAndDoubleUnlockStop) {
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV4C4> vb(4, 0, EPRIM_LINES);
        target.VtxBuf_Lock(vb, 0, 0);
        target.VtxBuf_Lock(vb, 0, 0);
      },
      vixtest::AssertCondition("false == VBuf.IsLocked()"));
  EXPECT_DEATH(
      {
        DynamicVertexBuffer<SVtxV4C4> vb(4, 0, EPRIM_LINES);
        target.VtxBuf_Lock(vb, 0, 0);
        target.VtxBuf_UnLock(vb);
        target.VtxBuf_UnLock(vb);
      },
      vixtest::AssertCondition("VBuf.IsLocked()"));
}

///////////////////////////////////////////////////////////////////////////////
// Byte swapping: each type with a known byte pattern, the swapped words as
// the layouts name them.

struct Word {
  // Offset in bytes from the start of a vertex, and the number of bytes reversed there.
  int offset, width;
};

// Compares the whole three-vertex block after each of three calls: no context, a context that does
// not swap, and one that does. The swapping call comes last because it changes the bytes in place.
template <typename T> void CheckSwap(const std::vector<Word>& words, const char* name) {
  SCOPED_TRACE(name);
  GfxTargetDummy target;
  DynamicVertexBuffer<T> vb(3, 0, EPRIM_TRIANGLES);
  target.VtxBuf_Lock(vb, 0, 0);
  std::vector<unsigned char> pattern(sizeof(T) * 3);
  // Counts up from 1. The largest type gives 3 * 48 = 144 bytes, below 256, so no value repeats
  // and any moved byte is visible.
  std::iota(pattern.begin(), pattern.end(), 1);
  for (int i = 0; i < 2; ++i) { // two of three vertices counted
    T v;
    std::memcpy(&v, pattern.data() + i * sizeof(T), sizeof(T));
    vb.AddVertex(v);
  }
  // Fills the third vertex directly, past AddVertex, so the count stays at 2. The swap must stop
  // at the count and not at the capacity, which leaves this vertex as a guard.
  std::memcpy(vb.GetVertices() + 2, pattern.data() + 2 * sizeof(T), sizeof(T));
  auto bytes = [&] {
    const auto* first = reinterpret_cast<const unsigned char*>(vb.GetVertices());
    return std::vector<unsigned char>(first, first + pattern.size());
  };

  vb.EndianSwap(); // no context: nothing changes
  EXPECT_EQ(bytes(), pattern);
  {
    vix::EndianContext context; // a context that does not swap
    vb.EndianSwap();
    EXPECT_EQ(bytes(), pattern);
  }
  // Builds the expected bytes independently of the code under test. A word at offset 4, four bytes
  // wide, turns 5 6 7 8 of the first vertex into 8 7 6 5.
  std::vector<unsigned char> expected = pattern;
  for (int i = 0; i < 2; ++i)
    for (const Word& w : words)
      std::reverse(expected.begin() + i * sizeof(T) + w.offset,
                   expected.begin() + i * sizeof(T) + w.offset + w.width);
  {
    // The swap flag applies while this context is alive, so the inner scope ends it before the
    // comparison.
    vix::EndianContext context;
    context.mbSwap = true;
    vb.EndianSwap();
  }
  EXPECT_EQ(bytes(), expected);
  target.VtxBuf_UnLock(vb);
  target.VtxBuf_Release(vb);
}

TEST(VertexSwap, EveryTypeSwapsExactlyItsTabledWords) {
  // Lists the first n four-byte words of a vertex, for layouts that start with an unbroken run of
  // them.
  auto words32 = [](int n) {
    std::vector<Word> w;
    for (int i = 0; i < n; ++i)
      w.push_back({4 * i, 4});
    return w;
  };
  // An empty list means that even a swapping context must leave the type's bytes as they are.
  CheckSwap<SVtxV4C4>({}, "V4C4");
  CheckSwap<SVtxV4T4C4>({}, "V4T4C4");
  CheckSwap<SVtxV12C4T8>({}, "V12C4T8");
  CheckSwap<SVtxV12I4N12T8>({}, "V12I4N12T8");
  // Bone index (18) and pad byte (19) stay.
  CheckSwap<SVtxV12N6I1T4>({{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {20, 2}, {22, 2}},
                           "V12N6I1T4");
  // Bytes 18 and 19 are one 16-bit value here and get swapped, unlike the two single bytes at the
  // same place in V12N6I1T4.
  CheckSwap<SVtxV12N6C2T4>(
      {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}}, "V12N6C2T4");
  // Eight words cover bytes 0 to 31 of 40. For the type below, twelve words cover all 48 bytes,
  // the colour at offset 44 included.
  CheckSwap<SVtxV12N12T8I4W4>(words32(8), "V12N12T8I4W4"); // last eight bytes stay
  CheckSwap<SVtxV12N12B12T8C4>(words32(12), "V12N12B12T8C4");
}

} // namespace
