/*
 * Reads a line-based animation description into an XgaAnim and turns that into the bytes of a
 * chunk file. ParseAnimDescription fills the frame count, two channel lists and the static pose,
 * and WriteAnim lays them out as a "header" chunk of records and an "animdata" chunk of sample
 * floats. Texts go to the writer's string table, so the records hold only offsets. BuildAnim needs
 * a filled XgaAnim; a failed parse leaves whatever was read before the bad line.
 */
#include "anim_description.h"

#include "description_lines.h"


namespace vixtools {

namespace {

// Words are split at whitespace, so an empty text cannot be written directly and "-" stands in for
// it.
std::string Text(const std::string& word) { return word == "-" ? std::string() : word; }

} // namespace

void WriteAnim(const XgaAnim& anim, ChunkWriter& writer) {
  writer.SetType("xga");
  ChunkWriter::Bytes animdata;
  ChunkWriter::Bytes header;
  ChunkWriter::PutInt(header, anim.frames);
  ChunkWriter::PutInt(header, 0);
  for (const auto& list : anim.lists) {
    ChunkWriter::PutInt(header, int32_t(list.size()));
    for (const XgaChannel& channel : list) {
      ChunkWriter::PutInt(header, writer.AddString(channel.className));
      ChunkWriter::PutInt(header, writer.AddString(channel.object));
      ChunkWriter::PutInt(header, writer.AddString(channel.name));
      ChunkWriter::PutInt(header, writer.AddString(channel.usage));
      // A channel without samples (four-vector channels) points at the start,
      // which lies inside "animdata" whenever any channel has samples.
      const int32_t next = channel.samples.empty() ? 0 : int32_t(animdata.size());
      // The offset is taken before this channel's samples are appended. With 8 floats in the first
      // channel and 3 in the second, the offsets are 0 and 32. Samples are appended even when an
      // explicit offset is given, so they still move the default for later channels.
      ChunkWriter::PutInt(header, channel.offset >= 0 ? channel.offset : next);
      for (float value : channel.samples)
        ChunkWriter::PutFloat(animdata, value);
    }
  }
  ChunkWriter::PutInt(header, int32_t(anim.pose.size()));
  for (const XgaPoseEntry& entry : anim.pose) {
    ChunkWriter::PutInt(header, writer.AddString(entry.joint));
    for (float value : entry.values)
      ChunkWriter::PutFloat(header, value);
  }
  writer.AddChunk("header") = header;
  writer.AddChunk("animdata") = animdata;
}

ChunkWriter::Bytes BuildAnim(const XgaAnim& anim) {
  ChunkWriter writer;
  WriteAnim(anim, writer);
  return writer.Build();
}

bool ParseAnimDescription(std::istream& in, XgaAnim& anim, std::string& error) {
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  int list = 0;
  // Points into one of the vectors in anim.lists, where push_back may move the elements, so it is
  // set anew after each insertion.
  XgaChannel* channel = nullptr;
  while (lines.Next(keyword, words)) {
    std::string word;
    if (keyword == "frames") {
      if (!(words >> word) || !ParseInt(word, anim.frames))
        return lines.Fail(error, "frames needs a count");
    } else if (keyword == "list") {
      int32_t number = 0;
      if (!(words >> word) || !ParseInt(word, number) || (number != 1 && number != 2))
        return lines.Fail(error, "list needs 1 or 2");
      list = number - 1;
      // Forces a new channel line before the next offset or sample, which would otherwise still
      // reach a channel of the previous list.
      channel = nullptr;
    } else if (keyword == "channel") {
      XgaChannel made;
      std::string object, name;
      if (!(words >> made.className >> object >> name >> made.usage))
        return lines.Fail(error, "channel needs a class, an object, a name and a usage");
      made.object = Text(object);
      made.name = Text(name);
      made.usage = Text(made.usage);
      anim.lists[list].push_back(made);
      channel = &anim.lists[list].back();
    } else if (keyword == "offset") {
      if (channel == nullptr)
        return lines.Fail(error, "offset before any channel");
      // Negative values are refused because WriteAnim reads them as "no explicit offset".
      if (!(words >> word) || !ParseInt(word, channel->offset) || channel->offset < 0)
        return lines.Fail(error, "offset needs a byte offset");
    } else if (keyword == "sample") {
      if (channel == nullptr)
        return lines.Fail(error, "sample before any channel");
      float value = 0.0f;
      // Several sample lines may follow one channel; their floats join in order.
      while (words >> word) {
        if (!ParseFloat(word, value))
          return lines.Fail(error, "not a number: " + word);
        channel->samples.push_back(value);
      }
    } else if (keyword == "pose") {
      XgaPoseEntry entry;
      if (!(words >> entry.joint))
        return lines.Fail(error, "pose needs a joint name");
      for (float& value : entry.values)
        if (!(words >> word) || !ParseFloat(word, value))
          return lines.Fail(error, "pose needs eight numbers after the joint name");
      anim.pose.push_back(entry);
    } else {
      return lines.Fail(error, "unknown keyword " + keyword);
    }
  }
  return true;
}

} // namespace vixtools
