// Animation channels: one sample per frame of a float, a vector, a matrix or a
// decomposed transform, under a channel name, an object name and a usage word
// ("Joint", "UvTransform" or "FxParam").
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/matrix4.h"
#include "vix/math/quaternion.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix::lev2 {

// A decomposed transform: rotation, position and uniform scale; 32 bytes, the
// same layout in files and in memory.
struct DecompMatrix {
  TQuaternion<float> mRot;
  TVector3<float> mTrans;
  float mScale = 0.0f;

  // Identity rotation and zero position; the scale is 0, as the engine's
  // zero-filled storage gives it.
  DecompMatrix() : mRot(0.0f, 0.0f, 0.0f, 1.0f), mTrans(0.0f, 0.0f, 0.0f) {}
  // Byte-swaps the eight words when the current endian context asks for it.
  void EndianSwap();
};
static_assert(sizeof(DecompMatrix) == 32);

class XgmAnimChannel : public rtti::RTTI<XgmAnimChannel, Object, rtti::AbstractPolicy> {
public:
  enum EChannelKind : int32_t {
    EACT_FLOAT = 0,
    EACT_VECT3 = 2,
    EACT_VECT4 = 3,
    EACT_MATRIX = 4,
    EACT_DECOMP = 5,
  };

  explicit XgmAnimChannel(EChannelKind kind) : meKind(kind) {}
  XgmAnimChannel(const PoolString& objectName, const PoolString& channelName,
                 const PoolString& usageSemantic, EChannelKind kind)
      : mChannelName(channelName), mObjectName(objectName), mUsageSemantic(usageSemantic),
        meKind(kind) {}

  virtual int GetNumFrames() const = 0;

  const PoolString& GetChannelName() const { return mChannelName; }
  const PoolString& GetObjectName() const { return mObjectName; }
  const PoolString& GetUsageSemantic() const { return mUsageSemantic; }
  void SetChannelName(const PoolString& name) { mChannelName = name; }
  void SetObjectName(const PoolString& name) { mObjectName = name; }
  void SetUsageSemantic(const PoolString& usage) { mUsageSemantic = usage; }
  EChannelKind GetChannelKind() const { return meKind; }

protected:
  XgmAnimChannel() : meKind(EACT_FLOAT) {}

private:
  PoolString mChannelName;
  PoolString mObjectName;
  PoolString mUsageSemantic;
  EChannelKind meKind;
};

// The vector channels append samples and read them by index.
template <typename Derived, typename Sample, XgmAnimChannel::EChannelKind Kind>
class XgmVectorAnimChannel : public rtti::RTTI<Derived, XgmAnimChannel> {
public:
  XgmVectorAnimChannel() : rtti::RTTI<Derived, XgmAnimChannel>(Kind) {}
  XgmVectorAnimChannel(const PoolString& objectName, const PoolString& channelName,
                       const PoolString& usageSemantic)
      : rtti::RTTI<Derived, XgmAnimChannel>(objectName, channelName, usageSemantic, Kind) {}

  int GetNumFrames() const override { return int(mSamples.size()); }
  void ReserveFrames(int count) { mSamples.reserve(size_t(count)); }
  void AddFrame(const Sample& sample) { mSamples.push_back(sample); }
  const Sample& GetFrame(int index) const {
    VIX_ASSERT(index >= 0 && index < GetNumFrames());
    return mSamples[size_t(index)];
  }

private:
  vector<Sample> mSamples;
};

class XgmFloatAnimChannel
    : public XgmVectorAnimChannel<XgmFloatAnimChannel, float, XgmAnimChannel::EACT_FLOAT> {
public:
  using XgmVectorAnimChannel::XgmVectorAnimChannel;
};

class XgmVect3AnimChannel
    : public XgmVectorAnimChannel<XgmVect3AnimChannel, TVector3<float>, XgmAnimChannel::EACT_VECT3> {
public:
  using XgmVectorAnimChannel::XgmVectorAnimChannel;
};

class XgmVect4AnimChannel
    : public XgmVectorAnimChannel<XgmVect4AnimChannel, TVector4<float>, XgmAnimChannel::EACT_VECT4> {
public:
  using XgmVectorAnimChannel::XgmVectorAnimChannel;
};

// The array channels: a sample array of miNumFrames entries filled in order
// up to miAddIndex.
template <typename Derived, typename Sample, XgmAnimChannel::EChannelKind Kind>
class XgmArrayAnimChannel : public rtti::RTTI<Derived, XgmAnimChannel> {
public:
  XgmArrayAnimChannel() : rtti::RTTI<Derived, XgmAnimChannel>(Kind) {}
  XgmArrayAnimChannel(const PoolString& objectName, const PoolString& channelName,
                      const PoolString& usageSemantic)
      : rtti::RTTI<Derived, XgmAnimChannel>(objectName, channelName, usageSemantic, Kind) {}
  ~XgmArrayAnimChannel() override { delete[] mpSamples; }
  XgmArrayAnimChannel(const XgmArrayAnimChannel&) = delete;
  XgmArrayAnimChannel& operator=(const XgmArrayAnimChannel&) = delete;

  int GetNumFrames() const override { return miNumFrames; }
  int GetAddIndex() const { return miAddIndex; }

  // A new array of `count` default samples; samples written so far stay counted.
  void ReserveFrames(int count) {
    delete[] mpSamples;
    miNumFrames = count;
    mpSamples = new Sample[size_t(count > 0 ? count : 0)];
    for (int i = 0; i < count; ++i)
      Reset(mpSamples[i]);
  }
  // Stops when every reserved sample is written already.
  void AddFrame(const Sample& sample) {
    {
      const int miAddIndex = this->miAddIndex + 1; // the count after this sample
      VIX_ASSERT(miAddIndex<= miNumFrames);
    }
    mpSamples[miAddIndex] = sample;
    ++miAddIndex;
  }
  const Sample* GetSamples() const { return mpSamples; }
  // A negative index is beyond the samples as much as one past the end.
  const Sample& GetFrame(int index) const {
    if (index < 0)
      index = miAddIndex;
    VIX_ASSERT(index < miAddIndex);
    return mpSamples[index];
  }

private:
  static void Reset(TMatrix4<float>& m) { m.SetToIdentity(); }
  static void Reset(DecompMatrix& d) { d = DecompMatrix(); }

  Sample* mpSamples = nullptr;
  int miNumFrames = 0;
  int miAddIndex = 0;
};

class XgmMatrixAnimChannel
    : public XgmArrayAnimChannel<XgmMatrixAnimChannel, TMatrix4<float>, XgmAnimChannel::EACT_MATRIX> {
public:
  using XgmArrayAnimChannel::XgmArrayAnimChannel;
};

class XgmDecompAnimChannel
    : public XgmArrayAnimChannel<XgmDecompAnimChannel, DecompMatrix, XgmAnimChannel::EACT_DECOMP> {
public:
  using XgmArrayAnimChannel::XgmArrayAnimChannel;
};

} // namespace vix::lev2
