// One layer made ready to draw over its area: the colour (premultiplied by
// its alpha and coverage) at any point of the area.
#pragma once

#include "image_description.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vixtools {

class LayerSampler {
public:
  // Prepares the layer for an area of that size (the noise values, the text's
  // coverage); false with "line N: ..." when a face does not open or lacks a
  // character of the text. Faces are found in `faceFolder`.
  bool Prepare(const Layer& layer, int areaWidth, int areaHeight, const std::string& faceFolder,
               std::string& error);

  // The premultiplied colour (red, green, blue, alpha; 0 to 1) at (x, y) of the area.
  void Sample(float x, float y, float out[4]) const;

private:
  float NoiseAt(float x, float y) const;
  bool PrepareText(const std::string& faceFolder, std::string& error);

  const Layer* mpLayer = nullptr;
  int miWidth = 0;
  int miHeight = 0;
  float mFill[4] = {0, 0, 0, 0}; // premultiplied colour
  float mSecond[4] = {0, 0, 0, 0};
  int miNoiseColumns = 0;
  int miNoiseRows = 0;
  std::vector<float> mNoise;      // corner values, row by row
  std::vector<uint8_t> mCoverage; // text: area width x height
};

} // namespace vixtools
