// Call tools: the text table, the application log, and calls set up from
// an ini file against the stand-in's demo system, checked in the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "kavrel/calltools/call_tools.h"
#include "kavrel/calltools/log_file.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/system.h"
#include "kavrel/platform/text.h"
#include "demo_connection.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel {
namespace {

using Lines = std::vector<std::string>;

// The log at a chosen place.
class TestLog : public TKavrelLogFileQM {
 public:
  // Converts the path to the UTF-16 string the base constructor takes, so each test picks the file
  // instead of using the default name.
  explicit TestLog(const std::filesystem::path& file) : TKavrelLogFileQM(FromUtf8(file.string())) {}
};

// The log's lines with the time stamp masked; CR LF checked on the way.
Lines ReadLog(const std::filesystem::path& file) {
  const std::string text = test::ReadFile(file);
  Lines lines;
  // Matches a leading "yyyy.mm.dd hh:mm:ss" followed by five blanks and replaces it with "<time>
  // ". Continuation lines that carry no stamp, such as "second", stay unchanged.
  static const std::regex stamp("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}     ");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // Every line must end in CR LF. A trailing fragment without one fails the test and is dropped.
    EXPECT_NE(end, std::string::npos) << "line without CR LF at " << start;
    if (end == std::string::npos) break;
    lines.push_back(std::regex_replace(text.substr(start, end - start), stamp, "<time> "));
    start = end + 2;
  }
  return lines;
}

TEST(TextTable, ColumnsAreRightAlignedCutAndFollowedByTwoBlanks) {
  TKavrelTextTableQM t;
  t.AddColumn(u"ID", 3);
  t.AddColumn(u"NAME", 5);
  t.NewLine();
  // Columns of widths 3 and 5, each followed by two blanks: 3+2+5+2 = 12 blanks for a fresh line.
  EXPECT_EQ(t.Line(), std::u16string(12, u' '));
  t.SetColValue(0, u"7");
  t.SetColValue(1, u"ABCDEFG");
  // "7" is right-aligned to "  7", and "ABCDEFG" is cut to its first 5 characters, "ABCDE".
  EXPECT_EQ(t.Line(), u"  7  ABCDE  ");
  EXPECT_EQ(t.Caption(), u" ID   NAME  \r\n---  -----  ");
  // After Caption, Line yields the dash row, so Caption leaves that row as the current line.
  EXPECT_EQ(t.Line(), u"---  -----  ");
}

TEST(ApplicationLog, NamedAfterTheProgramInItsFolder) {
  // This program's file name has no point: the whole name is used.
  const std::filesystem::path program = ToUtf8(KavrelProgramFileName());
  EXPECT_EQ(GetApplicationName(), FromUtf8(program.filename().string()));
  // The log takes the program's whole file name plus "log.txt", in the program's folder. For
  // example, /x/run becomes /x/runlog.txt.
  EXPECT_EQ(TKavrelLogFileQM::DefaultFileName(),
            FromUtf8((program.parent_path() / (program.filename().string() + "log.txt")).string()));
}

TEST(ApplicationLog, RunsAppendTimeStampedBlocksToAnOwnerOnlyFile) {
  test::TempDir dir;
  const auto file = dir / "toollog.txt";
  for (int run = 0; run < 2; ++run) {
    TestLog log(file);
    log.LogMessage(u"first\nsecond\r\nthird");
    log.LogMessage(u"");
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Only the owner's read and write bits are set, and the second run's append keeps it that way.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // "first\nsecond\r\nthird" becomes three lines, with a stamp only on the first. The empty
  // message leaves just the stamp and its blanks, which ReadLog turns into "<time> ".
  const Lines block = {"<time> Start Log", "<time> first", "second", "third", "<time>     ", "<time> End Log"};
  Lines expected = block;
  expected.insert(expected.end(), block.begin(), block.end());
  // "<time> " stands for the stamp with its five blanks.
  for (auto& line : expected)
    if (line == "<time>     ") line = "<time> ";
  EXPECT_EQ(ReadLog(file), expected);
}

TEST(ApplicationLog, AFolderThatCannotBeWrittenIsNamedInTheError) {
  test::TempDir dir;
  std::ofstream(dir / "plain") << "x";
  // A missing folder and a path through a regular file must both fail. The message names the full
  // path and says "cannot be opened".
  for (const auto& file : {dir / "missing" / "toollog.txt", dir / "plain" / "toollog.txt"}) {
    try {
      TestLog log(file);
      ADD_FAILURE() << file;
    } catch (const PlainError& e) {
      EXPECT_NE(e.Message().find(FromUtf8(file.string())), std::u16string::npos) << e.what();
      EXPECT_NE(e.Message().find(u"cannot be opened"), std::u16string::npos) << e.what();
    }
  }
}

// The log records parameter values: a link left under its name in a
// shared folder is refused, and the file it leads to stays as it was.
TEST(ApplicationLog, ALinkUnderItsNameIsRefused) {
  test::TempDir dir;
  std::ofstream(dir / "victim") << "keep";
  // The log name is a symbolic link to another file. Opening must fail, and that file must still
  // hold "keep".
  std::filesystem::create_symlink(dir / "victim", dir / "toollog.txt");
  try {
    TestLog log(dir / "toollog.txt");
    ADD_FAILURE() << "opened through the link";
  } catch (const PlainError& e) {
    EXPECT_NE(e.Message().find(u"symbolic link"), std::u16string::npos) << e.what();
  }
  EXPECT_EQ(test::ReadFile(dir / "victim"), "keep");
}

class IniCall : public test::DemoConnectionTest {
 protected:
  void SetUp() override {
    DemoConnectionTest::SetUp();
    FormatSettings fs;
    // These settings match the values in kEveryType: '.' in 12.345-, dd.mm.yyyy in 24.12.2024, and
    // hh:nn:ss in 13:45:30.
    fs.DecimalSeparator = u'.';
    fs.ShortDateFormat = u"dd.mm.yyyy";
    fs.LongTimeFormat = u"hh:nn:ss";
    SetCurrentFormatSettings(fs);
    // The password stays out of the files: the program gives it.
    std::ofstream(dir_ / "aliases.ini") << "[Demo]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nLANG=EN\nCLIENT=001\nUSER=DEMO\n";
    // Saved because a SapLib key in [Common] changes the global FKavrelDllFileName. TearDown
    // restores it.
    old_library_ = FKavrelDllFileName;
  }
  void TearDown() override {
    FKavrelDllFileName = old_library_;
    ResetCurrentFormatSettings();
    DemoConnectionTest::TearDown();
  }

  // Each call overwrites call.ini. It writes a [Common] section that points at aliases.ini with
  // alias Demo, then appends the given sections.
  std::u16string WriteIni(const std::string& text) const {
    const auto file = dir_ / "call.ini";
    std::ofstream(file) << "[Common]\nAliasFileName=" << (dir_ / "aliases.ini").string() << "\nAliasName=Demo\n"
                        << text;
    return FromUtf8(file.string());
  }

  const test::TempDir& dir_ = Dir();
  std::u16string old_library_;
};

// Thirteen inputs, one per type. Param10 is spelled in lower case, and the log still shows E_FLOAT
// as 1.5, so the name is matched either way.
const char kEveryType[] =
    "[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=13\n"
    "Param1Name=I_CHAR10\nParam1Value=Hello\n"
    "Param2Name=I_DATE\nParam2Value=24.12.2024\n"
    "Param3Name=I_TIME\nParam3Value=13:45:30\n"
    "Param4Name=I_NUMC6\nParam4Value=42\n"
    "Param5Name=I_PACKED\nParam5Value=12.345-\n"
    "Param6Name=I_RAW4\nParam6Value=ABCD\n"
    "Param7Name=I_INT4\nParam7Value=-100000\n"
    "Param8Name=I_INT2\nParam8Value=-300\n"
    "Param9Name=I_INT1\nParam9Value=200\n"
    "Param10Name=i_float\nParam10Value=1.5\n"
    "Param11Name=I_STRING\nParam11Value=a longer string\n"
    "Param12Name=I_XSTRING\nParam12Value=xyz\n"
    "Param13Name=I_XML\nParam13Value=<a>b</a>\n";

TEST_F(IniCall, EveryParameterTypeReachesTheFunctionAndTheLog) {
  const std::u16string ini = WriteIni(kEveryType);
  TKavrelClientConnectionQM connection;
  connection.SetLoginPrompt(false);
  // aliases.ini holds no password, so it is set on the parameters directly. It survives
  // ReadConnection, because Open succeeds afterwards.
  connection.Params()->SetPASSWD(RFCSIM_DEMO_PASSWORD);
  TKavrelIniFileQM tools;
  tools.ReadConnection(ini, connection);
  EXPECT_EQ(connection.AliasName(), u"Demo");
  // The file has no SapLib key, so the library name keeps its old value.
  EXPECT_EQ(FKavrelDllFileName, old_library_);  // no SapLib: unchanged
  connection.Open();
  TKavrelFunctionQM function;
  function.SetConnection(&connection);
  tools.ReadFunction(ini, u"Echo", function);
  ASSERT_TRUE(function.ExecFunction());

  const auto file = dir_ / "echolog.txt";
  {
    // Kept in its own scope so the destructor writes "End Log" and closes the file before ReadLog
    // reads it.
    TestLog log(file);
    log.DumpFunction(function);
  }
  const Lines lines = ReadLog(file);
  // The exported values as the log shows them (bytes as their ANSI text,
  // a time as its time of day).
  const std::pair<const char*, const char*> exports[] = {
      {"E_CHAR10", "<time> value: Hello"},         {"E_DATE", "<time> value: 24.12.2024"},
      {"E_TIME", "<time> value: 13:45:30"},                    {"E_NUMC6", "<time> value: 000042"},
      {"E_PACKED", "<time> value: -12.345"},       {"E_RAW4", "<time> value: ABCD"},
      {"E_INT4", "<time> value: -100000"},         {"E_INT2", "<time> value: -300"},
      {"E_INT1", "<time> value: 200"},             {"E_FLOAT", "<time> value: 1.5"},
      {"E_STRING", "<time> value: a longer string"}, {"E_XSTRING", "<time> value: xyz"},
      {"E_XML", "<time> value: <a>b</a>"},
  };
  // The search starts at the export section, so an import of the same name earlier in the log
  // cannot match. Each value is the line after its name.
  const auto exported = std::find(lines.begin(), lines.end(), "<time> Exported parameters");
  ASSERT_NE(exported, lines.end());
  for (const auto& [name, value] : exports) {
    const std::string wanted = std::string("name: '") + name + "'";
    const auto at = std::find_if(exported, lines.end(), [&](const std::string& l) {
      return l.find(wanted) != std::string::npos;
    });
    ASSERT_NE(at, lines.end()) << name;
    EXPECT_EQ(*(at + 1), value) << name;
  }
  // The whole dump forms one Start/End block.
  EXPECT_EQ(lines.front(), "<time> Start Log");
  EXPECT_EQ(lines.back(), "<time> End Log");
  // The raw structure value (E_STRUCT) brings no control characters along.
  for (const auto& line : lines)
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return c >= 0 && c < ' '; })) << line;
}

// Each column takes the width of its field's type: I 10, C(20) its 40
// bytes, P 22, D 10; values are right-aligned.
TEST_F(IniCall, TableDumpLaysOutColumnsByFieldType) {
  const std::u16string ini =
      WriteIni("[Rows]\nRFCFctName=Z_KV_PRODUCE_ROWS\nParamCount=1\nParam1Name=COUNT\nParam1Value=2\n");
  TKavrelClientConnectionQM connection;
  connection.SetLoginPrompt(false);
  connection.Params()->SetPASSWD(RFCSIM_DEMO_PASSWORD);
  TKavrelIniFileQM tools;
  tools.ReadConnection(ini, connection);
  connection.Open();
  TKavrelFunctionQM function;
  function.SetConnection(&connection);
  tools.ReadFunction(ini, u"Rows", function);
  ASSERT_TRUE(function.ExecFunction());
  const auto file = dir_ / "rowslog.txt";
  {
    TestLog log(file);
    log.DumpFunction(function);
  }
  const Lines lines = ReadLog(file);
  const auto table = std::find(lines.begin(), lines.end(), "<time> Table: 0, name: 'ROWS'");
  ASSERT_NE(table, lines.end());
  // After the table line come at least the caption, the dash row and the two data rows.
  ASSERT_GE(lines.end() - table, 6);
  EXPECT_EQ(*(table - 1), "<time> ----------------");
  const std::string widths[] = {std::string(10, '-'), std::string(40, '-'), std::string(22, '-'),
                                std::string(10, '-')};
  // Dash widths 10, 40, 22 and 10 for the types I, C(20), P and D, each followed by two blanks.
  EXPECT_EQ(table[2], widths[0] + "  " + widths[1] + "  " + widths[2] + "  " + widths[3] + "  ");
  // "<time> " is 7 characters. Then comes "ID", right-aligned in 10, and two blanks.
  EXPECT_EQ(table[1].substr(0, 7 + 10 + 2), "<time>         ID  ");
  for (int row = 3; row <= 4; ++row) {
    SCOPED_TRACE(row);
    const std::string& line = table[row];
    // 7 + (10+2) + (40+2) + (22+2) + (10+2) = 97 characters.
    ASSERT_EQ(line.size(), 7u + 10 + 2 + 40 + 2 + 22 + 2 + 10 + 2);
    // table[3] holds ID 1 and table[4] holds ID 2, right-aligned as nine blanks and a digit.
    EXPECT_EQ(line.substr(7, 10), std::string(9, ' ') + std::to_string(row - 2));
  }
}

// Malformed files: a clear message, and nothing set from them.
TEST_F(IniCall, MalformedFilesAreRefusedBeforeAnythingIsSet) {
  struct Case {
    std::string text;  // appended after [Common]
    std::string section;
    std::u16string message;  // part of the message
  } cases[] = {
      {"", "Missing", u"Description of function 'Missing' does not exists in file"},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=two\n", "Echo", u"ParamCount 'two' in section 'Echo'"},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_NOSUCH\nParam2Value=1\n",
       "Echo", u"I_NOSUCH"},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_INT4\nParam2Value=12a\n",
       "Echo", u"Param2Value of parameter 'I_INT4' in section 'Echo'"},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_INT2\nParam2Value=40000\n",
       "Echo", u"'40000' is not between -32768 and 32767"},
      // A packed number is read as on every other path: plain digits.
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_PACKED\nParam2Value=1,234.5\n",
       "Echo", u"'1,234.5' is not a packed number: it takes 1234.5"},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_PACKED\nParam2Value=1.5E3\n",
       "Echo", u"'1.5E3' is not a packed number"},
      // A value's bytes are UTF-8 text, for every type: never read with
      // U+FFFD in place of a byte.
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_STRING\nParam2Value=ab\xff\n",
       "Echo", u"Param2Value of parameter 'I_STRING' in section 'Echo' of file"},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_CHAR10\nParam2Value=a\xc3\n",
       "Echo", u"The text holds the byte 0xC3 at byte 2: it is no valid UTF-8 text."},
      {"[Echo]\nRFCFctName=Z_KV_ECHO_ALL_TYPES\nParamCount=2\nParam1Name=I_CHAR10\nParam1Value=set\n"
       "Param2Name=I_RAW4\nParam2Value=\xed\xa0\x80\n",
       "Echo", u"The text holds the byte 0xED at byte 1: it is no valid UTF-8 text."},
  };
  TKavrelClientConnectionQM connection;
  connection.SetLoginPrompt(false);
  connection.SetAliasFileName(FromUtf8((dir_ / "aliases.ini").string()));
  connection.SetAliasName(u"Demo");
  connection.Params()->SetPASSWD(RFCSIM_DEMO_PASSWORD);
  // Opened once, and shared by every case. Each case gets a fresh function.
  connection.Open();
  for (const Case& c : cases) {
    const std::u16string ini = WriteIni(c.text);
    TKavrelFunctionQM function;
    function.SetConnection(&connection);
    try {
      TKavrelIniFileQM().ReadFunction(ini, FromUtf8(c.section), function);
      ADD_FAILURE() << c.text;
    } catch (const std::exception& e) {
      EXPECT_NE(FromUtf8(e.what()).find(c.message), std::u16string::npos) << e.what();
    }
    // Param1 would set I_CHAR10 before the bad parameter. The value stays null, so the whole
    // section is checked before any value is set.
    if (TKavrelParameterQM* p = function.FindInParameter(u"I_CHAR10")) {
      EXPECT_TRUE(p->IsNull()) << c.text;
    }
  }
}

TEST_F(IniCall, ConnectionSectionIsCheckedBeforeAnythingIsSet) {
  TKavrelClientConnectionQM connection;
  const std::u16string noCommon = FromUtf8((dir_ / "empty.ini").string());
  std::ofstream(dir_ / "empty.ini") << "[Other]\nAliasName=X\n";
  // A file without a [Common] section is refused.
  EXPECT_THROW(TKavrelIniFileQM().ReadConnection(noCommon, connection), EKavrelExceptionQM);
  // A SapLib with any folder part (./, absolute, or a relative subfolder) is refused. Neither the
  // library name nor the alias changes.
  for (const char* library : {"./librfc32u.so", "/tmp/librfc32u.so", "lib/librfc32u.so"}) {
    const std::u16string ini = WriteIni(std::string("SapLib=") + library + "\n");
    try {
      TKavrelIniFileQM().ReadConnection(ini, connection);
      ADD_FAILURE() << library;
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(e.Message().find(u"without a folder"), std::u16string::npos) << e.what();
    }
    EXPECT_EQ(FKavrelDllFileName, old_library_);
    EXPECT_EQ(connection.AliasName(), u"");
  }
  // Defaults: alias "Default"; a plain library name is taken.
  const std::u16string ini = FromUtf8((dir_ / "plain.ini").string());
  std::ofstream(dir_ / "plain.ini") << "[Common]\nSapLib=librfc32u.so\n";
  // A bare library name is taken as given, and AliasName falls back to "Default".
  TKavrelIniFileQM().ReadConnection(ini, connection);
  EXPECT_EQ(connection.AliasName(), u"Default");
  EXPECT_EQ(FKavrelDllFileName, u"librfc32u.so");
}

}  // namespace
}  // namespace kavrel
