// The animwrite description: what it writes reads back through the loader
// (see the loader tests); lines it cannot understand are named.
#include "anim_description.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct BadLine {
  const char* text;
  const char* error;
};

TEST(AnimWriteDescription, NamesTheLineItCannotUnderstand) {
  const BadLine rows[] = {
      {"frames\n", "line 1: frames needs a count"},
      {"# c\nlist 3\n", "line 2: list needs 1 or 2"},
      {"channel XgmFloatAnimChannel a b\n", "line 1: channel needs a class, an object, a name and a usage"},
      {"sample 1\n", "line 1: sample before any channel"},
      {"offset 4\n", "line 1: offset before any channel"},
      {"channel C o n u\noffset -4\n", "line 2: offset needs a byte offset"},
      {"channel C o n u\nsample 1 x\n", "line 2: not a number: x"},
      {"pose hip 0 0 0 1 0 0 0\n", "line 1: pose needs eight numbers after the joint name"},
      {"bones 3\n", "line 1: unknown keyword bones"},
  };
  for (const BadLine& row : rows) {
    std::istringstream in(row.text);
    // Description and message are new for each row, so nothing left by one text can affect the
    // next.
    vixtools::XgaAnim anim;
    std::string error;
    EXPECT_FALSE(vixtools::ParseAnimDescription(in, anim, error)) << row.text;
    EXPECT_EQ(error, row.error);
  }
}

TEST(AnimWriteDescription, ListsOffsetsAndEmptyTexts) {
  // A "-" stands for an empty text. Channels go to the first list until "list 2" switches to the
  // second, so C lands in lists[0] and D in lists[1]. Samples and offsets belong to the channel
  // named last before them.
  std::istringstream in("frames 2\nchannel C - n u\nsample 1 2\nlist 2\nchannel D o m -\noffset 4\n"
                        "pose hip 0 0 0 1 1 2 3 4\n");
  vixtools::XgaAnim anim;
  std::string error;
  ASSERT_TRUE(vixtools::ParseAnimDescription(in, anim, error)) << error;
  EXPECT_EQ(anim.frames, 2);
  ASSERT_EQ(anim.lists[0].size(), 1u);
  EXPECT_EQ(anim.lists[0][0].object, "");
  EXPECT_EQ(anim.lists[0][0].samples, (std::vector<float>{1, 2}));
  ASSERT_EQ(anim.lists[1].size(), 1u);
  EXPECT_EQ(anim.lists[1][0].usage, "");
  EXPECT_EQ(anim.lists[1][0].offset, 4);
  ASSERT_EQ(anim.pose.size(), 1u);
  EXPECT_EQ(anim.pose[0].values[7], 4.0f);
}

} // namespace
