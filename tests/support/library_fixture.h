// A test suite whose objects need the stand-in library loaded: every
// connection, type code, library string and packed number depends on it.
#ifndef KAVREL_TESTS_LIBRARY_FIXTURE_H
#define KAVREL_TESTS_LIBRARY_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "test_env.h"

namespace kavrel::test {

// Loads the default stand-in once for the whole suite and holds an
// environment use until the suite ends.
class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseLibraryPath(StandInDir());
    KavrelInitialize();
  }
  static void TearDownTestSuite() { KavrelFinalize(); }
};

// The message of the engine exception an action throws, or
// "<no exception>".
inline std::u16string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKavrelExceptionQM& e) {
    return e.Message();
  }
  return u"<no exception>";
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_LIBRARY_FIXTURE_H
