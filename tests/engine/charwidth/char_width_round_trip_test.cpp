// Every type through the stand-in of the build's width and back: the
// 16-bit engine against librfc32u.so, the 8-bit one against librfc32.so.
// The same table runs in both builds; where the widths part (a character
// code page 1252 cannot hold), each build checks its own outcome.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/library_level.h"
#include "demo_connection.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {
namespace {

// A module of the demo system that hands a STRING back as CHAR 10, so that
// the partner itself has a character to write that code page 1252 lacks.
const char* const kStringToChar = R"({"systems": [{"sysid": "KVD", "functions": [
  {"name": "Z_KV_STRING_TO_CHAR", "group": "ZKV_SAMPLES", "behavior": "echo",
   "params": [{"class": "I", "name": "I_TEXT", "type": "g"},
              {"class": "E", "name": "E_TEXT", "type": "C", "length": 10}]}]}]})";

const std::u16string kLatin = u"\u00E4\u00F6\u00FC\u00DF\u20AC";  // "äöüß€"
const std::u16string kHan = u"\u4E2D";                             // "中", not in code page 1252

struct TRoundTripRow {
  const char* name;  // the parameter's suffix: I_<name> in, E_<name> back
  std::function<void(TKavrelParameterQM&)> set;
  std::function<void(TKavrelParameterQM&)> check;
};

const TRoundTripRow kRows[] = {
    {"CHAR10", [](auto& p) { p.SetAsString(kLatin + u" Ab"); },
     [](auto& p) { EXPECT_EQ(p.AsString(), kLatin + u" Ab"); }},
    {"DATE", [](auto& p) { p.SetAsDate(45366.0); },  // 2024-03-15
     [](auto& p) { EXPECT_DOUBLE_EQ(p.AsDate(), 45366.0); }},
    {"TIME", [](auto& p) { p.SetAsTime(0.75); }, [](auto& p) { EXPECT_DOUBLE_EQ(p.AsTime(), 0.75); }},
    {"NUMC6", [](auto& p) { p.SetAsInteger(4711); }, [](auto& p) { EXPECT_EQ(p.AsInteger(), 4711); }},
    {"PACKED", [](auto& p) { p.SetAsBCD(-123450); },  // -12.345
     [](auto& p) { EXPECT_EQ(p.AsBCD(), -123450); }},
    {"RAW4", [](auto& p) { p.SetAsBytes(std::string("\x80\x00\xFF\x7F", 4)); },
     [](auto& p) { EXPECT_EQ(p.AsBytes(), std::string("\x80\x00\xFF\x7F", 4)); }},
    {"INT4", [](auto& p) { p.SetAsInteger(-2000000000); },
     [](auto& p) { EXPECT_EQ(p.AsInteger(), -2000000000); }},
    {"INT2", [](auto& p) { p.SetAsWord(-12345); }, [](auto& p) { EXPECT_EQ(p.AsWord(), -12345); }},
    {"INT1", [](auto& p) { p.SetAsByte(100); }, [](auto& p) { EXPECT_EQ(p.AsByte(), 100); }},
    {"FLOAT", [](auto& p) { p.SetAsDouble(-2.5e-3); },
     [](auto& p) { EXPECT_DOUBLE_EQ(p.AsDouble(), -2.5e-3); }},
    // STRING and XML travel as UTF-8 in both builds: every character fits.
    {"STRING", [](auto& p) { p.SetAsString(kLatin + kHan); },
     [](auto& p) { EXPECT_EQ(p.AsString(), kLatin + kHan); }},
    {"XSTRING", [](auto& p) { p.SetAsBytes(std::string("\x00\xE4z", 3)); },
     [](auto& p) { EXPECT_EQ(p.AsBytes(), std::string("\x00\xE4z", 3)); }},
    {"XML", [](auto& p) { p.SetAsXMLString(u"<a>" + kLatin + u"</a>"); },
     [](auto& p) { EXPECT_EQ(p.AsXMLString(), u"<a>" + kLatin + u"</a>"); }},
    {"STRUCT",
     [](auto& p) {
       TKavrelFieldsListQM& f = p.SubFields();
       f.FieldByName(u"CHAR10")->SetAsString(kLatin);
       f.FieldByName(u"DATE")->SetAsDate(45366.0);
       f.FieldByName(u"TIME")->SetAsTime(0.5);
       f.FieldByName(u"NUMC6")->SetAsInteger(42);
       f.FieldByName(u"PACKED")->SetAsBCD(10);
       f.FieldByName(u"INT4")->SetAsInteger(-7);
       f.FieldByName(u"INT2")->SetAsWord(300);
       f.FieldByName(u"FLOAT")->SetAsDouble(1.5);
     },
     [](auto& p) {
       TKavrelFieldsListQM& f = p.SubFields();
       EXPECT_EQ(f.FieldByName(u"CHAR10")->AsString(), kLatin);
       EXPECT_DOUBLE_EQ(f.FieldByName(u"DATE")->AsDate(), 45366.0);
       EXPECT_DOUBLE_EQ(f.FieldByName(u"TIME")->AsTime(), 0.5);
       EXPECT_EQ(f.FieldByName(u"NUMC6")->AsInteger(), 42);
       EXPECT_EQ(f.FieldByName(u"PACKED")->AsBCD(), 10);
       EXPECT_EQ(f.FieldByName(u"INT4")->AsInteger(), -7);
       EXPECT_EQ(f.FieldByName(u"INT2")->AsWord(), 300);
       EXPECT_DOUBLE_EQ(f.FieldByName(u"FLOAT")->AsDouble(), 1.5);
     }},
};

std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The demo system as a Unicode partner (code page 4103: interface lengths
// in two bytes a character) and as a one-byte one (1100); the 8-bit engine
// divides by what it detects, the 16-bit one asks for one-byte lengths.
class CharWidthRoundTrip : public DemoConnectionTest, public ::testing::WithParamInterface<const char16_t*> {
 protected:
  static void SetUpTestSuite() {
    FDir.emplace();
    const auto file = FDir->path() / "string_to_char.json";
    std::ofstream(file) << kStringToChar;
    FRepository.emplace("KAVREL_RFCSIM_REPOSITORY", file.string());
  }
  static void TearDownTestSuite() {
    FRepository.reset();
    FDir.reset();
  }

  void SetUp() override {
    DemoConnectionTest::SetUp();
    ASSERT_EQ(RfcSimSetPartnerAttribute(u"partner_codepage", GetParam()), 0);
    KavrelInitialize();
    FConnection = std::make_unique<TKavrelClientConnectionQM>();
    UseDemoLogon(*FConnection);
    FConnection->SetActive(true);
  }
  void TearDown() override {
    FConnection.reset();
    KavrelFinalize();
    DemoConnectionTest::TearDown();
  }

  std::unique_ptr<TKavrelFunctionQM> Function(const std::u16string& AName) {
    auto function = std::make_unique<TKavrelFunctionQM>();
    function->SetName(AName);
    function->SetConnection(FConnection.get());
    function->SetPrepared(true);
    return function;
  }

  std::unique_ptr<TKavrelClientConnectionQM> FConnection;

 private:
  static inline std::optional<TempDir> FDir;
  static inline std::optional<ScopedEnv> FRepository;
};

TEST_P(CharWidthRoundTrip, EveryTypeComesBackAsItWasSent) {
  auto f = Function(u"Z_KV_ECHO_ALL_TYPES");
  // Interface lengths arrive in the buffers' width whatever the partner's.
  EXPECT_EQ(f->InParameterByName(u"I_CHAR10")->DataSize(), 10u * KAVREL_SAP_UC_SIZE);
  EXPECT_EQ(f->InParameterByName(u"I_DATE")->DataSize(), 8u * KAVREL_SAP_UC_SIZE);
  for (const auto& row : kRows) row.set(*f->InParameterByName(u"I_" + Wide(row.name)));
  ASSERT_TRUE(f->ExecFunction());
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    row.check(*f->OutParameterByName(u"E_" + Wide(row.name)));
  }
}

TEST_P(CharWidthRoundTrip, NestedStructuresAndTableRowsKeepTheirCharacters) {
  auto f = Function(u"Z_KV_ECHO_NESTED");
  TKavrelFieldsListQM& person = f->InParameterByName(u"PERSON")->SubFields();
  person.FieldByName(u"NAME")->SetAsString(u"J\u00FCrgen Wei\u00DF");
  person.FieldByName(u"SCORE")->SetAsInteger(99);
  TKavrelTableQM* persons = f->TableByName(u"PERSONS");
  persons->SetActive(true);
  for (const std::u16string name : {u"\u00C5sa", u"\u0160\u00E1ra", u"Zo\u00EB"}) {
    persons->Append();
    persons->FieldByName(u"NAME")->SetAsString(name);
    persons->FieldByName(u"SCORE")->SetAsInteger(int(name.size()));
    persons->Post();
  }
  ASSERT_TRUE(f->ExecFunction());
  TKavrelFieldsListQM& back = f->OutParameterByName(u"PERSON_OUT")->SubFields();
  EXPECT_EQ(back.FieldByName(u"NAME")->AsString(), u"J\u00FCrgen Wei\u00DF");
  // SCORE lies behind the nested ADDRESS: its place moved with the width.
  EXPECT_EQ(back.FieldByName(u"SCORE")->AsInteger(), 99);
  ASSERT_EQ(persons->RecordCount(), 3);
  persons->First();
  EXPECT_EQ(persons->FieldByName(u"NAME")->AsString(), u"Zo\u00EB");
  persons->Last();
  EXPECT_EQ(persons->FieldByName(u"NAME")->AsString(), u"\u00C5sa");
  EXPECT_EQ(persons->FieldByName(u"SCORE")->AsInteger(), 3);
}

// A character outside code page 1252 never reaches the other side as "?":
// the engine refuses it on the way in, the stand-in on the way back, and
// each names the field and the character.
TEST_P(CharWidthRoundTrip, ACharacterTheCodePageLacksIsRefusedByName) {
  auto echo = Function(u"Z_KV_ECHO_ALL_TYPES");
  TKavrelParameterQM& in = *echo->InParameterByName(u"I_CHAR10");
  const std::u16string sent = u"Wei\u00DF" + kHan;
  auto toChar = Function(u"Z_KV_STRING_TO_CHAR");
  toChar->InParameterByName(u"I_TEXT")->SetAsString(sent);
  if (KAVREL_SAP_UC_SIZE == 2) {
    in.SetAsString(sent);
    ASSERT_TRUE(echo->ExecFunction());
    EXPECT_EQ(echo->OutParameterByName(u"E_CHAR10")->AsString(), sent);
    ASSERT_TRUE(toChar->ExecFunction());
    EXPECT_EQ(toChar->OutParameterByName(u"E_TEXT")->AsString(), sent);
    return;
  }
  const std::string refused = ErrorOf([&] { in.SetAsString(sent); });
  EXPECT_NE(refused.find("I_CHAR10"), std::string::npos) << refused;
  EXPECT_NE(refused.find("U+4E2D"), std::string::npos) << refused;

  const std::string answered = ErrorOf([&] { toChar->ExecFunction(); });
  EXPECT_NE(answered.find("E_TEXT"), std::string::npos) << answered;
  EXPECT_NE(answered.find("U+4E2D"), std::string::npos) << answered;
  EXPECT_NE(answered.find("code page 1252"), std::string::npos) << answered;
  // The connection stays usable.
  in.SetAsString(kLatin);
  ASSERT_TRUE(echo->ExecFunction());
  EXPECT_EQ(echo->OutParameterByName(u"E_CHAR10")->AsString(), kLatin);
}

// The stand-in of either width is the same product: its version section
// read from the file, its attributes, scripted faults and the call log, all
// driven through the same UTF-16 control interface.
TEST_P(CharWidthRoundTrip, TheStandInsVersionFaultsAndCallLogWorkInEachWidth) {
  EXPECT_EQ(FKavrelLibVersion, 72);
  EXPECT_EQ(RfcSimLibraryVersion(), 72);
  // The library's own side of the attributes: UTF-16, or one byte a character.
  EXPECT_EQ(FConnection->Attributes().OwnCodePage(), KAVREL_SAP_UC_SIZE == 1 ? u"1100" : u"4103");
  EXPECT_EQ(FConnection->Attributes().PartnerCodepage(), GetParam());
  auto f = Function(u"Z_KV_ECHO_TEXT");
  f->InParameterByName(u"TEXT")->SetAsString(kLatin);
  RfcSimClearCallLog();
  ASSERT_TRUE(f->ExecFunction());
  EXPECT_EQ(f->OutParameterByName(u"LENGTH")->AsInteger(), 5);
  bool logged = false;
  for (unsigned i = 0; i < RfcSimCallLogCount(); ++i) {
    RFCSIM_LOG_ENTRY entry{};
    ASSERT_EQ(RfcSimCallLogEntry(i, &entry), 0);
    logged = logged || (std::u16string(entry.entry_point) == u"RfcCallReceive" &&
                        std::u16string(entry.function) == u"Z_KV_ECHO_TEXT");
  }
  EXPECT_TRUE(logged);

  RfcSimFailNext(u"RfcCallReceive", RFC_SYS_EXCEPTION, u"scripted failure \u00E4");
  const std::string failure = ErrorOf([&] { f->ExecFunction(); });
  EXPECT_NE(failure.find("scripted failure"), std::string::npos) << failure;
  EXPECT_FALSE(FConnection->Active());
}

INSTANTIATE_TEST_SUITE_P(Partner, CharWidthRoundTrip, ::testing::Values(u"4103", u"1100"),
                         [](const auto& info) { return std::string(info.param[0] == u'4' ? "Unicode" : "OneByte"); });

}  // namespace
}  // namespace kavrel::test
