// Functions prepared from the demo system's interface descriptions and
// called synchronously, asynchronously and transactionally; values of every
// type, structures and tables read back.
#include <string>

#include "func_test_support.h"

namespace kavrel::test {
namespace {

using FunctionCall = FuncTest;

// The changing parameter C_COUNTER is in both lists as ptImportExportQM and is counted in each of
// the 15. Lookup ignores case, so "c_counter" finds it.
TEST_F(FunctionCall, PreparesFromTheInterfaceWithChangingParametersInBothLists) {
  auto f = Function(u"Z_KV_ECHO_ALL_TYPES");
  f->SetPrepared(true);
  EXPECT_EQ(f->DefinitionState(), dsCheckedDynamicQM);
  EXPECT_EQ(f->InParams().Count(), 15);
  EXPECT_EQ(f->OutParams().Count(), 15);
  EXPECT_EQ(f->InParameterByName(u"I_CHAR10")->ParameterType(), ptImportQM);
  EXPECT_EQ(f->OutParameterByName(u"E_CHAR10")->ParameterType(), ptExportQM);
  EXPECT_EQ(f->InParameterByName(u"c_counter")->ParameterType(), ptImportExportQM);
  EXPECT_EQ(f->OutParameterByName(u"C_COUNTER")->ParameterType(), ptImportExportQM);
  // Worked: ten characters of KAVREL_SAP_UC_SIZE bytes each, so 20 bytes when the width is 2.
  EXPECT_EQ(f->InParameterByName(u"I_CHAR10")->DataSize(), 10u * KAVREL_SAP_UC_SIZE);
  TKavrelParameterQM* s = f->InParameterByName(u"I_STRUCT");
  EXPECT_EQ(s->DataType(), dtStructureQM);
  EXPECT_EQ(s->StructName(), u"ZKV_ALLTYPES");
  EXPECT_EQ(s->SubFields().Count(), 10);

  // Unpreparing a dynamic definition forgets it; the next prepare reads it again.
  f->SetPrepared(false);
  // After the dynamic definition is forgotten, a new name is described from scratch: TEXT in, and
  // the ECHO and LENGTH values read by later tests out.
  EXPECT_EQ(f->InParams().Count(), 0);
  f->SetName(u"Z_KV_ECHO_TEXT");
  f->SetPrepared(true);
  EXPECT_EQ(f->InParams().Count(), 1);
  EXPECT_EQ(f->OutParams().Count(), 2);
}

TEST_F(FunctionCall, EchoesEveryTypeAndTheChangingCounter) {
  auto f = Function(u"Z_KV_ECHO_ALL_TYPES");
  f->SetPrepared(true);
  TKavrelParametersListQM& in = f->InParams();
  in.ParameterByName(u"I_CHAR10")->SetAsString(u"Kavrel");
  in.ParameterByName(u"I_DATE")->SetAsDate(45366.0);  // 2024-03-15
  in.ParameterByName(u"I_TIME")->SetAsTime(0.5);
  in.ParameterByName(u"I_NUMC6")->SetAsInteger(4711);
  in.ParameterByName(u"I_PACKED")->SetAsBCD(123450);  // 12.345
  // The raw value holds a zero byte and high bytes, so the echo shows that binary data passes
  // whole and is not cut at the zero.
  in.ParameterByName(u"I_RAW4")->SetAsBytes(std::string("\x01\x00\xFE\x7F", 4));
  in.ParameterByName(u"I_INT4")->SetAsInteger(-2000000000);
  in.ParameterByName(u"I_INT2")->SetAsWord(-12345);
  in.ParameterByName(u"I_INT1")->SetAsByte(100);
  in.ParameterByName(u"I_FLOAT")->SetAsDouble(2.5e-3);
  in.ParameterByName(u"I_STRING")->SetAsString(u"a string of some length \u00e4\u00f6\u00fc");
  in.ParameterByName(u"I_XSTRING")->SetAsBytes(std::string("\x00\x01\x02xyz", 6));
  in.ParameterByName(u"I_XML")->SetAsXMLString(u"<a>b</a>");
  TKavrelFieldsListQM& sub = in.ParameterByName(u"I_STRUCT")->SubFields();
  sub.FieldByName(u"CHAR10")->SetAsString(u"inner");
  sub.FieldByName(u"INT4")->SetAsInteger(77);
  sub.FieldByName(u"FLOAT")->SetAsDouble(-1.25);
  // The partner adds one to the counter, so 41 comes back as 42.
  in.ParameterByName(u"C_COUNTER")->SetAsInteger(41);

  ASSERT_TRUE(f->ExecFunction(true));
  TKavrelParametersListQM& out = f->OutParams();
  EXPECT_EQ(out.ParameterByName(u"E_CHAR10")->AsString(), u"Kavrel");
  EXPECT_DOUBLE_EQ(out.ParameterByName(u"E_DATE")->AsDate(), 45366.0);
  EXPECT_DOUBLE_EQ(out.ParameterByName(u"E_TIME")->AsTime(), 0.5);
  EXPECT_EQ(out.ParameterByName(u"E_NUMC6")->AsInteger(), 4711);
  EXPECT_EQ(out.ParameterByName(u"E_PACKED")->AsBCD(), 123450);
  EXPECT_EQ(out.ParameterByName(u"E_RAW4")->AsBytes(), std::string("\x01\x00\xFE\x7F", 4));
  EXPECT_EQ(out.ParameterByName(u"E_INT4")->AsInteger(), -2000000000);
  EXPECT_EQ(out.ParameterByName(u"E_INT2")->AsWord(), -12345);
  EXPECT_EQ(out.ParameterByName(u"E_INT1")->AsByte(), 100);
  EXPECT_DOUBLE_EQ(out.ParameterByName(u"E_FLOAT")->AsDouble(), 2.5e-3);
  EXPECT_EQ(out.ParameterByName(u"E_STRING")->AsString(), u"a string of some length \u00e4\u00f6\u00fc");
  EXPECT_EQ(out.ParameterByName(u"E_XSTRING")->AsBytes(), std::string("\x00\x01\x02xyz", 6));
  EXPECT_EQ(out.ParameterByName(u"E_XML")->AsXMLString(), u"<a>b</a>");
  TKavrelFieldsListQM& echoed = out.ParameterByName(u"E_STRUCT")->SubFields();
  EXPECT_EQ(echoed.FieldByName(u"CHAR10")->AsString(), u"inner");
  EXPECT_EQ(echoed.FieldByName(u"INT4")->AsInteger(), 77);
  EXPECT_DOUBLE_EQ(echoed.FieldByName(u"FLOAT")->AsDouble(), -1.25);
  // The partner's value comes back into both lists.
  EXPECT_EQ(out.ParameterByName(u"C_COUNTER")->AsInteger(), 42);
  EXPECT_EQ(in.ParameterByName(u"C_COUNTER")->AsInteger(), 42);
}

// The PERSONS table is sent with three rows and comes back with them in reverse order.
TEST_F(FunctionCall, StructuresAndTablesTravelBothWays) {
  auto f = Function(u"Z_KV_ECHO_NESTED");
  f->SetPrepared(true);
  TKavrelFieldsListQM& person = f->InParameterByName(u"PERSON")->SubFields();
  person.FieldByName(u"NAME")->SetAsString(u"Ada");
  person.FieldByName(u"SCORE")->SetAsInteger(99);
  TKavrelTableQM* persons = f->TableByName(u"PERSONS");
  persons->SetActive(true);
  for (const char16_t* name : {u"first", u"second", u"third"}) {
    persons->Append();
    persons->FieldByName(u"NAME")->SetAsString(name);
    persons->Post();
  }
  ASSERT_TRUE(f->ExecFunction());
  TKavrelFieldsListQM& back = f->OutParameterByName(u"PERSON_OUT")->SubFields();
  EXPECT_EQ(back.FieldByName(u"NAME")->AsString(), u"Ada");
  EXPECT_EQ(back.FieldByName(u"SCORE")->AsInteger(), 99);
  // The order is reversed, so First holds the last row sent and Last the first.
  ASSERT_EQ(persons->RecordCount(), 3);
  persons->First();
  EXPECT_EQ(persons->FieldByName(u"NAME")->AsString(), u"third");
  persons->Last();
  EXPECT_EQ(persons->FieldByName(u"NAME")->AsString(), u"first");

  // A flat structure and a table that grows by one row per call.
  auto echo = Function(u"Z_KV_ECHO_STRUCT");
  echo->SetPrepared(true);
  echo->InParameterByName(u"IMPORTSTRUCT")->SubFields().FieldByName(u"INT2")->SetAsWord(-3);
  ASSERT_TRUE(echo->ExecFunction());
  // The ROWS table is not emptied between calls and gains one row per call, so two calls give 2
  // rows and "rows: 2".
  ASSERT_TRUE(echo->ExecFunction());
  EXPECT_EQ(echo->TableByName(u"ROWS")->RecordCount(), 2);
  EXPECT_EQ(echo->OutParameterByName(u"RESPTEXT")->AsString(), u"rows: 2");
  EXPECT_EQ(echo->OutParameterByName(u"ECHOSTRUCT")->SubFields().FieldByName(u"INT2")->AsWord(), -3);
}

// The async flag is set before preparing. Three listen retries give exactly three idle passes
// here, unlike the reader test, where more are allowed.
TEST_F(FunctionCall, AsynchronousCallRunsTheIdleHandlersWhileItWaits) {
  auto f = Function(u"Z_KV_ECHO_TEXT");
  f->SetAsync(true);
  int idle = 0;
  f->OnIdleEvent().Add(TKavrelMethodKeyQM::Of(f.get(), nullptr), [&idle](void*) { ++idle; });
  RfcSimSetListenRetries(3);
  f->SetPrepared(true);
  f->InParameterByName(u"TEXT")->SetAsString(u"async");
  ASSERT_TRUE(f->ExecFunction());
  EXPECT_EQ(idle, 3);
  EXPECT_EQ(f->OutParameterByName(u"ECHO")->AsString(), u"async");
  EXPECT_EQ(f->OutParameterByName(u"LENGTH")->AsInteger(), 5);
}

TEST_F(FunctionCall, TransactionalCallNeedsATransaction) {
  auto f = Function(u"Z_KV_POST_ORDER");
  f->SetCallType(ftTransactionalQM);
  f->SetPrepared(true);
  f->InParameterByName(u"ORDERNO")->SetAsString(u"900001");
  f->InParameterByName(u"KUNNR")->SetAsString(u"0000001001");
  // Outside a transaction the transactional call raises instead of running.
  EXPECT_EQ(MessageOf([&] { f->ExecFunction(); }), u"Transactional function must be executed within a transaction.");

  FConnection->StartTransaction();
  ASSERT_TRUE(f->ExecFunction());
  FConnection->EndTransaction();
  // The call is logged once, after the transaction that holds it has ended.
  EXPECT_EQ(LoggedCalls(u"Z_KV_POST_ORDER"), 1);

  // A connection handler that silences the failure makes the call answer false.
  FConnection->OnErrorEvent().Add(TKavrelMethodKeyQM::Of(FConnection.get(), nullptr),
                                  [](void*, const std::exception&, TKavrelErrorActionQM& action) { action = eaSilence; });
  // EndTransaction has closed the transaction, so this call fails again. Because the handler
  // silences the failure, ExecFunction returns false instead of raising.
  EXPECT_FALSE(f->ExecFunction());
}

// Parameters are defined by hand, so the state becomes checked static and neither interface
// function is ever logged. LENGTH 6 is the length of "static".
TEST_F(FunctionCall, ApplicationDefinedInterfaceIsNeverDescribed) {
  auto f = Function(u"Z_KV_ECHO_TEXT");
  TKavrelParameterQM* text = f->InParams().AddParameter();
  text->SetName(u"TEXT");
  text->SetDataType(dtCharQM);
  text->SetCharacterSize(255);
  TKavrelParameterQM* length = f->OutParams().AddParameter();
  length->SetName(u"LENGTH");
  length->SetDataType(dtIntQM);
  text->SetAsString(u"static");
  ASSERT_TRUE(f->ExecFunction());
  EXPECT_EQ(f->DefinitionState(), dsCheckedStaticQM);
  EXPECT_EQ(length->AsInteger(), 6);
  EXPECT_EQ(LoggedCalls(u"RFC_GET_FUNCTION_INTERFACE") + LoggedCalls(u"RFC_GET_FUNCTION_INTERFACE_US"), 0);
  // Unpreparing keeps the definitions and empties the values.
  f->SetPrepared(false);
  ASSERT_EQ(f->InParams().Count(), 1);
  // The text pointer still refers to the kept parameter, whose value is now empty.
  EXPECT_EQ(text->AsString(), u"");
}

// Index errors name the list and its item count. The hint about Prepared appears only for the
// unprepared function, whose list holds 0 items.
TEST_F(FunctionCall, IndexErrorsNameTheList) {
  auto f = Function(u"Z_KV_ECHO_TEXT");
  const std::u16string unprepared = MessageOf([&] { f->InParams().Items(0); });
  EXPECT_EQ(unprepared,
            u"Cannot access InParams (number of items = 0) due to error 'List index out of bounds (0)'.\r\n"
            u"Hint: try to set the function's property Prepared to True.");
  f->SetPrepared(true);
  EXPECT_EQ(MessageOf([&] { f->OutParams().Items(5); }),
            u"Cannot access OutParams (number of items = 2) due to error 'List index out of bounds (5)'.");

  auto nested = Function(u"Z_KV_ECHO_NESTED");
  nested->SetPrepared(true);
  // PERSON has 4 subfields, so index 9 is out of range; -1 below is reported the same way.
  EXPECT_EQ(MessageOf([&] { nested->InParameterByName(u"PERSON")->SubFields().Items(9); }),
            u"Cannot access subfields of PERSON parameter (number of items = 4) due to error "
            u"'List index out of bounds (9)'.");
  EXPECT_EQ(MessageOf([&] { nested->TableByName(u"PERSONS")->Fields().Items(-1); }),
            u"Cannot access fields PERSONS table (number of items = 4) due to error "
            u"'List index out of bounds (-1)'.");
}

// The second case pins no message, only that something was raised. In every case all three lists
// stay empty and the state stays unchecked.
TEST_F(FunctionCall, InterfaceFailuresLeaveTheFunctionUnprepared) {
  struct Case {
    const char16_t* function;
    const char16_t* message;
  } cases[] = {
      {u"Z_KV_NO_SUCH_MODULE", u"RFC custom exception 'FU_NOT_FOUND'."},
      // A table-typed import parameter has no place in a parameter list.
      {u"Z_KV_TABLE_TYPE_PARAM", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.function));
    auto f = Function(c.function);
    const std::u16string message = MessageOf([&] { f->SetPrepared(true); });
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_NE(message, u"(nothing raised)");
    EXPECT_FALSE(f->Prepared());
    EXPECT_EQ(f->DefinitionState(), dsUncheckedQM);
    EXPECT_EQ(f->InParams().Count() + f->OutParams().Count() + f->Tables().Count(), 0);
  }
}

TEST_F(FunctionCall, FixedCharFieldsCarryTextOutsideTheBasicPlaneCjkAndEmbeddedNul) {
  if (KAVREL_SAP_UC_SIZE == 1) {
    GTEST_SKIP() << "code page 1252 holds none of these characters; the width table's round trip shows "
                    "them refused by name";
  }
  // CHAR lengths count UTF-16 code units: a character outside the basic
  // plane takes two of them.
  const std::u16string cjk = u"\u6F22\u5B57\u304B\u306A";                  // 4 units
  const std::u16string emoji = u"12345678\U0001F600";                       // exactly 10 units
  const std::u16string nul = std::u16string(u"A") + u'\0' + u"B";            // U+0000 inside
  auto f = Function(u"Z_KV_ECHO_ALL_TYPES");
  f->SetPrepared(true);
  TKavrelParameterQM* char10 = f->InParameterByName(u"I_CHAR10");
  TKavrelFieldQM* inner = f->InParameterByName(u"I_STRUCT")->SubFields().FieldByName(u"CHAR10");
  // Each text goes out both as a parameter and as a structure subfield and must come back
  // unchanged in both.
  for (const std::u16string& text : {cjk, emoji, nul}) {
    SCOPED_TRACE(ToUtf8(text));
    char10->SetAsString(text);
    inner->SetAsString(text);
    ASSERT_TRUE(f->ExecFunction(true));
    EXPECT_EQ(f->OutParameterByName(u"E_CHAR10")->AsString(), text);
    EXPECT_EQ(f->OutParameterByName(u"E_STRUCT")->SubFields().FieldByName(u"CHAR10")->AsString(), text);
  }
  // Nine units plus a surrogate pair make 11, one more than CHAR10 holds, so setting the value
  // raises.
  EXPECT_THROW(char10->SetAsString(u"123456789\U0001F600"), EKavrelExceptionQM);  // 11 units

  auto echo = Function(u"Z_KV_ECHO_TEXT");
  echo->SetPrepared(true);
  echo->InParameterByName(u"TEXT")->SetAsString(nul + u"\U0001F600");
  ASSERT_TRUE(echo->ExecFunction());
  EXPECT_EQ(echo->OutParameterByName(u"ECHO")->AsString(), nul + u"\U0001F600");
  // Worked: A, U+0000 and B plus a surrogate pair are 5 UTF-16 units; the NUL counts, and the pair
  // counts as two.
  EXPECT_EQ(echo->OutParameterByName(u"LENGTH")->AsInteger(), 5);

  auto nested = Function(u"Z_KV_ECHO_NESTED");
  nested->SetPrepared(true);
  TKavrelTableQM* persons = nested->TableByName(u"PERSONS");
  persons->SetActive(true);
  for (const std::u16string& name : {cjk, nul}) {
    persons->Append();
    persons->FieldByName(u"NAME")->SetAsString(name);
    persons->Post();
  }
  ASSERT_TRUE(nested->ExecFunction());
  persons->First();
  EXPECT_EQ(persons->FieldByName(u"NAME")->AsString(), nul);
  persons->Last();
  // The rows come back in reverse order, so the NUL text sent last is now first.
  EXPECT_EQ(persons->FieldByName(u"NAME")->AsString(), cjk);
}

TEST_F(FunctionCall, StandInResetWhileTheEngineLivesKeepsCachedStructuresUsable) {
  auto f = Function(u"Z_KV_ECHO_ALL_TYPES");
  f->SetPrepared(true);
  ASSERT_TRUE(f->ExecFunction(true));
  f.reset();
  // Only the simulator is reset, so the connection has to be deactivated and logged on again
  // before a new function can be prepared and called.
  RfcSimReset();  // the environment and its structure cache stay
  FConnection->SetActive(false);
  Logon(*FConnection);
  auto again = Function(u"Z_KV_ECHO_ALL_TYPES");
  again->SetPrepared(true);
  again->InParameterByName(u"I_STRUCT")->SubFields().FieldByName(u"INT4")->SetAsInteger(5);
  ASSERT_TRUE(again->ExecFunction(true));
  EXPECT_EQ(again->OutParameterByName(u"E_STRUCT")->SubFields().FieldByName(u"INT4")->AsInteger(), 5);
}

}  // namespace
}  // namespace kavrel::test
