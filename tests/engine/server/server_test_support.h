// Registered servers against the stand-in's gateway: a server connection
// with an echo function (import, export, a table) and a function that
// raises, plus records for calls sent through the control interface.
#ifndef KAVREL_TESTS_SERVER_TEST_SUPPORT_H
#define KAVREL_TESTS_SERVER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/qmKavrelServer.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

inline const std::u16string kGwHost = u"gwhost";
inline const std::u16string kGwServ = u"sapgw00";

// A distinct handler key for every handler a test adds.
inline TKavrelMethodKeyQM Key() {
  static char tags[256];
  static int next = 0;
  return TKavrelMethodKeyQM::Of(nullptr, &tags[next++ % 256]);
}

// Z_KV_SRV_ECHO: TEXT (C 20) -> ECHO (C 20, upper case), ROWS (I, rows
// received); table LINES (C 10 rows) gets one row "ADDED" appended.
inline std::unique_ptr<TKavrelServerFunctionQM> EchoFunction(TKavrelServerConnectionQM& AConnection) {
  auto f = std::make_unique<TKavrelServerFunctionQM>();
  f->SetName(u"Z_KV_SRV_ECHO");
  f->SetDocu({u"Echoes its text", u"in upper case"});
  TKavrelParameterQM* text = f->InParameters().AddParameter();
  text->SetName(u"TEXT");
  text->SetDataType(dtCharQM);
  text->SetCharacterSize(20);
  TKavrelParameterQM* echo = f->OutParameters().AddParameter();
  echo->SetName(u"ECHO");
  echo->SetDataType(dtCharQM);
  echo->SetCharacterSize(20);
  TKavrelParameterQM* rows = f->OutParameters().AddParameter();
  rows->SetName(u"ROWS");
  rows->SetDataType(dtIntQM);
  TKavrelTableQM* lines = f->Tables().AddTable();
  lines->SetName(u"LINES");
  lines->SetStructName(u"ZKV_SRV_LINE");
  TKavrelFieldQM* line = lines->Fields().AddField();
  line->SetName(u"LINE");
  line->SetDataType(dtCharQM);
  line->SetCharacterSize(10);
  f->SetOnExecute([](TKavrelServerFunctionQM* F) {
    std::u16string t = F->InParameters().ParameterByName(u"TEXT")->AsString();
    for (auto& ch : t) ch = (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
    F->OutParameters().ParameterByName(u"ECHO")->SetAsString(t);
    TKavrelTableQM* l = F->Tables().TableByName(u"LINES");
    F->OutParameters().ParameterByName(u"ROWS")->SetAsInteger(l->RecordCount());
    l->Append();
    l->FieldByName(u"LINE")->SetAsString(u"ADDED");
    l->Post();
  });
  f->SetConnection(&AConnection);
  return f;
}

// Z_KV_SRV_FAIL: raises a failure whose message is the ABAP exception name.
inline std::unique_ptr<TKavrelServerFunctionQM> FailFunction(TKavrelServerConnectionQM& AConnection) {
  auto f = std::make_unique<TKavrelServerFunctionQM>();
  f->SetName(u"Z_KV_SRV_FAIL");
  TKavrelParameterQM* text = f->InParameters().AddParameter();
  text->SetName(u"TEXT");
  text->SetDataType(dtCharQM);
  text->SetCharacterSize(20);
  f->SetOnExecute([](TKavrelServerFunctionQM*) { KavrelRaiseException(u"NOT_ALLOWED"); });
  f->SetConnection(&AConnection);
  return f;
}

// One registered server: its connection and functions.
struct TestServer {
  explicit TestServer(const std::u16string& AProgramId) {
    connection = std::make_unique<TKavrelServerConnectionQM>();
    connection->CommandLine().SetGWHOST(kGwHost);
    connection->CommandLine().SetGWSERV(kGwServ);
    connection->CommandLine().SetPROGID(AProgramId);
    echo = EchoFunction(*connection);
    fail = FailFunction(*connection);
  }
  ~TestServer() {
    // Functions first would uninstall from a running connection; the
    // connection's end stops its thread first either way.
    if (TKavrelServerApplicationQM* app = KavrelServerApplication())
      app->Stop(std::vector<TKavrelServerConnectionQM*>{connection.get()});
    echo.reset();
    fail.reset();
    connection.reset();
  }
  std::unique_ptr<TKavrelServerConnectionQM> connection;
  std::unique_ptr<TKavrelServerFunctionQM> echo;
  std::unique_ptr<TKavrelServerFunctionQM> fail;
};

// A character value of a record in the library's layout (its characters
// one or two bytes wide, as the library's).
struct CharCell {
  explicit CharCell(std::size_t AChars, const std::u16string& AValue = u"") : text(AChars, ' ') {
    const KavrelApiString value = KavrelToApiText(AValue, u"Cell");
    std::copy_n(value.begin(), std::min(value.size(), AChars), text.begin());
  }
  std::u16string Trimmed() const {
    std::u16string t = KavrelFromApiText(text.data(), text.size());
    while (!t.empty() && t.back() == u' ') t.pop_back();
    return t;
  }
  KavrelApiString text;
};

// A parameter name in the library's characters; the text stays for the
// rest of the program, as the records that point to it may.
inline SAP_UC* LibraryName(const char16_t* AName) {
  static std::mutex lock;
  static std::vector<std::unique_ptr<KavrelApiString>> names;
  const KavrelApiString name = KavrelToApiText(AName, u"Parameter name");
  const std::lock_guard<std::mutex> guard(lock);
  for (const auto& known : names)
    if (*known == name) return known->data();
  names.push_back(std::make_unique<KavrelApiString>(name));
  return names.back()->data();
}

inline RFC_PARAMETER CharParam(const char16_t* AName, CharCell& ACell) {
  RFC_PARAMETER p{};
  p.name = LibraryName(AName);
  p.nlen = static_cast<std::uint32_t>(std::u16string(AName).size());
  p.type = RFCTYPE_CHAR;
  p.leng = static_cast<std::uint32_t>(ACell.text.size() * sizeof(SAP_UC));
  p.addr = ACell.text.data();
  return p;
}

inline RFC_PARAMETER IntParam(const char16_t* AName, std::int32_t& AValue) {
  RFC_PARAMETER p{};
  p.name = LibraryName(AName);
  p.nlen = static_cast<std::uint32_t>(std::u16string(AName).size());
  p.type = RFCTYPE_INT;
  p.leng = 4;
  p.addr = &AValue;
  return p;
}

// A 24-character transaction id from a number.
inline std::u16string Tid(unsigned ANumber) {
  std::u16string t = FromUtf8(std::to_string(ANumber));
  return std::u16string(24 - t.size(), u'0') + t;
}

// Sends TEXT to a function of the program through the control interface;
// the answer code, with the exception name in *AException.
inline RFC_RC ControlCall(const std::u16string& AProgramId, const char16_t* AFunction,
                          const std::u16string& AText, const std::u16string& ATid = {},
                          std::u16string* AEcho = nullptr, std::u16string* AException = nullptr) {
  CharCell text(20, AText), echo(20);
  std::int32_t rows = -1;
  RFC_PARAMETER exporting[] = {CharParam(u"TEXT", text), RFC_PARAMETER{}};
  RFC_PARAMETER importing[] = {CharParam(u"ECHO", echo), IntParam(u"ROWS", rows), RFC_PARAMETER{}};
  RFCSIM_CHAR exception[129] = {};
  RFC_RC rc = RfcSimServerCall(AProgramId.c_str(), AFunction, exporting, importing, nullptr,
                               ATid.empty() ? nullptr : ATid.c_str(), exception);
  if (AEcho != nullptr) *AEcho = echo.Trimmed();
  if (AException != nullptr) *AException = exception;
  return rc;
}

class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FSuite.emplace();
    FSuite->registry.emplace("KAVREL_REGISTRY_DIR", FSuite->dir.path().string());
    UseLibraryPath(StandInDir());
    detail::KavrelSetProcessArguments(std::vector<std::u16string>{u"/usr/bin/kavrel-server-test"});
    // The stand-in is reset once per process: the server application keeps
    // the environment (and its structure cache) until the process ends, so
    // the structures installed in the library must stay as well.
    static const bool reset = (RfcSimReset(), true);
    (void)reset;
  }
  void SetUp() override {
    KavrelInitialize();
    RfcSimClearCallLog();
  }
  void TearDown() override {
    App().Stop();
    App().SetUseTransactionControl(false);
    KavrelFinalize();
  }
  static void TearDownTestSuite() { FSuite.reset(); }
  static TKavrelServerApplicationQM& App() { return *KavrelServerApplication(); }

 private:
  struct Suite {
    TempDir dir;
    std::optional<ScopedEnv> registry;
  };
  static inline std::optional<Suite> FSuite;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SERVER_TEST_SUPPORT_H
