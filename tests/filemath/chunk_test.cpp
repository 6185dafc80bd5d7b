/*
 * Builds chunk files in memory, writes them to the temporary folder and reads them back, checking
 * what the reader delivers and which payload buffers it takes and gives back. Many cases start
 * from the file of TwoChunks and change one thing about it. Stops are checked as death tests,
 * where they happen in a child process, or with a stop handler that throws, so that the same
 * process can look at the buffers afterwards. The allocator lists and the stop handler are shared
 * by the whole process and have to be cleared or put back around a measured read.
 */
#include "chunk_fixture.h"

#include "file_fixture.h"
#include "testing/death.h"

#include "testing/slow_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using vixtest::TestChunkReader;
using vixtools::ChunkWriter;

namespace {

class ChunkFile : public vixtest::InTempFolder {
protected:
  ChunkFile() {
    vixtest::RecordingChunkAllocator::Allocated().clear();
    vixtest::RecordingChunkAllocator::Released().clear();
  }
  vix::file::Path Write(const ChunkWriter& writer, int32_t tableLength = ChunkWriter::kNoOverride,
                        int32_t count = ChunkWriter::kNoOverride) {
    vixtest::WriteBytes("test.nav", writer.Build(tableLength, count));
    return vix::file::Path((Cwd() + "test.nav").c_str());
  }
  static ChunkWriter TwoChunks() {
    ChunkWriter w;
    w.SetType("nav");
    auto& header = w.AddChunk("header");
    ChunkWriter::PutInt(header, 7);
    ChunkWriter::PutInt(header, w.AddString("label"));
    auto& data = w.AddChunk("data");
    ChunkWriter::PutFloat(data, 1.5f);
    return w;
  }
};

TEST_F(ChunkFile, ReadsChunksByNameAndItems) {
  vix::file::Path path = Write(TwoChunks());
  {
    TestChunkReader reader(path, "nav");
    ASSERT_TRUE(reader.IsLoaded());
    EXPECT_EQ(reader.GetChunkCount(), 2);
    vix::ChunkInputStream* header = reader.GetChunk("header");
    ASSERT_NE(header, nullptr);
    // Two items of four bytes each. GetItem moves the stream on, so the items must be read in the
    // order they were put.
    EXPECT_EQ(header->milength, 8);
    int32_t value = 0, label = 0;
    header->GetItem(value);
    header->GetItem(label);
    EXPECT_EQ(value, 7);
    EXPECT_STREQ(reader.GetString(label), "label");
    float f = 0;
    reader.GetChunk("data")->GetItem(f);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(reader.GetChunk("missing"), nullptr);
  }
  // Buffers are taken in file order. The lists are compared after the inner block, since the
  // release happens when the reader is destroyed.
  EXPECT_EQ(vixtest::RecordingChunkAllocator::Allocated(), (std::vector<std::string>{"header", "data"}));
  // Released in name order when the reader ends.
  EXPECT_EQ(vixtest::RecordingChunkAllocator::Released(), (std::vector<std::string>{"data", "header"}));
}

TEST_F(ChunkFile, EmptyFileTableAndEmptyChunk) {
  ChunkWriter none;
  none.SetType("nav");
  TestChunkReader empty(Write(none), "nav");
  EXPECT_TRUE(empty.IsLoaded());
  EXPECT_EQ(empty.GetChunk("header"), nullptr);

  ChunkWriter w;
  w.SetType("nav");
  w.AddChunk("zero");
  TestChunkReader reader(Write(w), "nav");
  vix::ChunkInputStream* zero = reader.GetChunk("zero");
  ASSERT_NE(zero, nullptr);
  // A chunk without bytes is found by name but has no buffer, so a null mpbase does not mean a
  // missing chunk. Reading an item from it fails as 0+4<=0.
  EXPECT_EQ(zero->mpbase, nullptr);
  EXPECT_EQ(zero->milength, 0);
  int32_t item;
  EXPECT_DEATH(zero->GetItem(item), vixtest::AssertCondition("(midx+isize)<=milength"));
}

TEST_F(ChunkFile, MissingFileIsNotLoadedAndSilent) {
  testing::internal::CaptureStdout();
  TestChunkReader reader(vix::file::Path((Cwd() + "absent.nav").c_str()), "nav");
  EXPECT_FALSE(reader.IsLoaded());
  EXPECT_EQ(reader.GetChunk("header"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ChunkFile, ReadingPastTheChunkStops) {
  TestChunkReader reader(Write(TwoChunks()), "nav");
  vix::ChunkInputStream* data = reader.GetChunk("data");
  float f;
  data->GetItem(f);
  // The chunk holds four bytes and the first read used them, so the check fails as 4+4<=4. The
  // failing call runs in a child process, which leaves this stream as it was.
  EXPECT_DEATH(data->GetItem(f), vixtest::AssertCondition("(midx+isize)<=milength"));
  // GetDataAt counts from the start of the payload, however far GetItem has moved on; 0 to 3 are
  // valid here and 4 is the first index refused.
  EXPECT_EQ(data->GetDataAt(0), data->mpbase);
  EXPECT_DEATH(data->GetDataAt(4), vixtest::AssertCondition("idx<milength"));
  EXPECT_DEATH(data->GetDataAt(-1), vixtest::AssertCondition("idx>=0"));
  EXPECT_DEATH(reader.GetString(1000), vixtest::AssertCondition("index<mistrtablen"));
  EXPECT_DEATH(reader.GetString(-3), vixtest::AssertCondition("index>=0"));
}

// Damaged files stop the program with the check that names the fault.
struct Damage {
  const char* what;
  // Changes the writer or the two header overrides before the file is built. raw does not point at
  // the file's bytes: emptying it is a signal to the loop to patch a length field after Build.
  void (*apply)(ChunkWriter& w, int32_t& tableLength, int32_t& count, std::vector<unsigned char>* raw);
  // The text of the check that must fail; null stands for the check of the payload's end against
  // the file length.
  const char* condition;
};

void Load(const vix::file::Path& path, const char* type) { TestChunkReader reader(path, type); }

TEST_F(ChunkFile, DamagedFilesStop) {
  const Damage cases[] = {
      {"wrong type", [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) { w.SetType("xga"); },
       "0 == strcmp(pthistype,ptype)"},
      {"type offset outside the table",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) { w.SetTypeOffset(500); },
       "index<mistrtablen"},
      {"negative type offset",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) { w.SetTypeOffset(-1); }, "index>=0"},
      {"name offset outside the table",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) { w.AddChunkAt(9999); },
       "index<mistrtablen"},
      {"unterminated last text",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) {
         // Without its last byte the table ends in the middle of a text, and the new chunk's name
         // offset points at the final character left. The offset is inside the table, so the range
         // check passes and the search for a terminator fails.
         w.Strings().pop_back();
         w.AddChunkAt(static_cast<int32_t>(w.Strings().size()) - 1);
       },
       "std::memchr(text, 0, size_t(mistrtablen - index)) != nullptr"},
      {"string table longer than the file",
       [](ChunkWriter&, int32_t& len, int32_t&, std::vector<unsigned char>*) { len = 0x7fffffff; },
       "mistrtablen<=(ifilelen-kheaderlen)"},
      {"empty string table", [](ChunkWriter&, int32_t& len, int32_t&, std::vector<unsigned char>*) { len = 0; },
       "mistrtablen>0"},
      {"negative chunk count", [](ChunkWriter&, int32_t&, int32_t& n, std::vector<unsigned char>*) { n = -1; },
       "ichunks>=0"},
      {"seventeen chunks",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) {
         // With the two chunks already there this makes nineteen, all with different names, so
         // what fails is the limit and not the check for duplicates.
         for (int i = 0; i < 17; ++i) {
           std::string name = "c";
           name += std::to_string(i);
           w.AddChunk(name);
         }
       },
       "(misize+1)<=kmax"},
      {"duplicate chunk name",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) { w.AddChunk("header"); },
       "lut is a singlekey lut and can not have multiple items with the same key, use EKEYPOLICY_MULTILUT if "
       "you want a multilut"},
      {"refused chunk",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) { w.AddChunk("refused").push_back(1); },
       "pdata != 0"},
      {"payload beyond the file",
       [](ChunkWriter& w, int32_t&, int32_t&, std::vector<unsigned char>*) {
         w.AddChunk("big").push_back(1);
         w.Chunks().back().payload.resize(1);
       },
       nullptr},
      {"negative length", [](ChunkWriter&, int32_t&, int32_t&, std::vector<unsigned char>* raw) { raw->clear(); },
       "idx<milength"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkWriter w = TwoChunks();
    int32_t len = ChunkWriter::kNoOverride, count = ChunkWriter::kNoOverride;
    std::vector<unsigned char> marker = {1};
    c.apply(w, len, count, &marker);
    std::vector<unsigned char> bytes = w.Build(len, count);
    const std::string name(c.what);
    // The last record is found by stepping over 8 bytes of magic and table length, the table, 8
    // bytes of type and count, and 12 bytes for each record before it: with two chunks, the table
    // size plus 28.
    if (marker.empty()) {
      // The length field of the last chunk record, made negative.
      const size_t record = 8 + w.Strings().size() + 8 + 12 * (w.Chunks().size() - 1);
      // Read as little-endian, a length of 4 turns into 0xff0000f0, whose sign bit is set.
      bytes[record + 8] = 0xf0;
      bytes[record + 11] = 0xff;
    }
    // The record still gives the full length, so the payload now ends one byte beyond the file.
    if (name == "payload beyond the file")
      bytes.pop_back();
    const char* condition = c.condition;
    std::string regex;
    if (condition == nullptr)
      regex = vixtest::AssertCondition("ipayloadend<=ifilelen");
    else if (name == "duplicate chunk name")
      regex = vixtest::AssertMessage(condition);
    else
      regex = vixtest::AssertCondition(condition);
    vixtest::WriteBytes("test.nav", bytes);
    const vix::file::Path path((Cwd() + "test.nav").c_str());
    EXPECT_DEATH(Load(path, "nav"), regex);
  }
}

// With a stop handler that unwinds, a stop in the middle of a file gives back
// every payload taken so far and the string table (LeakSanitizer sees the rest).
struct Unwound {};
// The throw leaves the reader's construction, before Load has a reader that its scope could
// destroy, so the read has to give back its buffers itself.
[[noreturn]] void Unwind(const char*) { throw Unwound{}; }

TEST_F(ChunkFile, AStopThatUnwindsGivesBackWhatTheReadTook) {
  struct Case {
    const char* what;
    void (*apply)(ChunkWriter& w);
    bool dropLastByte;
  };
  const Case cases[] = {
      {"duplicate chunk name", [](ChunkWriter& w) { w.AddChunk("header").push_back(1); }, false},
      {"refused chunk", [](ChunkWriter& w) { w.AddChunk("refused").push_back(1); }, false},
      {"payload beyond the file", [](ChunkWriter& w) { w.AddChunk("big").push_back(1); }, true},
  };
  // The handler is global to the process. It is put back at the end, because the death tests rely
  // on a stop ending the program.
  const vix::StopHandler previous = vix::SetStopHandler(Unwind);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vixtest::RecordingChunkAllocator::Allocated().clear();
    vixtest::RecordingChunkAllocator::Released().clear();
    ChunkWriter w = TwoChunks();
    c.apply(w);
    std::vector<unsigned char> bytes = w.Build();
    if (c.dropLastByte)
      bytes.pop_back();
    vixtest::WriteBytes("test.nav", bytes);
    bool stopped = false;
    testing::internal::CaptureStdout();
    try {
      Load(vix::file::Path((Cwd() + "test.nav").c_str()), "nav");
    } catch (const Unwound&) {
      stopped = true;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(stopped);
    // The third chunk causes the stop in each case, and no buffer is recorded for it: a duplicate
    // name and a payload beyond the file are noticed before the allocator is asked, and "refused"
    // gets null.
    EXPECT_EQ(vixtest::RecordingChunkAllocator::Allocated(), (std::vector<std::string>{"header", "data"}));
    EXPECT_EQ(vixtest::RecordingChunkAllocator::Released().size(), 2u);
  }
  vix::SetStopHandler(previous);
}

// A policy that keeps "data" for the loader and gives back "header" when the
// reader ends; both are discarded when the read is cut short.
struct KeepingChunkAllocator : vixtest::RecordingChunkAllocator {
  static std::vector<std::string>& Discarded() {
    static std::vector<std::string> names;
    return names;
  }
  // Hides the base version; the reader calls it through the policy type it was given. For "data"
  // nothing is freed, so ownership stays with whoever took the pointer from the stream.
  void Release(const vix::PoolString& name, void* buffer) {
    if (std::string(name.c_str()) != "data")
      RecordingChunkAllocator::Release(name, buffer);
  }
  // Takes every name, "data" included: after a read that was cut short nobody has the pointer yet,
  // so leaving it alone would lose the buffer. Released stays untouched, which lets the tests tell
  // the two ways apart.
  void Discard(const vix::PoolString& name, void* buffer) {
    Discarded().push_back(name.c_str());
    delete[] static_cast<unsigned char*>(buffer);
  }
};

TEST_F(ChunkFile, APolicyKeepsItsBuffersUnlessTheReadIsCutShort) {
  KeepingChunkAllocator::Discarded().clear();
  unsigned char* kept = nullptr;
  {
    vix::ChunkFileReader<KeepingChunkAllocator> reader(Write(TwoChunks()), "nav");
    kept = reader.GetChunk("data")->mpbase;
  }
  EXPECT_EQ(vixtest::RecordingChunkAllocator::Released(), (std::vector<std::string>{"header"}));
  EXPECT_TRUE(KeepingChunkAllocator::Discarded().empty());
  delete[] kept; // the loader's now

  vixtest::RecordingChunkAllocator::Released().clear();
  // A third chunk named "header": the stop comes after both are taken.
  ChunkWriter w = TwoChunks();
  w.AddChunk("header").push_back(1);
  vixtest::WriteBytes("test.nav", w.Build());
  const vix::StopHandler previous = vix::SetStopHandler(Unwind);
  bool stopped = false;
  testing::internal::CaptureStdout();
  try {
    vix::ChunkFileReader<KeepingChunkAllocator> reader(vix::file::Path((Cwd() + "test.nav").c_str()), "nav");
  } catch (const Unwound&) {
    stopped = true;
  }
  testing::internal::GetCapturedStdout();
  vix::SetStopHandler(previous);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(vixtest::RecordingChunkAllocator::Released().empty());
  EXPECT_EQ(KeepingChunkAllocator::Discarded(), (std::vector<std::string>{"data", "header"}));
}

TEST_F(ChunkFile, AFailedReadLeavesTheFileUnloadedAndSaysSo) {
  // TwoChunks is read in 13 reads: magic, table length, table, type, count,
  // three fields of each of the two records, then the two payloads.
  constexpr int kReads = 13;
  Write(TwoChunks());
  vix::SFileDevContext context;
  context.SetFilesystemBase(Cwd());
  context.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("faildisc://", context);
  gametest::SlowDisk disc;
  disc.Insert("faildisc://");
  const vix::file::Path path("faildisc://test.nav");
  // The last round asks for a failure one read after the final one, so it loads normally and shows
  // that thirteen is the full number of reads.
  for (int failAt = 1; failAt <= kReads + 1; ++failAt) {
    SCOPED_TRACE(failAt);
    vixtest::RecordingChunkAllocator::Allocated().clear();
    vixtest::RecordingChunkAllocator::Released().clear();
    KeepingChunkAllocator::Discarded().clear();
    disc.SetSlow("test.nav", 0);
    disc.FailRead(failAt, -1);
    testing::internal::CaptureStdout();
    unsigned char* kept = nullptr;
    {
      vix::ChunkFileReader<KeepingChunkAllocator> reader(path, "nav");
      EXPECT_EQ(reader.IsLoaded(), failAt > kReads);
      if (reader.IsLoaded())
        kept = reader.GetChunk("data")->mpbase;
      else
        EXPECT_EQ(reader.GetChunk("header"), nullptr);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    delete[] kept;
    EXPECT_EQ(disc.SlowReads(), std::min(failAt, kReads));
    if (failAt > kReads) {
      EXPECT_EQ(printed, "");
      continue;
    }
    EXPECT_EQ(printed, "ERROR: chunk file <faildisc://test.nav>: a read of the file failed; the file is not loaded\n");
    // Whatever was taken is given back as from a read cut short, once.
    const auto& allocated = vixtest::RecordingChunkAllocator::Allocated();
    // Reads 1 to 5 cover magic to count, 6 to 8 the first record, 9 to 11 the second. Each buffer
    // is taken once its record is complete, so a failure at 9 finds one buffer and a failure at 12
    // finds two.
    EXPECT_EQ(allocated.size(), failAt > 11 ? 2u : failAt > 8 ? 1u : 0u);
    EXPECT_EQ(KeepingChunkAllocator::Discarded().size(), allocated.size());
    EXPECT_TRUE(vixtest::RecordingChunkAllocator::Released().empty());
  }
  disc.Remove();
  // The scheme gets a default context again, so that later tests do not reach this folder through
  // it.
  vix::CFileEnv::RegisterUrlBase("faildisc://", vix::SFileDevContext());
}

TEST_F(ChunkFile, BadMagicAndShortFileStop) {
  std::vector<unsigned char> bytes = TwoChunks().Build();
  bytes[3] = 'F';
  vixtest::WriteBytes("test.nav", bytes);
  const vix::file::Path path((Cwd() + "test.nav").c_str());
  EXPECT_DEATH(Load(path, "nav"), vixtest::AssertCondition("bad_chunk_magic==good_chunk_magic"));
  // Cut inside the chunk table: the guarded read of the file stops it.
  bytes = TwoChunks().Build();
  // Keeps 8 bytes, the whole string table and 8 more, then 6 of the first record's 12, so the cut
  // falls inside its second field.
  bytes.resize(8 + TwoChunks().Strings().size() + 8 + 6);
  vixtest::WriteBytes("test.nav", bytes);
  EXPECT_DEATH(Load(path, "nav"), vixtest::AssertCondition("(rFile.GetUserPos() + iSize) <= rFile.miFileLen"));
}

TEST_F(ChunkFile, NavigationPolicyTakesOnlyData) {
  ChunkWriter w;
  w.SetType("nav");
  ChunkWriter::PutInt(w.AddChunk("data"), 42);
  // The policy takes no other name than "data", yet a chunk without bytes does not stop the read;
  // the one-byte "header" further down does.
  w.AddChunk("empty");
  vix::ChunkInputStream* data = nullptr;
  {
    vix::ChunkFileReader<vix::NavChunkAllocator> reader(Write(w), "nav");
    data = reader.GetChunk("data");
    ASSERT_NE(data, nullptr);
    unsigned char* kept = data->mpbase;
    int32_t v;
    data->GetItem(v);
    EXPECT_EQ(v, 42);
    delete[] kept; // the payload belongs to the mesh that asked for it
  }
  ChunkWriter other;
  other.SetType("nav");
  other.AddChunk("header").push_back(1);
  const vix::file::Path path = Write(other);
  EXPECT_DEATH((vix::ChunkFileReader<vix::NavChunkAllocator>(path, "nav")), vixtest::AssertCondition("pdata != 0"));
}

} // namespace
