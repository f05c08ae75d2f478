// Lookups that cannot succeed say why: a function that is not prepared has
// no parameters yet, and an alias name needs an alias file to be looked up
// in, which is said before anyone is asked for a logon.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/text.h"
#include "demo_connection.h"

namespace kavrel {
namespace {

// Counts how many times a logon was asked for during one row.
int loginsAsked = 0;
// Counts the call and returns true, leaving every argument as it was.
bool CountLogin(std::u16string&, std::u16string&, std::u16string&, std::u16string&) {
  ++loginsAsked;
  return true;
}

class LookupWording : public test::DemoConnectionTest {};

TEST_F(LookupWording, SaysWhyTheNameCannotBeFound) {
  const struct Row {
    const char* name;
    std::function<void()> action;
    const char16_t* message;
  } rows[] = {
      {"import of a function that is not prepared",
       [] {
         TKavrelFunctionQM f;
         f.SetName(u"STFC_CONNECTION");
         // Before SetPrepared, the function has no parameters, and the message says why.
         f.InParameterByName(u"REQUTEXT");
       },
       u"Parameter with name 'REQUTEXT' was not found: function 'STFC_CONNECTION' is not prepared (SetPrepared "
       u"reads its interface)."},
      {"export of a function that is not prepared",
       [] {
         TKavrelFunctionQM f;
         f.SetName(u"STFC_CONNECTION");
         f.OutParameterByName(u"ECHOTEXT");
       },
       u"Parameter with name 'ECHOTEXT' was not found: function 'STFC_CONNECTION' is not prepared (SetPrepared "
       u"reads its interface)."},
      {"table of a function that is not prepared",
       [] {
         TKavrelFunctionQM f;
         f.SetName(u"RFC_READ_TABLE");
         f.TableByName(u"DATA");
       },
       u"Table with name 'DATA' was not found: function 'RFC_READ_TABLE' is not prepared (SetPrepared reads its "
       u"interface)."},
      {"a name the prepared function lacks",
       [] {
         TKavrelClientConnectionQM c;
         c.Params()->SetConnectionString(test::DemoConnectionString());
         c.Open();
         TKavrelFunctionQM f;
         f.SetName(u"STFC_CONNECTION");
         f.SetConnection(&c);
         f.SetPrepared(true);
         // The function is prepared, so the missing name gets no reason appended.
         f.InParameterByName(u"TEXT");
       },
       u"Parameter with name 'TEXT' was not found."},
      {"an alias name without an alias file",
       [] {
         TKavrelClientConnectionQM c;
         c.SetAliasName(u"Demo");
         // No alias file is set, so Open must fail before any logon is asked for.
         c.Open();
       },
       u"Alias name 'Demo' cannot be looked up: no alias file is set (AliasFileName, or the default alias file of "
       u"the registry)."},
  };
  // exchange puts the counter in place and returns the callback it replaced, which is restored
  // after the loop.
  const TKavrelLoginCallBackQM before = FKavrelLoginCallBack.exchange(&CountLogin);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The count is reset for each row, so it counts only that row's logons.
    loginsAsked = 0;
    std::u16string message = u"<none>";
    try {
      row.action();
    } catch (const EKavrelExceptionQM& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, row.message);
    // No row may ask for a logon, not even the Open without an alias file.
    EXPECT_EQ(loginsAsked, 0);
  }
  // Putting back the callback that was there before leaves other tests as they were.
  FKavrelLoginCallBack = before;
}

}  // namespace
}  // namespace kavrel
