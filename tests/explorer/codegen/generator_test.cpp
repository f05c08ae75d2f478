// The generator's type maps, its handling of interface rows that define no
// parameter, and its failures: each refuses clearly and changes no unit.
#include <string>
#include <vector>

#include "codegen/code_generator.h"
#include "codegen/type_maps.h"
#include "codegen_test_support.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"
#include "kavrel/types/connection_attributes.h"
#include "library_fixture.h"

namespace kavrel::test {
namespace {

// Every call re-initializes and returns the same static object, so a reference taken earlier sees
// the newest partner type from then on; each test uses its reference before the next call. The
// record is value-initialized, so only partner_type differs from zero.
TKavrelConnectionAttributesQM& AttributesWithPartnerType(char16_t AType) {
  static TKavrelConnectionAttributesQM attributes;
  RFC_ATTRIBUTES record{};
  record.partner_type = AType;
  attributes.Initialize(record);
  return attributes;
}

// Each row gives the four results expected for one EXID. The empty EXID and "u" expect the same
// structure mapping, and "Cx" expects exactly what "C" gives.
TEST(CodegenTypeMaps, MapEveryLetter) {
  struct Case {
    std::u16string ExID, Host, DataType;
    int Flags;
    std::u16string Suffix;
  } cases[] = {
      {u"", u"std::string", u"dtStructureQM", 1, u"Bytes"},
      {u"C", u"std::u16string", u"dtCharQM", 5, u"String"},
      {u"D", u"double", u"dtDateQM", 5, u"Date"},
      {u"F", u"double", u"dtFloatQM", 0, u"Double"},
      {u"I", u"std::int32_t", u"dtIntQM", 0, u"Integer"},
      {u"N", u"std::int64_t", u"dtNumQM", 5, u"Number"},
      {u"P", u"std::int64_t", u"dtBCDQM", 3, u"BCD"},
      {u"T", u"double", u"dtTimeQM", 5, u"Time"},
      {u"X", u"std::string", u"dtByteQM", 1, u"Bytes"},
      {u"b", u"std::uint8_t", u"dtInt1QM", 0, u"Byte"},
      {u"g", u"std::u16string", u"dtStringQM", 0, u"VarString"},
      {u"s", u"std::int16_t", u"dtInt2QM", 0, u"Integer"},
      {u"u", u"std::string", u"dtStructureQM", 1, u"Bytes"},
      {u"v", u"std::u16string", u"dtXMLDataQM", 0, u"XMLString"},
      {u"y", u"std::string", u"dtXStringQM", 0, u"VarBytes"},
      {u"Cx", u"std::u16string", u"dtCharQM", 5, u"String"},
  };
  const TKavrelConnectionAttributesQM& old = AttributesWithPartnerType(u'3');
  for (const Case& c : cases) {
    // A failing row is named by its EXID; the empty EXID traces as an empty string.
    SCOPED_TRACE(ToUtf8(c.ExID));
    EXPECT_EQ(KavrelExIDToHostType(c.ExID, &old), c.Host);
    EXPECT_EQ(KavrelExIDToDataTypeName(c.ExID, &old), c.DataType);
    EXPECT_EQ(KavrelExIDToSizeFlags(c.ExID, &old), c.Flags);
    EXPECT_EQ(KavrelExIDToAccessorSuffix(c.ExID, &old), c.Suffix);
  }
}

// The expected messages show that a blank EXID is reported as '<not exists>' rather than by its
// character, and that null attributes are accepted by the maps that take them.
TEST(CodegenTypeMaps, RefuseWhatGeneratedCodeCannotHold) {
  const TKavrelConnectionAttributesQM& newer = AttributesWithPartnerType(u'6');
  EXPECT_EQ(MessageOf([&] { KavrelExIDToHostType(u" ", &newer); }),
            u"Unsupported data type '<not exists>' in description");
  // With no attributes given, the size-flag map still reaches the letter and quotes it back.
  EXPECT_EQ(MessageOf([&] { KavrelExIDToSizeFlags(u"c", nullptr); }), u"Unsupported data type 'c' in description");
  // Table-type letters fail with their own message, which also names a workaround; the same text
  // is expected from the whole generator in the failure cases below.
  EXPECT_EQ(MessageOf([&] { KavrelExIDToAccessorSuffix(u"h", nullptr); }),
            u"Table type ('h') parameters are not supported.\r\nAs a workaround, wrap the RFC function into another "
            u"RFC one\r\nthat forwards table type parameters through tables.");
  // This overwrites the object that newer refers to; newer is not used after this line.
  const TKavrelConnectionAttributesQM& odd = AttributesWithPartnerType(u'E');
  // The empty EXID, which maps to dtStructureQM under partner type '3', throws ConvertError under
  // 'E'.
  EXPECT_THROW(KavrelExIDToDataTypeName(u"", &odd), ConvertError);
}

// Appends one RFC_FUNINT row to the PARAMS table of an interface function.
void AddParamRow(TKavrelTableQM& AParams, const std::u16string& AClass, const std::u16string& AName,
                 const std::u16string& AExID, int ALength, const std::u16string& ATabName = u"") {
  // The fields are set between Append and Post, so each call stores exactly one row, in call
  // order; that order decides the parameter indexes the tests expect. TABNAME defaults to empty.
  AParams.Append();
  AParams.FieldByName(u"PARAMCLASS")->SetAsString(AClass);
  AParams.FieldByName(u"PARAMETER")->SetAsString(AName);
  AParams.FieldByName(u"EXID")->SetAsString(AExID);
  AParams.FieldByName(u"INTLENGTH")->SetAsInteger(ALength);
  AParams.FieldByName(u"TABNAME")->SetAsString(ATabName);
  AParams.Post();
}

using CodegenRows = CodegenTest;

// Among the inputs, FIRST takes 0 and SECOND 1 because LINE takes none, and the changing THIRD
// follows at 2. Among the outputs, RESULT expects 1 although OUT_LINE comes before it, so the L
// rows shift no index.
TEST_F(CodegenRows, RowsOfTypeLDefineNothingAndTakeNoIndex) {
  TKavrelGetFunctionInterfaceQM source;
  TKavrelTableQM& params = *source.TableByName(u"PARAMS");
  AddParamRow(params, u"I", u"FIRST", u"C", 4);
  AddParamRow(params, u"I", u"LINE", u"L", 0);
  AddParamRow(params, u"I", u"SECOND", u"C", 4);
  AddParamRow(params, u"C", u"CHANGING_LINE", u"L", 0);
  AddParamRow(params, u"C", u"THIRD", u"I", 4);
  AddParamRow(params, u"E", u"OUT_LINE", u"L", 0);
  AddParamRow(params, u"E", u"RESULT", u"I", 4);
  TKavrelFunctionCodeGeneratorQM generator;
  generator.SetConnection(FConnection.get());
  generator.SetMyObjectName(u"Z_LINES");
  generator.SetMyClassName(u"TZLines");
  generator.GenFunctionParams(params);
  // Stream 3 holds the accessor bodies searched below. Each expectation streams the whole text on
  // failure.
  const std::string impl = generator.ImplStream(3);
  EXPECT_NE(impl.find("GetSECOND() const {\n  return InParams().Parameters(1)->AsString();"), std::string::npos) << impl;
  EXPECT_NE(impl.find("GetTHIRD() const {\n  return InParams().Parameters(2)->AsInteger();"), std::string::npos) << impl;
  EXPECT_NE(impl.find("GetRESULT() const {\n  return OutParams().Parameters(1)->AsInteger();"), std::string::npos)
      << impl;
  // LINE is searched with its quotes, because the bare word would also match inside CHANGING_LINE
  // and OUT_LINE. Those two are searched bare, since no other name contains them.
  for (const char* name : {"u\"LINE\"", "CHANGING_LINE", "OUT_LINE"}) {
    EXPECT_EQ(generator.ImplStream(1).find(name), std::string::npos) << generator.ImplStream(1);
  }
}

// A and B are real fields and NESTED_LINES is an L row between them. B is expected at Fields(1),
// so the L row takes no index and its name appears nowhere in the generated text.
TEST_F(CodegenRows, FieldsOfTypeLAreLeftOutOfAccessorsAndRegistration) {
  TKavrelGetUnicodeStructureQM source;
  TKavrelTableQM& fields = *source.TableByName(u"FIELDS");
  const struct {
    const char16_t* Name;
    const char16_t* ExID;
    int Offset, Length;
  } rows[] = {{u"A", u"C", 0, 2}, {u"NESTED_LINES", u"L", 0, 0}, {u"B", u"I", 4, 4}};
  for (const auto& r : rows) {
    fields.Append();
    fields.FieldByName(u"FIELDNAME")->SetAsString(r.Name);
    fields.FieldByName(u"EXID")->SetAsString(r.ExID);
    fields.FieldByName(u"OFFSET_B2")->SetAsInteger(r.Offset);
    fields.FieldByName(u"LENGTH_B2")->SetAsInteger(r.Length);
    fields.Post();
  }
  TKavrelFunctionCodeGeneratorQM generator;
  generator.SetConnection(FConnection.get());
  generator.SetMyObjectName(u"ZS");
  generator.SetMyClassName(u"TZS");
  generator.GenStructureFields(fields, *fields.FieldByName(u"OFFSET_B2"), *fields.FieldByName(u"LENGTH_B2"),
                               u"SubFields");
  const std::string impl = generator.ImplStream(3);
  EXPECT_NE(impl.find("GetB() const {\n  return SubFields().Fields(1)->AsInteger();"), std::string::npos) << impl;
  EXPECT_EQ(impl.find("NESTED_LINES"), std::string::npos) << impl;
  // B's registration keeps the offset 4 taken from OFFSET_B2, and the L row before it leaves it
  // unchanged.
  EXPECT_NE(impl.find("AElement.SetName(u\"B\");\n          AElement.SetDataType(kavrel::dtIntQM);\n"
                      "          AElement.SetOffset(4);\n"),
            std::string::npos)
      << impl;
}

using CodegenFailures = CodegenTest;

// "<any>" only requires that something is thrown. Twin adds a second section with the same class
// and unit, which makes the two classes collide. The NUL messages quote each NUL as \0, so the
// name is shown in full.
TEST_F(CodegenFailures, RefuseClearlyAndLeaveTheUnitsAlone) {
  struct Case {
    const char* Name;
    std::u16string Object, Type, Class;
    std::u16string Message;
    // A second object with the same class name in the same unit.
    std::u16string Twin = {};
  } cases[] = {
      {"unknown function", u"Z_KV_NO_SUCH_FUNCTION", u"Fnc", u"TX", u"<any>"},
      {"table type parameter", u"Z_KV_TABLE_TYPE_PARAM", u"Fnc", u"TX",
       u"Table type ('h') parameters are not supported.\r\nAs a workaround, wrap the RFC function into another RFC "
       u"one\r\nthat forwards table type parameters through tables."},
      {"empty class name", u"Z_KV_ECHO_TEXT", u"Fnc", u"", u"The class name of Z_KV_ECHO_TEXT_fnc is empty."},
      {"one class name twice", u"Z_KV_ECHO_TEXT", u"Fnc", u"T-X",
       u"The classes of Z_KV_ECHO_TEXT_fnc and STFC_CONNECTION_fnc would both be T_X_f6e99e0c in unit qmKavrelX. "
       u"Give them different class names.",
       u"STFC_CONNECTION"},
      // A name with a NUL would be cut short at run time ("N\0UL" -> "N").
      {"NUL in a parameter name", u"Z_KV_CG_NUL", u"Fnc", u"TX",
       u"Function Z_KV_CG_NUL cannot be generated: the name of its parameter 'N\\0UL' holds a NUL character, which "
       u"no name in the engine can hold."},
      {"NUL in a table parameter name", u"Z_KV_CG_NUL_TABLE", u"Fnc", u"TX",
       u"Function Z_KV_CG_NUL_TABLE cannot be generated: the name of its table parameter 'T\\0AB' holds a NUL "
       u"character, which no name in the engine can hold."},
      {"NUL in a field name", u"ZKV_CG_NUL", u"Str", u"TX",
       u"Structure ZKV_CG_NUL cannot be generated: the name of its field 'F\\0X' holds a NUL character, which no "
       u"name in the engine can hold."},
  };
  // Each case gets a fresh ini and unit list, so no section or text carries over from one case to
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKavrelMemIniFileQM ini;
    AddSection(ini, c.Object, c.Type, c.Class, u"TKavrelFunctionQM", u"qmKavrelX");
    if (!c.Twin.empty()) AddSection(ini, c.Twin, c.Type, c.Class, u"TKavrelFunctionQM", u"qmKavrelX");
    std::vector<TKavrelGeneratedUnitQM> units = {{u"qmKavrelX", "earlier text", {}}};
    const std::u16string message = MessageOf([&] { TKavrelFunctionCodeGeneratorQM::Gen(FConnection.get(), ini, units); });
    EXPECT_NE(message, u"<no exception>");
    if (c.Message != u"<any>") {
      EXPECT_EQ(message, c.Message);
    }
    EXPECT_EQ(units[0].Text, "earlier text");
  }
  // The cast gives the null argument the connection pointer type for the call. An empty ini and an
  // empty unit list show that the missing connection is refused first.
  std::vector<TKavrelGeneratedUnitQM> units;
  TKavrelMemIniFileQM ini;
  EXPECT_EQ(MessageOf([&] { TKavrelFunctionCodeGeneratorQM::Gen(static_cast<TKavrelCustomConnectionQM*>(nullptr), ini, units); }),
            u"Source code cannot be generated: no connection is given.");
}

// No object name is set; the row's class letter 'Q' is quoted back in the message.
TEST_F(CodegenFailures, UnsupportedParameterClassIsNamed) {
  TKavrelGetFunctionInterfaceQM source;
  TKavrelTableQM& params = *source.TableByName(u"PARAMS");
  AddParamRow(params, u"Q", u"ODD", u"C", 4);
  TKavrelFunctionCodeGeneratorQM generator;
  generator.SetConnection(FConnection.get());
  generator.SetMyClassName(u"TX");
  EXPECT_EQ(MessageOf([&] { generator.GenFunctionParams(params); }),
            u"Unsupported parameter class 'Q' in parameters description");
}

// The assertion confirms that the reconnected attributes report a partner older than 4.6D. If it
// fails, the test stops at the setup, before a refusal of the generator could be misread.
TEST_F(CodegenFailures, PartnersOlderThan46DAreRefusedForStructures) {
  Reconnect({{u"partner_type", u"3"}, {u"partner_rel", u"46C"}});
  ASSERT_TRUE(FConnection->Attributes().IsPartnerOlder46D());
  TKavrelMemIniFileQM ini;
  AddSection(ini, u"ZKV_ALLTYPES", u"Str", u"TA", u"TKavrelParameterQM", u"qmKavrelX");
  std::vector<TKavrelGeneratedUnitQM> units = {{u"qmKavrelX", {}, {}}};
  EXPECT_EQ(MessageOf([&] { TKavrelFunctionCodeGeneratorQM::Gen(FConnection.get(), ini, units); }),
            u"Structure ZKV_ALLTYPES cannot be generated: the SAP system is older than release 4.6D and does not "
            u"describe the two-byte layout.");
}

}  // namespace
}  // namespace kavrel::test
