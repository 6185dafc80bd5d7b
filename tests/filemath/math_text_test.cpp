/*
 * Checks how vectors, matrices and transform nodes are turned into text and read back through
 * PropType. ToString fills a fixed buffer and FromString parses the same layout, so many tests
 * make a round trip or compare against literal text. Incomplete input keeps each type's defaults.
 * The last test switches the process to a locale with a decimal comma, to show that the text
 * format doesn't depend on it.
 */
#include "vix/math/proptypes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace vix;

namespace {

using V2 = TVector2<float>;
using V3 = TVector3<float>;
using V4 = TVector4<float>;
using M4 = TMatrix4<float>;

// Copies the text into a std::string, because the fixed buffer ends with this function.
template <typename T> std::string Text(const T& value) {
  FixedString<1024> text;
  PropType<T>::ToString(value, text);
  return text.c_str();
}

TEST(MathText, TypeNamesAndCodes) {
  EXPECT_STREQ(PropType<V2>::GetTypeName(), "VEC2REAL");
  EXPECT_STREQ(PropType<V3>::GetTypeName(), "VEC3FLOAT");
  EXPECT_STREQ(PropType<V4>::GetTypeName(), "VEC4REAL");
  EXPECT_STREQ(PropType<M4>::GetTypeName(), "MAT44REAL");
  EXPECT_STREQ(PropType<TransformNode>::GetTypeName(), "TRANSFORMNODE3D");
  EXPECT_EQ(PropType<V2>::GetTypeCode(), 12);
  EXPECT_EQ(PropType<V3>::GetTypeCode(), 13);
  EXPECT_EQ(PropType<V4>::GetTypeCode(), 14);
  EXPECT_EQ(PropType<M4>::GetTypeCode(), 15);
  EXPECT_EQ(PropType<TransformNode>::GetTypeCode(), 11);
  // Both variables start with non-empty values, so the test shows that GetValueSet overwrites them
  // with null and 0.
  const V3* list = &V3::White();
  int count = 5;
  PropType<V3>::GetValueSet(list, count);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(MathText, VectorsPrintAndParseBack) {
  EXPECT_EQ(Text(V3(1, 0.5f, 2)), "1 0.5 2");
  // Very small numbers are printed in exponent form.
  EXPECT_EQ(Text(V2(-3, 1e-7f)), "-3 1e-07");
  EXPECT_EQ(Text(V4(1, 2, 3, 4)), "1 2 3 4");
  EXPECT_EQ(Text(V4(0.25f, 0, 0, 1)), "0.25 0 0 1");
  EXPECT_EQ(PropType<V3>::FromString("1 0.5 2"), V3(1, 0.5f, 2));
  // Leading spaces and tabs between numbers are accepted.
  EXPECT_EQ(PropType<V2>::FromString("  -3\t7"), V2(-3, 7));
  EXPECT_EQ(PropType<V4>::FromString("1 2 3 4"), V4(1, 2, 3, 4));
  const V3 values[] = {V3(1.5f, -2.25f, 1000), V3(123456, 0.001f, -7)};
  // These values have short decimal texts, so they survive the round trip exactly.
  for (const V3& v : values)
    EXPECT_EQ(PropType<V3>::FromString(Text(v).c_str()), v);
}

TEST(MathText, MissingComponentsAreZero) {
  EXPECT_EQ(PropType<V3>::FromString("4"), V3(4, 0, 0));
  EXPECT_EQ(PropType<V4>::FromString("1 2"), V4(1, 2, 0, 0));
  EXPECT_EQ(PropType<V2>::FromString(""), V2(0, 0));
  // A null text reads like an empty one.
  EXPECT_EQ(PropType<V2>::FromString(nullptr), V2(0, 0));
  // Words that are not numbers leave the components at zero.
  EXPECT_EQ(PropType<V3>::FromString("x y z"), V3(0, 0, 0));
}

TEST(MathText, Matrices) {
  EXPECT_EQ(Text(M4()), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
  EXPECT_EQ(PropType<M4>::FromString("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"), M4());
  M4 m;
  // The sine and cosine don't have short decimal forms, so the comparison allows for rounding in
  // the text.
  m.SetRotateZ(0.5f);
  m.SetTranslation(1.5f, -2, 30);
  M4 back = PropType<M4>::FromString(Text(m).c_str());
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(back.GetArray()[i], m.GetArray()[i], 1e-6) << i;
  // Elements not read keep the identity's values.
  M4 part = PropType<M4>::FromString("2 3");
  EXPECT_EQ(part.mElements[0][0], 2);
  // Numbers fill a row before moving to the next, so the second lands in row 0, column 1.
  EXPECT_EQ(part.mElements[0][1], 3);
  EXPECT_EQ(part.mElements[1][1], 1);
}

TEST(MathText, TransformNodes) {
  TransformNode node;
  // The groups hold position, quaternion with w last, and scale.
  EXPECT_EQ(Text(node), "(0 0 0) (0 0 0 1) (1)");
  TransformNode read = PropType<TransformNode>::FromString("(0 0 0) (0 0 0 1) (1)");
  EXPECT_EQ(read.GetTransform()->GetMatrix(), M4());

  TQuaternion<float> q;
  q.FromAxisAngle(TVector4<float>(0, 0, 1, 0.5f));
  M4 m;
  m.ComposeMatrix(V3(1, 2, 3), q, 2);
  node.GetTransform()->SetMatrix(m);
  std::string text = Text(node);
  TransformNode copy;
  // This form fills an existing node. The matrix is rebuilt from position, rotation and scale, so
  // small differences are expected.
  PropType<TransformNode>::FromString(text.c_str(), copy);
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(copy.GetTransform()->GetMatrix().GetArray()[i], m.GetArray()[i], 1e-5) << i;
  // A partial text keeps the default rotation and scale.
  TransformNode partial = PropType<TransformNode>::FromString("(4 5 6)");
  M4 expected;
  expected.SetTranslation(4, 5, 6);
  EXPECT_EQ(partial.GetTransform()->GetMatrix(), expected);
}

// Builds the locale "comma", whose decimal separator is a comma (only its
// numeric part), under a new temporary folder and makes it reachable through
// LOCPATH. Returns the folder, empty when the locale could not be made.
std::string MakeCommaLocale() {
  // mkdtemp replaces the X characters in place, so it needs a writable buffer. The returned
  // pointer refers to that buffer, and pattern has to outlive it.
  std::string pattern = (std::filesystem::temp_directory_path() / "vixlocale-XXXXXX").string();
  const char* dir = mkdtemp(pattern.data());
  if (!dir)
    return "";
  std::string source = std::string(dir) + "/comma.src";
  std::FILE* f = std::fopen(source.c_str(), "w");
  if (!f) {
    std::filesystem::remove_all(dir);
    return "";
  }
  std::fputs("comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
             "grouping 3;3\nEND LC_NUMERIC\n",
             f);
  std::fclose(f);
  // The -c option lets localedef write its output in spite of warnings.
  std::string command = "localedef -c -i " + source + " -f ANSI_X3.4-1968 " + dir + "/comma >/dev/null 2>&1";
  std::system(command.c_str());
  // LOCPATH has to be set before setlocale, which looks there for the new locale.
  setenv("LOCPATH", dir, 1);
  // This call decides success: if localedef was absent or failed, the locale can't be loaded, the
  // folder is removed and the caller skips its test.
  if (!std::setlocale(LC_NUMERIC, "comma")) {
    std::filesystem::remove_all(dir);
    return "";
  }
  return dir;
}

TEST(MathText, NumbersUseTheCLocaleWhateverTheProcessLocale) {
  // While the comma locale is active the test only gathers results. The locale is set back to "C"
  // and the folder removed before the checks, so a failed check can't leave them behind.
  std::string dir = MakeCommaLocale();
  if (dir.empty())
    GTEST_SKIP() << "no locale with a decimal comma could be made";
  char probe[16];
  // A plain snprintf shows that the locale took effect; without this the other checks could pass
  // for nothing.
  std::snprintf(probe, sizeof(probe), "%g", 1.5);
  std::string text = Text(V3(1, 0.5f, 2));
  V3 read = PropType<V3>::FromString("1.5 0.25 2");
  // A parser that followed the locale would stop at the point in 0.5 and read 0.
  M4 m = PropType<M4>::FromString("0.5 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
  std::setlocale(LC_NUMERIC, "C");
  std::filesystem::remove_all(dir);
  unsetenv("LOCPATH");
  EXPECT_STREQ(probe, "1,5");  // the process locale is in force
  EXPECT_EQ(text, "1 0.5 2");
  EXPECT_EQ(read, V3(1.5f, 0.25f, 2));
  EXPECT_EQ(m.mElements[0][0], 0.5f);
}

} // namespace
