// Calls one SAP function module and prints what it returns.
//
//   kavrel_call [--aliases FILE] [--alias NAME] FUNCTION [NAME=VALUE ...]
//
// Opens a client connection from the alias NAME (default "Demo") of the
// alias file FILE (default examples/demo-aliases.ini of the current folder,
// else the demo aliases of the source tree or of the installed prefix: the
// stand-in's demo system), reads the module's interface from the SAP
// system, sets the import parameters given on the command line (STRUCT.FIELD=VALUE sets one
// field of a structure, not of a structure within it; each name once; RAW and XSTRING values as
// hexadecimal digits; INT1 and INT2 values within their ranges; dates as
// YYYY-MM-DD or MM/DD/YYYY, times as HH:MM:SS; values in
// UTF-8; no value for a whole structure or a table), calls the
// module and prints its export parameters
// and tables and the time the call took. Logon values the alias lacks (the
// password: alias files never hold it in clear text) are asked for on the
// terminal (the password with echo off, given back on every way out of the
// prompt), or read one per line from standard input when that is no
// terminal. Everything it prints stays on its line: control characters of
// names and values are written as \t, \n, \r, \x1b (below U+0080 and DEL)
// or \u0085 (U+0080 to U+009F), and a backslash of a value as \\, the
// escapes of the shell's $'...'.
//
// Exit codes: 0 done, 2 bad command line, 3 logon or connection failure
// (also when the RFC library cannot be loaded: the engine's message line by
// line, and what to set), 4 the call failed.
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "consumer/read_line.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/field.h"
#include "kavrel/model/parameter.h"
#include "kavrel/model/table.h"
#include "kavrel/platform/elf_file.h"
#include "kavrel/platform/text.h"
#include "kavrel/platform/text_gate.h"

using namespace kavrel;

namespace {

constexpr int kMaxRowsShown = 20;

// A name of the SAP system's as it is printed: on one line.
std::string Line(const std::u16string& name) { return ToUtf8(EscapedControls(name)); }

// An error's text on one line: the SAP system's own texts may break lines
// or hold control sequences too.
std::string Line(const std::exception& e) { return Line(FromUtf8(e.what())); }

constexpr const char* kDefaultAliasFile = "examples/demo-aliases.ini";

// Where the demo aliases are when the default is not in the current folder:
// the source tree this tool was built from, then the installed copy.
constexpr const char* kDemoAliasFiles[] = {KAVREL_CALL_SOURCE_DEMO_ALIASES, KAVREL_CALL_INSTALLED_DEMO_ALIASES};

struct Options {
  std::string aliasFile = kDefaultAliasFile;
  bool aliasFileGiven = false;
  std::string aliasName = "Demo";
  std::string function;
  std::vector<std::pair<std::string, std::string>> values;
};

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: kavrel_call [--aliases FILE] [--alias NAME] FUNCTION [NAME=VALUE ...]\n"
               "  FILE     alias file (default examples/demo-aliases.ini in the current folder,\n"
               "           else the demo aliases of the source tree or of the installed prefix)\n"
               "  NAME     alias in it (default Demo)\n"
               "  VALUE    sets an import parameter; STRUCT.FIELD=VALUE sets a structure field;\n"
               "           each NAME once. RAW and XSTRING values are hexadecimal digits, two\n"
               "           per byte (0A1BFF); INT1 takes 0 to 255, INT2 -32768 to 32767\n"
               "example: kavrel_call STFC_CONNECTION REQUTEXT=\"hello\"\n");
}

// A name as the duplicate check compares it: its letters a-z upper-case
// (SameText's rule; the bytes of other characters are 0x80 and above).
std::string FoldedName(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// False (with a message) for a command line that cannot be used.
bool ParseArgs(int argc, char** argv, Options& o) {
  std::unordered_set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      std::exit(0);
    }
    if (a == "--aliases" || a == "--alias") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kavrel_call: %s needs a value\n", a.c_str());
        return false;
      }
      (a == "--aliases" ? o.aliasFile : o.aliasName) = argv[++i];
      if (a == "--aliases") o.aliasFileGiven = true;
    } else if (o.function.empty()) {
      if (a.empty() || a.front() == '-' || a.find('=') != std::string::npos) {
        std::fprintf(stderr, "kavrel_call: %s is no function module name\n", QuotedText(a).c_str());
        return false;
      }
      o.function = a;
    } else {
      const std::size_t eq = a.find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "kavrel_call: %s is not of the form NAME=VALUE\n", QuotedText(a).c_str());
        return false;
      }
      const std::string name = a.substr(0, eq);
      const std::size_t dot = name.find('.');
      if (dot == 0 || dot + 1 == name.size()) {
        std::fprintf(stderr, "kavrel_call: %s: the %s name is empty\n", QuotedText(a).c_str(),
                     dot == 0 ? "parameter" : "field");
        return false;
      }
      // Names are one name whatever the case of their letters a-z, as the
      // module's interface compares them; a set keeps the check linear in
      // the number of arguments.
      if (!given.insert(FoldedName(name)).second) {
        std::fprintf(stderr, "kavrel_call: %s is given more than once\n", ShortText(name).c_str());
        return false;
      }
      // Invalid UTF-8 would reach the call as U+FFFD, without a word: the
      // gate of text into values names the byte.
      const std::string value = a.substr(eq + 1);
      if (const std::size_t at = InvalidUtf8At(value); at != 0) {
        std::fprintf(stderr, "kavrel_call: value of %s: %s\n", ShortText(name).c_str(),
                     ToUtf8(InvalidUtf8Message(value, at)).c_str());
        return false;
      }
      o.values.emplace_back(name, value);
    }
  }
  if (o.function.empty()) {
    Usage(stderr);
    return false;
  }
  return true;
}

// The terminal's settings while a secret is typed with echo off, for the
// handler of a signal that ends the program at the prompt (Ctrl-C, a kill,
// a closed terminal): it sets them back before the program ends, as
// leaving the prompt in any other way does.
termios gSavedTerminal{};
volatile sig_atomic_t gTerminalHidden = 0;

void RestoreTerminalAndEnd(int signal) {
  if (gTerminalHidden != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
    static_cast<void>(ignored);
  }
  // Ended by the signal's own default action, as without this handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals whose default action ends the program (SIGKILL aside, which
// no handler sees).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// Echo off while it lives; the terminal is set back on every way out:
// return, exception, and the signals that end the program.
class HiddenInput {
 public:
  HiddenInput() {
    if (::tcgetattr(STDIN_FILENO, &gSavedTerminal) != 0) return;
    struct sigaction action{};
    action.sa_handler = &RestoreTerminalAndEnd;
    sigemptyset(&action.sa_mask);
    // A signal the program was started to ignore (nohup) stays ignored.
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &before_[i]);
      if (before_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    termios quiet = gSavedTerminal;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    gTerminalHidden = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    active_ = true;
  }
  ~HiddenInput() {
    if (!active_) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    gTerminalHidden = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &before_[i], nullptr);
    std::fprintf(stderr, "\n");
  }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

 private:
  struct sigaction before_[std::size(kEndingSignals)]{};
  bool active_ = false;
};

// One line from standard input; false at its end. With echo off for
// secrets typed at a terminal.
bool ReadLine(const char* prompt, bool secret, std::u16string& value) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  // Echo off before the prompt shows: nothing typed after it is echoed.
  std::optional<HiddenInput> hidden;
  if (terminal && secret) hidden.emplace();
  if (terminal) std::fprintf(stderr, "%s", prompt);
  // Not through std::cin: its buffer would keep the password until the
  // program ends.
  return kavrel_examples::ReadInputLine(STDIN_FILENO, value);
}

// The login callback: asks for the values the alias left empty; false
// (the logon is cancelled) when input ends first.
bool AskLogon(std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd, std::u16string& ALang) {
  struct Item {
    std::u16string& value;
    const char* prompt;
    bool secret;
  } items[] = {{AMandant, "Client: ", false},
               {AUser, "User: ", false},
               {APwd, "Password: ", true},
               {ALang, "Language: ", false}};
  for (Item& item : items) {
    if (!item.value.empty()) continue;
    if (!ReadLine(item.prompt, item.secret, item.value)) return false;
  }
  return true;
}

// Bytes from hexadecimal digits, two per byte, as the test screen of the
// function builder takes them; false for anything else.
bool HexBytes(const std::string& text, std::string& bytes) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// Sets one value in the form its type takes; false with a message for a
// value that does not fit. The conversion of a text to INT1 or INT2 would
// wrap (300 -> 44), so their ranges are checked here; a value that is no
// number at all is left to the conversion, which names the fault.
template <class T>
bool SetTyped(T& target, const std::string& name, const std::string& value) {
  const TKavrelDataTypeQM type = target.DataType();
  // Text for a whole structure would be laid into its buffer as bytes of
  // the ANSI code page, whatever its fields are: its fields are set one by
  // one instead.
  if (type == dtStructureQM) {
    std::fprintf(stderr, "kavrel_call: %s is a structure: set its fields one by one (%s.FIELD=VALUE)\n",
                 ShortText(name).c_str(), ShortText(name).c_str());
    return false;
  }
  if (type == dtInt1QM || type == dtInt2QM) {
    const long min = type == dtInt1QM ? 0 : -32768;
    const long max = type == dtInt1QM ? 255 : 32767;
    std::size_t begin = value.find_first_not_of(' ');
    std::size_t end = value.find_last_not_of(' ');
    if (begin != std::string::npos) {
      const char* first = value.data() + begin + (value[begin] == '+' ? 1 : 0);
      long number = 0;
      const auto [ptr, ec] = std::from_chars(first, value.data() + end + 1, number);
      if (ptr == value.data() + end + 1 && (ec == std::errc::result_out_of_range || number < min || number > max)) {
        std::fprintf(stderr, "kavrel_call: value of %s: %s is outside the range of %s (%ld to %ld)\n", ShortText(name).c_str(),
                     ShortText(value).c_str(), type == dtInt1QM ? "INT1" : "INT2", min, max);
        return false;
      }
    }
  } else if (type == dtByteQM || type == dtXStringQM) {
    std::string bytes;
    if (!HexBytes(value, bytes)) {
      std::fprintf(stderr, "kavrel_call: value of %s: %s is not hexadecimal bytes (two digits per byte, as 0A1BFF)\n",
                   ShortText(name).c_str(), QuotedText(value).c_str());
      return false;
    }
    type == dtByteQM ? target.SetAsBytes(bytes) : target.SetAsVarBytes(bytes);
    return true;
  }
  target.SetAsString(FromUtf8(value));
  return true;
}

// Sets NAME=VALUE or STRUCT.FIELD=VALUE; false with a message when the
// module has no such import.
bool SetImport(TKavrelFunctionQM& f, const std::string& name, const std::string& value) {
  const std::size_t dot = name.find('.');
  TKavrelParameterQM* p = f.FindInParameter(FromUtf8(name.substr(0, dot)));
  // A table takes no value from the command line.
  if (p == nullptr && f.FindTable(FromUtf8(name.substr(0, dot))) != nullptr) {
    std::fprintf(stderr, "kavrel_call: %s is a table: kavrel_call gives no values to tables\n",
                 ShortText(name.substr(0, dot)).c_str());
    return false;
  }
  if (p == nullptr) {
    std::fprintf(stderr, "kavrel_call: %s has no import parameter %s; its imports are:",
                 ToUtf8(ShortText(f.Name())).c_str(), ShortText(name.substr(0, dot)).c_str());
    for (int i = 0; i < f.InParams().Count(); ++i)
      std::fprintf(stderr, " %s", Line(f.InParams().Parameters(i)->Name()).c_str());
    std::fprintf(stderr, "\n");
    return false;
  }
  if (dot == std::string::npos) return SetTyped(*p, name, value);
  // A field of a structure within the structure has no field object of its
  // own in the engine's model: the tool says what it takes instead of
  // advising a path it then refuses.
  const std::size_t inner = name.find('.', dot + 1);
  TKavrelFieldQM* field = p->SubFields().FindField(FromUtf8(name.substr(dot + 1, inner - dot - 1)));
  if (field != nullptr && field->DataType() == dtStructureQM) {
    const std::string parameter = name.substr(0, dot);
    std::fprintf(stderr,
                 "kavrel_call: %s is a structure within the structure %s: kavrel_call sets the fields of a parameter's "
                 "structure only (%s.FIELD=VALUE), not those of %s\n",
                 ShortText(name.substr(0, inner)).c_str(), ShortText(parameter).c_str(), ShortText(parameter).c_str(),
                 ShortText(name.substr(0, inner)).c_str());
    return false;
  }
  if (inner != std::string::npos) field = nullptr;
  if (field == nullptr) {
    std::fprintf(stderr, "kavrel_call: parameter %s has no field %s\n", Line(p->Name()).c_str(),
                 ShortText(name.substr(dot + 1)).c_str());
    return false;
  }
  return SetTyped(*field, name, value);
}

// A value as it is printed: RAW and XSTRING as hexadecimal digits, the form
// they are entered in; text on one line, its control characters and
// backslashes escaped, so that no value forges a line or reaches the
// terminal as a control sequence.
template <class T>
std::string Shown(const T& value) {
  if (value.DataType() != dtByteQM && value.DataType() != dtXStringQM)
    return ToUtf8(EscapedControls(value.AsString(), Backslashes::kDoubled));
  static const char kDigits[] = "0123456789ABCDEF";
  std::string bytes = value.AsBytes();
  // A RAW is every byte of its field, zero bytes at its end too (RAW4:
  // eight digits); only the initial value, all zeros, prints empty.
  if (value.DataType() == dtByteQM && !bytes.empty() && bytes.size() < value.DataSize()) bytes.resize(value.DataSize(), '\0');
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

void PrintResults(const TKavrelFunctionQM& f) {
  for (int i = 0; i < f.OutParams().Count(); ++i) {
    const TKavrelParameterQM* p = f.OutParams().Parameters(i);
    const std::string name = Line(p->Name());
    if (p->SubFields().Count() == 0) {
      std::printf("  %s = %s\n", name.c_str(), Shown(*p).c_str());
      continue;
    }
    for (int k = 0; k < p->SubFields().Count(); ++k) {
      const TKavrelFieldQM* field = p->SubFields().Fields(k);
      std::printf("  %s.%s = %s\n", name.c_str(), Line(field->Name()).c_str(), Shown(*field).c_str());
    }
  }
  for (int i = 0; i < f.Tables().Count(); ++i) {
    TKavrelTableQM* t = f.Tables().Tables(i);
    std::printf("  table %s: %d rows\n", Line(t->Name()).c_str(), t->RecordCount());
    int shown = 0;
    for (t->First(); !t->Eof() && shown < kMaxRowsShown; t->Next(), ++shown) {
      std::string row;
      for (int k = 0; k < t->Fields().Count(); ++k) {
        const TKavrelFieldQM* field = t->Fields().Fields(k);
        if (k > 0) row += " | ";
        row += Line(field->Name()) + "=" + Shown(*field);
      }
      std::printf("    %s\n", row.c_str());
    }
    if (t->RecordCount() > shown) std::printf("    ... %d more\n", t->RecordCount() - shown);
  }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A name the system refuses (too long, say) is a file that is not there,
// not an exception that ends the program.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The alias file to read, or a message and false. The default, relative to
// the current folder, falls back to the demo aliases of the source tree or
// the installed prefix; where none is found, the message says where it
// looked and what to pass.
bool FindAliasFile(Options& o) {
  if (IsFile(o.aliasFile)) return true;
  // Something else under the name is named for what it is.
  const std::u16string kind = KavrelNonRegularFileKind(o.aliasFile);
  if (!kind.empty()) {
    std::fprintf(stderr, "kavrel_call: alias file %s is %s, not a file\n", QuotedText(o.aliasFile, kQuotedPathLength).c_str(),
                 ToUtf8(kind).c_str());
    return false;
  }
  if (o.aliasFileGiven) {
    std::fprintf(stderr, "kavrel_call: alias file %s not found\n", QuotedText(o.aliasFile, kQuotedPathLength).c_str());
    return false;
  }
  for (const char* demo : kDemoAliasFiles) {
    if (IsFile(demo)) {
      o.aliasFile = demo;
      return true;
    }
  }
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  std::fprintf(stderr, "kavrel_call: no alias file: looked for %s in %s, then %s and %s; pass one with --aliases FILE\n",
               kDefaultAliasFile, QuotedText(here, kQuotedPathLength).c_str(),
               QuotedText(std::string(kDemoAliasFiles[0]), kQuotedPathLength).c_str(),
               QuotedText(std::string(kDemoAliasFiles[1]), kQuotedPathLength).c_str());
  return false;
}

// The engine's message when the RFC library cannot be loaded holds its own
// line breaks (CR LF): each of its lines is printed as a line, and one more
// line says what to set.
void PrintLoadFailure(const std::string& alias, const std::exception& e) {
  const std::u16string text = FromUtf8(e.what());
  std::fprintf(stderr, "kavrel_call: cannot connect with alias %s:\n", ShortText(alias).c_str());
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = text.substr(start, end - start);
    if (!line.empty()) std::fprintf(stderr, "  %s\n", Line(line).c_str());
    start = end + 2;
  }
  std::fprintf(stderr,
               "kavrel_call: the RFC library librfc32u.so is searched along LD_LIBRARY_PATH: set it to the folder of "
               "SAP's library, or of the stand-in (%s; installed: %s)\n",
               KAVREL_CALL_STANDIN_DIR, KAVREL_CALL_INSTALLED_STANDIN_DIR);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) return 2;
  if (!FindAliasFile(o)) return 2;
  FKavrelLoginCallBack = &AskLogon;

  try {
    // The first engine object loads the RFC library: a library that cannot
    // be loaded fails the connection.
    std::optional<TKavrelClientConnectionQM> made;
    try {
      made.emplace();
    } catch (const std::exception& e) {
      PrintLoadFailure(o.aliasName, e);
      return 3;
    }
    TKavrelClientConnectionQM& connection = *made;
    connection.SetAliasFileName(FromUtf8(o.aliasFile));
    connection.SetAliasName(FromUtf8(o.aliasName));
    try {
      connection.Open();
    } catch (const EKavrelAbortQM&) {
      std::fprintf(stderr, "kavrel_call: logon cancelled\n");
      return 3;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kavrel_call: cannot connect with alias %s: %s\n", ShortText(o.aliasName).c_str(), Line(e).c_str());
      return 3;
    }
    std::printf("Connected to %s, client %s, user %s (host %s)\n", Line(connection.Attributes().SystemID()).c_str(),
                Line(connection.Attributes().Client()).c_str(), Line(connection.Attributes().User()).c_str(),
                Line(connection.Attributes().PartnerHost()).c_str());

    TKavrelFunctionQM f;
    f.SetName(FromUtf8(o.function));
    f.SetConnection(&connection);
    try {
      f.SetPrepared(true);  // reads the interface from the SAP system
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kavrel_call: cannot read the interface of %s: %s\n", ShortText(o.function).c_str(), Line(e).c_str());
      return 4;
    }
    for (const auto& [name, value] : o.values) {
      try {
        if (!SetImport(f, name, value)) return 2;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "kavrel_call: value of %s: %s\n", ShortText(name).c_str(), Line(e).c_str());
        return 2;
      }
    }

    const auto start = std::chrono::steady_clock::now();
    try {
      f.ExecFunction(true);
    } catch (const EKavrelCustomExceptionQM& e) {
      // The module's own text, when it gave one, beside the exception's name.
      std::fprintf(stderr, "kavrel_call: %s failed after %.1f ms: %s\n", ShortText(o.function).c_str(), MillisecondsSince(start),
                   Line(e.Description()).c_str());
      return 4;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kavrel_call: %s failed after %.1f ms: %s\n", ShortText(o.function).c_str(), MillisecondsSince(start),
                   Line(e).c_str());
      return 4;
    }
    const double elapsed = MillisecondsSince(start);
    std::printf("%s\n", Line(FromUtf8(o.function)).c_str());
    PrintResults(f);
    std::printf("Elapsed: %.3f ms\n", elapsed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kavrel_call: %s\n", Line(e).c_str());
    return 4;
  }
  return 0;
}
