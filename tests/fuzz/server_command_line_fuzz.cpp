// The server's registration vector built from arbitrary process arguments
// and property values: at most 8 entries, null-terminated, each entry a
// zero-terminated text that is one switch followed by its value.
//
// Input: lines; the first six set IniDest, PROGID, GWHOST, GWSERV, SNC_LIB
// and SNC_MYNAME (a seventh, non-empty, sets RFC_TRACE); the rest of the
// input after a line "--" is the process's argument block ("\0"-separated,
// as /proc/self/cmdline holds it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_command_line.h"

using namespace kavrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n--\n");
  const std::string head = input.substr(0, split);
  const std::string block = split == std::string::npos ? std::string() : input.substr(split + 4);

  std::vector<std::u16string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] != '\0') continue;
    args.push_back(FromUtf8(block.substr(start, i - start)));
    start = i + 1;
  }
  if (start < block.size()) args.push_back(FromUtf8(block.substr(start)));
  detail::KavrelSetProcessArguments(args);

  std::vector<std::u16string> lines;
  start = 0;
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i == head.size() || head[i] == '\n') {
      lines.push_back(FromUtf8(head.substr(start, i - start)));
      start = i + 1;
    }
  }
  lines.resize(7);

  TKavrelServerCommandLineQM line;
  line.SetIniDest(lines[0]);
  line.SetPROGID(lines[1]);
  line.SetGWHOST(lines[2]);
  line.SetGWSERV(lines[3]);
  line.SetSNC_LIB(lines[4]);
  line.SetSNC_MYNAME(lines[5]);
  line.SetRFC_TRACE(!lines[6].empty());

  SAP_UC** argv = line.Argv();
  int count = 0;
  while (argv[count] != nullptr) {
    KAVREL_FUZZ_CHECK(count < 8);
    if (count > 0) {
      const std::u16string entry(argv[count]);
      KAVREL_FUZZ_CHECK(entry.size() >= 2 && entry[0] == u'-');
    }
    ++count;
  }
  KAVREL_FUZZ_CHECK(line.Argv() == argv);  // unchanged lines keep the vector
  detail::KavrelSetProcessArguments(std::nullopt);
  return 0;
}
