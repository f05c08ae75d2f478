// kavrel_call run as a user runs it, for the value tests of this folder:
// the demo system's password on its input, in the C locale, with the
// stand-in library; its output (standard error too) and exit status.
#ifndef KAVREL_TESTS_COMPONENTS_DATASETS_CALL_TOOL_RUN_H
#define KAVREL_TESTS_COMPONENTS_DATASETS_CALL_TOOL_RUN_H

#if defined(KAVREL_CALL_TOOL)
#include <cstdio>
#include <string>

#include "kavrel/platform/text.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

// Z_KV_ECHO_ALL_TYPES called with the arguments (NAME=VALUE, quoted).
inline std::string RunCallTool(const std::string& AArguments, int& AStatus) {
  const std::string command = "cd '" KAVREL_SOURCE_DIR "' && echo '" + ToUtf8(RFCSIM_DEMO_PASSWORD) +
                              "' | LC_ALL=C LD_LIBRARY_PATH='" + test::StandInDir().string() + "' '" KAVREL_CALL_TOOL
                              "' Z_KV_ECHO_ALL_TYPES " + AArguments + " 2>&1";
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  AStatus = ::pclose(pipe);
  return output;
}

}  // namespace kavrel::test

#endif
#endif  // KAVREL_TESTS_COMPONENTS_DATASETS_CALL_TOOL_RUN_H
