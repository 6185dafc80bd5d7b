// Loading object files by name in the XML and the binary form.
#include "xml_test_classes.h"

#include "testing/temp_folder.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Each test runs in a fixture object of its own, so mFolder is new for each one and names such as
// "both.qsx" can be used again without one test seeing another's files.
class LoadObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    vixtest::InitializeClassesOnce();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test builds file
    // names on an empty folder path.
    ASSERT_FALSE(mFolder.Path().empty());
  }

  std::string Path(const std::string& name) const { return mFolder / name; }

  // Returns void because ASSERT_NE needs it. A failed open ends this helper only, and the calling
  // test goes on with its failure recorded. The "wb" mode matters for the binary form, whose bytes
  // must reach the disk without any newline translation.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::FILE* file = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // The bytes come from the serializer itself, so the tests follow the format when it changes. The
  // value serves as a mark that tells which file was loaded.
  static std::string LeafXml(int value) {
    vixtest::Leaf leaf;
    leaf.value = value;
    return vixtest::WriteXml(leaf);
  }
  static std::string LeafBinary(int value) {
    vixtest::Leaf leaf;
    leaf.value = value;
    return vixtest::WriteBinary(leaf);
  }

  // The value of the leaf loaded by the name, or -1 when nothing loaded.
  int LoadedValue(const std::string& name, std::string* out = nullptr) const {
    // The capture ends before the first return, as gtest allows only one capture of stdout at a
    // time and callers use this helper several times in a row.
    testing::internal::CaptureStdout();
    std::unique_ptr<vix::Object> object(vix::LoadObject(Path(name).c_str()));
    std::string printed = testing::internal::GetCapturedStdout();
    if (out != nullptr)
      *out = printed;
    if (object == nullptr)
      return -1;
    // An object of another class also gives -1, but the failed expectation keeps it from passing
    // as "nothing loaded".
    auto* leaf = static_cast<vixtest::Leaf*>(vixtest::Leaf::GetClassStatic()->Cast(object.get()));
    EXPECT_NE(leaf, nullptr);
    return leaf != nullptr ? leaf->value : -1;
  }

  vixtest::TempFolder mFolder;
};

// The two "both" files hold different values, so 1 can only come from the XML file. "binary" has
// no .qsx file beside it and yields 3 through the fallback to .qsb.
TEST_F(LoadObjectTest, ANameWithoutExtensionPrefersTheXmlForm) {
  WriteFile("both.qsx", LeafXml(1));
  WriteFile("both.qsb", LeafBinary(2));
  WriteFile("binary.qsb", LeafBinary(3));
  EXPECT_EQ(LoadedValue("both"), 1);
  EXPECT_EQ(LoadedValue("binary"), 3);
  EXPECT_EQ(LoadedValue("neither"), -1);
}

TEST_F(LoadObjectTest, AnExtensionChoosesTheForm) {
  WriteFile("both.qsx", LeafXml(1));
  WriteFile("both.qsb", LeafBinary(2));
  EXPECT_EQ(LoadedValue("both.qsx"), 1);
  EXPECT_EQ(LoadedValue("both.qsb"), 2);
}

// The "damaged" files open but end too early: the XML inside its property, the binary after 10
// bytes. "form.qsb" holds complete XML, which shows that the extension picks the reader and the
// contents do not.
TEST_F(LoadObjectTest, AFileThatDoesNotOpenOrReadGivesNull) {
  WriteFile("damaged.qsx", "<object type='PropLeaf' id='0'><property name='Value'>x");
  WriteFile("damaged.qsb", LeafBinary(2).substr(0, 10));
  WriteFile("form.qsb", LeafXml(1));
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"missing.qsx", "ERROR: LoadObject:: could not open <"},
      {"missing.qsb", "ERROR: LoadObject:: could not open <"},
      {"damaged.qsx", "ERROR: LoadObject:: could not read <"},
      {"damaged.qsb", "ERROR: LoadObject:: could not read <"},
      {"form.qsb", "ERROR: LoadObject:: could not read <"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(LoadedValue(c.name, &out), -1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  std::string out;
  // With 300 characters and no extension the name itself is refused, so the message differs from
  // the "could not open" of a missing file.
  EXPECT_EQ(LoadedValue(std::string(300, 'n'), &out), -1);
  EXPECT_NE(out.find("ERROR: LoadObject:: the name"), std::string::npos) << out;
}

// A name that cannot be a path, as a whole or in one of its parts, gives null
// with an "ERROR: " line in every form, and nothing stops.
TEST_F(LoadObjectTest, ANameThatCannotBeAPathGivesNull) {
  const std::string longName(64, 'n');     // a file name of at most 63 characters
  const std::string longFolder(256, 'f');  // a folder of at most 255
  const std::string longQuery(64, 'q');
  // Most cases go over a limit by exactly one, 64 against 63 or 256 against 255, each in a
  // different place: the bare name, before an extension, in a folder, or after the '?'.
  const std::string cases[] = {
      longName,
      longName + ".qsx",
      longName + ".qsb",
      longFolder + "/a",
      longFolder + "/a.qsb",
      "a.qsx?" + longQuery,
      "dir/" + longName + ".qsb",
      std::string(5000, 'n') + ".qsx",
  };
  for (const std::string& name : cases) {
    // Only the first 40 characters are shown, with the full length beside them, since the longest
    // name has 5004.
    SCOPED_TRACE(name.substr(0, 40) + " (" + std::to_string(name.size()) + ")");
    std::string out;
    EXPECT_EQ(LoadedValue(name, &out), -1);
    EXPECT_NE(out.find("ERROR: LoadObject:: the name <"), std::string::npos) << out;
    EXPECT_NE(out.find("can not be a path"), std::string::npos) << out;
  }
}

} // namespace

namespace {

// A value that does not read costs that value only: the file loads, the value
// keeps its default and the error names the line and the property.
TEST_F(LoadObjectTest, AFileWithOneBadValueLoadsWithThatValueAtItsDefault) {
  // The short stands on the fourth line of the text, which is the [4] in the expected message, and
  // 70000 lies above the upper limit of 65535. The float after it shows that reading goes on past
  // the bad value.
  WriteFile("level.qsx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<object type='PropScalars' id='0'>\n"
                         "  <property name='Int'>7</property>\n"
                         "  <property name='Short'>70000</property>\n"
                         "  <property name='Float'>2.5</property>\n"
                         "</object>\n");
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> object(vix::LoadObject(Path("level").c_str()));
  const std::string out = testing::internal::GetCapturedStdout();
  auto* scalars = static_cast<vixtest::Scalars*>(vixtest::Scalars::GetClassStatic()->Cast(object.get()));
  ASSERT_NE(scalars, nullptr) << out;
  EXPECT_EQ(scalars->i, 7);
  EXPECT_EQ(scalars->s, 0);
  EXPECT_EQ(scalars->f, 2.5f);
  // Comparing the whole output also proves that the good values print nothing.
  EXPECT_EQ(out, "ERROR: XMLDeserializer::[4] property 'Short': 70000 does not fit a short (-32768 to "
                 "65535)\n");
}

} // namespace
