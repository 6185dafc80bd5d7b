// Render-target groups (up to four buffers drawn at once) and the context of
// a pixel read-back from them.
#pragma once

#include "vix/math/vector.h"

#include <cstdint>
#include <memory>

namespace vix::lev2 {

class GfxBuffer;

// The drawing target's own data of a group, made on its first bind.
class RtGroupRecord {
public:
  virtual ~RtGroupRecord() = default;
};

class RtGroup {
public:
  static constexpr int kmaxmrts = 4;

  RtGroup(int w, int h) : miW(w), miH(h) {}
  RtGroup(const RtGroup&) = delete;
  RtGroup& operator=(const RtGroup&) = delete;

  // Adds the buffer as target idx: targets are added in order, each buffer of
  // target type ETGTTYPE_MRT0 + idx. The buffer is linked to the group (not
  // owned).
  void SetMrt(int idx, GfxBuffer* Buffer);
  GfxBuffer* GetMrt(int idx) const;
  int GetNumTargets() const { return mNumMrts; }
  int GetW() const { return miW; }
  int GetH() const { return miH; }

  // The drawing target's record; null until the first bind. The group owns
  // it, and with it the textures the first bind gives its buffers.
  RtGroupRecord* GetRecord() const { return mRecord.get(); }
  void SetRecord(std::unique_ptr<RtGroupRecord> record) { mRecord = std::move(record); }

private:
  GfxBuffer* mMrt[kmaxmrts] = {};
  int mNumMrts = 0;
  int miW;
  int miH;
  std::unique_ptr<RtGroupRecord> mRecord;
};

// What GetPixel reads: the pixel of each group target named by the mask.
struct GetPixelContext {
  // Read modes of 16-bit float targets.
  enum EReadMode : int {
    EREAD_RAW = 0,     // the stored values
    EREAD_ROUNDUP = 1, // each component rounded up to a multiple of 1/256
  };

  RtGroup* mMrtGroup = nullptr;
  uint32_t miMrtMask = 0;
  TVector4<float> mPickColors[RtGroup::kmaxmrts];
  int miReadMode[RtGroup::kmaxmrts] = {};
};

} // namespace vix::lev2
