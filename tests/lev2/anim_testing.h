// Helpers of the animation tests: animation files written from descriptions
// into a temporary folder, and small skeletons.
#pragma once

#include "anim_description.h"
#include "testing/temp_folder.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/skeleton.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace animtest {

inline const vixtest::TempFolder& Folder() {
  static vixtest::TempFolder sFolder;
  return sFolder;
}

// Writes the bytes under the name and returns the full file name.
inline std::string WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string full = Folder() / name;
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return full;
}

// The ".xga" file of an animwrite description; fails the test on a bad description.
inline std::vector<unsigned char> BuildFromText(const std::string& text) {
  std::istringstream in(text);
  vixtools::XgaAnim anim;
  std::string error;
  EXPECT_TRUE(vixtools::ParseAnimDescription(in, anim, error)) << error;
  return vixtools::BuildAnim(anim);
}

// The ".xga" file of a chunkwrite description.
std::vector<unsigned char> BuildChunks(const std::string& text);

// Loads the bytes as an animation through the loader; answers its result.
bool LoadBytes(vix::lev2::XgmAnim& anim, const std::vector<unsigned char>& bytes);

// A decomposed transform from rotation, position and scale.
inline vix::lev2::DecompMatrix Decomp(float qx, float qy, float qz, float qw, float px, float py, float pz,
                                      float s) {
  vix::lev2::DecompMatrix d;
  d.mRot = vix::TQuaternion<float>(qx, qy, qz, qw);
  d.mTrans = vix::TVector3<float>(px, py, pz);
  d.mScale = s;
  return d;
}

inline vix::TMatrix4<float> Translation(float x, float y, float z) {
  vix::TMatrix4<float> m;
  m.SetTranslation(x, y, z);
  return m;
}

// Joints named by `names`, parent of joint i given by `parents` (-1 for the
// root), bones parent first, root index the first bone's parent.
void BuildSkeleton(vix::lev2::XgmSkeleton& skeleton, const std::vector<std::string>& names,
                   const std::vector<int>& parents);

} // namespace animtest
