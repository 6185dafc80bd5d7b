// Reading ".xga" files: a chunk file of type "xga" with the chunks "header"
// (frame count, two channel lists, static pose) and "animdata" (samples).
#include "vix/lev2/gfx/anim/animation.h"

#include "vix/file/chunkfile.h"
#include "vix/kernel/debug.h"
#include "vix/mem/memmanager.h"
#include "vix/rtti/RTTI.h"

#include "vix/mem/system_heap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "vix/kernel/stop_note.h"

namespace vix::lev2 {

// Only "header" and "animdata" get memory; "header" is given back when the
// reader ends, "animdata" is freed by the loader once the samples are copied.
struct XgmAnimChunkAllocator {
  static bool IsHeader(const PoolString& name) { return name == AddPooledLiteral("header"); }
  void* Allocate(const PoolString& name, int length) {
    // The empty parentheses zero the buffer.
    if (IsHeader(name) || name == AddPooledLiteral("animdata"))
      return new unsigned char[size_t(length)]();
    return nullptr;
  }
  // The "animdata" buffer must be left alone here: AnimDataOwner deletes it, and a second delete
  // would corrupt the heap.
  void Release(const PoolString& name, void* buffer) {
    if (IsHeader(name))
      delete[] static_cast<unsigned char*>(buffer);
  }
};

namespace {

using AnimReader = ChunkFileReader<XgmAnimChunkAllocator>;

// Frees "animdata" when the reading ends, however it ends.
struct AnimDataOwner {
  unsigned char* mpData = nullptr;
  ~AnimDataOwner() { delete[] mpData; }
};

// Reads one file into one animation. The header is a sequential stream, so the order of the reads
// is the file layout. Any failure goes through Fail, which undoes the whole read. The path is held
// by reference and must outlive the reader.
class AnimFileReader {
public:
  AnimFileReader(XgmAnim& anim, const file::Path& path) : mAnim(anim), mPath(path) {}

  bool Read();

private:
  // The format is argument 2 because the hidden this pointer counts as argument 1.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool ReadChannelList(AnimReader& reader, ChunkInputStream& header, ChunkInputStream& animdata);
  bool ReadChannel(AnimReader& reader, ChunkInputStream& header, ChunkInputStream& animdata);
  void FillSamples(XgmAnimChannel* channel, const unsigned char* data);

  XgmAnim& mAnim;
  const file::Path& mPath;
  vector<XgmAnimChannel*> mMade; // channels of this read, freed when it fails
};

// Reports the problem and leaves the animation empty, including anything it held before the read.
// It returns false so that callers can report and leave in one statement. Messages are cut at 255
// characters.
bool AnimFileReader::Fail(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  vixprintf("ERROR: animation <%s>: %s\n", mPath.c_str(), text);
  // The maps are emptied first, as they still point to the channels deleted next.
  mAnim.Empty();
  for (size_t i = 0; i < mMade.size(); ++i)
    XgmAnim::DiscardChannel(mMade[i]);
  mMade.clear();
  return false;
}

int32_t ReadInt(ChunkInputStream& stream) {
  int32_t value = 0;
  stream.GetItem(value);
  return value;
}

bool AnimFileReader::Read() {
  StopNote note(mPath.c_str());
  AnimReader reader(mPath, "xga");
  if (!reader.IsLoaded())
    return true; // a missing file leaves the animation as it is
  ChunkInputStream* header = reader.GetChunk("header");
  ChunkInputStream* animdata = reader.GetChunk("animdata");
  AnimDataOwner owner;
  // The buffer is taken over before the check below, so it is freed even when only "header" is
  // missing.
  if (animdata != nullptr)
    owner.mpData = animdata->mpbase;
  if (header == nullptr || animdata == nullptr)
    return Fail("the chunks \"header\" and \"animdata\" are required");

  const int32_t inumframes = ReadInt(*header);
  // The value is unused but must be read to reach the channel lists.
  ReadInt(*header); // reserved
  if (inumframes < 0)
    return Fail("negative frame count %d", inumframes);
  // The count must be set before the channels are read, because ReadChannel and FillSamples take
  // the number of samples from the animation.
  mAnim.SetNumFrames(inumframes);

  // Both lists have the same layout. A channel's usage, not the list it came from, decides its
  // map.
  for (int list = 0; list < 2; ++list)
    if (!ReadChannelList(reader, *header, *animdata))
      return false;

  const int32_t inumposes = ReadInt(*header);
  if (inumposes < 0)
    return Fail("negative static-pose count %d", inumposes);
  XgmAnim::StaticPoseType& pose = mAnim.GetStaticPose();
  for (int32_t i = 0; i < inumposes; ++i) {
    const int32_t iname = ReadInt(*header);
    DecompMatrix transform;
    header->GetItem(transform);
    const PoolString name = AddPooledString(reader.GetString(iname));
    pose.insert(name, transform);
  }
  return true;
}

bool AnimFileReader::ReadChannelList(AnimReader& reader, ChunkInputStream& header, ChunkInputStream& animdata) {
  const int32_t inumchannels = ReadInt(header);
  if (inumchannels < 0)
    return Fail("negative channel count %d", inumchannels);
  // A failing channel has already called Fail, so the false is only passed up.
  for (int32_t i = 0; i < inumchannels; ++i)
    if (!ReadChannel(reader, header, animdata))
      return false;
  return true;
}

// A channel record is five ints: the string references of class, object, channel and usage, then
// the offset of the samples in "animdata". The class is checked before an object is made, and the
// sample range before anything is copied.
bool AnimFileReader::ReadChannel(AnimReader& reader, ChunkInputStream& header, ChunkInputStream& animdata) {
  const int32_t iclass = ReadInt(header);
  const int32_t iobject = ReadInt(header);
  const int32_t ichannel = ReadInt(header);
  const int32_t iusage = ReadInt(header);
  const int32_t idataoffset = ReadInt(header);
  const char* classname = reader.GetString(iclass);
  const char* objectname = reader.GetString(iobject);
  const char* channelname = reader.GetString(ichannel);
  const char* usagename = reader.GetString(iusage);
  const unsigned char* data = static_cast<const unsigned char*>(animdata.GetDataAt(idataoffset));

  rtti::Class* clazz = rtti::Class::FindClass(classname);
  // The class name comes from the file, so it must be known, derive from XgmAnimChannel and have a
  // factory before CreateObject and the cast can be used.
  if (clazz == nullptr || !clazz->IsSubclassOf(XgmAnimChannel::GetClassStatic()) || !clazz->HasFactory())
    return Fail("channel <%s>: <%s> is not an animation channel class", channelname, classname);
  // Channels live as long as the program (see XgmAnim::KeepChannel): they and
  // their samples are not made in the memory of the level that loads them.
  XgmAnimChannel* channel = nullptr;
  {
    SystemHeapScope programMemory;
    channel = rtti::downcast<XgmAnimChannel*>(clazz->CreateObject());
  }

  // The F samples must end inside "animdata".
  int64_t isamplesize = 0;
  switch (channel->GetChannelKind()) {
  case XgmAnimChannel::EACT_DECOMP: isamplesize = sizeof(DecompMatrix); break;
  case XgmAnimChannel::EACT_MATRIX: isamplesize = sizeof(TMatrix4<float>); break;
  case XgmAnimChannel::EACT_FLOAT: isamplesize = sizeof(float); break;
  case XgmAnimChannel::EACT_VECT3: isamplesize = sizeof(TVector3<float>); break;
  // The file holds no samples for this kind, and FillSamples adds none.
  case XgmAnimChannel::EACT_VECT4: isamplesize = 0; break;
  }
  // The end is worked out in 64 bits so that a large frame count cannot overflow. A float channel
  // with 30 frames at offset 100 ends at 100 + 4 * 30 = 220, which fits when "animdata" has 220
  // bytes or more.
  const int64_t iend = int64_t(idataoffset) + isamplesize * mAnim.GetNumFrames();
  if (iend > animdata.milength) {
    // The channel is in neither the store nor mMade yet, so Fail would not free it.
    delete channel;
    return Fail("channel <%s>: %d samples from offset %d end beyond \"animdata\" (%d bytes)", channelname,
                mAnim.GetNumFrames(), idataoffset, animdata.milength);
  }
  // From here on the store owns the channel, and mMade records it so that a later failure can
  // discard it.
  XgmAnim::KeepChannel(channel);
  mMade.push_back(channel);
  channel->SetChannelName(AddPooledString(channelname));
  channel->SetObjectName(AddPooledString(objectname));
  // The usage must be in place before AddChannel below, which sorts by it.
  channel->SetUsageSemantic(AddPooledString(usagename));
  {
    SystemHeapScope programMemory;
    FillSamples(channel, data);
  }
  mAnim.AddChannel(channel->GetChannelName(), channel);
  return true;
}

// Channel must be the class that belongs to the channel's kind, as the static_cast is not checked
// at run time. Sample must be the type whose size ReadChannel used for its range check.
template <typename Channel, typename Sample>
void FillFrom(XgmAnimChannel* channel, const unsigned char* data, int count) {
  auto* typed = static_cast<Channel*>(channel);
  typed->ReserveFrames(count);
  for (int i = 0; i < count; ++i) {
    Sample sample;
    // Copying the bytes avoids reading a Sample through a pointer that may not be aligned for it,
    // since the offset comes from the file.
    std::memcpy(static_cast<void*>(&sample), data + size_t(i) * sizeof(Sample), sizeof(Sample));
    typed->AddFrame(sample);
  }
}

void AnimFileReader::FillSamples(XgmAnimChannel* channel, const unsigned char* data) {
  const int count = mAnim.GetNumFrames();
  // This switch must agree with the size switch in ReadChannel. A kind given a larger sample here
  // would be copied beyond the range checked there.
  switch (channel->GetChannelKind()) {
  case XgmAnimChannel::EACT_DECOMP: FillFrom<XgmDecompAnimChannel, DecompMatrix>(channel, data, count); break;
  case XgmAnimChannel::EACT_MATRIX: FillFrom<XgmMatrixAnimChannel, TMatrix4<float>>(channel, data, count); break;
  case XgmAnimChannel::EACT_FLOAT: FillFrom<XgmFloatAnimChannel, float>(channel, data, count); break;
  case XgmAnimChannel::EACT_VECT3: FillFrom<XgmVect3AnimChannel, TVector3<float>>(channel, data, count); break;
  case XgmAnimChannel::EACT_VECT4: break; // no samples in the file
  }
}

} // namespace

// The result is also true when the file could not be loaded; false means that its content was
// refused and the animation emptied.
bool ReadXgmAnim(XgmAnim& anim, const file::Path& path) { return AnimFileReader(anim, path).Read(); }

XgmAnimLoader::XgmAnimLoader() {
  AddExtension(AddPooledLiteral(".xga"));
  AddExtension(AddPooledLiteral(".gga"));
}

bool XgmAnimLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  MemoryTag tag("xganim");
  XgmAnim* anim = rtti::downcast<XgmAnim*>(asset);
  file::Path filename(path);
  // The extension is replaced whichever registered one the path came with, so a ".gga" path reads
  // the ".xga" file of the same name.
  filename.SetExtension("xga");
  if (!ReadXgmAnim(*anim, filename))
    return false;
  const bool bOK = true;
  VIX_ASSERT(bOK);
  return true;
}

void XgmAnimLoader::DestroyAsset(asset::Asset* asset) {
  XgmAnim* anim = rtti::downcast<XgmAnim*>(asset);
  // The channels stay in the store after this, so pointers to them held elsewhere remain valid.
  // Loading the asset again makes new channels.
  anim->Empty();
}

} // namespace vix::lev2
