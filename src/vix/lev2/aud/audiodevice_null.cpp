/*
 * Stands in for a real audio device by keeping time without playing any sound. Loading builds a
 * table of named marker times and a length for the stream; playing takes a playback from a fixed
 * pool and lists it in mUsed; Update moves each clock on and gives back playbacks that run past
 * their length. The stream's device pointer owns the loaded data and playbacks only borrow it, so
 * the data must be detached from every playback before it is deleted.
 */
#include "vix/lev2/aud/audiodevice_null.h"

#include "vix/file/endian.h"
#include "vix/file/file.h"
#include "vix/file/file_env.h"
#include "vix/file/path.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiostream.h"

#include <cstring>
#include <memory>
#include <string>

namespace vix::lev2 {

namespace {
// ReadMarkers refuses longer names. Its buffer has one byte more, already zero, so a name of
// exactly 8 bytes is still terminated.
constexpr int kMaxMarkerName = 8;

// Reads n bytes when the file still holds them.
bool ReadBytes(CFile& file, void* out, int n) {
  // The sum is made in 64 bits so that a huge n cannot wrap round. At position 10 of a 12-byte
  // file, n = 4 gives 14 and fails before anything is read.
  if (n < 0 || int64_t(file.GetUserPos()) + n > int64_t(file.miFileLen))
    return false;
  return n == 0 || file.Read(out, n) == EFEC_FILE_OK;
}

bool ReadInt(CFile& file, int32_t& out) {
  if (!ReadBytes(file, &out, 4))
    return false;
  SwapIfNeeded32(out);
  return true;
}

bool ReadFloat(CFile& file, float& out) {
  if (!ReadBytes(file, &out, 4))
    return false;
  SwapIfNeeded32(out);
  return true;
}
} // namespace

AudioDeviceNULL::AudioDeviceNULL() {}

// The marker file holds a count, then for each marker a float time, an int name length and the
// name bytes without a terminator. A bad entry ends the reading, but the markers before it are
// kept and still set the length. Without a marker file the length set by the caller stands.
void AudioDeviceNULL::ReadMarkers(NullStreamData& data, const PieceString& pathText) {
  EndianContext endian;
  endian.mbSwap = false;
  file::Path path(pathText);
  path.SetExtension("mkr");
  if (!CFileEnv::DoesFileExist(path))
    return;
  CFile file(path, EFM_READ);
  if (!file.IsOpen())
    return;
  float largest = 0.0f;
  int32_t count = 0;
  const char* problem = nullptr;
  if (!ReadInt(file, count) || count < 0) {
    problem = "a missing or negative marker count";
  } else {
    for (int32_t i = 0; i < count; ++i) {
      float time = 0.0f;
      int32_t length = 0;
      char name[kMaxMarkerName + 1] = {};
      if (!ReadFloat(file, time) || !ReadInt(file, length)) {
        problem = "more markers than the file holds";
        break;
      }
      if (length < 0 || length > kMaxMarkerName) {
        problem = "a marker name length outside 0..8";
        break;
      }
      if (!ReadBytes(file, name, length)) {
        problem = "more markers than the file holds";
        break;
      }
      vixprintf("StreamMarker<%d> time<%f> name<%s>\n", i, double(time), name);
      // Starting from zero, the largest time never goes negative, so the length is at least 3
      // seconds. Markers at 1.5 and 4.0 give 7.0.
      if (time > largest)
        largest = time;
      data.mMarkers.insert(Char8(name), time);
    }
  }
  if (problem != nullptr)
    vixprintf("WARNING: marker file <%s>: %s; %d markers kept\n", path.c_str(), problem,
              int(data.mMarkers.size()));
  file.Close();
  data.mfLength = largest + 3.0f;
}

bool AudioDeviceNULL::DoLoadStream(AudioStream* stream, const PieceString& path) {
  // The stream gets its data once the markers are read: a marker file that
  // stops the load (two markers of one name) leaves nothing behind.
  stream->SetDeviceData(nullptr);
  std::unique_ptr<NullStreamData> data(new NullStreamData());
  data->mfLength = 3.0f;
  const std::string text(path.data(), path.length());
  // A path with "streams" anywhere in it skips the marker file and keeps the 3 second length.
  if (text.find("streams") == std::string::npos)
    ReadMarkers(*data, path);
  // END takes its time from the final length, so it has to follow ReadMarkers.
  data->mMarkers.insert(Char8("END"), data->mfLength);
  stream->SetDeviceData(data.release());
  return true;
}

// Playbacks of this stream are detached, not stopped: they stay in mUsed until DoStopStream,
// because Update ends only those that have data.
void AudioDeviceNULL::DestroyStream(AudioStream* stream) {
  NullStreamData* data = static_cast<NullStreamData*>(stream->GetDeviceData());
  if (data == nullptr)
    return;
  for (int i = 0; i < mUsed.size(); ++i)
    if (mUsed[i]->mpData == data)
      mUsed[i]->mpData = nullptr;
  stream->SetDeviceData(nullptr);
  delete data;
}

void AudioDeviceNULL::GetStreamMarkers(AudioStream* stream, AudioStreamMarkerMap& markers) {
  const NullStreamData* data = static_cast<const NullStreamData*>(stream->GetDeviceData());
  if (data == nullptr)
    return;
  // Entries are added to what the caller's map already holds; it is not cleared first.
  for (const auto& entry : data->mMarkers)
    markers.insert(std::make_pair(AddPooledString(entry.first.c_str()), entry.second));
}

// Only the clock moves here. A time beyond the stream's length takes effect in the next Update,
// which then ends the playback.
void AudioDeviceNULL::SetStreamTime(AudioStreamHandle handle, float seconds) {
  if (handle != nullptr)
    static_cast<NullStreamPlayback*>(handle)->mfElapsed = seconds;
}

float AudioDeviceNULL::GetStreamTime(AudioStreamHandle handle) {
  if (handle == nullptr)
    return -1.0f;
  return static_cast<NullStreamPlayback*>(handle)->mfElapsed;
}

float AudioDeviceNULL::GetStreamPlaybackLength(AudioStreamHandle handle) {
  CheckpointScope scope("AudioDeviceWII::GetStreamPlaybackLength");
  const NullStreamPlayback* pb = static_cast<const NullStreamPlayback*>(handle);
  // A playback whose stream was destroyed has no data left, so it gets the same fixed answer as a
  // null handle.
  if (pb == nullptr || pb->mpData == nullptr)
    return 5.0f;
  return pb->mpData->mfLength;
}

AudioStreamHandle AudioDeviceNULL::DoPlayStream(AudioStream* stream) {
  NullStreamPlayback* pb = mStreamPool.allocate();
  if (pb == nullptr) {
    vixprintf("WARNING: AudioDeviceNULL::DoPlayStream: all %d stream handles are in use\n", kmaxstreams);
    return nullptr;
  }
  mUsed.push_back(pb);
  // Pool entries are used again, so the clock and the data pointer must both be set on each play.
  pb->mfElapsed = 0.0f;
  pb->mpData = static_cast<NullStreamData*>(stream->GetDeviceData());
  return pb;
}

void AudioDeviceNULL::Update(float dt) {
  // Ended playbacks are collected first because ReturnHandle erases from mUsed, which would shift
  // entries under the loop above. The test is strict: a playback exactly at its length lives on
  // until the next step.
  fixedvector<NullStreamPlayback*, kmaxstreams> ended;
  for (int i = 0; i < mUsed.size(); ++i) {
    NullStreamPlayback* pb = mUsed[i];
    pb->mfElapsed += dt;
    if (pb->mpData != nullptr && pb->mfElapsed > pb->mpData->mfLength)
      ended.push_back(pb);
  }
  for (int i = 0; i < ended.size(); ++i)
    ReturnHandle(ended[i]);
}

// The playback must be in mUsed, since the result of the search is erased without a test for the
// end. Both callers take theirs from that list.
void AudioDeviceNULL::ReturnHandle(NullStreamPlayback* pb) {
  mStreamPool.deallocate(pb);
  auto it = mUsed.begin();
  while (it != mUsed.end() && *it != pb)
    ++it;
  mUsed.erase(it);
}

// The handle is looked up in mUsed before it is used, so null or a handle no longer listed there
// does nothing.
void AudioDeviceNULL::DoStopStream(AudioStreamHandle handle) {
  fixedvector<NullStreamPlayback*, kmaxstreams> stopped;
  for (int i = 0; i < mUsed.size(); ++i)
    if (mUsed[i] == handle)
      stopped.push_back(mUsed[i]);
  for (int i = 0; i < stopped.size(); ++i) {
    stopped[i]->mpData = nullptr;
    ReturnHandle(stopped[i]);
  }
}

} // namespace vix::lev2
