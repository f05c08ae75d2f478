// Return codes become the right exception, code and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "kavrel/core/error_info.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "wrappers_support.h"

namespace kavrel {
namespace {

using test::ScopedValue;

// Fills the error record with group 4, key "KEY" and message "partner text" and returns 0, so
// every raised message must end in that text and every partner message must equal it.
int FakeLastError(RFC_ERROR_INFO_EX* info) {
  info->group = 4;
  test::PutLibraryText(info->key, u"KEY");
  test::PutLibraryText(info->message, u"partner text");
  return 0;
}

// One row of the table: a return code and the description that the native exception's message must
// start with. A null description means the code must raise nothing.
struct CodeCase {
  int code;
  const char16_t* description;  // null: no exception
};

// Codes 0 and 7 raise nothing. Codes 24 and 99 still raise, with an empty description, so their
// whole message is ".\r\npartner text".
const CodeCase kCodes[] = {
    {0, nullptr},
    {1, u"C_RFC_FAILURE: General error occurred"},
    {3, u"C_RFC_SYS_EXCEPTION: System exception occured, connection closed"},
    {4, u"C_RFC_CALL: The callee has issued an RFC call to the caller of RfcReceive"},
    {5, u"C_RFC_INTERNAL_COM: Internal communication error, repeat last operation"},
    {6, u"C_RFC_CLOSED: Connection was closed by the other side"},
    {7, nullptr},
    {8, u"C_RFC_NO_TID: No Transaction ID available"},
    {9, u"C_RFC_EXECUTED: Function already executed"},
    {10, u"C_RFC_SYNCHRONIZE: Synchronous Call in Progress"},
    {11, u"C_RFC_MEMORY_INSUFFICIENT: Memory insufficient"},
    {12, u"C_RFC_VERSION_MISMATCH: Version mismatch"},
    {13, u"C_RFC_NOT_FOUND: Function not found"},
    {14, u"C_RFC_CALL_NOT_SUPPORTED: This call is not supported on WINDOWS"},
    {15, u"C_RFC_NOT_OWNER: Caller does not own the specified Handle"},
    {16, u"C_RFC_NOT_INITIALIZED: RFC not yet initialized"},
    {17, u"C_RFC_SYSTEM_CALLED: A system call such as RFC_PING for connection"},
    {18, u"C_RFC_INVALID_HANDLE: An invalid handle was passed to an API call"},
    {19, u"C_RFC_INVALID_PARAMETER: An invalid parameter was passed to an API call or\r\n"
         u"parameter length mismatch (expected and received) has been detected"},
    {20, u"C_RFC_CANCELED: An rfc call has been canceled by user"},
    {21, u"C_RFC_CONVERSION: An error during conversion has been detected"},
    {22, u"C_RFC_INVALID_PROTOCOL: The received data has an unsupported format.\r\n"
         u"e.g.: non unicode application receives data sended in unicode format"},
    {23, u"C_RFC_TIMEOUT: A general timeout occurred"},
    {24, u""},
    {99, u""},
};

// For code 3 the expected message is the table text, a period, CR LF and the partner text:
// "C_RFC_SYS_EXCEPTION: System exception occured, connection closed.\r\npartner text".
TEST(ReturnCodes, EachCodeGivesItsNativeExceptionWithThePartnersMessage) {
  // Binds the fake as the error-info entry point for this test's scope, so the check reads the
  // fake record instead of a library's.
  ScopedValue<TKavrelLastErrorExQM> lastError(kavrel::RfcLastErrorEx, &FakeLastError);
  for (const auto& c : kCodes) {
    SCOPED_TRACE(c.code);
    std::optional<EKavrelNativeExceptionQM> caught;
    // A custom exception for any code in the table is a failure. Only a native one is kept for the
    // checks below.
    try {
      TKavrelLibraryCallsQM::CheckCallReceiveResult(c.code, nullptr);
    } catch (const EKavrelCustomExceptionQM&) {
      ADD_FAILURE() << "custom exception";
    } catch (const EKavrelNativeExceptionQM& e) {
      caught = e;
    }
    // A null description means the call must return without throwing, so there is nothing else to
    // compare.
    if (!c.description) {
      EXPECT_FALSE(caught);
      continue;
    }
    // ASSERT ends the test here, because the lines below dereference caught.
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->RFCCode(), c.code);
    EXPECT_EQ(caught->Message(), std::u16string(c.description) + u".\r\npartner text");
    EXPECT_EQ(caught->PartnerMessage(), u"partner text");
  }
}

// Runs RFC_EXCEPTION twice, once with the name "NOT_FOUND" in library characters and once with a
// null name. The null name must give an empty ID and empty quotes in the message.
TEST(ReturnCodes, AbapExceptionBecomesCustomExceptionWithItsName) {
  ScopedValue<TKavrelLastErrorExQM> lastError(kavrel::RfcLastErrorEx, &FakeLastError);
  const KavrelApiString name = test::Lib(u"NOT_FOUND");
  for (const SAP_UC* exception : {name.c_str(), static_cast<const SAP_UC*>(nullptr)}) {
    try {
      TKavrelLibraryCallsQM::CheckCallReceiveResult(RFC_EXCEPTION, exception);
      FAIL() << "no exception";
    } catch (const EKavrelCustomExceptionQM& e) {
      EXPECT_EQ(e.RFCCode(), RFC_EXCEPTION);
      EXPECT_EQ(e.ID(), exception ? u"NOT_FOUND" : u"");
      // The message stays the name alone; the partner's text is kept beside it.
      EXPECT_EQ(e.Message(), exception ? u"RFC custom exception 'NOT_FOUND'." : u"RFC custom exception ''.");
      EXPECT_EQ(e.PartnerMessage(), u"partner text");
    }
  }
}

// With no error-info entry point, the message is the description, a period and CR LF with nothing
// after it.
TEST(ReturnCodes, MissingErrorInformationStillRaisesTheCode) {
  // No library bound: the record stays zero and the code is still reported.
  ScopedValue<TKavrelLastErrorExQM> lastError(kavrel::RfcLastErrorEx, nullptr);
  try {
    TKavrelLibraryCallsQM::CheckCallReceiveResult(RFC_CLOSED, nullptr);
    FAIL() << "no exception";
  } catch (const EKavrelNativeExceptionQM& e) {
    EXPECT_EQ(e.RFCCode(), RFC_CLOSED);
    EXPECT_EQ(e.Message(), u"C_RFC_CLOSED: Connection was closed by the other side.\r\n");
  }
}

// The expected lengths show the key array holds 33 characters and the message array 513. With no
// zero in an array, the reader returns the whole array. A zero at index 3 cuts the message to
// "MMM".
TEST(ErrorInfo, ReadsUpToTheFirstZeroAndNeverPastTheArrays) {
  // A new info starts with group 0 and empty key and message.
  TKavrelErrorInfoQM info;
  EXPECT_EQ(info.Group(), 0);
  EXPECT_EQ(info.Key(), u"");
  EXPECT_EQ(info.Message(), u"");
  auto& rec = info.ErrInfo();
  rec.group = 7;
  std::fill(std::begin(rec.key), std::end(rec.key), SAP_UC('K'));       // no terminator
  std::fill(std::begin(rec.message), std::end(rec.message), SAP_UC('M'));
  EXPECT_EQ(info.Group(), 7);
  EXPECT_EQ(info.Key(), std::u16string(33, u'K'));
  EXPECT_EQ(info.Message(), std::u16string(513, u'M'));
  rec.message[3] = 0;
  EXPECT_EQ(info.Message(), u"MMM");
}

}  // namespace
}  // namespace kavrel
