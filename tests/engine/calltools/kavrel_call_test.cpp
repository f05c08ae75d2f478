// The call tool run as a user runs it, against the stand-in's demo system:
// values are checked against their types before anything is sent.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kavrel/platform/text.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel {
namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// A shell command's run.
ToolRun RunCommand(const std::string& command) {
  ToolRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The tool's run in `folder` with the demo password on its input; its
// library found through `libraryPath` (the stand-in's folder unless given).
ToolRun RunTool(const std::string& module, const std::string& args, const std::string& libraryPath = "",
                const std::string& folder = KAVREL_SOURCE_DIR) {
  return RunCommand("cd '" + folder + "' && echo '" + ToUtf8(RFCSIM_DEMO_PASSWORD) + "' | LD_LIBRARY_PATH='" +
                    (libraryPath.empty() ? test::StandInDir().string() : libraryPath) + "' '" KAVREL_CALL_TOOL "' " +
                    module + " " + args + " 2>&1");
}

struct CallCase {
  const char* args;
  int exitCode;
  const char* output;  // part of what the tool prints
  const char* module = "Z_KV_ECHO_ALL_TYPES";
};

const CallCase kCallCases[] = {
    // INT1 and INT2 would wrap in the conversion (300 -> 44): refused
    {"I_INT1=300", 2, "I_INT1: 300 is outside the range of INT1 (0 to 255)"},
    {"I_INT1=-1", 2, "outside the range of INT1"},
    {"I_INT2=32768", 2, "I_INT2: 32768 is outside the range of INT2 (-32768 to 32767)"},
    {"I_STRUCT.INT2=-99999999999999999999", 2, "outside the range of INT2"},
    {"I_INT1=255 I_INT2=-32768", 0, "E_INT2 = -32768\n  E_INT1 = 255"},
    // RAW and XSTRING are entered and shown as hexadecimal bytes
    {"I_XSTRING=CAFEbabe00 I_STRUCT.RAW4=0A1BFF01", 0, "E_XSTRING = CAFEBABE00"},
    {"I_STRUCT.RAW4=0A1BFF01", 0, "E_STRUCT.RAW4 = 0A1BFF01"},
    // every byte of a RAW shows, a 0x20 and zero bytes at its end too
    {"I_RAW4=41424320", 0, "E_RAW4 = 41424320"},
    {"I_RAW4=414243", 0, "E_RAW4 = 41424300"},
    {"I_RAW4=0A1", 2, "I_RAW4: '0A1' is not hexadecimal bytes"},
    {"I_XSTRING=zz", 2, "I_XSTRING: 'zz' is not hexadecimal bytes"},
    // a name given twice is an error, not "last one wins"
    {"I_INT4=1 i_int4=2", 2, "i_int4 is given more than once"},
    {"I_STRUCT.INT2=1 I_INT4=1 i_struct.int2=2", 2, "i_struct.int2 is given more than once"},
    // an empty name is said to be empty
    {".=1", 2, "kavrel_call: '.=1': the parameter name is empty\n"},
    {".INT2=1", 2, "kavrel_call: '.INT2=1': the parameter name is empty\n"},
    {"I_STRUCT.=1", 2, "kavrel_call: 'I_STRUCT.=1': the field name is empty\n"},
    // text for a whole structure would land in it as ANSI bytes: refused,
    // as is any value for a table
    {"I_STRUCT=abcdefgh", 2, "I_STRUCT is a structure: set its fields one by one (I_STRUCT.FIELD=VALUE)"},
    // a structure within a structure has no fields the tool can set: it
    // says what it takes, for the structure and for a path into it alike
    {"PERSON.ADDRESS=Mainstreet", 2,
     "kavrel_call: PERSON.ADDRESS is a structure within the structure PERSON: kavrel_call sets the fields of a "
     "parameter's structure only (PERSON.FIELD=VALUE), not those of PERSON.ADDRESS\n",
     "Z_KV_ECHO_NESTED"},
    {"PERSON.ADDRESS.CITY=x", 2, "PERSON.ADDRESS is a structure within the structure PERSON", "Z_KV_ECHO_NESTED"},
    {"I_STRUCT.INT2.X=1", 2, "parameter I_STRUCT has no field INT2.X"},
    {"ROWS=abc", 2, "ROWS is a table: kavrel_call gives no values to tables", "Z_KV_ECHO_STRUCT"},
    // values are UTF-8: anything else is refused, not sent as U+FFFD
    {"'I_CHAR10=a\xff" "b'", 2, "value of I_CHAR10: The text holds the byte 0xFF at byte 2: it is no valid UTF-8 text."},
    {"'I_STRING=\xc3('", 2, "value of I_STRING: The text holds the byte 0xC3 at byte 1: it is no valid UTF-8 text."},
    {"'I_CHAR10=caf\xc3\xa9'", 0, "E_CHAR10 = caf\xc3\xa9"},
    // dates in ISO 8601 or the locale's form, shown with four-digit years
    {"I_DATE=2024-02-29 I_TIME=13:05:09", 0, "E_DATE = 02/29/2024\n  E_TIME = 13:05:09"},
    // a time is printed as its time of day, which reads back as the same
    // time; the date and time text printed before still reads
    {"I_TIME=23:59:59", 0, "E_TIME = 23:59:59"},
    {"'I_TIME=12/30/1899 13:05:09'", 0, "E_TIME = 13:05:09"},
    {"I_TIME=12/30/1899", 2, "'12/30/1899' is not a valid time"},
    {"I_DATE=1900-01-01", 0, "E_DATE = 01/01/1900"},
    {"I_DATE=12/31/2078", 0, "E_DATE = 12/31/2078"},
    {"I_DATE=2023-02-29", 2, "'2023-02-29' is not a valid date"},
    // text is the date or time it means, or refused naming the forms taken,
    // never read by its digits alone; years as written
    {"I_DATE=01:02:03", 2, "'01:02:03' is not a valid date: it takes YYYY-MM-DD or MM/DD/YYYY."},
    {"I_DATE=1/1/1", 2, "'1/1/1' is not a valid date: it takes YYYY-MM-DD or MM/DD/YYYY."},
    {"I_DATE=12/31/0024", 0, "E_DATE = 12/31/0024\n"},
    {"I_TIME=3.7", 2, "'3.7' is not a valid time: it takes HH:MM:SS or HH:MM."},
    {"'I_TIME=1 2 3'", 2, "'1 2 3' is not a valid time: it takes HH:MM:SS or HH:MM."},
    {"I_TIME=2024-02-29", 2, "'2024-02-29' is not a valid time: it takes HH:MM:SS or HH:MM."},
    {"I_TIME=7:05", 0, "E_TIME = 07:05:00\n"},
    // values are printed on one line: control characters as the escapes of
    // the shell's $'...', a backslash doubled, so the text reads back
    {"'I_STRING=one\ntwo\x1b[2J'", 0, "E_STRING = one\\ntwo\\x1b[2J\n"},
    {"'I_STRING=C:\\temp\\n'", 0, "E_STRING = C:\\\\temp\\\\n\n"},
    {"'I_CHAR10=a\tb\r'", 0, "E_CHAR10 = a\\tb\\r\n"},
};

TEST(KavrelCallTool, ValuesAreCheckedAgainstTheirTypes) {
  for (const CallCase& c : kCallCases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.module, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
}

// What the tool prints for the echoed values is what it takes as input: each
// printed E_X value given back as I_X prints the same again. Zero, midnight
// and the blank date print as empty values, and empty values read back.
TEST(KavrelCallTool, PrintedValuesReadBackAsTheSameValues) {
  const char* const kRows[] = {
      "I_INT4=0 I_TIME=00:00:00 I_DATE= I_FLOAT=0 I_PACKED=0 I_NUMC6=0 I_INT1=0 I_INT2=0",
      "I_INT4=-2147483648 I_INT2=-32768 I_INT1=255 I_TIME=23:59:59 I_DATE=9999-12-31 I_NUMC6=999999",
      "I_FLOAT=0.30000000000000004 I_PACKED=-12.5 I_DATE=0001-01-01 I_RAW4=0A1BFF01 I_XSTRING=CAFE",
      "I_FLOAT=1.7976931348623157E308 I_CHAR10=abc I_STRING=x",
      "I_FLOAT=9007199254740993",
  };
  for (const char* row : kRows) {
    SCOPED_TRACE(row);
    const ToolRun first = RunTool("Z_KV_ECHO_ALL_TYPES", row);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // "  E_INT4 = value" lines become "'I_INT4=value'".
    std::string args;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = first.output.find("  E_", at)) != std::string::npos;) {
      const std::size_t end = first.output.find('\n', at);
      const std::string line = first.output.substr(at + 2, end - at - 2);
      const std::size_t eq = line.find(" = ");
      at = end;
      if (eq == std::string::npos || line.find('.') < eq) continue;
      args += " 'I_" + line.substr(2, eq - 2) + "=" + line.substr(eq + 3) + "'";
      ++lines;
    }
    ASSERT_GT(lines, 0u) << first.output;
    const ToolRun second = RunTool("Z_KV_ECHO_ALL_TYPES", args);
    ASSERT_EQ(second.exitCode, 0) << args << "\n" << second.output;
    const auto echoed = [](const std::string& out) {
      std::string lines;
      for (std::size_t at = 0; (at = out.find("  E_", at)) != std::string::npos;) {
        const std::size_t end = out.find('\n', at);
        lines += out.substr(at, end - at) + "\n";
        at = end;
      }
      return lines;
    };
    EXPECT_EQ(echoed(second.output), echoed(first.output)) << args;
  }
}

// A name or value of 120,000 characters (about as long as one argument may
// be) is quoted by its first characters and its length, wherever the tool
// or the engine names it.
TEST(KavrelCallTool, LongNamesAndValuesAreQuotedShort) {
  const std::string longText = "A" + std::string(119999, '7');
  const struct {
    std::string args;
    const char* names;  // where the text was refused
  } cases[] = {
      {"--alias " + longText + " Z_KV_ECHO_ALL_TYPES", "cannot connect with alias 'A777"},
      {"--aliases /" + longText.substr(1) + " Z_KV_ECHO_ALL_TYPES", "alias file '/777"},
      {"Z_KV_ECHO_ALL_TYPES " + longText + "=1", "has no import parameter 'A777"},
      {"Z_KV_ECHO_ALL_TYPES I_STRUCT." + longText + "=1", "has no field 'A777"},
      {"Z_KV_ECHO_ALL_TYPES I_INT4=" + longText, "value of I_INT4: 'A777"},
      {"Z_KV_ECHO_ALL_TYPES I_DATE=" + longText, "value of I_DATE: 'A777"},
      {"Z_KV_ECHO_ALL_TYPES I_RAW4=G" + longText.substr(1), "value of I_RAW4: 'G777"},
      {"Z_KV_ECHO_ALL_TYPES " + longText, "is not of the form NAME=VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    const ToolRun run = RunTool("", c.args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_LT(run.output.size(), 1024u) << run.output.substr(0, 300);
    EXPECT_NE(run.output.find(c.names), std::string::npos) << run.output.substr(0, 300);
    EXPECT_NE(run.output.find("...' (120000 characters)"), std::string::npos) << run.output.substr(0, 300);
  }
}

// Where the tool cannot start its work, it says what it met: a folder
// where the alias file should be, or only a library for another machine.
TEST(KavrelCallTool, SaysWhatItMetInsteadOfAFile) {
  test::TempDir dir;
  const ToolRun folder = RunTool("", "--aliases '" + dir.path().string() + "' Z_KV_ECHO_ALL_TYPES");
  EXPECT_EQ(folder.exitCode, 2);
  EXPECT_EQ(folder.output, "kavrel_call: alias file '" + dir.path().string() + "' is a folder, not a file\n");

  // Only the header, which is all that the loader and the system's search
  // read of it.
  unsigned char header[52] = {0x7F, 'E', 'L', 'F', 1 /*32-bit*/, 1 /*LSB*/, 1};
  header[16] = 3;  // ET_DYN
  header[18] = 3;  // EM_386
  const std::filesystem::path library = dir.path() / KAVREL_TEST_STANDIN;
  std::ofstream(library, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  const ToolRun other = RunTool("Z_KV_ECHO_ALL_TYPES", "", dir.path().string());
  EXPECT_EQ(other.exitCode, 3) << other.output;
  EXPECT_NE(other.output.find("The file " + library.string() + " is a library for another machine (32-bit)"),
            std::string::npos)
      << other.output;
  // The engine's message line by line (never a literal "\r\n"), then one
  // line that says what to set.
  EXPECT_NE(other.output.find("\n  SAP RFC library is required on the machine.\n"), std::string::npos) << other.output;
  EXPECT_EQ(other.output.find("\\r\\n"), std::string::npos) << other.output;
  EXPECT_NE(other.output.find("\nkavrel_call: the RFC library librfc32u.so is searched along LD_LIBRARY_PATH: set it to "
                              "the folder of SAP's library, or of the stand-in (" +
                              test::StandInDir().string() + "; installed: "),
            std::string::npos)
      << other.output;
}

// The default alias file is relative to the current folder; run from
// anywhere else, the tool takes the demo aliases of its source tree.
TEST(KavrelCallTool, FindsTheDemoAliasesFromAnyFolder) {
  test::TempDir dir;
  const ToolRun run = RunTool("STFC_CONNECTION", "REQUTEXT=elsewhere", "", dir.path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ECHOTEXT = elsewhere"), std::string::npos) << run.output;
}

// The password is typed with echo off, and the terminal gets its echo back
// on every way out of the prompt: a password, the end of input, Ctrl-C, and
// the signals that end a program (a kill, a closed terminal).
struct PromptExit {
  const char* name;
  std::string typed;     // sent to the terminal at the prompt (after the signal)
  int signal;            // sent to the tool first, when not 0
  int exitCode;          // or the signal that ends it, negated
  bool ignored = false;  // the tool was started with the signal ignored
};

const PromptExit kPromptExits[] = {
    {"password", ToUtf8(RFCSIM_DEMO_PASSWORD) + "\r", 0, 0},
    {"end of input", "\x04", 0, 3},
    {"Ctrl-C", "\x03", 0, -SIGINT},
    {"SIGTERM", "", SIGTERM, -SIGTERM},
    {"SIGHUP", "", SIGHUP, -SIGHUP},
    // started by nohup: the prompt goes on
    {"SIGHUP ignored", ToUtf8(RFCSIM_DEMO_PASSWORD) + "\r", SIGHUP, 0, true},
};

// Takes what the tool wrote to its terminal within `ms` milliseconds.
void ReadTerminalOnce(int master, std::string& seen, int ms) {
  pollfd p{master, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return;
  char buffer[512];
  const ssize_t n = ::read(master, buffer, sizeof buffer);
  if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
}

// Reads what the tool writes to its terminal until `until` shows (or 30 s
// pass).
void ReadTerminal(int master, std::string& seen, const std::string& until) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (seen.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) ReadTerminalOnce(master, seen, 100);
}

TEST(KavrelCallTool, ThePasswordPromptGivesTheTerminalBackOnEveryWayOut) {
  for (const PromptExit& c : kPromptExits) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(master);
      ::login_tty(slave);  // the terminal is the tool's own, as in a shell
      if (c.ignored) std::signal(c.signal, SIG_IGN);
      ::setenv("LD_LIBRARY_PATH", test::StandInDir().c_str(), 1);
      if (::chdir(KAVREL_SOURCE_DIR) != 0) ::_exit(120);
      ::execl(KAVREL_CALL_TOOL, KAVREL_CALL_TOOL, "STFC_CONNECTION", static_cast<char*>(nullptr));
      ::_exit(121);
    }
    std::string seen;
    ReadTerminal(master, seen, "Password: ");
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ECHO, 0u) << seen;
    if (c.signal != 0) ::kill(pid, c.signal);
    if (!c.typed.empty()) {
      if (c.signal != 0) ReadTerminalOnce(master, seen, 200);  // the signal first
      ASSERT_EQ(::write(master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    }
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 3000 && !(gone = ::waitpid(pid, &status, WNOHANG) == pid); ++i) ReadTerminalOnce(master, seen, 10);
    if (!gone) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the tool did not end: " << seen;
    }
    const int ended = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : 999;
    EXPECT_EQ(ended, c.exitCode) << seen;
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u) << seen;
    EXPECT_EQ(seen.find(ToUtf8(RFCSIM_DEMO_PASSWORD)), std::string::npos) << "the password was echoed: " << seen;
    ::close(master);
    ::close(slave);
  }
}

// Each name is checked against those given before it without going through
// them all: forty thousand arguments are read at once, and a name given
// again at their end is found.
TEST(KavrelCallTool, ManyArgumentsAreReadAtOnce) {
  test::TempDir dir;
  const std::filesystem::path list = dir.path() / "arguments";
  {
    std::ofstream out(list);
    for (int i = 0; i < 40000; ++i) out << "P" << i << "=1\n";
    out << "p0=2\n";
  }
  // Through xargs: one argument of the shell takes at most 128 KiB.
  const ToolRun run = RunCommand("LD_LIBRARY_PATH='" + test::StandInDir().string() + "' xargs -x -s 1000000 -a '" +
                                 list.string() + "' '" KAVREL_CALL_TOOL "' Z_KV_ECHO_ALL_TYPES </dev/null 2>&1");
  // xargs gives 123 for a tool that ended with 1 to 125.
  EXPECT_EQ(run.exitCode, 123) << run.output;
  EXPECT_EQ(run.output, "kavrel_call: p0 is given more than once\n");
}

}  // namespace
}  // namespace kavrel
