// The graphics environment, render buffers, windows, the window context, the
// capture buffer and the name tables.
#include "gfx_test_support.h"

#include "../testing/death.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/materialinst.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace vix::lev2;
using vixtest::GfxTest;
using vixtest::RecordingTarget;

using GfxEnvTest = GfxTest;
using GfxEnvDeathTest = GfxTest;

// The environment is one object shared by the tests, so the lock has to be free on entry and free
// again on exit. A hold left behind here would make another thread block.
TEST_F(GfxEnvTest, OneEnvironmentWhoseLockItsOwnerMayTakeAgain) {
  GfxEnv* env = GfxEnv::GetRef();
  EXPECT_EQ(env, GfxEnv::GetRef());
  EXPECT_STREQ(env->GetGlobalMutex().GetName(), "GfxEnvGlobalMutex");
  vix::MutexLock& lock = env->GetGlobalLock();
  EXPECT_FALSE(lock.IsLocked());
  lock.Lock();
  lock.Lock(); // the owning thread takes it again without blocking
  EXPECT_TRUE(lock.IsLocked());

  // Another thread waits until both holds are given back.
  bool other_got_it = false;
  // The second thread goes through the mutex handle itself, so it waits as a plain competitor and
  // does not touch the state of the MutexLock held by this thread.
  std::thread other([&] {
    env->GetGlobalMutex().Handle().Wait();
    other_got_it = true;
    env->GetGlobalMutex().Handle().Release();
  });
  // The hold count runs 2, 1, 2, 1, 0. It stays above zero until the last UnLock, so the other
  // thread's Wait cannot return before then, whichever moment it started at.
  lock.UnLock();
  lock.Lock();
  lock.UnLock();
  lock.UnLock();
  // Joining first orders the thread's write to other_got_it before the read below, which is why a
  // plain bool is enough.
  other.join();
  EXPECT_TRUE(other_got_it);
  EXPECT_FALSE(lock.IsLocked());
}

TEST_F(GfxEnvTest, CurrentAndTextColourAreOneValue) {
  GfxEnv* env = GfxEnv::GetRef();
  // The colour belongs to the shared environment, so it is saved here and put back at the end to
  // keep this test from changing what later ones draw with.
  const vix::TVector4<float> saved = env->GetColor();
  env->SetColor(vix::TVector4<float>(0.1f, 0.2f, 0.3f, 0.4f));
  // The static setter takes no instance, yet GetColor on the instance must return its value: the
  // 0.1 to 0.4 colour set just before is overwritten, not kept beside it.
  GfxEnv::SetTextColor(vix::TVector4<float>(0.5f, 0.6f, 0.7f, 0.8f));
  EXPECT_EQ(env->GetColor().x, 0.5f);
  EXPECT_EQ(env->GetColor().w, 0.8f);
  env->SetColor(vix::TVector4<float>(1, 0, 0, 1));
  EXPECT_EQ(env->GetColor().y, 0.0f);
  env->SetColor(saved);
}

TEST_F(GfxEnvTest, ClassLinkEndsOnTheDirect3DBackEnd) {
  GfxClassLink();
  EXPECT_EQ(GfxEnv::GetTargetClass(), GfxTargetDX::GetClassStatic());
  EXPECT_EQ(GfxEnv::GetTargetClass()->Name(), vix::ConstString("GfxTargetDX"));
  // This replaces the class that GfxClassLink set. The buffer's GetContext runs after it, so the
  // target it makes is a GfxTargetDummy, and the downcast proves that the class set last is the
  // one used.
  GfxTargetDummy::SetAsTargetClass();
  EXPECT_EQ(GfxEnv::GetTargetClass()->Name(), vix::ConstString("GfxTargetDummy"));
  GfxBuffer buffer(nullptr, 0, 0, 16, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "dummy");
  EXPECT_NE(vix::rtti::downcast<GfxTargetDummy*>(buffer.GetContext()), nullptr);
}

TEST_F(GfxEnvTest, RegisteredTargetClasses) {
  for (const char* name : {"GfxTarget", "GfxTargetDummy", "Lev2CTXBASE", "GfxMaterial"})
    EXPECT_NE(vix::rtti::Class::FindClass(name), nullptr) << name;
  // The base target is registered but has no factory, so it can be found by name and used in
  // subclass checks but not created. The dummy target can be created.
  EXPECT_FALSE(GfxTarget::GetClassStatic()->HasFactory());
  EXPECT_TRUE(GfxTargetDummy::GetClassStatic()->HasFactory());
  EXPECT_TRUE(GfxTargetDummy::GetClassStatic()->IsSubclassOf(GfxTarget::GetClassStatic()));
}

TEST_F(GfxEnvTest, ABufferMakesItsContextOnceAndStartsDirty) {
  // The counters are static and keep counting across tests, so the checks compare with the values
  // read here instead of with fixed numbers.
  const int constructed = RecordingTarget::sConstructed;
  const int destroyed = RecordingTarget::sDestroyed;
  {
    GfxBuffer buffer(nullptr, 5, 6, 32, 16, EBUFFMT_RGBA128, ETGTTYPE_MRT1, "offscreen");
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(buffer.GetName(), "offscreen");
    // GetContextIfAny just reports what exists. The target is made by the first GetContext call,
    // and later calls return that same pointer, so the constructed count rises by one.
    EXPECT_EQ(buffer.GetContextIfAny(), nullptr);
    GfxTarget* target = buffer.GetContext();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(buffer.GetContext(), target);
    EXPECT_EQ(RecordingTarget::sConstructed, constructed + 1);
    auto* recording = vix::rtti::downcast<RecordingTarget*>(target);
    // A buffer's target is set up through the buffer initialisation and not the window one. That
    // step also gives the target its owner and the buffer's width of 32.
    EXPECT_EQ(recording->init_buffer_calls, 1);
    EXPECT_EQ(recording->init_window_calls, 0);
    EXPECT_EQ(target->GetOwner(), &buffer);
    EXPECT_EQ(target->GetW(), 32);
    buffer.SetDirty(false);
    EXPECT_FALSE(buffer.IsDirty());

    // BeginFrame and EndFrame reach the target.
    buffer.BeginFrame();
    buffer.EndFrame();
    EXPECT_EQ(recording->begin_frames, 1);
    EXPECT_EQ(recording->end_frames, 1);
  }
  EXPECT_EQ(RecordingTarget::sDestroyed, destroyed + 1); // the buffer owns its target
}

TEST_F(GfxEnvTest, AWindowIsTheMainWindowAndHandsItsTargetToItsContext) {
  class Ctx : public CTXBASE {
  public:
    using CTXBASE::CTXBASE;
    // The override records the value and then passes it on, so the base class still does its own
    // part of a mode change.
    void SetMode(int mode) override {
      modes.push_back(mode);
      CTXBASE::SetMode(mode);
    }
    void SlotRepaint() override { ++repaints; }
    std::vector<int> modes;
    int repaints = 0;
  };
  GfxWindow window(0, 0, 64, 48, "main");
  EXPECT_EQ(GfxEnv::GetRef()->GetMainWindow(), &window);
  // The context is declared after the window and is therefore destroyed before it, while the
  // window it was built on still exists.
  Ctx ctx(&window);
  EXPECT_EQ(window.GetCtxBase(), &ctx);
  // Before the window's first GetContext call the context is only pending: it already has a
  // user-interface event named "NONE" but no target and no native handle.
  EXPECT_TRUE(ctx.IsContextPending());
  EXPECT_EQ(ctx.GetTarget(), nullptr);
  EXPECT_NE(ctx.GetUIEvent(), nullptr);
  EXPECT_EQ(ctx.GetUIEvent()->mName, "NONE");
  EXPECT_EQ(ctx.GetNativeHandle(), nullptr);

  // Making the target also hands it to the attached context. The second GetContext call below must
  // not repeat the window initialisation, so its counter stays at 1.
  GfxTarget* target = window.GetContext();
  EXPECT_EQ(ctx.GetTarget(), target);
  auto* recording = vix::rtti::downcast<RecordingTarget*>(target);
  EXPECT_EQ(recording->init_window_calls, 1);
  EXPECT_EQ(recording->init_ctx, &ctx);
  EXPECT_EQ(window.GetContext(), target);
  EXPECT_EQ(recording->init_window_calls, 1);

  // Modes: push appends and calls the mode slot; pop calls it with the value
  // now last, 0 when none is left, and an empty stack stays empty.
  ctx.PushMode(3);
  ctx.PushMode(7);
  ctx.PopMode();
  ctx.PopMode();
  ctx.PopMode();
  EXPECT_EQ(ctx.modes, (std::vector<int>{3, 7, 3, 0, 0}));
  EXPECT_EQ(ctx.GetMode(), 0);

  // "SlotRepaint" is a script-callable functor of the class.
  const vix::reflect::IObjectFunctor* functor =
      CTXBASE::GetClassStatic()->Description().FindFunctor("SlotRepaint");
  ASSERT_NE(functor, nullptr);
  // The caller owns the invocation object and deletes it after the call. Invoking through the base
  // class's functor still lands in the derived SlotRepaint, which is what the repaint count shows.
  vix::reflect::IInvokation* invokation = functor->CreateInvokation();
  EXPECT_EQ(invokation->GetNumParameters(), 0);
  functor->Invoke(&ctx, invokation);
  delete invokation;
  EXPECT_EQ(ctx.repaints, 1);
}

TEST_F(GfxEnvTest, LoaderTargetIsTheBuffersContext) {
  GfxEnv* env = GfxEnv::GetRef();
  // The loader target lives as long as the program, as the game's window does.
  static GfxBuffer* sBuffer =
      new GfxBuffer(nullptr, 0, 0, 8, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "loader");
  // The environment is given the buffer but hands back a target. GetContextIfAny makes nothing
  // itself, so the last check also shows that the buffer's own context had been created by then.
  env->SetLoaderTarget(sBuffer);
  EXPECT_NE(env->GetLoaderTarget(), nullptr);
  EXPECT_EQ(env->GetLoaderTarget(), sBuffer->GetContextIfAny());
}

TEST_F(GfxEnvDeathTest, CreatingAContextNeedsABackEndThatMakesATarget) {
  // The three rows fail at successive points: no class is set, the class has no factory and yields
  // no object, and the class yields an object that is not a GfxTarget.
  struct Case {
    vix::rtti::Class* clazz;
    std::string expected;
  } cases[] = {
      {nullptr, vixtest::AssertMessage("no drawing back-end class is set: run the graphics class link "
                                       "(GfxClassLink) before making a target")},
      {GfxTarget::GetClassStatic(),
       vixtest::AssertMessage("the drawing back-end class made no target: initialise the classes "
                              "(rtti::Class::InitializeClasses) before drawing")},
      {XgmMaterialInstItemMatrix::GetClassStatic(), vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)")},
  };
  for (const Case& c : cases) {
    // The class is set outside the death statements, so both child processes below start from the
    // same state. Buffers and windows each have their own GetContext, so each is tried with each
    // class.
    GfxEnv::SetTargetClass(c.clazz);
    EXPECT_DEATH(
        {
          GfxBuffer buffer(nullptr, 0, 0, 8, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "b");
          buffer.GetContext();
        },
        c.expected);
    EXPECT_DEATH(
        {
          GfxWindow window(0, 0, 8, 8, "w");
          window.GetContext();
        },
        c.expected);
  }
}

///////////////////////////////////////////////////////////////////////////////

TEST(GfxNameTables, NamesToValuesTakeTheLastEqualEntryOrTheEnd) {
  EXPECT_EQ(PropTypeString2EVtxStreamFormat("EVTXSTREAMFMT_V12C4T8"), EVTXSTREAMFMT_V12C4T8);
  EXPECT_EQ(PropTypeString2EVtxStreamFormat("EVTXSTREAMFMT_V12N12B12T8C4"), 14);
  // "EVTXSTREAMFMT_END" is itself the table's last name, at index 19, and a name that is not found
  // also gives 19. A caller cannot tell the two apart by the result.
  EXPECT_EQ(PropTypeString2EVtxStreamFormat("EVTXSTREAMFMT_END"), 19);
  EXPECT_EQ(PropTypeString2EVtxStreamFormat("V12C4T8"), 19);
  EXPECT_EQ(PropTypeString2EVtxStreamFormat(""), 19);
  EXPECT_EQ(PropTypeString2EPrimitiveType("EPRIM_TRIANGLES"), EPRIM_TRIANGLES);
  EXPECT_EQ(PropTypeString2EPrimitiveType("EPRIM_POINTSPRITES"), 11);
  // The comparison is case-sensitive, so the lower-case name is not found and gives 12, the index
  // of "EPRIM_END".
  EXPECT_EQ(PropTypeString2EPrimitiveType("eprim_triangles"), 12);
  EXPECT_EQ(PropTypeString2EBlending("EBLENDING_MODULATE"), 7);
  EXPECT_EQ(PropTypeString2EBlending("EBLENDING_OFF"), 0);
  // The blending table has no "EBLENDING_END" entry: its eight names end at index 7. The 8 is
  // therefore the not-found answer, the same one a null name gets.
  EXPECT_EQ(PropTypeString2EBlending("EBLENDING_END"), 8);
  EXPECT_EQ(PropTypeString2EBlending(nullptr), 8);

  // The last equal entry wins.
  const std::string table[] = {"A", "B", "A", ""};
  // "A" stands at 0 and 2, and the later index is returned. The 9 is the caller's own fallback,
  // which comes back for "C".
  EXPECT_EQ(LastMatch(table, "A", 9), 2);
  EXPECT_EQ(LastMatch(table, "B", 9), 1);
  EXPECT_EQ(LastMatch(table, "C", 9), 9);
}

TEST(GfxNameTables, TablesHoldTheNamesInValueOrderThenAnEmptyString) {
  struct Case {
    const std::string* names;
    int count;
    const char* first;
    const char* last;
  } cases[] = {
      {VtxStreamFormatNames(), 20, "EVTXSTREAMFMT_V16", "EVTXSTREAMFMT_END"},
      {PrimitiveTypeNames(), 13, "EPRIM_NONE", "EPRIM_END"},
      {BlendingNames(), 8, "EBLENDING_OFF", "EBLENDING_MODULATE"},
      {TextureDestNames(), 5, "ETEXDEST_AMBIENT", "ETEXDEST_END"},
  };
  // The count leaves out the closing empty string, so names[count] must be that string and
  // names[count - 1] the last real name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(c.names[0], c.first);
    EXPECT_EQ(c.names[c.count - 1], c.last);
    EXPECT_TRUE(c.names[c.count].empty());
    // An empty name inside the table would end a scan that stops at the empty string too early and
    // hide the names after it.
    for (int i = 0; i < c.count; ++i)
      EXPECT_FALSE(c.names[i].empty());
  }
  // Indexing by the enum value must give that value's own name. A name inserted or moved in a
  // table without the same change in the enum breaks this.
  EXPECT_EQ(VtxStreamFormatNames()[EVTXSTREAMFMT_V12N12T8I4W4], "EVTXSTREAMFMT_V12N12T8I4W4");
  EXPECT_EQ(PrimitiveTypeNames()[EPRIM_TRIANGLESTRIP], "EPRIM_TRIANGLESTRIP");
}

// Each caller passes a lambda without captures, which converts to this plain function pointer. The
// inner scope destroys the serializers and the stream before the text is read, so output held back
// until then would still be included.
std::string WriteEnumText(void (*write)(vix::reflect::BidirectionalSerializer&)) {
  vix::ResizableString text;
  {
    vix::stream::ResizableStringOutputStream output(text);
    vix::reflect::serialize::XMLSerializer writer(output);
    vix::reflect::BidirectionalSerializer bidi(writer);
    write(bidi);
    EXPECT_TRUE(bidi.Succeeded());
  }
  return std::string(text.c_str(), text.length());
}

// The XML form writes a text value in double quotes.
TEST(GfxNameTables, ValuesWriteBackAsNames) {
  EXPECT_EQ(WriteEnumText([](vix::reflect::BidirectionalSerializer& bidi) {
              EBlending value = EBLENDING_ALPHA_ADDITIVE;
              vix::reflect::SerializeEnumValue(value, bidi);
            }),
            "\"EBLENDING_ALPHA_ADDITIVE\"");
  EXPECT_EQ(WriteEnumText([](vix::reflect::BidirectionalSerializer& bidi) {
              EPrimitiveType value = EPRIM_QUADS;
              vix::reflect::SerializeEnumValue(value, bidi);
            }),
            "\"EPRIM_QUADS\"");
  EXPECT_EQ(WriteEnumText([](vix::reflect::BidirectionalSerializer& bidi) {
              EVtxStreamFormat value = EVTXSTREAMFMT_XP_VCNTI;
              vix::reflect::SerializeEnumValue(value, bidi);
            }),
            "\"EVTXSTREAMFMT_XP_VCNTI\"");
}

///////////////////////////////////////////////////////////////////////////////

TEST(CaptureBufferTest, StridesByFormat) {
  struct Case {
    int format, stride;
  } cases[] = {{0, 4}, {1, 8}, {2, 16}, {3, 4}};
  for (const Case& c : cases) {
    CaptureBuffer buffer;
    // Width and height come before the format because SetFormat is the call that allocates, using
    // the area known at that moment.
    buffer.SetWidth(3);
    buffer.SetHeight(2);
    buffer.SetFormat(c.format);
    EXPECT_EQ(buffer.GetFormat(), c.format);
    EXPECT_EQ(buffer.GetStride(), c.stride);
    ASSERT_NE(buffer.GetData(), nullptr);
    // Six pixels times the stride is the exact capture size, for example 6 * 16 = 96 bytes for
    // format 2. Checking the last byte, index 95 there, shows that the copy reached the end.
    std::vector<unsigned char> bytes(size_t(6 * c.stride), 0xAB);
    buffer.CopyData(bytes.data(), int(bytes.size()));
    EXPECT_EQ(static_cast<unsigned char*>(buffer.GetData())[6 * c.stride - 1], 0xAB);
  }
}

TEST(CaptureBufferTest, SetFormatKeepsDataForAnUnchangedFormat) {
  CaptureBuffer buffer;
  buffer.SetWidth(4);
  buffer.SetHeight(4);
  buffer.SetFormat(0); // same format as at construction, but no data yet: allocates
  void* data = buffer.GetData();
  ASSERT_NE(data, nullptr);
  static_cast<unsigned char*>(data)[5] = 42;
  buffer.SetFormat(0);
  // Both the pointer and the byte written earlier must survive, so a repeated SetFormat with the
  // same format and area neither reallocates nor clears.
  EXPECT_EQ(buffer.GetData(), data);
  EXPECT_EQ(static_cast<unsigned char*>(buffer.GetData())[5], 42);
  buffer.SetFormat(2); // another format: new storage of the new size
  ASSERT_NE(buffer.GetData(), nullptr);
  // The buffer holds 4 * 4 pixels of 16 bytes, 256 in all, and CopyData insists on exactly that
  // size.
  std::vector<unsigned char> bytes(16 * 16, 1);
  buffer.CopyData(bytes.data(), int(bytes.size()));
  // A zero area leaves no data.
  buffer.SetWidth(0);
  buffer.SetFormat(3);
  EXPECT_EQ(buffer.GetData(), nullptr);
  // With no data the capture size is zero, so a copy of zero bytes passes the size check even
  // though the storage pointer is null.
  buffer.CopyData(bytes.data(), 0);
}

// A larger area in the same format gets storage of the new size: the whole
// capture fits (AddressSanitizer watches the copy).
TEST(CaptureBufferTest, SetFormatResizesStorageForANewArea) {
  CaptureBuffer buffer;
  buffer.SetWidth(2);
  buffer.SetHeight(2);
  buffer.SetFormat(2);
  buffer.SetWidth(64);
  buffer.SetHeight(32);
  // The format is 2 both times, so the area alone must trigger new storage: from 2 * 2 * 16 = 64
  // bytes to 64 * 32 * 16 = 32768.
  buffer.SetFormat(2);
  std::vector<unsigned char> bytes(64 * 32 * 16, 7);
  buffer.CopyData(bytes.data(), int(bytes.size()));
  EXPECT_EQ(static_cast<unsigned char*>(buffer.GetData())[bytes.size() - 1], 7);
  // The same area keeps its storage.
  void* data = buffer.GetData();
  buffer.SetFormat(2);
  EXPECT_EQ(buffer.GetData(), data);
}

// Format 4 is one past the known formats 0 to 3. In the second case format 0 needs 2 * 2 * 4 = 16
// bytes, so 15 is one short.
TEST(CaptureBufferDeathTest, UnknownFormatsAndWrongSizesStop) {
  EXPECT_DEATH(
      {
        CaptureBuffer buffer;
        buffer.SetWidth(2);
        buffer.SetHeight(2);
        buffer.SetFormat(4);
      },
      vixtest::AssertCondition("false"));
  EXPECT_DEATH(
      {
        CaptureBuffer buffer;
        buffer.SetWidth(2);
        buffer.SetHeight(2);
        buffer.SetFormat(0);
        char bytes[15] = {};
        buffer.CopyData(bytes, 15);
      },
      vixtest::AssertCondition("isize == icapsize"));
}

} // namespace
