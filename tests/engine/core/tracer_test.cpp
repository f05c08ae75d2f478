/*
 * Each test drives the tracer or the trace file writer against real files in a temporary folder
 * and compares what reaches disk after ReadTraceText and MaskTrace. The tests cover the header
 * block for each change of message class, escapes that keep a message on one line, reuse of queue
 * records, the count trigger and the bounded queue, switching off, append mode, permissions,
 * refusal of planted names, and the exit notice. The expected text is checked only after the
 * tracer has been destroyed or flushed, or by polling. KavrelCreatedTraceFiles and the captured
 * notice are process-wide state, so the notice tests depend on what earlier tracers created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kavrel/core/trace_writer.h"
#include "kavrel/core/tracer.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/system.h"
#include "kavrel/util/utils.h"
#include "test_env.h"
#include "trace_file_support.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using test::MaskTrace;
using test::ReadTraceText;

// The tracer takes UTF-16 names; the path's bytes are read as UTF-8 to build one.
std::u16string Name(const fs::path& file) { return FromUtf8(file.string()); }

// A plain message: it is written under kPlainHeader with type letter W.
std::unique_ptr<TKavrelTracerMsgQM> Plain(const char16_t* text) {
  return std::make_unique<TKavrelTracerMsgQM>(text, mtWarningQM);
}

// A technical message with a fixed object class and ID, written under kTechHeader with type letter
// E; it is returned through the base pointer, as AddTraceMsg takes it.
std::unique_ptr<TKavrelTracerMsgQM> Tech(const char16_t* text) {
  return std::make_unique<TKavrelTracerTechMsgQM>(u"TKavrelFunctionQM", u"BAPI_X", text, mtErrorQM);
}

// The block that opens every new file. Its Unicode line follows KAVREL_SAP_UC_SIZE: 2 gives "Yes",
// the 8-bit build gives "No".
std::string Header() {
  return "Kavo version: 3.0.29\nTool version: " + ToUtf8(KavrelToolVer()) +
         (KAVREL_SAP_UC_SIZE == 2 ? "\nUnicode     : Yes\n" : "\nUnicode     : No\n");
}

// The dashed rule written before each of the tracer's own started and terminated lines.
const std::string kInternalHeader = std::string(64, '-') + "\n";
const std::string kPlainHeader = "DateTime                 Thread    Type  Msg Text\n";
// Column titles padded so each column starts where its field starts in a masked message line.
const std::string kTechHeader =
    "DateTime                 Thread    Type  Object Class                     Object ID            Msg Text\n";

// The start of a line queued from its parts by the environment.
const std::string kEnvironmentLine =
    "YYYY.MM.DD hh:nn:ss:zzz  <tid>     I     TKavrelEnvironmentQM             ---                  ";

// A tracer that writes only when its queue is full or it goes.
std::unique_ptr<TKavrelTracerQM> UntriggeredTracer(const fs::path& file) {
  auto tracer = std::make_unique<TKavrelTracerQM>(Name(file), false);
  // A count of 0 and an interval of -1 turn off both flush triggers, so only a full queue or
  // destruction makes the tracer write.
  tracer->SetFlushMaxMsgNo(0);
  tracer->SetFlushTimeInterval(-1);
  return tracer;
}

// The tracer's own status line. Its stamp in parentheses is masked too, so only the word is
// compared.
std::string Internal(const std::string& text) {
  return "Tracer          " + text + " (YYYY.MM.DD hh:nn:ss:zzz)\n";
}

TEST(Tracer, HeaderRepeatsOnEachChangeOfMessageClass) {
  test::TempDir dir;
  {
    // The closing brace destroys the tracer, which writes the queued lines and the terminated
    // block before the file is read.
    TKavrelTracerQM tracer(Name(dir / "t.trc"), false);
    tracer.SetActive(true);
    tracer.AddTraceMsg(Tech(u"one"));
    tracer.AddTraceMsg(Tech(u"two"));
    tracer.AddTraceMsg(Plain(u"three \u00e4\u00f6"));
  }
  // The two technical lines share one header. The plain message changes the class, so a blank line
  // and the plain header come first.
  const std::string expected =
      Header() + kInternalHeader + Internal("started") + "\n" + kTechHeader +
      "YYYY.MM.DD hh:nn:ss:zzz  <tid>     E     TKavrelFunctionQM                BAPI_X               one\n"
      "YYYY.MM.DD hh:nn:ss:zzz  <tid>     E     TKavrelFunctionQM                BAPI_X               two\n"
      "\n" + kPlainHeader +
      "YYYY.MM.DD hh:nn:ss:zzz  <tid>     W     three \u00e4\u00f6\n"
      "\n" + kInternalHeader + Internal("terminated");
  EXPECT_EQ(MaskTrace(ReadTraceText(dir / "t.trc")), expected);
  // A newly created trace file is owner-only.
  EXPECT_EQ(test::FileMode(dir / "t.trc"), 0600u);
}

// A message is one line of the trace whoever wrote its text: a line break,
// a TAB or an ESC in a message, a class name or an object ID is written as
// its escape, so no text starts a line of its own.
TEST(Tracer, EachMessageIsOneLine) {
  test::TempDir dir;
  {
    TKavrelTracerQM tracer(Name(dir / "t.trc"), false);
    tracer.SetActive(true);
    // Line breaks, TAB and ESC in both the object ID and the text must come out as backslash
    // escapes.
    tracer.AddTraceMsg(std::make_unique<TKavrelTracerTechMsgQM>(u"TKavrelFunctionQM", u"Z_X\nforged", u"a\r\nb\tc\x1b[2J",
                                                                mtErrorQM));
    // AddTechMsg builds the line from its parts rather than from a message object. The same
    // escaping must apply to it.
    tracer.AddTechMsg(u"TKavrelFunctionQM", u"Z_Y", u"Verify file: /opt/sap\n/librfc32u.so", mtInformationQM);
  }
  const std::string text = MaskTrace(ReadTraceText(dir / "t.trc"));
  EXPECT_NE(text.find("TKavrelFunctionQM                Z_X\\nforged           a\\r\\nb\\tc\\x1b[2J\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Z_Y                  Verify file: /opt/sap\\n/librfc32u.so\n"), std::string::npos) << text;
  // No line may begin with text that came after a line break inside a message.
  EXPECT_EQ(text.find("\nforged"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n/librfc32u.so"), std::string::npos) << text;
}

// Lines queued from their parts reuse queue records round after round: each
// line must carry its own texts, in order, under the technical header that
// message objects of that class share.
TEST(Tracer, LinesFromPartsKeepTheirTextsAcrossReusedRecords) {
  test::TempDir dir;
  const fs::path file = dir / "parts.trc";
  std::string expected;
  {
    TKavrelTracerQM tracer(Name(file), false);
    // A flush every 7 messages makes the 600 messages pass through the reused records about 86
    // times.
    tracer.SetFlushMaxMsgNo(7);
    tracer.SetActive(true);
    for (int i = 0; i < 600; ++i) {
      // Texts of changing length: a reused record must not keep a longer
      // text's tail.
      const std::string text = std::string(std::size_t(i % 23), 'x') + "#" + std::to_string(i);
      // Every 50th message (i = 49, 99, …) is a message object of the same technical class, so no
      // new header appears between them. Example: i = 30 gives 7 x's then "#30".
      if (i % 50 == 49) {
        tracer.AddTraceMsg(Tech(FromUtf8(text).c_str()));
        expected += "YYYY.MM.DD hh:nn:ss:zzz  <tid>     E     TKavrelFunctionQM                BAPI_X               " + text + "\n";
      } else {
        tracer.AddTechMsg(u"TKavrelEnvironmentQM", u"---", FromUtf8(text), mtInformationQM);
        expected += kEnvironmentLine + text + "\n";
      }
    }
  }
  EXPECT_EQ(MaskTrace(ReadTraceText(file)), Header() + kInternalHeader + Internal("started") + "\n" +
                                                 kTechHeader + expected + "\n" + kInternalHeader +
                                                 Internal("terminated"));
}

TEST(Tracer, WithoutTriggersNothingIsWrittenBeforeDestruction) {
  test::TempDir dir;
  const fs::path file = dir / "quiet.trc";
  auto tracer = UntriggeredTracer(file);
  tracer->SetActive(true);
  for (int i = 0; i < 300; ++i) tracer->AddTraceMsg(Tech(u"queued"));
  // With the triggers off, only the header is on disk before destruction; even the started block
  // is still queued.
  EXPECT_EQ(MaskTrace(ReadTraceText(file)), Header());
  tracer.reset();
  const std::string text = ReadTraceText(file);
  std::size_t count = 0;
  // The ++pos after each hit moves the search past that hit's start, so each "queued" is counted
  // once.
  for (std::size_t pos = 0; (pos = text.find("queued", pos)) != std::string::npos; ++pos) ++count;
  EXPECT_EQ(count, 300u);
  EXPECT_NE(text.find("terminated"), std::string::npos);
  EXPECT_LT(text.find("started"), text.find("queued"));
}

// Without flush triggers a full queue still reaches the file before the
// tracer goes: the producer waits for room instead of growing the queue, and
// the line that does not fit is queued, not dropped.
TEST(Tracer, FullQueueIsWrittenWithoutTriggersAndLosesNothing) {
  test::TempDir dir;
  const fs::path file = dir / "full.trc";
  auto tracer = UntriggeredTracer(file);
  // An 8 KiB bound: 200 environment lines outgrow it, which forces writes without any trigger.
  tracer->SetMaxQueueBytes(8 * 1024);
  tracer->SetActive(true);
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    const std::string text = "full#" + std::to_string(i);
    tracer->AddTechMsg(u"TKavrelEnvironmentQM", u"---", FromUtf8(text), mtInformationQM);
    expected += kEnvironmentLine + text + "\n";
    // After every add the queue stays within its bound, because the producer waits for room
    // instead of growing the queue.
    ASSERT_LE(tracer->QueuedBytes(), tracer->MaxQueueBytes());
  }
  // The first line must already be on disk before destruction, which proves a full queue was
  // written.
  EXPECT_NE(ReadTraceText(file).find("full#0\n"), std::string::npos);
  // A line larger than the whole bound goes into an empty queue.
  const std::string large(10 * 1024, 'L');
  // 10 KiB is more than the whole bound. It is still accepted once the queue has emptied, and it
  // reaches the file.
  tracer->AddTechMsg(u"TKavrelEnvironmentQM", u"---", FromUtf8(large), mtInformationQM);
  expected += kEnvironmentLine + large + "\n";
  tracer.reset();
  EXPECT_EQ(MaskTrace(ReadTraceText(file)), Header() + kInternalHeader + Internal("started") + "\n" +
                                                 kTechHeader + expected + "\n" + kInternalHeader +
                                                 Internal("terminated"));
}

TEST(Tracer, CountTriggerWritesWithoutWaitingForTheTimer) {
  test::TempDir dir;
  const fs::path file = dir / "count.trc";
  TKavrelTracerQM tracer(Name(file), false);
  tracer.SetFlushTimeInterval(-1);
  // Only the count trigger is on: the third message should start a write with no timer involved.
  tracer.SetFlushMaxMsgNo(3);
  tracer.SetActive(true);
  for (int i = 0; i < 3; ++i) tracer.AddTraceMsg(Tech(u"counted"));
  // Every wait ends: poll for at most ten seconds.
  for (int i = 0; i < 1000 && ReadTraceText(file).find("counted") == std::string::npos; ++i)
    ::usleep(10000);
  EXPECT_NE(ReadTraceText(file).find("counted"), std::string::npos);
}

TEST(Tracer, SwitchingOffDropsTheNoticeAndLaterMessages) {
  test::TempDir dir;
  const fs::path file = dir / "off.trc";
  TKavrelTracerQM tracer(Name(file), false);
  tracer.SetActive(true);
  // The flush puts the started block on disk before the tracer is switched off.
  tracer.Flush();
  tracer.SetActive(false);
  EXPECT_FALSE(tracer.Active());
  tracer.AddTraceMsg(Tech(u"lost"));
  // This flush shows that neither a notice nor the message sent while inactive was queued.
  tracer.Flush();
  const std::string text = ReadTraceText(file);
  EXPECT_EQ(text.find("stopped"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
}

TEST(TraceFileWriter, AppendWritesOnlyARestartBlockToAnExistingFile) {
  test::TempDir dir;
  const fs::path existing = dir / "existing.trc";
  // An existing file in the build's own encoding.
  if (KAVREL_SAP_UC_SIZE == 2) {
    // 12 bytes: the UTF-16LE byte order mark, then "old" and CR LF as two-byte units.
    std::ofstream(existing, std::ios::binary).write("\xFF\xFEo\0l\0d\0\r\0\n\0", 12);
  } else {
    std::ofstream(existing, std::ios::binary).write("old\r\n", 5);
  }
  // The writer is used alone, with no tracer, so only header and restart blocks appear, not
  // started lines.
  TKavrelTraceFileWriterQM writer;
  writer.SetTraceFileName(Name(existing));
  writer.SetAppend(true);
  writer.SetActive(true);
  writer.SetActive(false);
  // Append adds only the restart block after the old text. No header is written into a file that
  // already exists.
  EXPECT_EQ(ReadTraceText(existing), "old\n\n--- new start ---\n\n");

  // A file that does not exist yet gets the header, then the restart block.
  writer.SetTraceFileName(Name(dir / "fresh.trc"));
  writer.SetActive(true);
  writer.SetActive(false);
  EXPECT_EQ(MaskTrace(ReadTraceText(dir / "fresh.trc")), Header() + "\n--- new start ---\n\n");

  // The list holds only files the writer created: the existing file is absent and the fresh one
  // appears once.
  const auto created = KavrelCreatedTraceFiles();
  EXPECT_EQ(std::count(created.begin(), created.end(), Name(existing)), 0);
  EXPECT_EQ(std::count(created.begin(), created.end(), Name(dir / "fresh.trc")), 1);
}

TEST(TraceFileWriter, NameAndAppendChangeOnlyWhileInactive) {
  test::TempDir dir;
  TKavrelTraceFileWriterQM writer;
  writer.SetTraceFileName(Name(dir / "noext"));
  // A name with no extension gets ".trc" appended.
  EXPECT_EQ(writer.TraceFileName(), Name(dir / "noext.trc"));
  writer.SetActive(true);
  try {
    writer.SetTraceFileName(u"/other.trc");
    FAIL() << "changed while active";
  } catch (const PlainError& e) {
    EXPECT_EQ(e.Message(), u"the trace writer has to be inactive to perform this action");
  }
  EXPECT_THROW(writer.SetAppend(true), PlainError);
  EXPECT_EQ(writer.TraceFileName(), Name(dir / "noext.trc"));
  EXPECT_FALSE(writer.Append());
}

TEST(TraceFileWriter, ReplacedFileIsOwnerOnly) {
  test::TempDir dir;
  const fs::path file = dir / "shared.trc";
  std::ofstream(file) << "old";
  // The file is readable by others before it is replaced.
  fs::permissions(file, fs::perms(0644));
  TKavrelTracerQM tracer(Name(file), false);
  tracer.SetActive(true);
  EXPECT_EQ(test::FileMode(file), 0600u);
}

// What another user can leave under a trace file's name in a shared
// folder. The writer refuses each, in both modes, without touching what the
// name leads to and without waiting.
struct PlantedCase {
  // Both the parameterised test's suffix and the key for the root-only skip.
  const char* name;
  const char* reason;  // part of the error
  // Creates the planted thing at name. Some cases point it at victim, the file that must stay
  // untouched.
  void (*plant)(const fs::path& name, const fs::path& victim);
};

// The Folder case's reason is empty, and find("") always matches, so for it any StreamError
// message is accepted.
const PlantedCase kPlanted[] = {
    {"LinkToAnotherFile", "symbolic link", [](const fs::path& n, const fs::path& v) { fs::create_symlink(v, n); }},
    {"DanglingLink", "symbolic link",
     [](const fs::path& n, const fs::path& v) { fs::create_symlink(v.string() + ".new", n); }},
    {"HardLink", "hard links", [](const fs::path& n, const fs::path& v) { fs::create_hard_link(v, n); }},
    {"Fifo", "not a regular file", [](const fs::path& n, const fs::path&) { ASSERT_EQ(::mkfifo(n.c_str(), 0666), 0); }},
    {"Folder", "", [](const fs::path& n, const fs::path&) { fs::create_directory(n); }},
    {"FileOfAnotherUser", "another user",
     [](const fs::path& n, const fs::path&) {
       std::ofstream(n) << "planted";
       fs::permissions(n, fs::perms(0666));
       // Giving the file to uid and gid 65534 needs root, which is why the test skips this case
       // for other users.
       ASSERT_EQ(::chown(n.c_str(), 65534, 65534), 0);
     }},
};

class PlantedTraceFile : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedTraceFile, IsRefusedAndLeftAlone) {
  if (std::string(GetParam().name) == "FileOfAnotherUser" && ::geteuid() != 0)
    GTEST_SKIP() << "needs to give a file away";
  // Each planted case is tried without append and with it, each time in a fresh folder.
  for (const bool append : {false, true}) {
    test::TempDir dir;
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep me";
    fs::permissions(victim, fs::perms(0644));
    const fs::path name = dir / "shared.trc";
    GetParam().plant(name, victim);
    TKavrelTraceFileWriterQM writer;
    writer.SetTraceFileName(Name(name));
    writer.SetAppend(append);
    try {
      // Opening must throw StreamError; getting past this line fails the case.
      writer.SetActive(true);
      FAIL() << "opened, append " << append;
    } catch (const StreamError& e) {
      EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(writer.GetActive());
    EXPECT_EQ(test::ReadFile(victim), "keep me");
    EXPECT_EQ(test::FileMode(victim), 0644u);
    // The dangling link's target must not have been created through the link.
    EXPECT_FALSE(fs::exists(victim.string() + ".new"));
  }
}

// The test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Planted, PlantedTraceFile, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

// An own file that others could read is made owner-only also when the
// trace is appended to it.
TEST(TraceFileWriter, AppendedFileIsOwnerOnly) {
  test::TempDir dir;
  const fs::path file = dir / "mine.trc";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0644));
  TKavrelTraceFileWriterQM writer;
  writer.SetTraceFileName(Name(file));
  writer.SetAppend(true);
  writer.SetActive(true);
  // An existing file of one's own that others can read is narrowed to 0600 also in append mode.
  EXPECT_EQ(test::FileMode(file), 0600u);
  writer.SetActive(false);
  // Append keeps the old content at the front.
  EXPECT_EQ(test::ReadFile(file).substr(0, 3), "old");
}

TEST(TraceFileWriter, UnwritableFileRaisesAndStaysInactive) {
  TKavrelTracerQM tracer(u"/nonexistent-folder/x.trc", false);
  // A missing folder makes activation throw and leaves the tracer inactive.
  EXPECT_THROW(tracer.SetActive(true), StreamError);
  EXPECT_FALSE(tracer.Active());
  // A message sent to the inactive tracer is accepted and dropped without an error.
  tracer.AddTraceMsg(Tech(u"dropped"));
}

// Filled by CaptureNotice when ShowTraceExitNotice reports, so the tests can read the notice
// afterwards.
std::u16string gNoticeTitle, gNoticeText;
void CaptureNotice(const std::u16string& title, const std::u16string& text) {
  gNoticeTitle = title;
  gNoticeText = text;
}

TEST(TraceExitNotice, ListsEachCreatedFileOnce) {
  test::TempDir dir;
  const std::u16string name = Name(dir / "twice.trc");
  // Two tracers create the same name in turn; the list must record it only once.
  for (int i = 0; i < 2; ++i) {
    TKavrelTracerQM tracer(name, false);
    tracer.SetActive(true);
  }
  KavrelSetExitNoticeProc(&CaptureNotice);
  detail::ShowTraceExitNotice();
  // The callback is reset so that a later notice, such as the one at exit, does not reach the
  // test's capture.
  KavrelSetExitNoticeProc(nullptr);
  EXPECT_EQ(gNoticeTitle, u"Ostrevia Trace Status");
  const std::u16string entry = u"\r\n" + name + u"\r\n";
  const std::size_t first = gNoticeText.find(entry);
  ASSERT_NE(first, std::u16string::npos) << ToUtf8(gNoticeText);
  // Searching from first + 1 must find no second copy of the entry.
  EXPECT_EQ(gNoticeText.find(entry, first + 1), std::u16string::npos);
  // rfind starting at position 0 checks only whether the text starts with the heading.
  EXPECT_EQ(gNoticeText.rfind(u"Ostrevia produced the following application trace file(s):\r\n\r\n", 0), 0u);
  // 38 is the length of the CR LF pair, the second pair and the 34-character closing sentence.
  EXPECT_EQ(gNoticeText.substr(gNoticeText.size() - 38), u"\r\n\r\nPress OK to close the application.");
  // Showing the notice empties the list, so it is shown once.
  EXPECT_TRUE(KavrelCreatedTraceFiles().empty());  // shown once
}

// Names that differ only in case are two files: both are listed, and the
// notice shows each name on its line, a control character as its escape.
TEST(TraceExitNotice, ListsNamesThatDifferOnlyInCaseAndShowsEachOnOneLine) {
  test::TempDir dir;
  const std::u16string upper = Name(dir / "CaseTrace.trc");
  const std::u16string lower = Name(dir / "casetrace.trc");
  // An ESC and a line break inside a created file's name.
  const std::u16string escaped = Name(dir / "a\x1b[2J\nb.trc");
  for (const std::u16string& name : {upper, lower, escaped}) {
    TKavrelTracerQM tracer(name, false);
    tracer.SetActive(true);
  }
  const auto created = KavrelCreatedTraceFiles();
  EXPECT_EQ(std::count(created.begin(), created.end(), upper), 1);
  EXPECT_EQ(std::count(created.begin(), created.end(), lower), 1);
  // The list keeps the raw name; escaping applies only when the notice is shown.
  EXPECT_EQ(std::count(created.begin(), created.end(), escaped), 1);  // the whole name
  KavrelSetExitNoticeProc(&CaptureNotice);
  detail::ShowTraceExitNotice();
  KavrelSetExitNoticeProc(nullptr);
  EXPECT_NE(gNoticeText.find(u"\r\n" + upper + u"\r\n"), std::u16string::npos) << ToUtf8(gNoticeText);
  EXPECT_NE(gNoticeText.find(u"\r\n" + lower + u"\r\n"), std::u16string::npos) << ToUtf8(gNoticeText);
  // In the notice, the control characters in the name appear as escapes, so the name stays on one
  // line.
  EXPECT_NE(gNoticeText.find(u"\r\n" + Name(dir.path()) + u"/a\\x1b[2J\\nb.trc\r\n"), std::u16string::npos)
      << ToUtf8(gNoticeText);
}

}  // namespace
}  // namespace kavrel
