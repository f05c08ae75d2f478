// A program built with the RUNPATH "$ORIGIN/rp" that loads the RFC library
// once through the engine's search, as a program of its user does. The
// loader's tests copy it into folders of their own, with files planted in
// "rp" and in its subfolders.
//
// The environment gives KAVREL_TEST_LOAD_FILE (the library's name) and
// KAVREL_TEST_LOAD_OUTCOME (a file): the outcome is written there, "loaded
// <version>" or the failure's message.
#include <cstdlib>
#include <exception>
#include <fstream>

#include "kavrel/core/loader.h"
#include "kavrel/platform/text.h"

int main() {
  const char* out = std::getenv("KAVREL_TEST_LOAD_OUTCOME");
  const char* file = std::getenv("KAVREL_TEST_LOAD_FILE");
  if (out == nullptr || file == nullptr) return 2;
  kavrel::FKavrelDllFileName = kavrel::FromUtf8(file);
  std::ofstream outcome(out);
  try {
    kavrel::KavrelLoadLib();
    outcome << "loaded " << kavrel::FKavrelLibVersion;
  } catch (const std::exception& e) {
    outcome << e.what();
  }
  return 0;
}
