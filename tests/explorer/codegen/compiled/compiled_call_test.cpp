// The generated units of demo and fixture functions, all included into this
// one translation unit (two of them declare a class of the same name, each
// in its unit's namespace) and compiled against the engine's public
// headers: calls through the generated classes reach the simulated system
// and bring the values back through the typed accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/platform/number_text.h"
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

#if KAVREL_SAP_UC_SIZE == 2
// A default holding a character outside the basic plane comes through the
// generated literal whole (the 8-bit build cannot hold it at all).
TEST_F(CompiledUnits, DefaultsKeepCharactersOutsideTheBasicPlane) {
  qmKavrelZ_KV_CG_DEFAULTS::TKavrelZ_KV_CG_DEFAULTSFunctionQM function;
  EXPECT_EQ(function.InParameterByName(u"P_EMOJI")->AsString(), u"smile \U0001F600");
}
#endif

}  // namespace
}  // namespace kavrel::test
