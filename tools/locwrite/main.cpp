// locwrite <language list> <output folder>: the engine's language files from
// readable sources (see loc_source.h). A line that cannot be understood is
// reported as "ERROR: <file>: line N: ..." with exit code 1 and nothing is
// written (2 for bad usage).
#include "loc_source.h"

#include <cstdio>
#include <fstream>

namespace {

int Fail(const std::string& file, const std::string& error) {
  std::fprintf(stderr, "ERROR: %s: %s\n", file.c_str(), error.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: locwrite <language list> <output folder>\n");
    return 2;
  }
  const std::string listPath = argv[1];
  std::ifstream listIn(listPath);
  if (!listIn)
    return Fail(listPath, "cannot open the file");
  std::vector<std::string> codes;
  std::string error;
  if (!vixtools::ParseLanguageList(listIn, codes, error))
    return Fail(listPath, error);
  const size_t slash = listPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : listPath.substr(0, slash + 1);
  std::vector<vixtools::LocLanguage> languages;
  for (const std::string& code : codes) {
    const std::string sourcePath = folder + code + ".txt";
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in)
      return Fail(sourcePath, "cannot open the file");
    vixtools::LocLanguage language{code, {}};
    if (!vixtools::ParseLocSource(in, language.texts, error))
      return Fail(sourcePath, error);
    languages.push_back(std::move(language));
  }
  std::vector<vixtools::LocFile> files;
  if (!vixtools::BuildLocFiles(languages, files, error))
    return Fail(listPath, error);
  for (const vixtools::LocFile& file : files) {
    const std::string name = std::string(argv[2]) + "/" + file.name;
    std::ofstream out(name, std::ios::binary);
    out.write(file.bytes.data(), std::streamsize(file.bytes.size()));
    if (!out)
      return Fail(name, "cannot write the file");
  }
  return 0;
}
