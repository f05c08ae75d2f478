// Alias files with many aliases: listing the sections of an ini file,
// opening an alias file and reading every alias as the explorer does at
// start (the sections are indexed once per read of the file, so finding one
// does not scan the file from the top), and listing and reading the alias
// keys of the registry file (every registry access goes through the file's
// parsed copy, parsed again only when the file changed). Each should grow
// linearly with the number of aliases. Reading a registry file whose one
// key holds many values (parsing it, listing and reading every value)
// grows linearly with the number of values.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <string>

#include "kavrel/client/alias_list.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/text.h"

namespace {

using namespace kavrel;

// A private folder of the run, removed at its end.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "kavrel-alias-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return std::filesystem::path(name);
  }();
  return folder;
}

std::string AliasName(std::int64_t i) { return "ALIAS" + std::to_string(i); }

void BM_IniSections(benchmark::State& state) {
  const auto file = Folder() / ("aliases-" + std::to_string(state.range(0)) + ".ini");
  {
    std::ofstream out(file);
    for (std::int64_t i = 0; i < state.range(0); ++i) out << "[" << AliasName(i) << "]\nASHOST=h\nSYSNR=00\n";
  }
  IniFile ini(FromUtf8(file.string()));
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadSections());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniSections)->RangeMultiplier(4)->Range(1 << 12, 1 << 16)->Complexity(benchmark::oN);

// Open the storage and load every alias, each with the keys of a typical
// alias.
void BM_AliasFileOpen(benchmark::State& state) {
  const auto file = Folder() / ("open-" + std::to_string(state.range(0)) + ".ini");
  {
    std::ofstream out(file);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      out << "[" << AliasName(i) << "]\nTYPE=A\nASHOST=host" << i << "\nSYSNR=00\nCLIENT=001\nUSER=user\nLANG=EN\n\n";
    }
  }
  for (auto _ : state) {
    TKavrelFileAliasListQM list;
    list.SetFileName(FromUtf8(file.string()));
    list.Open();
    for (int i = 0; i < list.Count(); ++i) benchmark::DoNotOptimize(list.Aliases(i));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AliasFileOpen)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// What the registry alias storage does to read every alias: list the keys,
// then open each and read a value.
void BM_RegistryAliases(benchmark::State& state) {
  const auto dir = Folder() / ("reg-" + std::to_string(state.range(0)));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "registry.reg");
    out << "REGEDIT4\n";
    for (std::int64_t i = 0; i < state.range(0); ++i)
      out << "\n[HKEY_CURRENT_USER\\Software\\Quillmont\\Kavrel\\Aliases\\" << AliasName(i)
          << "]\n\"ASHOST\"=\"h\"\n\"SYSNR\"=\"00\"\n";
  }
  ::setenv("KAVREL_REGISTRY_DIR", dir.c_str(), 1);
  for (auto _ : state) {
    TKavrelRegistryQM reg;
    reg.OpenKeyReadOnly(u"Software\\Quillmont\\Kavrel\\Aliases");
    for (const auto& name : reg.GetKeyNames()) {
      TKavrelRegistryQM alias;
      alias.OpenKeyReadOnly(u"Software\\Quillmont\\Kavrel\\Aliases\\" + name);
      benchmark::DoNotOptimize(alias.ReadString(u"ASHOST"));
    }
  }
  ::unsetenv("KAVREL_REGISTRY_DIR");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegistryAliases)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity(benchmark::oN);

// A key with many values: the file changed on disk before each round (so
// it is parsed again; its time stamp set back a minute, so that the reads
// trust it instead of confirming it by its contents, as they do within a
// second of a change), then its values listed and each read.
void BM_RegistryValuesOfOneKey(benchmark::State& state) {
  const auto dir = Folder() / ("values-" + std::to_string(state.range(0)));
  std::filesystem::create_directories(dir);
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q]\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "\"V" + std::to_string(i) + "\"=\"value\"\n";
  ::setenv("KAVREL_REGISTRY_DIR", dir.c_str(), 1);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(dir / "registry.reg") << text << "\"Round\"=dword:" << ++round % 2 << "\n";
    const timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, (dir / "registry.reg").c_str(), past, 0);
    state.ResumeTiming();
    TKavrelRegistryQM reg;
    reg.OpenKeyReadOnly(u"Software\\Q");
    for (const auto& name : reg.GetValueNames()) benchmark::DoNotOptimize(reg.ReadString(name));
  }
  ::unsetenv("KAVREL_REGISTRY_DIR");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegistryValuesOfOneKey)->RangeMultiplier(4)->Range(1 << 12, 1 << 16)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
