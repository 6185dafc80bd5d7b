/*
 * Checks the input streams over memory and files, the output streams over fixed and growing
 * buffers, and the growable string behind the latter. Reads return the number of bytes delivered,
 * or -1 once nothing is left, and a null destination skips instead of copying. Writes report
 * success as a bool. The string tests pin exact capacities, so a changed growth rule shows up
 * here.
 */
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"

#include "file_fixture.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vix::PieceString;
using vix::ResizableString;
using namespace vix::stream;
using vixtest::AssertCondition;

TEST(StringInputStream, ReadsInPiecesThenEnds) {
  const char text[] = "0123456789";
  StringInputStream in(PieceString(text, 10));
  char buffer[4];
  EXPECT_EQ(in.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(in.Read(buffer, 4), 4);
  EXPECT_EQ(in.Read(buffer, 4), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(in.Read(buffer, 4), -1);
  // Setting the string starts again at its beginning. After skipping three characters, the next
  // one read is '3'.
  in.SetString(PieceString(text, 10));
  EXPECT_EQ(in.Read(nullptr, 3), 3); // skipped
  EXPECT_EQ(in.Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], '3');
  // A request for zero or fewer bytes gives -1 even though text remains.
  EXPECT_EQ(in.Read(buffer, 0), -1);
  EXPECT_EQ(in.Read(buffer, -5), -1);
}

TEST(StringOutputStream, RefusesWhatDoesNotFitWhole) {
  // One byte more than the limit of 8, which leaves room for the terminator.
  char buffer[9];
  uint32_t length = 0;
  StringOutputStream out(buffer, &length, 8);
  EXPECT_TRUE(out.Write("abcdef", 6));
  // 6 + 3 = 9 exceeds 8, so nothing at all is written and the text stays as it was; the two
  // characters after it still fit.
  EXPECT_FALSE(out.Write("xyz", 3));
  EXPECT_EQ(length, 6u);
  EXPECT_STREQ(buffer, "abcdef");
  EXPECT_TRUE(out.Write("gh", 2));
  EXPECT_EQ(length, 8u);
  EXPECT_STREQ(buffer, "abcdefgh");
  EXPECT_TRUE(out.Write("", 0));
  EXPECT_FALSE(out.Write("i", 1));
  EXPECT_FALSE(out.Write("i", -1));
}

TEST(StringOutputStream, AppendsToWhatTheBufferHolds) {
  char buffer[9] = "abc";
  // The length passed in is the position at which writing starts, not just an output.
  uint32_t length = 3;
  StringOutputStream out(buffer, &length, 8);
  EXPECT_TRUE(out.Write("de", 2));
  EXPECT_STREQ(buffer, "abcde");
}

TEST(ResizableStringOutputStream, NeverRefuses) {
  ResizableString text;
  ResizableStringOutputStream out(text);
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(out.Write("chunk;", 6));
    expected += "chunk;";
  }
  EXPECT_EQ(std::string(text.c_str()), expected);
  EXPECT_EQ(text.length(), expected.size());
  // A zero byte inside the data must be stored and counted, so the length given decides, not the
  // terminator.
  std::string bytes("a\0b", 3);
  ResizableString binary;
  ResizableStringOutputStream(binary).Write(bytes.data(), 3);
  EXPECT_EQ(std::string(binary.c_str(), binary.length()), bytes);
}

using FileInputStreamTest = vixtest::InTempFolder;

TEST_F(FileInputStreamTest, ReadsSkipsAndEnds) {
  mTemp.Write("data.bin", "0123456789");
  FileInputStream in("data://data.bin");
  ASSERT_TRUE(in.GetFile().IsOpen());
  char buffer[8];
  EXPECT_EQ(in.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(in.Read(nullptr, 3), 3); // skipped without copying
  EXPECT_EQ(in.Read(buffer, 8), 3);  // lowered to what remains
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(in.Read(buffer, 8), -1);
}

TEST_F(FileInputStreamTest, FileIsClosedWithTheStream) {
  mTemp.Write("data.bin", "x");
  {
    // The inner scope ends the stream, which must close its file; the count covers open files in
    // general, so none may be left from elsewhere.
    FileInputStream in("data.bin");
    EXPECT_EQ(vix::CFile::LiveFileCount(), 1);
  }
  EXPECT_EQ(vix::CFile::LiveFileCount(), 0);
}

TEST_F(FileInputStreamTest, ReadingAFileThatDidNotOpenStops) {
  // Construction does not stop on a missing file. Callers have to check IsOpen() first, since the
  // first read asserts it.
  FileInputStream in("data://missing.bin");
  EXPECT_FALSE(in.GetFile().IsOpen());
  char c;
  EXPECT_DEATH(in.Read(&c, 1), AssertCondition("mFile.IsOpen()"));
}

TEST(ResizableString, GrowsGeometrically) {
  ResizableString s;
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.capacity(), 0u);
  s.Append("abcde");
  EXPECT_EQ(s.capacity(), 5u);
  s.Append("fgh");
  // Eight characters are needed but 13 are reserved, so the next append fits without a new block.
  EXPECT_EQ(s.capacity(), 13u);
  EXPECT_STREQ(s.c_str(), "abcdefgh");
  s.Append('i');
  EXPECT_EQ(s.capacity(), 13u);
  EXPECT_EQ(s.length(), 9u);
  EXPECT_EQ(s.size(), 9u);
}

TEST(ResizableString, ConstructorsTakeTheExactLength) {
  ResizableString a("hello");
  EXPECT_EQ(a.capacity(), 5u);
  ResizableString b(PieceString("worldwide", 5));
  EXPECT_STREQ(b.c_str(), "world");
  EXPECT_EQ(b.capacity(), 5u);
  ResizableString c(b);
  EXPECT_STREQ(c.c_str(), "world");
  // Each string owns its text: assigning to c leaves b, from which it was copied, alone.
  c = a;
  EXPECT_STREQ(c.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "world");
}

TEST(ResizableString, AssignAndReserve) {
  ResizableString s("abc");
  s.Assign("xy");
  EXPECT_STREQ(s.c_str(), "xy");
  EXPECT_EQ(s.capacity(), 3u); // big enough: kept
  s.Assign("longer text");
  // Assign grows to just the 11 characters needed, without the spare room that Append leaves.
  EXPECT_EQ(s.capacity(), 11u);
  s.Reserve(40);
  EXPECT_EQ(s.capacity(), 40u);
  EXPECT_STREQ(s.c_str(), "longer text");
  // Reserve only ever raises the capacity; a smaller request is ignored.
  s.Reserve(10);
  EXPECT_EQ(s.capacity(), 40u);
  ResizableString other("other");
  s.Assign(other);
  EXPECT_STREQ(s.c_str(), "other");
  s.Assign(s);
  EXPECT_STREQ(s.c_str(), "other");
}

TEST(ResizableString, Replace) {
  ResizableString s("hello world");
  s.Replace(6, 5, "there");
  EXPECT_STREQ(s.c_str(), "hello there");
  s.Replace(0, 5, "hi");
  EXPECT_STREQ(s.c_str(), "hi there");
  s.Replace(3, 5, "everybody out there");
  EXPECT_STREQ(s.c_str(), "hi everybody out there");
  // 3 + 19 = 22 characters outgrow the block of 11, and the new one holds 44.
  EXPECT_EQ(s.capacity(), 2 * s.length());
  s.Replace(20, 5, "x"); // past the end: nothing happens
  EXPECT_STREQ(s.c_str(), "hi everybody out there");
  s.Replace(0, 0, "oh, ");
  EXPECT_STREQ(s.c_str(), "oh, hi everybody out there");
}

// The source piece points into the string's own block, so it must stay readable while that block
// is replaced or its text shifted.
TEST(ResizableString, OwnTextAsSource) {
  ResizableString s("abc");
  s.Append(s.Piece()); // grows while reading itself
  EXPECT_STREQ(s.c_str(), "abcabc");
  s.Replace(0, 3, s.substr(3, 3));
  EXPECT_STREQ(s.c_str(), "abcabc");
  // "bcabc" takes the place of the leading "a", in front of the remaining "bcabc".
  s.Replace(0, 1, s.substr(1, 5));
  EXPECT_STREQ(s.c_str(), "bcabcbcabc");
}

TEST(ResizableString, Format) {
  ResizableString s;
  const std::string longText(100, 'z');
  // 100 + 1 + 1 = 102 characters do not fit the 64 that a short first format reserves, so the
  // block is sized to the result.
  EXPECT_EQ(s.Format("%s-%d", longText.c_str(), 7), 102);
  EXPECT_EQ(std::string(s.c_str()), longText + "-7");
  EXPECT_EQ(s.capacity(), 102u);
  EXPECT_EQ(s.Format("%d", 5), 1);
  EXPECT_STREQ(s.c_str(), "5");
  ResizableString fresh;
  EXPECT_EQ(fresh.Format("short"), 5);
  EXPECT_EQ(fresh.capacity(), 64u);
}

TEST(ResizableString, TextOperations) {
  ResizableString s("data://levels/menu.qsx");
  EXPECT_TRUE(s == PieceString("data://levels/menu.qsx"));
  EXPECT_TRUE(s < PieceString("data://z"));
  EXPECT_EQ(s.find('/'), 5u);
  EXPECT_EQ(s.rfind('/'), 13u);
  EXPECT_EQ(std::string(s.substr(14, 4).data(), 4), "menu");
  vix::ConstString view = s;
  EXPECT_EQ(view.length(), s.length());
  vix::WritableString full = s.WritableView(); // the block holds the text exactly
  // Capacity equals length here, so the view has no room and the "!" is dropped without growing
  // the string.
  full += PieceString("!");
  EXPECT_STREQ(s.c_str(), "data://levels/menu.qsx");
  s.Reserve(30);
  vix::WritableString writer = s.WritableView();
  // With spare room the view writes into the string itself and updates its length as well.
  writer += PieceString("!");
  EXPECT_STREQ(s.c_str(), "data://levels/menu.qsx!");
  EXPECT_EQ(s.length(), 23u);
}

TEST(ResizableString, WritableViewOfAnEmptyString) {
  ResizableString s;
  // An empty string has no block yet, so asking for a view allocates 64 characters to write into.
  vix::WritableString writer = s.WritableView();
  EXPECT_EQ(writer.capacity(), 64u);
  writer.format("%s", "abc");
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_EQ(s.length(), 3u);
}

} // namespace
