// What the wrappers decide from the library's answers, with the entry
// points replaced by fakes.
#include <gtest/gtest.h>

#include <thread>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "kavrel/util/string_builder.h"
#include "library_fixture.h"
#include "wrappers_support.h"

namespace kavrel {
namespace {

using test::ScopedValue;
using Calls = TKavrelLibraryCallsQM;

// Runs f and expects a native exception with expectedCode, which is RFC_FAILURE by default, then
// returns its message. If f returns normally, a failure is recorded and the result is empty. Other
// exception types are not caught here.
template <class F>
std::u16string NativeMessage(F&& f, int expectedCode = RFC_FAILURE) {
  try {
    f();
  } catch (const EKavrelNativeExceptionQM& e) {
    EXPECT_EQ(e.RFCCode(), expectedCode);
    return e.Message();
  }
  ADD_FAILURE() << "no native exception";
  return u"";
}

int g_delLineResult;
// Returns whatever g_delLineResult holds, so one test can drive all three outcomes.
int FakeDelLine(ITAB_H, std::uint32_t) { return g_delLineResult; }

// A result of 0 passes. A result of 1 is reported as a missing row and -1 as a failed delete, each
// as a native exception with RFC_FAILURE.
TEST(TableWrappers, DelLineTellsMissingRowFromFailedDelete) {
  ScopedValue<TKavrelitDelLineQM> fake(kavrel::itDelLine, &FakeDelLine);
  g_delLineResult = 0;
  EXPECT_NO_THROW(Calls::itDelLine(nullptr, 1));
  g_delLineResult = 1;
  EXPECT_EQ(NativeMessage([] { Calls::itDelLine(nullptr, 1); }), u"itDelLine: Row does not exists.");
  g_delLineResult = -1;
  EXPECT_EQ(NativeMessage([] { Calls::itDelLine(nullptr, 1); }), u"itDelLine: Cannot delete Line.");
}

void* FakeNoRow(ITAB_H, std::uint32_t) { return nullptr; }

// The record size is 1u << 30 bytes, so the check must come from the null row itself and not from
// any read of it.
TEST(TableWrappers, MissingRowIsRaisedWithoutReadingIt) {
  ScopedValue<TKavrelitGetLineQM> fake(kavrel::itGetLine, &FakeNoRow);
  // A record size that would read far past anything if the null row were read.
  EXPECT_EQ(NativeMessage([] { Calls::itGetLine(nullptr, 3, 1u << 30); }),
            u"itGetLine: Row does not exists.");
}

RFC_RC g_dispatchResult;
RFC_RC FakeDispatch(RFC_HANDLE) { return g_dispatchResult; }

// While skip is true, one RFC_FAILURE from dispatch returns RFC_OK and clears the flag. The next
// failure raises. Plain RfcDispatch has no flag and always raises on failure. No error-info entry
// point is bound, so raising needs no error record.
TEST(ServerLoop, DispatchSkipsOneFailureWhileTheFlagIsSet) {
  ScopedValue<TKavrelDispatchQM> fake(kavrel::RfcDispatch, &FakeDispatch);
  ScopedValue<TKavrelLastErrorExQM> noInfo(kavrel::RfcLastErrorEx, nullptr);
  g_dispatchResult = RFC_FAILURE;
  bool skip = true;
  EXPECT_EQ(Calls::RfcDispatchExt(1, skip), RFC_OK);
  EXPECT_FALSE(skip);
  NativeMessage([&] { Calls::RfcDispatchExt(1, skip); });
  NativeMessage([] { Calls::RfcDispatch(1); });

  // The flag is used up by any dispatch, and passes other failures.
  skip = true;
  g_dispatchResult = RFC_OK;
  // A successful dispatch also clears the flag.
  EXPECT_EQ(Calls::RfcDispatchExt(1, skip), RFC_OK);
  EXPECT_FALSE(skip);
  skip = true;
  g_dispatchResult = RFC_CLOSED;
  // RFC_CLOSED is raised with its own code even while the flag is set, and the flag is still
  // cleared.
  NativeMessage([&] { Calls::RfcDispatchExt(1, skip); }, RFC_CLOSED);
  EXPECT_FALSE(skip);
}

RFC_RC FakeListenRetry(RFC_HANDLE) { return RFC_RETRY; }

TEST(ServerLoop, ListenReturnsRetryWithoutException) {
  ScopedValue<TKavrelListenQM> fake(kavrel::RfcListen, &FakeListenRetry);
  // RFC_RETRY is returned as a value, not raised.
  EXPECT_EQ(Calls::RfcListen(5), RFC_RETRY);
}

SAP_UC* const g_notFound = test::LibraryText(u"NOT_FOUND");
RFC_RC FakeCallReceiveException(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_PARAMETER*,
                                RFC_TABLE*, rfc_char_t** exception) {
  *exception = g_notFound;
  return RFC_EXCEPTION;
}

// The name the library hands back through exception becomes the custom exception's ID.
TEST(CallWrappers, AbapExceptionOfCallReceiveCarriesItsName) {
  ScopedValue<TKavrelCallReceiveQM> fake(kavrel::RfcCallReceive, &FakeCallReceiveException);
  try {
    Calls::RfcCallReceive(1, test::Lib(u"Z_FUNC").c_str(), nullptr, nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const EKavrelCustomExceptionQM& e) {
    EXPECT_EQ(e.ID(), u"NOT_FOUND");
    EXPECT_EQ(e.RFCCode(), RFC_EXCEPTION);
  }
}

// This entry point has no exception-name output, so the wrapper has no name to give the ID.
RFC_RC FakeCallException(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_TABLE*) {
  return RFC_EXCEPTION;
}

TEST(CallWrappers, AbapExceptionWithoutNameGivesAnEmptyId) {
  ScopedValue<TKavrelCallQM> fake(kavrel::RfcCall, &FakeCallException);
  try {
    Calls::RfcCall(1, test::Lib(u"Z_FUNC").c_str(), nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const EKavrelCustomExceptionQM& e) {
    EXPECT_EQ(e.ID(), u"");
  }
}

bool g_lockHeldDuringCall;
// The probe runs on another thread because the lock is recursive. In the calling thread try_lock
// would succeed even while the lock is held. The probe unlocks only when it actually got the lock.
bool LockHeldByAnotherThread() {
  bool held = false;
  std::thread probe([&] {
    held = !FKavrelLock().try_lock();
    if (!held) FKavrelLock().unlock();
  });
  probe.join();
  return held;
}
// Returning handle 0 makes the wrapper raise RFC_FAILURE. The message written into the info record
// follows the description after CR LF.
RFC_HANDLE FakeOpenEx(rfc_char_t*, RFC_ERROR_INFO_EX* info) {
  g_lockHeldDuringCall = LockHeldByAnotherThread();
  test::PutLibraryText(info->message, u"Logon failed");
  return 0;
}
void FakeClose(RFC_HANDLE) { g_lockHeldDuringCall = LockHeldByAnotherThread(); }

TEST(ConnectionWrappers, OpenAndCloseRunUnderTheLibraryLock) {
  ScopedValue<TKavrelOpenExQM> open(kavrel::RfcOpenEx, &FakeOpenEx);
  ScopedValue<TKavrelCloseQM> close(kavrel::RfcClose, &FakeClose);
  RFC_ERROR_INFO_EX info{};
  g_lockHeldDuringCall = false;
  EXPECT_EQ(NativeMessage([&] { Calls::RfcOpenEx(test::Lib(u"PASSWD=x").c_str(), info); }),
            u"C_RFC_FAILURE: General error occurred.\r\nLogon failed");
  EXPECT_TRUE(g_lockHeldDuringCall);
  EXPECT_FALSE(LockHeldByAnotherThread());  // released after a failed open
  g_lockHeldDuringCall = false;
  Calls::RfcClose(7);
  EXPECT_TRUE(g_lockHeldDuringCall);
}

RFC_RC FakeGetAttributes(RFC_HANDLE, RFC_ATTRIBUTES*) { return RFC_FAILURE; }
// Writes '9' into every one of the out_len places and then reports an invalid character.
int FakeBcdToChar(unsigned char*, std::uint32_t, int, rfc_char_t* out, std::uint32_t out_len) {
  for (std::uint32_t i = 0; i < out_len; ++i) out[i] = SAP_UC('9');  // fills all it was given
  return RFC_BCD_INVALID_CHAR;
}

// The packed conversions bind the library when none is bound: the fakes
// go in over a bound one.
using FixedMessages = test::LibraryTest;

TEST_F(FixedMessages, AttributeAndConversionFailuresCarryTheirTexts) {
  ScopedValue<TKavrelGetAttributesQM> attr(kavrel::RfcGetAttributes, &FakeGetAttributes);
  RFC_ATTRIBUTES attributes{};
  // A failed attribute call is raised with a fixed text rather than the library's error info.
  EXPECT_EQ(NativeMessage([&] { Calls::RfcGetAttributes(1, attributes); }),
            u"RfcGetAttributes: Failure getting attributes.");

  ScopedValue<TKavrelConvertBCDToCharQM> bcd(kavrel::RfcConvertBCDToChar, &FakeBcdToChar);
  const unsigned char packed[2] = {0x12, 0x3C};
  TKavrelStringBuilderQM out(0);  // no room: the wrapper makes it
  // out starts with no room, and the wrapper gives it 100 characters. The fake fills all 100, and
  // they stay in out even though the conversion is raised as a failure.
  EXPECT_EQ(NativeMessage([&] { Calls::RfcConvertBCDToChar(packed, 2, 0, out, 100); }),
            u"RfcConvertBCDToChar: Invalid character in \"in\".");
  EXPECT_EQ(out.ToString(), std::u16string(100, u'9'));
}

}  // namespace
}  // namespace kavrel
