/*
 * Checks the description parser together with ChunkWriter. One test writes a container to disk and
 * reads it back through vix::ChunkFileReader, so both sides must agree on the layout; another
 * compares raw output byte by byte. The remaining tests feed in bad descriptions and check the
 * error text, including the line it names.
 */
#include "description.h"

#include "vix/file/chunkfile.h"

#include "testing/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Buffer policy handed to the reader: what Allocate gets with new[] must come back through
// Release, which uses the matching delete[].
struct KeepAll {
  void* Allocate(const vix::PoolString&, int length) { return new unsigned char[size_t(length)]; }
  void Release(const vix::PoolString&, void* buffer) { delete[] static_cast<unsigned char*>(buffer); }
};

TEST(ChunkWrite, DescriptionRoundTripsThroughTheReader) {
  std::istringstream text("# fixture\n"
                          "type xga\n"
                          "chunk header\n"
                          "i32 3 -2 0x10\n"
                          "str animdata\n"
                          "chunk animdata\n"
                          "f32 0.5\n"
                          "bytes 01 ff\n"
                          "text Hello world\n"
                          "chunk empty\n");
  vixtools::ChunkWriter writer;
  std::string error;
  ASSERT_TRUE(vixtools::ParseDescription(text, writer, error)) << error;
  vixtest::TempFolder folder;
  const std::string name = folder.Path() + "/out.xga";
  {
    // The inner scope destroys the stream, which flushes and closes the file before the reader
    // opens it.
    const auto bytes = writer.Build();
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  vix::ChunkFileReader<KeepAll> reader(vix::file::Path(name.c_str()), "xga");
  ASSERT_TRUE(reader.IsLoaded());
  vix::ChunkInputStream* header = reader.GetChunk("header");
  ASSERT_NE(header, nullptr);
  int32_t a, b, c, s;
  header->GetItem(a);
  header->GetItem(b);
  header->GetItem(c);
  header->GetItem(s);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 16);
  // The item is a string-table offset. "xga" takes bytes 0 to 3 and "header" 4 to 10, so the file
  // stores 11 here, and the later chunk named "animdata" reuses that entry.
  EXPECT_STREQ(reader.GetString(s), "animdata");
  vix::ChunkInputStream* data = reader.GetChunk("animdata");
  ASSERT_NE(data, nullptr);
  // Four bytes for the float, two for the bytes line, and eleven letters plus the terminating zero
  // for the text.
  ASSERT_EQ(data->milength, 4 + 2 + 12);
  float f;
  data->GetItem(f);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(data->mpbase[4], 0x01);
  EXPECT_EQ(data->mpbase[5], 0xff);
  EXPECT_STREQ(reinterpret_cast<const char*>(data->mpbase + 6), "Hello world");
  EXPECT_EQ(reader.GetChunk("empty")->milength, 0);
}

TEST(ChunkWrite, BadDescriptionsNameTheLine) {
  // Bytes are read as hexadecimal, so 100 means 256 and is out of range. The missing type is
  // noticed only after the last line, hence a message without a line number.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"type nav\ni32 1\n", "line 2: \"i32\" before the first chunk"},
      {"type nav\nchunk a\ni32 x\n", "line 3: not a 32-bit integer: x"},
      {"type nav\nchunk a\nbytes 100\n", "line 3: not a byte: 100"},
      {"type nav\nchunk a\nfoo\n", "line 3: unknown keyword \"foo\""},
      {"chunk a\n", "no type line"},
  };
  for (const auto& c : cases) {
    std::istringstream text(c.text);
    vixtools::ChunkWriter writer;
    std::string error;
    EXPECT_FALSE(vixtools::ParseDescription(text, writer, error));
    EXPECT_EQ(error, c.error);
  }
}

} // namespace

namespace {

TEST(ChunkWrite, RawDescriptionWritesTheItemsAlone) {
  std::istringstream text("raw\n"
                          "i32 2\n"
                          "f32 1.5\n"
                          "i32 5\n"
                          "chars intro\n");
  vixtools::ChunkWriter writer;
  std::string error;
  ASSERT_TRUE(vixtools::ParseDescription(text, writer, error)) << error;
  const vixtools::ChunkWriter::Bytes bytes = writer.Build();
  // 1.5 is 0x3fc00000, stored lowest byte first. The 5 comes from its own i32 line, as chars adds
  // neither a length nor a terminator.
  const vixtools::ChunkWriter::Bytes expected = {2, 0, 0, 0, 0, 0, 0xc0, 0x3f, 5, 0, 0, 0,
                                                 'i', 'n', 't', 'r', 'o'};
  EXPECT_EQ(bytes, expected);
}

TEST(ChunkWrite, RawDescriptionRejectsContainerLines) {
  for (const char* body : {"raw\ntype xab\n", "raw\nchunk data\n", "raw\nstr name\n", "type x\nraw\n"}) {
    std::istringstream text(body);
    vixtools::ChunkWriter writer;
    std::string error;
    EXPECT_FALSE(vixtools::ParseDescription(text, writer, error)) << body;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

} // namespace
