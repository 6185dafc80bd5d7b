#include "pkg/script/script.h"
#include "pkg/script/scriptasset.h"

#include "vix/kernel/debug.h"
#include "vix/mem/memmanager.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cctype>
#include <string>

namespace vix::script {

namespace {

constexpr size_t kMaxLine = 1023;
constexpr size_t kTextBuffer = 1024;
constexpr size_t kValueBuffer = 64;

// Splits a text into lines ending at LF, CR or CRLF; a line longer than
// kMaxLine is cut and its remainder read as the next line.
template <typename Visit> void ForEachLine(const std::string& text, Visit&& visit) {
  size_t p = 0;
  while (p < text.size()) {
    size_t start = p;
    while (p < text.size() && text[p] != '\n' && text[p] != '\r' && p - start < kMaxLine)
      ++p;
    std::string line = text.substr(start, p - start);
    if (p < text.size() && (text[p] == '\n' || text[p] == '\r')) {
      if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n')
        ++p;
      ++p;
    }
    visit(line);
  }
}

// Replaces every closed "$[name]" with the filter's value; the result is cut
// to the buffer's capacity.
std::string Preprocess(const std::string& text, IScriptFilter* filter) {
  std::string out;
  size_t p = 0;
  for (;;) {
    size_t open = text.find("$[", p);
    if (open == std::string::npos)
      break;
    size_t close = text.find(']', open + 2);
    if (close == std::string::npos) {
      vixprintf("ERROR: Script variable was never closed: %s\n", text.substr(0, 64).c_str());
      break;
    }
    char value_text[kValueBuffer + 1] = {};
    uint32_t value_length = 0;
    WritableString value(value_text, kValueBuffer + 1, &value_length);
    std::string name = text.substr(open + 2, close - open - 2);
    filter->FilterVariable(ScriptSelfContext::GetContext(),
                           AddPooledString(PieceString(name.c_str(), name.size())), value);
    out.append(text, p, open - p);
    out.append(value_text, value_length);
    p = close + 1;
  }
  out.append(text, p, std::string::npos);
  if (out.size() > kTextBuffer)
    out.resize(kTextBuffer);
  return out;
}

// The start time, read by the text reader; false unless the whole token is a
// number.
bool ReadTime(const std::string& token, float& time) {
  stream::StringInputStream input(PieceString(token.c_str(), token.size()));
  reflect::serialize::XMLDeserializer reader(input);
  reader.SetQuiet(true); // a line whose time is no number is skipped silently
  return reader.Deserialize(time);
}

void AddEntry(ScriptTimeline& timeline, float time, const std::string& text) {
  auto* script = new CompiledScript();
  IntrinsicNameResolver resolver;
  if (CompileScript(&resolver, ConstString(text.c_str(), text.size()), script))
    timeline.insert({time, script});
  else
    delete script;
}

} // namespace

ScriptTimeline* LoadScript(ConstString name, IScriptFilter* filter) {
  MemoryTag tag("LoadScript");
  auto* timeline = new ScriptTimeline(EKEYPOLICY_MULTILUT);
  float largest = 0.0f;
  std::string path(name.data(), name.length());
  path += ".qsc";
  std::string content;
  {
    stream::FileInputStream input(path.c_str());
    if (!input.GetFile().IsOpen()) {
      vixprintf("WARNING: Script %s does not exist on disk! Did you convert assets?\n",
                std::string(name.data(), name.length()).c_str());
    } else {
      char block[4096];
      int got;
      while ((got = input.Read(block, int(sizeof(block)))) > 0)
        content.append(block, size_t(got));
      // The stream stops early when a read fails (a damaged disc): half a
      // script is not run.
      int length = 0;
      input.GetFile().GetLength(length);
      if (content.size() < size_t(length)) {
        vixprintf("ERROR: Script %s could not be read whole; it is left out\n",
                  std::string(name.data(), name.length()).c_str());
        content.clear();
      }
    }
  }
  ForEachLine(content, [&](const std::string& line) {
    if (line.size() >= 2 && line[0] == '#' && line[1] == '!') {
      MemoryTag directive_tag("LoadScript.A");
      char statement_text[kTextBuffer + 1] = {};
      uint32_t statement_length = 0;
      WritableString statement(statement_text, kTextBuffer + 1, &statement_length);
      float time = 0.0f;
      std::string directive = line.substr(2);
      filter->FilterDirective(ScriptSelfContext::GetContext(),
                              ConstString(directive.c_str(), directive.size()), time, statement);
      if (statement_length != 0) {
        AddEntry(*timeline, time, std::string(statement_text, statement_length));
        if (time > largest)
          largest = time;
      }
      return;
    }
    if (!line.empty() && line[0] == '#')
      return;
    size_t p = 0;
    while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p])))
      ++p;
    size_t token_end = p;
    while (token_end < line.size() && !std::isspace(static_cast<unsigned char>(line[token_end])))
      ++token_end;
    float time = 0.0f;
    if (!ReadTime(Preprocess(line.substr(p, token_end - p), filter), time))
      return;
    size_t rest = token_end;
    while (rest < line.size() && std::isspace(static_cast<unsigned char>(line[rest])))
      ++rest;
    std::string statement;
    {
      MemoryTag statement_tag("LoadScript.C");
      statement = Preprocess(line.substr(rest), filter);
    }
    MemoryTag entry_tag("LoadScript.D");
    AddEntry(*timeline, time, statement);
    if (time > largest)
      largest = time;
  });
  AddEntry(*timeline, largest, "Script:Stop()");
  return timeline;
}

// The asset

namespace {

ScriptAssetLoader& Loader() {
  static ScriptAssetLoader sLoader;
  return sLoader;
}

} // namespace

void ScriptAsset::Describe() {
  static asset::FileAssetNamer sNamer(AddPooledLiteral(""));
  GetClassStatic()->AddLoader(&Loader());
  GetClassStatic()->SetAssetNamer(&sNamer);
  GetClassStatic()->RegisterTypeName("script");
}

ScriptAssetLoader::ScriptAssetLoader() { AddExtension(AddPooledLiteral(".qsc")); }

bool ScriptAssetLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  MemoryTag tag("ScriptAsset");
  auto* script_asset = rtti::downcast<ScriptAsset*>(asset);
  stream::FileInputStream input(path.c_str());
  if (!input.GetFile().IsOpen())
    return true;
  char block[128];
  int got;
  while ((got = input.Read(block, int(sizeof(block)))) > 0)
    script_asset->GetText().Append(PieceString(block, size_t(got)));
  return true;
}

} // namespace vix::script

VIX_RTTI_IMPLEMENT(vix::script::ScriptAsset, "ScriptAsset");
