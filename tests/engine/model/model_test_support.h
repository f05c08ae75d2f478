// Shared pieces of the object model tests.
#ifndef KAVREL_TESTS_MODEL_TEST_SUPPORT_H
#define KAVREL_TESTS_MODEL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "test_env.h"

namespace kavrel::test {

// Suites whose objects need the stand-in library: type codes, library
// strings and packed numbers all depend on it.
class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseLibraryPath(StandInDir());
    KavrelInitialize();
  }
  static void TearDownTestSuite() { KavrelFinalize(); }
};

// The message of the engine exception an action throws.
inline std::u16string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKavrelExceptionQM& e) {
    return e.Message();
  }
  return u"<no exception>";
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_MODEL_TEST_SUPPORT_H
