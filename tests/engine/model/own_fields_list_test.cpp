// A program's own fields list (no parameter or table behind it) used before
// anything has bound the RFC library: its values read and write as they do
// once a connection has existed, or the use fails naming the library that
// is missing. The library is bound once per process, so each check runs in
// a process started afresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/model/field.h"
#include "kavrel/platform/text.h"
#include "test_env.h"

namespace kavrel {
namespace {

struct OwnValueCase {
  const char* what;
  TKavrelDataTypeQM type;
  std::uint32_t length;  // characters of C and N, bytes of P and X; 0: the type's own size
  std::int32_t decimals;
  std::u16string written;
  std::u16string read;
  // Packed numbers convert in the library; the kind of a string's type code
  // depends on the library's version.
  bool needsLibrary;
};

const OwnValueCase kOwnValueCases[] = {
    {"CHAR5", dtCharQM, 5, 0, u"ab", u"ab", false},
    {"NUMC5", dtNumQM, 5, 0, u"42", u"00042", false},
    {"DATE", dtDateQM, 0, 0, u"01/31/2024", u"01/31/2024", false},
    {"TIME", dtTimeQM, 0, 0, u"23:59:59", u"23:59:59", false},
    {"FLOAT", dtFloatQM, 0, 0, u"1.5", u"1.5", false},
    {"INT", dtIntQM, 0, 0, u"-7", u"-7", false},
    // The bytes of the text, read back one character a byte (trailing zeros
    // dropped).
    {"RAW", dtByteQM, 2 * KAVREL_SAP_UC_SIZE, 0, u"ab",
     KAVREL_SAP_UC_SIZE == 1 ? std::u16string(u"ab") : std::u16string(u"a\0b", 3), false},
    {"packed P(5) with 2 decimals", dtBCDQM, 5, 2, u"1.5", u"1.5", true},
    {"STRING", dtStringQM, 0, 0, u"some text", u"some text", true},
};

// A text for a fault line: U+0000 as "\0", which would end the line.
std::string Shown(const std::u16string& text) {
  std::string shown;
  for (char16_t c : text) shown += c == 0 ? std::string("\\0") : ToUtf8(std::u16string(1, c));
  return shown;
}

constexpr char16_t kMissingLibrary[] = u"libkavrel_no_such_rfc_library.so";

// Writes and reads each case in a list of the program's own; gives what
// went otherwise than expected, one line per case, or nothing.
std::string OwnValueFaults(bool libraryLoads) {
  std::string faults;
  for (const OwnValueCase& c : kOwnValueCases) {
    TKavrelFieldsListQM list(nullptr);
    TKavrelFieldQM* field = list.AddField();
    field->SetName(u"F");
    field->SetDataType(c.type);
    if (c.length != 0) {
      if (c.type == dtCharQM || c.type == dtNumQM) {
        field->SetCharacterSize(c.length);
      } else {
        field->SetDataSize(c.length);
      }
    }
    field->SetDecimals(c.decimals);
    std::u16string read;
    std::u16string failure;
    try {
      field->SetAsString(c.written);
      read = field->AsString();
    } catch (const EKavrelExceptionQM& e) {
      failure = e.Message();
    } catch (const std::exception& e) {
      failure = u"other: " + FromUtf8(e.what());
    }
    if (!libraryLoads && c.needsLibrary) {
      // The load's own message, which names the library it looked for.
      if (!failure.starts_with(u"Could not initialize Kavo engine.") ||
          failure.find(kMissingLibrary) == std::u16string::npos) {
        faults += std::string(c.what) + ": refused with \"" + Shown(failure) + "\", read \"" + Shown(read) + "\"\n";
      }
    } else if (!failure.empty() || read != c.read) {
      faults += std::string(c.what) + ": read \"" + Shown(read) + "\", failure \"" + Shown(failure) + "\"\n";
    }
  }
  return faults;
}

// Ends a checking process: the faults go to its error output, where the
// death test shows them.
[[noreturn]] void ExitWith(const std::string& faults) {
  std::fputs(faults.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(faults.empty() ? 0 : 1);
}

TEST(OwnFieldsList, ValuesNeedNoConnectionBeforeThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing bound yet
  // The library loads: everything as after a connection, also once an
  // unloading last use has taken the library away again.
  EXPECT_EXIT(
      {
        test::ScopedEnv path("LD_LIBRARY_PATH", test::StandInDir().string());
        std::string faults = OwnValueFaults(true);
        if (FKavrelhDll == nullptr) faults += "the conversions did not bind the library\n";
        FKavrelEnableUnload = true;
        KavrelInitialize();
        KavrelFinalize();
        if (FKavrelInitialized) faults += "the last use did not unload the library\n";
        faults += OwnValueFaults(true);
        ExitWith(faults);
      },
      ::testing::ExitedWithCode(0), "");
  // No library: what needs none works, the rest fails naming the library.
  // A connection loads the library when it is constructed, not when it
  // opens: its construction fails the same way (the guide constructs
  // connections inside the try block for that).
  EXPECT_EXIT(
      {
        FKavrelDllFileName = kMissingLibrary;
        std::string faults = OwnValueFaults(false);
        try {
          TKavrelClientConnectionQM connection;
          faults += "a connection was constructed without the library\n";
        } catch (const EKavrelExceptionQM& e) {
          if (e.Message().find(kMissingLibrary) == std::u16string::npos)
            faults += "constructing a connection failed with \"" + ToUtf8(e.Message()) + "\"\n";
        }
        ExitWith(faults);
      },
      ::testing::ExitedWithCode(0), "");
  // The same table, read in this process after a use of the environment.
  test::UseLibraryPath(test::StandInDir());
  KavrelInitialize();
  EXPECT_EQ(OwnValueFaults(true), "");
  KavrelFinalize();
}

}  // namespace
}  // namespace kavrel
