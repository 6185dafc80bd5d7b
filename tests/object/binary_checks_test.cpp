// The binary object form: exact bytes, and input from outside that must fail.
#include "prop_test_classes.h"

#include <gtest/gtest.h>

namespace {

using vixtest::Int32;
using vixtest::NewString;

class BinaryChecks : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

TEST_F(BinaryChecks, ALeafIsWrittenByteForByte) {
  vixtest::Leaf leaf;
  leaf.value = 5;
  EXPECT_EQ(vixtest::WriteBinary(leaf),
            "O" + NewString("PropLeaf") + "P" + NewString("Value") + Int32(5) + "po");
}

TEST_F(BinaryChecks, BadInputFailsTheRead) {
  const std::string head = "O" + NewString("PropScalars") + "P" + NewString("Ref");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"back reference outside the table", head + "B" + Int32(7) + "po"},
      {"negative back reference", head + "B" + Int32(-2) + "po"},
      {"unknown category", head + "R" + NewString("NoSuchCategory") + "r" + "po"},
      {"class that is not a category", head + "R" + NewString("PropLeaf") + "r" + "po"},
      {"string index outside the table", "O" + Int32(3)},
      {"string cut short", "O" + Int32(~100) + "abc"},
      {"int cut short", "O" + NewString("PropLeaf") + "P" + NewString("Value") + "\x01\x02"},
      {"abstract class", head + "R" + NewString("ObjectClass") + "O" +
                             NewString("PropAbstractThing") + "o" + "r" + "po"},
      {"path whose file name does not fit",
       "O" + NewString("PropScalars") + "P" + NewString("Path") + NewString(std::string(64, 'n')) + "po"},
      {"path longer than a path", "O" + NewString("PropScalars") + "P" + NewString("Path") +
                                      NewString(std::string(255, 'p')) + "po"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    bool result = true;
    vix::Object* read = vixtest::ReadBinary(c.bytes, &result);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result) << out;
    EXPECT_EQ(read, nullptr);
  }
}

TEST_F(BinaryChecks, AnAbstractClassIsReportedAndLeftNull) {
  std::string bytes = "O" + NewString("PropAbstractThing") + "o";
  testing::internal::CaptureStdout();
  bool result = true;
  EXPECT_EQ(vixtest::ReadBinary(bytes, &result), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result);
  EXPECT_NE(out.find("not an object class<PropAbstractThing>\n"), std::string::npos) << out;
}

} // namespace
