// Every place that names a text from outside in a message, a trace line or
// the exit notice (the engine, the tracer, the datasets, the form store,
// kavrel_call), whoever wrote the text (the caller, the partner, a file, the
// environment), quotes it short and on one line: a long text by its first
// characters and its length, a line break, an ESC or a U+0000 as an escape.
// The message still says where the text was refused, and what() carries all
// of it; the partner's texts stay whole in the exception's accessors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "datasets_fixture.h"
#include "kavrel/client/alias_list.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/components/form_store.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "kavrel/core/trace_writer.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/system.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_connection.h"
#include "kavrel/server/server_function.h"
#include "test_env.h"

namespace kavrel {
namespace {

// The texts each place is given, and what its message shows of them.
struct CallerText {
  const char* name;
  std::u16string text;
  std::u16string shown;  // part of the message that stands for the text
};

const CallerText kTexts[] = {
    {"Long", u"A" + std::u16string(999999, u'7'), u" characters)"},
    {"LineBreak", u"A\nConnected to KVD", u"A\\nConnected to KVD"},
    {"Esc", u"A\x1b[2JB", u"A\\x1b[2JB"},
    {"Nul", std::u16string(u"A\0B", 3), u"A\\x00B"},
};

class CallerTextMessage;

struct Place {
  const char* name;
  const char16_t* names;  // part of the message that says where the text was refused
  // What the place says of the text: the message of what it throws.
  std::function<void(CallerTextMessage&, const std::u16string&)> use;
  // kavrel_call's arguments: the message is what it prints.
  std::function<std::string(const std::string&)> arguments = {};
  // Line breaks (CR LF) of the message's own layout, around the text.
  int ownLineBreaks = 0;
  // The text reaches the place as a zero-terminated string of the library
  // (a partner's text): a U+0000 ends it there.
  bool zeroTerminated = false;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }
void PrintTo(const CallerText& t, std::ostream* os) { *os << t.name; }

class CallerTextMessage : public test::DataSetsTest,
                          public ::testing::WithParamInterface<std::tuple<Place, CallerText>> {
 public:
  // An alias file that holds the alias Demo.
  std::u16string AliasFile() const {
    const auto file = dir_.path() / "aliases.ini";
    std::ofstream(file) << "[Demo]\nASHOST=sapdemo\n";
    return FromUtf8(file.string());
  }
  std::u16string Folder() const { return FromUtf8(dir_.path().string()); }

  // The parameters dataset of the echo function's imports, in edit state.
  TKavrelvParamsQM* Imports() {
    function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
    function_->SetPrepared(true);
    auto* params = On<TKavrelvParamsQM>(function_);
    params->SetParamKinds(TKavrelvParamsQM::ipIn);
    params->Open();
    params->Edit();
    return params;
  }

  // A form of one component, its JSON members given whole.
  void LoadForm(const QString& members) {
    forms::FormStore store(owner_.get());
    store.load(QStringLiteral(R"({"version": 1, "components": [{%1}]})").arg(members).toUtf8());
  }
};

// The text as a JSON string, with its quotes.
QString Json(const std::u16string& text) {
  QString json = QStringLiteral("\"");
  for (const char16_t c : text) {
    if (c < 0x20 || c == u'"' || c == u'\\') {
      json += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
    } else {
      json += QChar(c);
    }
  }
  return json + QStringLiteral("\"");
}

// The echo function of the demo system, prepared, on an open connection.
struct Echo {
  Echo() {
    connection.Params()->SetConnectionString(test::DemoConnectionString());
    connection.Open();
    function.SetName(u"Z_KV_ECHO_ALL_TYPES");
    function.SetConnection(&connection);
    function.SetPrepared(true);
  }
  TKavrelClientConnectionQM connection;
  TKavrelFunctionQM function;
};

void SetValue(const char16_t* parameter, const std::u16string& text) {
  Echo echo;
  echo.function.InParameterByName(parameter)->SetAsString(text);
}

void SetDataSetValue(CallerTextMessage& t, const char* field, const std::u16string& text) {
  t.Imports()->FieldByName(QString::fromLatin1(field))->SetValue(QString::fromStdU16String(text));
}

// What kavrel_call prints, on its standard output and error, run as a user
// runs it against the demo system (the password on its standard input).
std::string RunCallTool(const std::string& arguments) {
  const std::string command = "cd '" KAVREL_SOURCE_DIR "' && echo '" + ToUtf8(RFCSIM_DEMO_PASSWORD) +
                              "' | LD_LIBRARY_PATH='" + test::StandInDir().string() + "' '" KAVREL_CALL_TOOL "' " +
                              arguments + " 2>&1";
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// The partner's side: the library's error information as a partner fills
// it, its message the given text (as much as the record holds).
std::u16string gPartnerMessage;
constexpr std::size_t kPartnerMessageRoom = std::size(RFC_ERROR_INFO_EX{}.message) - 1;
int PartnerLastError(RFC_ERROR_INFO_EX* info) {
  *info = RFC_ERROR_INFO_EX{};
  info->group = 4;
  const KavrelApiString text = KavrelToApiText(gPartnerMessage.substr(0, kPartnerMessageRoom), u"Message");
  std::copy(text.begin(), text.end(), info->message);
  return 0;
}

// A call that fails with `rc`: an ABAP exception named `id`, or a failure
// whose error information says `message`, raised where the engine turns
// every failing call into its exception.
void PartnerSays(int rc, const std::u16string& id, const std::u16string& message) {
  gPartnerMessage = message;
  struct Restore {
    TKavrelLastErrorExQM saved = kavrel::RfcLastErrorEx;
    ~Restore() { kavrel::RfcLastErrorEx = saved; }
  } restore;
  kavrel::RfcLastErrorEx = &PartnerLastError;
  const KavrelApiString name = KavrelToApiText(id, u"Exception");
  TKavrelLibraryCallsQM::CheckCallReceiveResult(rc, name.c_str());
}

// A partner's text as it arrives: up to its first U+0000.
std::u16string Sent(const std::u16string& text) { return text.substr(0, text.find(u'\0')); }

// A trace file's lines (UTF-16LE after its mark, or code page 1252 in the
// 8-bit build).
std::vector<std::u16string> TraceFileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#if KAVREL_SAP_UC_SIZE == 1
  const std::u16string text = AnsiToUnicode(bytes);
#else
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
#endif
  std::vector<std::u16string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

void IgnoreNotice(const std::u16string&, const std::u16string&) {}

// What the trace says of an action: its lines that hold `mark`, joined by
// " / ", thrown as the place's message.
[[noreturn]] void ThrowTracedLines(CallerTextMessage& t, const char16_t* mark, const std::function<void()>& action) {
  const std::filesystem::path file = std::filesystem::path(ToUtf8(t.Folder())) / "lines.trc";
  KavrelSetTracing(true, FromUtf8(file.string()));
  try {
    action();
  } catch (const std::exception&) {
    // What the action throws is not looked at here; its trace is.
  }
  KavrelSetTracing(false);  // the tracer writes all it holds before it goes
  // The file is listed for the exit notice: taken off the list here.
  KavrelSetExitNoticeProc(&IgnoreNotice);
  detail::ShowTraceExitNotice();
  KavrelSetExitNoticeProc(nullptr);
  std::u16string joined;
  for (const std::u16string& line : TraceFileLines(file))
    if (line.find(mark) != std::u16string::npos) joined += (joined.empty() ? u"" : u" / ") + line;
  throw std::runtime_error(ToUtf8(joined));
}

// A parameter TEXT (C 20) in the list.
void AddText(TKavrelParametersListQM& AList) {
  TKavrelParameterQM* text = AList.AddParameter();
  text->SetName(u"TEXT");
  text->SetDataType(dtCharQM);
  text->SetCharacterSize(20);
}

// A server registered at the stand-in's gateway whose handler raises the
// text, called by a client of its program: both sides trace into one file.
void CallRaisingHandler(const std::u16string& text) {
  TKavrelServerConnectionQM server;
  server.CommandLine().SetGWHOST(u"gwhost");
  server.CommandLine().SetGWSERV(u"sapgw00");
  server.CommandLine().SetPROGID(u"KAVTEXT");
  TKavrelServerFunctionQM handler;
  handler.SetName(u"Z_KV_SRV_RAISE");
  AddText(handler.InParameters());
  handler.SetOnExecute([text](TKavrelServerFunctionQM*) { KavrelRaiseException(text); });
  handler.SetConnection(&server);
  const std::vector<TKavrelServerConnectionQM*> servers{&server};
  struct Stop {
    const std::vector<TKavrelServerConnectionQM*>& servers;
    ~Stop() {
      if (TKavrelServerApplicationQM* app = KavrelServerApplication()) app->Stop(servers);
    }
  } stop{servers};
  KavrelServerApplication()->Start(servers);
  TKavrelClientConnectionQM client;
  client.Params()->SetConnectionString(u"TYPE=R GWHOST=gwhost GWSERV=sapgw00 TPNAME=KAVTEXT");
  client.SetLoginPrompt(false);
  client.Open();
  TKavrelFunctionQM call;
  call.SetName(u"Z_KV_SRV_RAISE");
  AddText(call.InParams());
  call.SetConnection(&client);
  call.SetPrepared(true);
  call.ExecFunction();
}

// A text as one argument of the shell (it holds no single quote).
std::string Arg(const std::string& text) { return "'" + text + "'"; }

TEST_P(CallerTextMessage, QuotesTheTextShortAndOnOneLine) {
  const auto& [place, given] = GetParam();
  std::u16string text = given.text;
  std::u16string shownText = given.shown;
  if (place.zeroTerminated) shownText = shownText.substr(0, shownText.find(u"\\x00"));
  std::u16string message;
  if (place.arguments) {
    // A program argument holds at most 128 KiB (and no U+0000: Cases()).
    if (text.size() > 120000) text.resize(120000);
    const std::string output = RunCallTool(place.arguments(ToUtf8(text)));
    // Each line is the tool's own: no text of the caller's starts one.
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = output.substr(start, end - start);
      EXPECT_TRUE(line.starts_with("kavrel_call: ") || line.starts_with("Connected to ")) << line.substr(0, 300);
    }
    message = FromUtf8(output.substr(0, output.empty() ? 0 : output.size() - 1));
  } else {
    try {
      place.use(*this, text);
      FAIL() << "the text was taken";
    } catch (const std::exception& e) {
      message = FromUtf8(e.what());
    }
    // The message's own line breaks, which are no text's.
    for (int i = 0; i < place.ownLineBreaks; ++i) {
      const std::size_t at = message.find(u"\r\n");
      ASSERT_NE(at, std::u16string::npos) << ToUtf8(message.substr(0, 300));
      message.replace(at, 2, u" ");
    }
  }
  const std::string shown = ToUtf8(message.substr(0, 300));
  EXPECT_LT(message.size(), 1024u) << shown;
  EXPECT_NE(message.find(place.names), std::u16string::npos) << shown;
  EXPECT_NE(message.find(shownText), std::u16string::npos) << shown;
  for (const char16_t c : message) {
    if (place.arguments && c == u'\n') continue;  // the tool's own lines, checked above
    EXPECT_FALSE(c < 0x20 || (c >= 0x7f && c <= 0x9f)) << "U+" << std::hex << int{c} << " in: " << shown;
  }
}

const Place kPlaces[] = {
    // --- the engine
    {"AliasName", u"was not found",
     [](CallerTextMessage& t, const std::u16string& text) {
       TKavrelFileAliasListQM list;
       list.SetFileName(t.AliasFile());
       list.AliasByName(text);
     }},
    {"AliasFileName", u"/A",
     [](CallerTextMessage& t, const std::u16string& text) {
       TKavrelClientConnectionQM c;
       c.SetAliasFileName(t.Folder() + u"/" + text);
       c.SetAliasName(u"Demo");
       c.Open();
     }},
    {"AliasNameOfAConnection", u"was not found",
     [](CallerTextMessage& t, const std::u16string& text) {
       TKavrelClientConnectionQM c;
       c.SetAliasFileName(t.AliasFile());
       c.SetAliasName(text);
       c.Open();
     }},
    {"AliasNameWithoutAliasFile", u"cannot be looked up: no alias file is set",
     [](CallerTextMessage&, const std::u16string& text) {
       TKavrelClientConnectionQM c;
       c.SetAliasName(text);
       c.Open();
     }},
    {"ParameterName", u"Parameter with name 'A",
     [](CallerTextMessage&, const std::u16string& text) {
       Echo echo;
       echo.function.InParameterByName(text);
     }},
    {"TableName", u"Table with name 'A",
     [](CallerTextMessage&, const std::u16string& text) {
       Echo echo;
       echo.function.TableByName(text);
     }},
    {"FieldName", u"Field with name 'A",
     [](CallerTextMessage&, const std::u16string& text) {
       Echo echo;
       echo.function.InParameterByName(u"I_STRUCT")->SubFields().FieldByName(text);
     }},
    {"FunctionNameBeforePrepare", u"is not prepared",
     [](CallerTextMessage&, const std::u16string& text) {
       TKavrelFunctionQM function;
       function.SetName(text);
       function.InParameterByName(text);
     }},
    {"TransactionId", u"is not a transaction ID",
     [](CallerTextMessage&, const std::u16string& text) {
       Echo echo;
       echo.connection.RestoreTransaction(text);
     }},
    {"Int4Value", u"is not a valid", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_INT4", text); }},
    {"Int2Value", u"is not a valid", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_INT2", text); }},
    {"DateValue", u"is not a valid date", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_DATE", text); }},
    {"TimeValue", u"is not a valid time", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_TIME", text); }},
    {"FloatValue", u"is not a valid", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_FLOAT", text); }},
    {"NumcValue", u"'A", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_NUMC6", text); }},
    {"PackedValue", u"is not a number", [](CallerTextMessage&, const std::u16string& text) { SetValue(u"I_PACKED", text); }},
    // --- the tracer
    {"TraceFileName", u"Cannot create file '",
     [](CallerTextMessage& t, const std::u16string& text) {
       struct TracingOff {
         ~TracingOff() { KavrelSetTracing(false); }  // the engine keeps the setting
       } off;
       KavrelSetTracing(true, t.Folder() + u"/" + text + u"/x.trc");
       Echo echo;
     }},
    {"TraceLibraryFile", u"KavrelGetLibMachineType - FileName: ",
     [](CallerTextMessage& t, const std::u16string& text) {
       ThrowTracedLines(t, u"FileName: ", [&] { KavrelGetLibMachineType(t.Folder() + u"/" + text); });
     }},
    {"TraceExitNotice", u"Ostrevia produced the following application trace file(s):",
     [](CallerTextMessage& t, const std::u16string& text) {
       throw std::runtime_error(ToUtf8(detail::TraceExitNoticeText({t.Folder() + u"/" + text})));
     },
     {}, 4},
    // --- the partner's texts
    {"PartnerExceptionId", u"RFC custom exception '",
     [](CallerTextMessage&, const std::u16string& text) {
       try {
         PartnerSays(RFC_EXCEPTION, text, u"");
       } catch (const EKavrelCustomExceptionQM& e) {
         EXPECT_EQ(e.ID(), Sent(text));  // whole, as the partner sent it
         throw;
       }
     },
     {}, 0, true},
    {"PartnerMessage", u"C_RFC_NOT_FOUND: Function not found. ",
     [](CallerTextMessage&, const std::u16string& text) {
       try {
         PartnerSays(RFC_NOT_FOUND, u"", text);
       } catch (const EKavrelNativeExceptionQM& e) {
         EXPECT_EQ(e.PartnerMessage(), Sent(text).substr(0, kPartnerMessageRoom));
         throw;
       }
     },
     {}, 1, true},
    {"PartnerDescription", u"RFC custom exception 'NOT_FOUND': ",
     [](CallerTextMessage&, const std::u16string& text) {
       try {
         PartnerSays(RFC_EXCEPTION, u"NOT_FOUND", text);
       } catch (const EKavrelCustomExceptionQM& e) {
         EXPECT_EQ(e.PartnerMessage(), Sent(text).substr(0, kPartnerMessageRoom));
         throw std::runtime_error(ToUtf8(e.Description()));
       }
     },
     {}, 0, true},
    {"TracePartnerExceptionId", u"Kavrel custom error ID:",
     [](CallerTextMessage& t, const std::u16string& text) {
       ThrowTracedLines(t, u"Kavrel custom error ID:", [&] { PartnerSays(RFC_EXCEPTION, text, u""); });
     },
     {}, 0, true},
    {"TracePartnerMessage", u"*** Error info ***",
     [](CallerTextMessage& t, const std::u16string& text) {
       ThrowTracedLines(t, u"Message='", [&] { PartnerSays(RFC_NOT_FOUND, u"", text); });
     },
     {}, 0, true},
    // --- a handler's text: the server's trace of its failure and what it
    // raises, the caller's trace of what it received
    {"TraceHandlerError", u"Kavrel error:",
     [](CallerTextMessage& t, const std::u16string& text) {
       ThrowTracedLines(t, u"Kavrel error:", [&] { CallRaisingHandler(text); });
     }},
    {"TraceHandlerException", u"exception='A",
     [](CallerTextMessage& t, const std::u16string& text) {
       ThrowTracedLines(t, u"exception='", [&] { CallRaisingHandler(text); });
     },
     {}, 0, true},
    // --- the datasets
    {"DataSetFieldName", u"Field 'A",
     [](CallerTextMessage& t, const std::u16string& text) { t.Imports()->FieldByName(QString::fromStdU16String(text)); }},
    {"DataSetInt4Value", u"I_INT4", [](CallerTextMessage& t, const std::u16string& text) { SetDataSetValue(t, "I_INT4", text); }},
    {"DataSetDateValue", u"I_DATE", [](CallerTextMessage& t, const std::u16string& text) { SetDataSetValue(t, "I_DATE", text); }},
    {"DataSetNumcValue", u"I_NUMC6", [](CallerTextMessage& t, const std::u16string& text) { SetDataSetValue(t, "I_NUMC6", text); }},
    {"DataSetPackedValue", u"I_PACKED", [](CallerTextMessage& t, const std::u16string& text) { SetDataSetValue(t, "I_PACKED", text); }},
    // --- the form store
    {"FormClassName", u"F: the class A",
     [](CallerTextMessage& t, const std::u16string& text) {
       t.LoadForm(QStringLiteral(R"("class": %1, "name": "F")").arg(Json(text)));
     }},
    {"FormComponentName", u"A",
     [](CallerTextMessage& t, const std::u16string& text) {
       t.LoadForm(QStringLiteral(R"("class": "TKavrelvFunctionQM", "name": %1, "properties": {"NoSuch": 1})").arg(Json(text)));
     }},
    {"FormPropertyName", u"A",
     [](CallerTextMessage& t, const std::u16string& text) {
       t.LoadForm(QStringLiteral(R"("class": "TKavrelvFunctionQM", "name": "F", "properties": {%1: 1})").arg(Json(text)));
     }},
    {"FormReference", u"F.Connection: there is no component named 'A",
     [](CallerTextMessage& t, const std::u16string& text) {
       t.LoadForm(
           QStringLiteral(R"("class": "TKavrelvFunctionQM", "name": "F", "properties": {"Connection": %1})").arg(Json(text)));
     }},
    // --- kavrel_call
    {"CallAliasName", u"kavrel_call: cannot connect with alias ", {},
     [](const std::string& text) { return "--alias " + Arg(text) + " Z_KV_ECHO_ALL_TYPES"; }},
    {"CallFunctionName", u"kavrel_call: cannot read the interface of ", {},
     [](const std::string& text) { return Arg(text); }},
    {"CallImportName", u"has no import parameter ", {},
     [](const std::string& text) { return "Z_KV_ECHO_ALL_TYPES " + Arg(text + "=1"); }},
    {"CallFieldName", u"kavrel_call: parameter I_STRUCT has no field ", {},
     [](const std::string& text) { return "Z_KV_ECHO_ALL_TYPES " + Arg("I_STRUCT." + text + "=1"); }},
    {"CallValue", u"kavrel_call: value of I_INT4: ", {},
     [](const std::string& text) { return "Z_KV_ECHO_ALL_TYPES " + Arg("I_INT4=" + text); }},
    {"CallRawValue", u"is not hexadecimal bytes", {},
     [](const std::string& text) { return "Z_KV_ECHO_ALL_TYPES " + Arg("I_RAW4=G" + text); }},
};

// Every place with every text, but kavrel_call's with a U+0000: a program
// argument cannot hold one.
std::vector<std::tuple<Place, CallerText>> Cases() {
  std::vector<std::tuple<Place, CallerText>> cases;
  for (const Place& place : kPlaces) {
    for (const CallerText& text : kTexts) {
      if (!place.arguments || text.text.find(u'\0') == std::u16string::npos) cases.emplace_back(place, text);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Places, CallerTextMessage, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kavrel
