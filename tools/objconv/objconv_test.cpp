// objconv: what it writes reads back through the engine's own readers.
#include "objconv.h"
#include "testing/temp_folder.h"

#include "vix/object/LoadObject.h"
#include "vix/object/Object.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Turns an object into text so that two separately loaded objects can be compared by content.
std::string Xml(const vix::Object& object) {
  vix::ResizableString text;
  {
    vix::stream::ResizableStringOutputStream stream(text);
    vix::reflect::serialize::XMLSerializer writer(stream);
    object.Write(writer);
  }
  return std::string(text.c_str(), text.length());
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

TEST(ObjConv, ABinaryCopyReadsBackAsTheSameObject) {
  vixtest::TempFolder folder;
  const std::string source = std::string(VIX_TEST_DATA_DIR) + "/ent/box_entdata.qsx";
  std::string error;
  ASSERT_TRUE(vixtools::ConvertObjectFile(source, folder / "box.qsb", error)) << error;
  // The second conversion starts from the binary copy, so box.qsx has been through both forms.
  ASSERT_TRUE(vixtools::ConvertObjectFile(folder / "box.qsb", folder / "box.qsx", error)) << error;
  std::unique_ptr<vix::Object> original(vix::LoadObject(source.c_str()));
  std::unique_ptr<vix::Object> binary(vix::LoadObject((folder / "box.qsb").c_str()));
  ASSERT_NE(original, nullptr);
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(Xml(*binary), Xml(*original));
  EXPECT_EQ(Read(folder / "box.qsx"), Xml(*original));
  // Guards against a conversion that ignores the extension and writes XML under the .qsb name,
  // which the comparisons above might not notice.
  EXPECT_NE(Read(folder / "box.qsb"), Read(folder / "box.qsx"));
}

TEST(ObjConv, BadNamesAndUnreadableFilesFail) {
  vixtest::TempFolder folder;
  // Cut off before the closing tags, so the file exists but does not hold a complete object.
  folder.Write("bad.qsx", "<object type='Ent3dEntData' id='0'><property name='Name'>");
  // The first two cases fail at loading, the last two at the name check. That check comes before
  // the input is opened, so in.txt need not exist.
  struct Case {
    std::string input, output;
  } cases[] = {{folder / "missing.qsx", folder / "out.qsb"},
               {folder / "bad.qsx", folder / "out.qsb"},
               {folder / "in.txt", folder / "out.qsb"},
               {folder / "bad.qsx", folder / "out.bin"}};
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by an earlier one cannot satisfy the check below.
    std::string error;
    // Whatever a failing conversion prints is captured and dropped; the case is judged by the
    // return value and the message.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vixtools::ConvertObjectFile(c.input, c.output, error)) << c.input;
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(error.empty());
  }
}

} // namespace
