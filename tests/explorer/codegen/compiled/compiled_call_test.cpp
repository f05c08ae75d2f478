// The generated units of demo and fixture functions, all included into this
// one translation unit (two of them declare a class of the same name, each
// in its unit's namespace; two more come from function modules whose names
// give one identifier) and compiled against the engine's public headers
// with trigraphs read: calls through the generated classes reach the
// simulated system and bring the values back through the typed accessors.
// The fixtures hold names and texts as a hostile or unusual partner may
// send them (quotes, backslashes, "*/", trigraphs, direction controls,
// keywords, names of the engine's members); this source writes "??" as
// "?\?", so that it means the same with trigraphs read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "generated_units.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "qmKavrelSTFC_CONNECTION.h"
#if KAVREL_SAP_UC_SIZE == 2
#include "qmKavrelZ_KV_CG_DEFAULTS.h"
#endif
#include "qmKavrelZ_KV_CG_NAMES.h"
#include "qmKavrelZ_KV_ECHO_ALL_TYPES.h"
#include "qmKavrelZ_KV_ECHO_STRUCT.h"
#include "rfcsim/control.h"

namespace kavrel::test {
namespace {

// Reached through using-declarations, or qualified where two units hold a
// class of the same name.
using qmKavrelSTFC_CONNECTION::TKavrelSTFC_CONNECTIONFunctionQM;
using qmKavrelZ_KV_ECHO_ALL_TYPES::TKavrelZ_KV_ECHO_ALL_TYPESFunctionQM;
using qmKavrelZ_KV_ECHO_STRUCT::TKavrelZ_KV_ECHO_STRUCTFunctionQM;

class CompiledUnits : public LibraryTest {
 protected:
  // The generator's fixtures, as the units were generated from them.
  static void SetUpTestSuite() {
    ::setenv("KAVREL_RFCSIM_REPOSITORY", KAVREL_SOURCE_DIR "/tests/explorer/codegen/fixtures/codegen_repository.json",
             1);
    LibraryTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    LibraryTest::TearDownTestSuite();
    ::unsetenv("KAVREL_RFCSIM_REPOSITORY");
  }
  void SetUp() override {
    FConnection = std::make_unique<TKavrelClientConnectionQM>();
    FConnection->SetLoginPrompt(false);
    FConnection->Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=" +
                                               std::u16string(RFCSIM_DEMO_PASSWORD));
    FConnection->Open();
  }
  void TearDown() override { FConnection.reset(); }

  std::unique_ptr<TKavrelClientConnectionQM> FConnection;
};

TEST_F(CompiledUnits, CallOneFunctionThroughItsClass) {
  TKavrelSTFC_CONNECTIONFunctionQM function;
  EXPECT_EQ(function.Name(), u"STFC_CONNECTION");
  EXPECT_EQ(function.DefinitionState(), dsFixedStaticQM);
  function.SetConnection(FConnection.get());
  function.SetREQUTEXT(u"Hello from a generated class");
  ASSERT_TRUE(function.ExecFunction());
  EXPECT_EQ(function.GetECHOTEXT(), u"Hello from a generated class");
  EXPECT_EQ(function.GetRESPTEXT(), u"System KVD, client 001, user DEMO, release 740");
}

TEST_F(CompiledUnits, EveryTypeGoesOutAndComesBack) {
  TKavrelZ_KV_ECHO_ALL_TYPESFunctionQM function;
  function.SetConnection(FConnection.get());
  // Structure parameters get their sub-fields when the function is
  // prepared (from the structure the class installed).
  function.Prepare();
  const double date = EncodeDateTime(2026, 12, 14);
  const double time = EncodeDateTime(1899, 12, 30, 13, 45, 30);
  function.SetI_CHAR10(u"ABC");
  function.SetI_DATE(date);
  function.SetI_TIME(time);
  function.SetI_NUMC6(4711);
  function.SetI_PACKED(12345670);  // 1234.567 in ten-thousandths
  function.SetI_RAW4(std::string("\x01\x02\x03\x04", 4));
  function.SetI_INT4(-7);
  function.SetI_INT2(-300);
  function.SetI_INT1(200);
  function.SetI_FLOAT(2.5);
  function.SetI_STRING(u"a text longer than any fixed field of this structure");
  function.SetI_XSTRING(std::string("\x00\xFF\x10", 3));
  function.SetI_XML(u"<a>b</a>");
  qmKavrelZ_KV_ECHO_ALL_TYPES::TKavrelZKV_ALLTYPESStructureQM& in = function.GetI_STRUCT();
  in.SetCHAR10(u"nested");
  in.SetINT4(123456);
  in.SetINT2(-12);
  in.SetPACKED(-98765430);
  function.SetC_COUNTER(41);

  ASSERT_TRUE(function.ExecFunction());

  EXPECT_EQ(function.GetE_CHAR10(), u"ABC");
  EXPECT_DOUBLE_EQ(function.GetE_DATE(), date);
  EXPECT_NEAR(function.GetE_TIME(), time - static_cast<int>(time), 1e-9);
  EXPECT_EQ(function.GetE_NUMC6(), 4711);
  EXPECT_EQ(function.GetE_PACKED(), 12345670);
  EXPECT_EQ(function.GetE_RAW4(), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(function.GetE_INT4(), -7);
  EXPECT_EQ(function.GetE_INT2(), -300);
  EXPECT_EQ(function.GetE_INT1(), 200);
  EXPECT_DOUBLE_EQ(function.GetE_FLOAT(), 2.5);
  EXPECT_EQ(function.GetE_STRING(), u"a text longer than any fixed field of this structure");
  EXPECT_EQ(function.GetE_XSTRING(), std::string("\x00\xFF\x10", 3));
  EXPECT_EQ(function.GetE_XML(), u"<a>b</a>");
  const qmKavrelZ_KV_ECHO_ALL_TYPES::TKavrelZKV_ALLTYPESStructureQM& out = function.GetE_STRUCT();
  EXPECT_EQ(out.GetCHAR10(), u"nested");
  EXPECT_EQ(out.GetINT4(), 123456);
  EXPECT_EQ(out.GetINT2(), -12);
  EXPECT_EQ(out.GetPACKED(), -98765430);
  EXPECT_EQ(function.GetC_COUNTER(), 42);
}

// INT1 holds 0 to 255 in SAP: the accessors of a parameter and of a field
// deliver the value SAP holds, also above 127.
TEST_F(CompiledUnits, Int1RoundTripsItsWholeRange) {
  TKavrelZ_KV_ECHO_ALL_TYPESFunctionQM function;
  function.SetConnection(FConnection.get());
  function.Prepare();
  for (const int value : {0, 127, 128, 200, 255}) {
    SCOPED_TRACE(value);
    function.SetI_INT1(static_cast<std::uint8_t>(value));
    function.GetI_STRUCT().SetINT1(static_cast<std::uint8_t>(value));
    ASSERT_TRUE(function.ExecFunction());
    EXPECT_EQ(function.GetE_INT1(), value);
    EXPECT_EQ(function.GetE_STRUCT().GetINT1(), value);
    // What SAP echoed, read by the engine without the generated class.
    EXPECT_EQ(function.OutParameterByName(u"E_INT1")->AsInteger(), value);
  }
}

TEST_F(CompiledUnits, TableRowsGoOutAndComeBack) {
  TKavrelZ_KV_ECHO_STRUCTFunctionQM function;
  function.SetConnection(FConnection.get());
  function.Prepare();
  qmKavrelZ_KV_ECHO_STRUCT::TKavrelZKV_ALLTYPESTableQM& rows = function.GetROWS();
  rows.Append();
  rows.SetCHAR10(u"first row");
  rows.SetINT4(1);
  rows.SetINT1(250);
  rows.Post();
  function.GetIMPORTSTRUCT().SetCHAR10(u"appended");
  function.GetIMPORTSTRUCT().SetINT4(2);

  ASSERT_TRUE(function.ExecFunction());

  EXPECT_EQ(function.GetRESPTEXT(), u"rows: 2");
  EXPECT_EQ(function.GetECHOSTRUCT().GetCHAR10(), u"appended");
  ASSERT_EQ(rows.RecordCount(), 2);
  rows.First();
  EXPECT_EQ(rows.GetCHAR10(), u"first row");
  EXPECT_EQ(rows.GetINT4(), 1);
  EXPECT_EQ(rows.GetINT1(), 250);
  rows.Next();
  EXPECT_EQ(rows.GetCHAR10(), u"appended");
  EXPECT_EQ(rows.GetINT4(), 2);
}

// A structure parameter is ready when the class is created, as its tables
// are: its fields take values before the first call, and the call (which
// prepares the function) sends them.
TEST_F(CompiledUnits, StructureFieldsAreSetBeforeTheFirstCall) {
  TKavrelZ_KV_ECHO_STRUCTFunctionQM function;
  function.GetIMPORTSTRUCT().SetCHAR10(u"before");
  function.GetIMPORTSTRUCT().SetINT4(-7);
  EXPECT_EQ(function.GetIMPORTSTRUCT().GetCHAR10(), u"before");
  function.SetConnection(FConnection.get());

  ASSERT_TRUE(function.ExecFunction());

  EXPECT_EQ(function.GetECHOSTRUCT().GetCHAR10(), u"before");
  EXPECT_EQ(function.GetECHOSTRUCT().GetINT4(), -7);
}

// Names that give one identifier (A-B, A_B, A/B, A B) get accessors of
// their own, each reaching its own parameter or field.
TEST_F(CompiledUnits, NamesThatGiveOneIdentifierKeepTheirOwnAccessors) {
  qmKavrelZ_KV_CG_NAMES::TKavrelZ_KV_CG_NAMESFunctionQM function;
  function.SetConnection(FConnection.get());
  function.SetA_B(u"text");
  function.SetA_B_2(42);
  EXPECT_EQ(function.InParameterByName(u"A-B")->AsString(), u"text");
  EXPECT_EQ(function.OutParameterByName(u"A_B")->AsInteger(), 42);
  function.Prepare();
  qmKavrelZ_KV_CG_NAMES::TKavrelZKV_CG_NAMESStructureQM& structure = function.GetA_B_3();
  EXPECT_EQ(structure.Name(), u"A/B");
  structure.SetX_Y(u"abcd");
  structure.SetX_Y_2(7);
  EXPECT_EQ(structure.SubFields().FieldByName(u"X-Y")->AsString(), u"abcd");
  EXPECT_EQ(structure.SubFields().FieldByName(u"X_Y")->AsInteger(), 7);
  EXPECT_EQ(function.GetA_B_4().Name(), u"A B");
}

// The types whose size the generated code writes; the others' size comes
// with their type.
bool HasWrittenSize(TKavrelDataTypeQM AType) {
  return AType == dtCharQM || AType == dtNumQM || AType == dtDateQM || AType == dtTimeQM || AType == dtByteQM ||
         AType == dtBCDQM;
}

// The same definition, item by item, as the engine reads it from the
// system: names, types, sizes, structures and their fields.
void ExpectSameFields(const TKavrelFieldsListQM& AGenerated, const TKavrelFieldsListQM& ADescribed) {
  ASSERT_EQ(AGenerated.Count(), ADescribed.Count());
  for (int i = 0; i < AGenerated.Count(); ++i) {
    const TKavrelFieldQM& g = *AGenerated.Fields(i);
    const TKavrelFieldQM& d = *ADescribed.Fields(i);
    SCOPED_TRACE(ToUtf8(d.Name()));
    EXPECT_EQ(g.Name(), d.Name());
    EXPECT_EQ(g.DataType(), d.DataType());
    EXPECT_EQ(g.DataSize(), d.DataSize());
    EXPECT_EQ(g.Offset(), d.Offset());
    EXPECT_EQ(g.Decimals(), d.Decimals());
  }
}

void ExpectSameParameters(const TKavrelParametersListQM& AGenerated, const TKavrelParametersListQM& ADescribed) {
  ASSERT_EQ(AGenerated.Count(), ADescribed.Count());
  for (int i = 0; i < AGenerated.Count(); ++i) {
    const TKavrelParameterQM& g = *AGenerated.Parameters(i);
    const TKavrelParameterQM& d = *ADescribed.Parameters(i);
    SCOPED_TRACE(ToUtf8(d.Name()));
    EXPECT_EQ(g.Name(), d.Name());
    EXPECT_EQ(g.DataType(), d.DataType());
    EXPECT_EQ(g.StructName(), d.StructName());
    // The generated class gives a structure parameter its name and
    // structure only; a scalar one also its parameter type.
    if (d.StructName().empty()) {
      EXPECT_EQ(g.ParameterType(), d.ParameterType());
    }
    if (HasWrittenSize(d.DataType())) {
      EXPECT_EQ(g.DataSize(), d.DataSize());
      EXPECT_EQ(g.Decimals(), d.Decimals());
    }
    ExpectSameFields(g.SubFields(), d.SubFields());
  }
}

// Every function class the units hold: it constructs, defines the module
// as the system describes it and calls it.
TEST_F(CompiledUnits, EveryGeneratedClassDefinesItsModuleAndCallsIt) {
  for (const TGeneratedFunctionClass& entry : GeneratedFunctionClasses) {
    SCOPED_TRACE(ToUtf8(entry.Function));
    std::unique_ptr<TKavrelFunctionQM> generated = entry.Create();
    EXPECT_EQ(generated->Name(), entry.Function);
    generated->SetConnection(FConnection.get());
    generated->Prepare();
    TKavrelFunctionQM described;
    described.SetName(entry.Function);
    described.SetConnection(FConnection.get());
    described.Prepare();
    ExpectSameParameters(generated->InParams(), described.InParams());
    ExpectSameParameters(generated->OutParams(), described.OutParams());
    ASSERT_EQ(generated->Tables().Count(), described.Tables().Count());
    for (int i = 0; i < described.Tables().Count(); ++i) {
      const TKavrelTableQM& g = *generated->Tables().Tables(i);
      const TKavrelTableQM& d = *described.Tables().Tables(i);
      SCOPED_TRACE(ToUtf8(d.Name()));
      EXPECT_EQ(g.Name(), d.Name());
      EXPECT_EQ(g.StructName(), d.StructName());
      ExpectSameFields(g.Fields(), d.Fields());
    }
    EXPECT_TRUE(generated->ExecFunction());
  }
}

// Parameters and fields named like members of the engine's classes keep
// accessors of their own ("_" before the name), and the engine's members
// stay what they are: the class constructs (its constructor names the
// structure through the engine's SetStructName), connects as documented and
// reaches each parameter and field.
TEST_F(CompiledUnits, AccessorsLeaveTheEnginesMembersAlone) {
  qmKavrelZ_KV_CG_ENGINE_NAMES::TKavrelZ_KV_CG_ENGINE_NAMESFunctionQM function;
  EXPECT_EQ(function.Name(), u"Z_KV_CG_ENGINE_NAMES");
  function.SetConnection(FConnection.get());
  EXPECT_EQ(function.Connection(), FConnection.get());
  function.Set_Connection(u"conn");
  function.Set_Name(u"name");
  function.Set_ErrorHandler(u"err");
  function.Set_AsString(u"as");
  EXPECT_EQ(function.InParameterByName(u"Connection")->AsString(), u"conn");
  EXPECT_EQ(function.InParameterByName(u"Name")->AsString(), u"name");
  EXPECT_EQ(function.InParameterByName(u"ErrorHandler")->AsString(), u"err");
  EXPECT_EQ(function.InParameterByName(u"AsString")->AsString(), u"as");
  function.Prepare();

  qmKavrelZ_KV_CG_ENGINE_NAMES::TKavrelZKV_CG_ENGINEStructureQM& structure = function.GetS();
  EXPECT_EQ(structure.StructName(), u"ZKV_CG_ENGINE");
  structure.Set_Name(u"n");
  structure.Set_Name_2(u"u");
  structure.Set_StructName(u"s");
  structure.Set_DataFormat(7);
  structure.Set_RfcDataSize(8);
  structure.Set_RfcData(u"r");
  structure.Set_Description(u"d");
  structure.Set_Connection(u"c");
  structure.Set_RecNo(9);
  structure.Set_AsString(u"a");
  structure.Set_Active(u"X");
  const struct {
    const char16_t* Field;
    const char16_t* Value;
  } fields[] = {{u"Name", u"n"},       {u"_Name", u"u"},     {u"StructName", u"s"}, {u"DataFormat", u"7"},
                {u"RfcDataSize", u"8"}, {u"RfcData", u"r"},   {u"Description", u"d"}, {u"Connection", u"c"},
                {u"RecNo", u"9"},       {u"AsString", u"a"}, {u"Active", u"X"}};
  for (const auto& f : fields) {
    EXPECT_EQ(structure.SubFields().FieldByName(f.Field)->AsString(), f.Value) << ToUtf8(f.Field);
  }
  EXPECT_EQ(structure.Get_DataFormat(), 7);
  EXPECT_EQ(structure.Name(), u"S");

  qmKavrelZ_KV_CG_ENGINE_NAMES::TKavrelZKV_CG_ENGINETableQM& rows = function.GetT();
  rows.Append();
  rows.Set_Name(u"row");
  rows.Set_RecNo(5);
  rows.Set_Active(u"X");
  rows.Post();
  EXPECT_EQ(rows.RecordCount(), 1);
  EXPECT_TRUE(rows.Active());
  EXPECT_EQ(rows.Get_RecNo(), 5);
  EXPECT_EQ(rows.Fields().FieldByName(u"Name")->AsString(), u"row");
  EXPECT_EQ(rows.Name(), u"T");

  ASSERT_TRUE(function.ExecFunction());
  EXPECT_EQ(function.Get_DataFormat(), 0);
  EXPECT_EQ(function.Get_RfcDataSize(), 0);
  EXPECT_NE(function.DataFormat(), nullptr);
}

// Defaults come through their literals as the system gave them; a default
// that is no literal only goes into a comment.
TEST_F(CompiledUnits, DefaultsComeThroughTheirLiteralsUnchanged) {
  qmKavrelZ_KV_CG_TEXTS::TKavrelZ_KV_CG_TEXTSFunctionQM function;
  const struct {
    const char16_t* Parameter;
    const char16_t* Value;
  } cases[] = {
      {u"Q\"UOTE", u"say \"hi\""},
      {u"B\\SLASH", u"C:\\dir\\"},
      {u"X?\?/\");__builtin_trap();//", u"X?\?/\");abort();//"},
      {u"T?\?=?\?(?\?)?\?<?\?>?\?!?\?-", u"?\?=?\?(?\?)?\?<?\?>?\?!"},
      {u"L1\nL2", u"a\nb"},
      {u"class", u"1000"},
      {u"E?\?/", u""},
      {u"C*/X", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(function.InParameterByName(c.Parameter)->AsString(), c.Value) << ToUtf8(c.Parameter);
  }
}

// A unit says in its header what it was generated for.
TEST_F(CompiledUnits, TheHeaderNamesTheCharacterWidthOfItsEngine) {
  const std::string unit = ReadFile(std::string(KAVREL_CODEGEN_UNITS_DIR) + "/qmKavrelSTFC_CONNECTION.h");
  EXPECT_NE(unit.find(KAVREL_SAP_UC_SIZE == 1 ? "/Gen:ANSI]" : "/Gen:UCS2]"), std::string::npos) << unit;
}

#if KAVREL_SAP_UC_SIZE == 2
// Direction controls stand in the literals as escapes.
TEST_F(CompiledUnits, DirectionControlsComeThroughTheirLiterals) {
  qmKavrelZ_KV_CG_BIDI::TKavrelZ_KV_CG_BIDIFunctionQM function;
  EXPECT_EQ(function.InParameterByName(u"B\u202EIDI")->AsString(), u"\u202Eab\u2066");
  EXPECT_EQ(function.InParameterByName(u"LRM\u200E")->AsString(), u"");
}

// A default holding a character outside the basic plane comes through the
// generated literal whole (the 8-bit build cannot hold it at all).
TEST_F(CompiledUnits, DefaultsKeepCharactersOutsideTheBasicPlane) {
  qmKavrelZ_KV_CG_DEFAULTS::TKavrelZ_KV_CG_DEFAULTSFunctionQM function;
  EXPECT_EQ(function.InParameterByName(u"P_EMOJI")->AsString(), u"smile \U0001F600");
}
#endif

}  // namespace
}  // namespace kavrel::test
