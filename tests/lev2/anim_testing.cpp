/*
 * Turns chunk descriptions into bytes, passes bytes to the animation loader by way of a temporary
 * file, and fills small skeletons for the animation tests.
 */
#include "anim_testing.h"

#include "description.h"
#include "vix/lev2/gfx/anim/animation.h"

#include <gtest/gtest.h>

namespace animtest {

std::vector<unsigned char> BuildChunks(const std::string& text) {
  std::istringstream in(text);
  vixtools::ChunkWriter writer;
  std::string error;
  EXPECT_TRUE(vixtools::ParseDescription(in, writer, error)) << error;
  return writer.Build();
}

bool LoadBytes(vix::lev2::XgmAnim& anim, const std::vector<unsigned char>& bytes) {
  // Gives each load its own file name, so a load does not overwrite an earlier file.
  static int sCount = 0;
  const std::string full = WriteBytes("anim" + std::to_string(sCount++) + ".xga", bytes);
  vix::lev2::XgmAnimLoader loader;
  return loader.LoadAsset(&anim, vix::file::Path(full.c_str()));
}

void BuildSkeleton(vix::lev2::XgmSkeleton& skeleton, const std::vector<std::string>& names,
                   const std::vector<int>& parents) {
  skeleton.SetNumJoints(int(names.size()));
  for (size_t i = 0; i < names.size(); ++i)
    skeleton.AddJoint(int(i), parents[i], vix::AddPooledString(names[i].c_str()));
  for (size_t i = 0; i < names.size(); ++i)
    if (parents[i] >= 0)
      skeleton.AddBone({parents[i], int(i)});
  // A skeleton without bones keeps its unset root index.
  if (skeleton.GetNumBones() > 0)
    skeleton.SetRootIndex(skeleton.GetBone(0).miParent);
}

} // namespace animtest
