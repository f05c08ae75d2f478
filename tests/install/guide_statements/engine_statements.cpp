// What the guide says of the engine, checked one statement a line:
// engine_statements <statement> [arguments]; prints what it found.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <kavrel/core/environment.h>
#include <kavrel/platform/format_settings.h>
#include <kavrel/platform/number_text.h>
#include <kavrel/platform/text.h>
#include <kavrel/qmKavrelClient.h>
#include <kavrel/qmKavrelServer.h>
#include <kavrel/qmKavrelStdObj.h>

#include "qmKavrelSTFC_CONNECTION.h"

// The return codes are global, a unit's classes in the unit's namespace.
static_assert(::RFC_TIMEOUT != ::RFC_OK);
using UnitFunction = qmKavrelSTFC_CONNECTION::TKavrelSTFC_CONNECTIONFunctionQM;

namespace {

const char16_t* kDemo = u"TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 USER=DEMO LANG=E";

void Print(const std::u16string& text) { std::printf("%s\n", kavrel::ToUtf8(text).c_str()); }

// The guide's first blocks: no password, no callback.
int Logon() {
  try {
    kavrel::TKavrelClientConnectionQM connection;
    connection.Params()->SetConnectionString(kDemo);
    connection.Open();
    std::printf("opened\n");
  } catch (const kavrel::EKavrelExceptionQM& E) {
    std::printf("refused: %s\n", E.what());
  }
  return 0;
}

// A float's text before and after setlocale(LC_ALL, ""): the settings are
// read on first use, and again by ResetCurrentFormatSettings.
int Locale() {
  std::printf("before: %s\n", kavrel::ToUtf8(kavrel::FloatToText(1.5)).c_str());
  std::setlocale(LC_ALL, "");
  std::printf("after setlocale: %s\n", kavrel::ToUtf8(kavrel::FloatToText(1.5)).c_str());
  kavrel::ResetCurrentFormatSettings();
  std::printf("after reset: %s\n", kavrel::ToUtf8(kavrel::FloatToText(1.5)).c_str());
  return 0;
}

int LocaleFirst() {
  std::setlocale(LC_ALL, "");
  std::printf("first: %s\n", kavrel::ToUtf8(kavrel::FloatToText(1.5)).c_str());
  return 0;
}

int Numbers() {
  for (double v : {0.00001, 0.000015, 1e14, 1e15, 1.5e-6}) Print(kavrel::FloatToText(v));
  return 0;
}

// Z_KV_SLOW asynchronously, MILLISECONDS unset or 200.
int Slow(bool set) {
  kavrel::TKavrelClientConnectionQM connection;
  connection.Params()->SetConnectionString(std::u16string(kDemo) + u" PASSWD=kavrel-demo");
  connection.Open();
  kavrel::TKavrelFunctionQM slow;
  slow.SetName(u"Z_KV_SLOW");
  slow.SetConnection(&connection);
  slow.SetPrepared(true);
  if (set) slow.InParameterByName(u"MILLISECONDS")->SetAsInteger(200);
  slow.SetAsync(true);
  slow.ExecFunction();
  std::printf("ELAPSED %d\n", slow.OutParameterByName(u"ELAPSED")->AsInteger());
  return 0;
}

// A trace of one logon.
int Trace(const char* file) {
  kavrel::KavrelSetTracing(true, kavrel::FromUtf8(file));
  kavrel::TKavrelClientConnectionQM connection;
  connection.Params()->SetConnectionString(std::u16string(kDemo) + u" PASSWD=kavrel-demo");
  connection.Open();
  connection.Close();
  kavrel::KavrelSetTracing(false);
  return 0;
}

// The guide's server block with an ini destination, with or without a
// program id set after it.
int Server(bool progid) {
  kavrel::TKavrelServerApplicationQM& application = *kavrel::KavrelServerApplication();
  kavrel::TKavrelServerConnectionQM server;
  server.CommandLine().SetIniDest(u"DEST");
  if (progid) server.CommandLine().SetPROGID(u"KAVREL_CONSUMER");
  static const char tag = 0;
  server.OnErrorEvent().Add(kavrel::TKavrelMethodKeyQM::Of(&server, &tag),
                            [](void*, const std::exception& E, kavrel::TKavrelErrorActionQM&) {
                              std::printf("error: %s\n", E.what());
                            });
  kavrel::TKavrelServerFunctionQM post;
  post.SetName(u"Z_CONSUMER_POST");
  post.SetOnExecute([](kavrel::TKavrelServerFunctionQM*) {});
  post.SetConnection(&server);
  application.Start();
  for (int i = 0; i < 100 && !server.Active() && !application.Terminated(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::printf("Active %d\n", server.Active() ? 1 : 0);
  application.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  try {
    if (what == "logon") return Logon();
    if (what == "locale") return Locale();
    if (what == "locale-first") return LocaleFirst();
    if (what == "numbers") return Numbers();
    if (what == "slow-unset") return Slow(false);
    if (what == "slow-200") return Slow(true);
    if (what == "trace" && argc > 2) return Trace(argv[2]);
    if (what == "server-dest") return Server(false);
    if (what == "server-dest-progid") return Server(true);
  } catch (const std::exception& E) {
    std::printf("failed: %s\n", E.what());
    return 1;
  }
  return 2;
}
