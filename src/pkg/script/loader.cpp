#include "pkg/script/script.h"
#include "pkg/script/scriptasset.h"

#include "vix/kernel/debug.h"
#include "vix/mem/memmanager.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vix::script {

namespace {

constexpr size_t kMaxLine = 1023;
constexpr size_t kTextBuffer = 1024;
constexpr size_t kValueBuffer = 64;

// Splits a text into lines ending at LF, CR or CRLF; a line longer than
// kMaxLine is cut and its remainder read as the next line. The visitor gets
// each line and its number in the file (from 1; a cut line's remainder keeps
// the number of the line it was cut from).
template <typename Visit> void ForEachLine(const std::string& text, Visit&& visit) {
  size_t p = 0;
  int number = 1;
  while (p < text.size()) {
    size_t start = p;
    while (p < text.size() && text[p] != '\n' && text[p] != '\r' && p - start < kMaxLine)
      ++p;
    std::string line = text.substr(start, p - start);
    bool ended = false;
    if (p < text.size() && (text[p] == '\n' || text[p] == '\r')) {
      if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n')
        ++p;
      ++p;
      ended = true;
    }
    visit(line, number);
    if (ended)
      ++number;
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

// The file a script name reads.
std::string ScriptPath(ConstString name) { return std::string(name.data(), name.length()) + ".qsc"; }

// A statement that does not compile is left out, after the compiler's own
// message, with a line naming the script file and the statement's line (0: a
// statement of the loader's).
void ReportLeftOut(ConstString name, int line, const std::string& text) {
  vixprintf("ERROR: script <%s> line %d: the statement is left out: %.64s\n", ScriptPath(name).c_str(), line,
            text.c_str());
}

void AddEntry(ScriptTimeline& timeline, float time, const std::string& text, ConstString name, int line) {
  auto* script = new CompiledScript();
  IntrinsicNameResolver resolver;
  if (CompileScript(&resolver, ConstString(text.c_str(), text.size()), script)) {
    timeline.insert({time, script});
    return;
  }
  delete script;
  ReportLeftOut(name, line, text);
}

} // namespace

// A line of a script file that can give a statement, with what does not
// depend on the filter worked out once, when the file is read: a directive
// ("#!") goes to the filter at each load; a statement's time and text are
// taken as they stand unless they hold a variable ("$["), which the filter
// fills at each load. Comments, and lines whose time is no number and holds
// no variable, give no statement and are not kept.
struct ScriptLine {
  int number = 0; // in the file
  bool directive = false;
  // The directive after "#!", or the statement's text after its time.
  std::string text;
  bool textVaries = false;
  // The time as written, and as read when it holds no variable.
  std::string timeToken;
  bool timeVaries = false;
  float time = 0.0f;
};

// A script file as read: whether it opened and was read whole, and its lines
// that can give statements.
struct FileLines {
  bool opened = false;
  bool whole = true;
  std::vector<ScriptLine> lines;
  // Some line goes to the filter at each load (a directive, or a time or
  // text holding a variable).
  bool filtered = false;
};

// A statement of a load: its start time, its text and its line in the file
// (0: the loader's own).
struct TimedStatement {
  float time;
  std::string text;
  int line;
};

namespace {

bool HoldsVariable(const std::string& text) { return text.find("$[") != std::string::npos; }

// The line as ForEachStatement takes it; false when it can give no statement.
bool ParseLine(const std::string& line, int number, ScriptLine& parsed) {
  parsed.number = number;
  if (line.size() >= 2 && line[0] == '#' && line[1] == '!') {
    parsed.directive = true;
    parsed.text = line.substr(2);
    return true;
  }
  if (!line.empty() && line[0] == '#')
    return false;
  size_t p = 0;
  while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p])))
    ++p;
  size_t token_end = p;
  while (token_end < line.size() && !std::isspace(static_cast<unsigned char>(line[token_end])))
    ++token_end;
  parsed.timeToken = line.substr(p, token_end - p);
  parsed.timeVaries = HoldsVariable(parsed.timeToken);
  if (!parsed.timeVaries && !ReadTime(parsed.timeToken, parsed.time))
    return false;
  size_t rest = token_end;
  while (rest < line.size() && std::isspace(static_cast<unsigned char>(line[rest])))
    ++rest;
  parsed.text = line.substr(rest);
  parsed.textVaries = HoldsVariable(parsed.text);
  return true;
}

// The lines of the script file at `path`; its bytes also go to `text` when
// given.
FileLines ReadFileLines(const char* path, std::string* text = nullptr) {
  FileLines file;
  std::string content;
  stream::FileInputStream input(path);
  if (!input.GetFile().IsOpen())
    return file;
  file.opened = true;
  char block[4096];
  int got;
  while ((got = input.Read(block, int(sizeof(block)))) > 0)
    content.append(block, size_t(got));
  // The stream stops early when a read fails (a damaged disc): half a
  // script is not run.
  int length = 0;
  input.GetFile().GetLength(length);
  if (content.size() < size_t(length)) {
    file.whole = false;
    if (text != nullptr)
      *text = std::move(content);
    return file;
  }
  ForEachLine(content, [&](const std::string& line, int number) {
    ScriptLine parsed;
    if (!ParseLine(line, number, parsed))
      return;
    file.filtered = file.filtered || parsed.directive || parsed.timeVaries || parsed.textVaries;
    file.lines.push_back(std::move(parsed));
  });
  if (text != nullptr)
    *text = std::move(content);
  return file;
}

FileLines ReadLines(ConstString name) { return ReadFileLines(ScriptPath(name).c_str()); }

// The file's statements through the filter, in the file's order, each with
// its start time and line, and the final stop (line 0): add(time, text,
// line) for each. Prints the file's warning or error line first.
// The file's warning or error line is left out when `tell` is false (told
// already).
template <typename Add>
void ForEachStatement(const FileLines& file, ConstString name, IScriptFilter* filter, Add&& add, bool tell = true) {
  if (tell && !file.opened)
    vixprintf("WARNING: Script %s does not exist on disk! Did you convert assets?\n",
              std::string(name.data(), name.length()).c_str());
  else if (tell && !file.whole)
    vixprintf("ERROR: Script %s could not be read whole; it is left out\n",
              std::string(name.data(), name.length()).c_str());
  float largest = 0.0f;
  for (const ScriptLine& line : file.lines) {
    if (line.directive) {
      MemoryTag directive_tag("LoadScript.A");
      char statement_text[kTextBuffer + 1] = {};
      uint32_t statement_length = 0;
      WritableString statement(statement_text, kTextBuffer + 1, &statement_length);
      float time = 0.0f;
      filter->FilterDirective(ScriptSelfContext::GetContext(), ConstString(line.text.c_str(), line.text.size()),
                              time, statement);
      if (statement_length != 0) {
        add(time, std::string(statement_text, statement_length), line.number);
        if (time > largest)
          largest = time;
      }
      continue;
    }
    float time = line.time;
    if (line.timeVaries && !ReadTime(Preprocess(line.timeToken, filter), time))
      continue;
    if (line.textVaries) {
      std::string statement;
      {
        MemoryTag statement_tag("LoadScript.C");
        statement = Preprocess(line.text, filter);
      }
      MemoryTag entry_tag("LoadScript.D");
      add(time, statement, line.number);
    } else {
      MemoryTag entry_tag("LoadScript.D");
      add(time, line.text, line.number);
    }
    if (time > largest)
      largest = time;
  }
  add(largest, "Script:Stop()", 0);
}

// Resolves names as the intrinsic resolver does and notes each name asked
// for and what it found, in the order asked.
class RecordingResolver final : public ScriptNameResolver {
public:
  Object* Resolve(PieceString name) override {
    Object* object = mResolver.Resolve(name);
    names.emplace_back(name.data(), name.length());
    objects.push_back(object);
    return object;
  }
  std::vector<std::string> names;
  std::vector<Object*> objects;

private:
  IntrinsicNameResolver mResolver;
};

// Compiles the statements into the timeline as LoadScript does, the calls'
// slots numbered through the whole timeline; the recorder keeps each slot's
// name and object. True when every statement compiled.
bool CompileStatements(const std::vector<TimedStatement>& statements, ScriptTimeline& timeline,
                       RecordingResolver& recorder, ConstString name) {
  bool all = true;
  int slots = 0;
  for (const TimedStatement& statement : statements) {
    MemoryTag entry_tag("LoadScript.D");
    auto* script = new CompiledScript();
    script->SetSlotBase(slots);
    const size_t before = recorder.names.size();
    const bool compiled =
        CompileScript(&recorder, ConstString(statement.text.c_str(), statement.text.size()), script);
    // The compile resolves every name twice, first to count the calls: the
    // second half are the calls' names, in the order of their slots.
    const size_t resolved = recorder.names.size() - before;
    if (compiled && resolved == 2 * size_t(script->NumFunctions())) {
      const auto half = long(before + resolved / 2);
      recorder.names.erase(recorder.names.begin() + long(before), recorder.names.begin() + half);
      recorder.objects.erase(recorder.objects.begin() + long(before), recorder.objects.begin() + half);
      slots += script->NumFunctions();
      timeline.insert({statement.time, script});
      continue;
    }
    recorder.names.resize(before);
    recorder.objects.resize(before);
    all = false;
    if (compiled) {
      timeline.insert({statement.time, script});
    } else {
      delete script;
      ReportLeftOut(name, statement.line, statement.text);
    }
  }
  return all;
}

void DeleteTimeline(ScriptTimeline* timeline) {
  if (timeline == nullptr)
    return;
  for (auto& entry : *timeline)
    delete entry.second;
  delete timeline;
}

} // namespace

// A timeline compiled from a file's filtered statements (the key), with the
// name and class of the target of each of its calls, by slot.
struct SharedTimeline {
  SharedTimeline() = default;
  SharedTimeline(const SharedTimeline&) = delete;
  SharedTimeline& operator=(const SharedTimeline&) = delete;
  ~SharedTimeline() { DeleteTimeline(timeline); }
  std::string key;
  ScriptTimeline* timeline = new ScriptTimeline(EKEYPOLICY_MULTILUT);
  // By slot: the target's name taken apart, the first slot of the same name
  // (it finds the same object), and the class the target had when compiled.
  std::vector<IntrinsicNameResolver::Prepared> names;
  std::vector<size_t> first;
  std::vector<const object::ObjectClass*> classes;
};

// What is kept of a script file with its asset: its lines, read once, and
// the timelines compiled from them.
struct ScriptFileCache {
  bool read = false;
  // The file's warning or error line has been printed (once per file, as
  // the file is read once).
  bool told = false;
  FileLines file;
  // For a file that takes nothing from its filter, the statements every load
  // gives and their key, made at the first load of this reading.
  bool selected = false;
  std::vector<TimedStatement> statements;
  std::string key;
  // The first of the timelines whose key is that key, once found.
  SharedTimeline* match = nullptr;
  std::vector<std::unique_ptr<SharedTimeline>> timelines;

  // Keeps a new reading of the file, with nothing selected from it yet.
  void Keep(FileLines reading) {
    file = std::move(reading);
    read = true;
    selected = false;
    statements.clear();
    key.clear();
    match = nullptr;
  }
};

ScriptTimeline* LoadScript(ConstString name, IScriptFilter* filter) {
  MemoryTag tag("LoadScript");
  auto* timeline = new ScriptTimeline(EKEYPOLICY_MULTILUT);
  ForEachStatement(ReadLines(name), name, filter, [&](float time, const std::string& text, int line) {
    AddEntry(*timeline, time, text, name, line);
  });
  return timeline;
}

namespace {

// The shared timeline's targets found again for the current self object;
// false when a name finds nothing or an object of another class.
bool Bind(const SharedTimeline& shared, vector<Object*>& targets) {
  IntrinsicNameResolver resolver;
  targets.clear();
  targets.reserve(shared.names.size());
  for (size_t i = 0; i < shared.names.size(); ++i) {
    // A name met before in the timeline finds the same object.
    Object* object = shared.first[i] != i ? targets[shared.first[i]] : resolver.Find(shared.names[i]);
    if (object == nullptr || object->GetObjectClass() != shared.classes[i])
      return false;
    targets.push_back(object);
  }
  return true;
}

std::string Key(const std::vector<TimedStatement>& statements) {
  std::string key;
  // Each time by its bytes: the same time gives the same key, and no
  // formatting is paid for on every load.
  for (const TimedStatement& statement : statements) {
    char time[sizeof(statement.time)];
    std::memcpy(time, &statement.time, sizeof(time));
    key.append(time, sizeof(time));
    key += statement.text;
    key += '\n';
  }
  return key;
}

} // namespace

LoadedScript LoadSharedScript(ConstString name, IScriptFilter* filter) {
  LoadedScript loaded;
  const PieceString piece(name.data(), name.length());
  asset::AssetClass* clazz = ScriptAsset::GetClassStatic();
  asset::Asset* found = clazz->FindAsset(piece);
  // A file first met here is declared and loaded at once, as an asset its
  // level loads: one left pending would be loaded by whatever level loads
  // pending assets next, into that level's memory. A name no file answers
  // to declares nothing.
  if (found == nullptr && clazz->FindLoader(piece) != nullptr) {
    found = clazz->DeclareAsset(piece);
    if (found != nullptr && !found->Load())
      found = nullptr;
  }
  auto* asset = found != nullptr ? rtti::downcast<ScriptAsset*>(found) : nullptr;
  if (asset == nullptr || !asset->IsLoaded() || asset->GetMemory() != GetCurrentMemoryManager()) {
    loaded.own = LoadScript(name, filter);
    loaded.timeline = loaded.own;
    return loaded;
  }
  MemoryTag tag("LoadScript");
  ScriptFileCache& cache = asset->Cache();
  if (!cache.read)
    cache.Keep(ReadLines(name));
  std::vector<TimedStatement> selection;
  std::string selectionKey;
  if (!cache.selected) {
    ForEachStatement(
        cache.file, name, filter,
        [&](float time, const std::string& text, int line) { selection.push_back({time, text, line}); },
        !cache.told);
    cache.told = true;
    selectionKey = Key(selection);
    if (!cache.file.filtered) {
      cache.statements = std::move(selection);
      cache.key = std::move(selectionKey);
      cache.selected = true;
    }
  }
  const std::vector<TimedStatement>& statements = cache.selected ? cache.statements : selection;
  const std::string& key = cache.selected ? cache.key : selectionKey;
  SharedTimeline* match = cache.selected ? cache.match : nullptr;
  for (size_t i = 0; match == nullptr && i < cache.timelines.size(); ++i)
    if (cache.timelines[i]->key == key)
      match = cache.timelines[i].get();
  if (match != nullptr) {
    if (cache.selected)
      cache.match = match;
    if (Bind(*match, loaded.targets)) {
      loaded.timeline = match->timeline;
      return loaded;
    }
    // The names find other objects here: compiled for this load alone.
    loaded.targets.clear();
    loaded.own = new ScriptTimeline(EKEYPOLICY_MULTILUT);
    RecordingResolver recorder;
    CompileStatements(statements, *loaded.own, recorder, name);
    loaded.timeline = loaded.own;
    return loaded;
  }
  auto shared = std::make_unique<SharedTimeline>();
  shared->key = key;
  RecordingResolver recorder;
  if (!CompileStatements(statements, *shared->timeline, recorder, name)) {
    // A statement did not compile here; it may for another load.
    loaded.own = shared->timeline;
    shared->timeline = nullptr;
    loaded.timeline = loaded.own;
    return loaded;
  }
  shared->names.reserve(recorder.names.size());
  shared->first.reserve(recorder.names.size());
  for (size_t i = 0; i < recorder.names.size(); ++i) {
    size_t first = 0;
    while (recorder.names[first] != recorder.names[i])
      ++first;
    shared->first.push_back(first);
    shared->names.emplace_back(PieceString(recorder.names[i].c_str(), recorder.names[i].size()));
  }
  for (Object* object : recorder.objects)
    shared->classes.push_back(object->GetObjectClass());
  loaded.targets.reserve(recorder.objects.size());
  for (Object* object : recorder.objects)
    loaded.targets.push_back(object);
  loaded.timeline = shared->timeline;
  if (cache.selected)
    cache.match = shared.get();
  cache.timelines.push_back(std::move(shared));
  return loaded;
}

// The asset

ScriptAsset::ScriptAsset() : mpMemory(GetCurrentMemoryManager()) {}

ScriptAsset::~ScriptAsset() = default;

ScriptFileCache& ScriptAsset::Cache() {
  if (!mpCache)
    mpCache = std::make_unique<ScriptFileCache>();
  return *mpCache;
}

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
  // The file is read once: its lines are kept for the timelines when the
  // asset's memory is current (see LoadSharedScript), so that what a load
  // of the asset read (or failed to read) is what its scripts run.
  std::string content;
  FileLines file = ReadFileLines(path.c_str(), &content);
  if (!file.opened)
    return true;
  script_asset->GetText().Append(PieceString(content.data(), content.size()));
  if (script_asset->GetMemory() == GetCurrentMemoryManager()) {
    script_asset->Cache().Keep(std::move(file));
  }
  return true;
}

} // namespace vix::script

VIX_RTTI_IMPLEMENT(vix::script::ScriptAsset, "ScriptAsset");
