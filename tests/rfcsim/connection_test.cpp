// Opening connections: connection strings, logon checks, destinations,
// attributes, closing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "sim_test_util.h"

namespace {

using namespace rfcsim_test;

// Resetting before and after every test keeps one test's scripted faults, delays and open handles
// from reaching the next.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { RfcSimReset(); }
  void TearDown() override { RfcSimReset(); }
};

TEST_F(ConnectionTest, DemoSystemAnswersAnyApplicationServer) {
  // Each text ends with a space because DemoLogon is appended to it. Types 3, B and A, and a
  // quoted host, are all expected to open.
  for (const char16_t* text :
       {u"TYPE=3 ASHOST=some.host SYSNR=00 ", u"ASHOST=\"other host\" SYSNR=17 ",
        u"TYPE=B MSHOST=ms R3NAME=KVD GROUP=PUBLIC ", u"TYPE=A ASHOST=h "}) {
    RFC_ERROR_INFO_EX info{};
    RFC_HANDLE h = Open(text + DemoLogon(), &info);
    EXPECT_NE(h, 0u) << N(text) << ": " << N(info.message);
    RfcCloseU(h);
  }
  // All four handles were closed, so none may still be counted as open.
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
}

TEST_F(ConnectionTest, RefusedOpensGiveNoHandleAndErrorInformation) {
  const std::u16string base = u"TYPE=3 ASHOST=h SYSNR=00 ";
  struct Case {
    std::u16string text;
    const char16_t* key;
  } cases[] = {
      {base + u"CLIENT=001 USER=DEMO PASSWD=wrong", u"LOGON_FAILURE"},
      {base + u"CLIENT=001 USER=NOBODY PASSWD=" RFCSIM_DEMO_PASSWORD, u"LOGON_FAILURE"},
      {base + u"CLIENT=999 " + DemoLogon().substr(11), u"LOGON_FAILURE"},
      {base + u"CLIENT=001 USER=LOCKED PASSWD=" RFCSIM_DEMO_PASSWORD, u"LOGON_FAILURE"},
      {base + u"CLIENT=001 PASSWD=" RFCSIM_DEMO_PASSWORD, u"LOGON_FAILURE"},
      {u"TYPE=3 ASHOST=h SYSNR=0x " + DemoLogon(), u"INVALID_PARAMETER"},
      {u"TYPE=E TPNAME=/bin/sh " + DemoLogon(), u"START_PROGRAM_REFUSED"},
      {u"TYPE=B MSHOST=ms R3NAME=KVD GROUP=NONE " + DemoLogon(), u"COMMUNICATION_FAILURE"},
      {u"TYPE=B MSHOST=ms R3NAME=XYZ " + DemoLogon(), u"COMMUNICATION_FAILURE"},
      {u"TYPE=3 ASHOST=\"h SYSNR=00", u"INVALID_PARAMETER"},
      {u"TYPE=3 ASHOST=h garbage", u"INVALID_PARAMETER"},
  };
  for (auto& c : cases) {
    RFC_ERROR_INFO_EX info{};
    EXPECT_EQ(Open(c.text, &info), 0u) << N(c.text);
    EXPECT_EQ(std::u16string(info.key), c.key) << N(c.text);
    // A refused open must fill in a nonzero group. RfcLastErrorExU must then return 0 and the same
    // message.
    EXPECT_NE(info.group, 0);
    // The same record through RfcLastErrorEx, and never the password.
    RFC_ERROR_INFO_EX last{};
    EXPECT_EQ(RfcLastErrorExU(&last), 0);
    EXPECT_EQ(std::u16string(last.message), std::u16string(info.message));
    // The demo password must not appear in the message of any case.
    EXPECT_EQ(std::u16string(info.message).find(RFCSIM_DEMO_PASSWORD), std::u16string::npos);
  }
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
}

TEST_F(ConnectionTest, UnknownHostFailsOnceRepositoryFilesDefineSystems) {
  kavrel::test::TempDir dir;
  const std::string path = (dir / "rfcsim_repo_hosts.json").string();
  std::ofstream(path) << R"({"systems":[{"sysid":"QAS","host":"qas","sysnr":"01",
      "users":[{"client":"200","user":"ALICE","password":"a1"}]}]})";
  kavrel::test::ScopedEnv repository("KAVREL_RFCSIM_REPOSITORY", path);
  // Reset again once KAVREL_RFCSIM_REPOSITORY points at the file, so the opens below see its
  // systems. An unknown host then fails, while the demo is still reached as localhost.
  RfcSimReset();
  RFC_ERROR_INFO_EX info{};
  EXPECT_EQ(Open(u"ASHOST=nowhere SYSNR=00 " + DemoLogon(), &info), 0u);
  EXPECT_EQ(std::u16string(info.key), u"COMMUNICATION_FAILURE");
  // USER=alice is expected to log on as the file's ALICE.
  RFC_HANDLE h = Open(u"ASHOST=qas SYSNR=01 CLIENT=200 USER=alice PASSWD=a1", &info);
  EXPECT_NE(h, 0u) << N(info.message);
  RFC_ATTRIBUTES a{};
  ASSERT_EQ(RfcGetAttributesU(h, &a), RFC_OK);
  EXPECT_EQ(std::u16string(a.sysid), u"QAS");
  RfcCloseU(h);
  h = Open(u"ASHOST=localhost SYSNR=00 " + DemoLogon(), &info);  // the demo under its own name
  EXPECT_NE(h, 0u);
  RfcCloseU(h);
}

TEST_F(ConnectionTest, DestinationComesFromTheIniFile) {
  kavrel::test::TempDir dir;
  const std::string path = (dir / "rfcsim_saprfc.ini").string();
  // A blank line ends each destination. OTHER carries SYSNR=zz and must not be used when DEMO1 is
  // asked for.
  std::ofstream(path) << "# test destinations\nDEST=OTHER\nTYPE=3\nASHOST=x\nSYSNR=zz\n\n"
                         "DEST=DEMO1\nTYPE=A\nASHOST=\"demo host\"\nSYSNR=00\n";
  kavrel::test::ScopedEnv rfcIni("RFC_INI", path);
  RFC_ERROR_INFO_EX info{};
  RFC_HANDLE h = Open(u"DEST=DEMO1 " + DemoLogon(), &info);
  ASSERT_NE(h, 0u) << N(info.message);
  RFC_ATTRIBUTES a{};
  ASSERT_EQ(RfcGetAttributesU(h, &a), RFC_OK);
  EXPECT_EQ(std::u16string(a.dest), u"DEMO1");
  // The quotes around "demo host" are expected to be stripped in partner_host.
  EXPECT_EQ(std::u16string(a.partner_host), u"demo host");
  RfcCloseU(h);
  // A destination that is not in the file gives no handle.
  EXPECT_EQ(Open(u"DEST=MISSING " + DemoLogon(), &info), 0u);
}

// Only a regular ini file is read, and only up to a bound: a FIFO under the
// name (named by RFC_INI, or SAPRFC.INI in the current folder) would stall
// every connection with a DEST, and a device such as /dev/zero would be
// read without end. Each is refused with a message that names the file and
// what it is.
TEST_F(ConnectionTest, DestinationIniFileThatIsNoBoundedRegularFileIsRefused) {
  kavrel::test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "SAPRFC.INI").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.ini");
  // One byte over the bound, with the destination in its first line.
  std::string large = "DEST=DEMO1\nTYPE=A\nASHOST=h\nSYSNR=00\n";
  // large.ini is 1048577 bytes, one over the 1048576 bound. bound.ini, cut back to exactly
  // 1048576, must still open.
  large.resize(1024 * 1024 + 1, '#');
  std::ofstream(dir / "large.ini", std::ios::binary) << large;
  large.resize(1024 * 1024);
  std::ofstream(dir / "bound.ini", std::ios::binary) << large;
  struct Case {
    std::optional<std::string> rfcIni;  // nullopt: unset, SAPRFC.INI of the current folder
    const char* message;                // "": the connection opens
  } cases[] = {
      {(dir / "fifo.ini").string(), "fifo.ini is a FIFO, not a regular file"},
      {std::nullopt, "SAPRFC.INI is a FIFO, not a regular file"},
      {"/dev/zero", "/dev/zero is a device, not a regular file"},
      {(dir / "folder.ini").string(), "folder.ini is a folder, not a regular file"},
      {(dir / "large.ini").string(), "large.ini is larger than 1048576 bytes"},
      {(dir / "bound.ini").string(), ""},
  };
  const auto oldCwd = std::filesystem::current_path();
  // The temp folder becomes the current folder, so the nullopt case finds the FIFO SAPRFC.INI made
  // there. The old folder is restored at the end.
  std::filesystem::current_path(dir.path());
  ::alarm(20);  // a read that waits ends the test program instead of hanging
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rfcIni.value_or("SAPRFC.INI"));
    // With nullopt, RFC_INI is left unset for that case.
    kavrel::test::ScopedEnv rfcIni("RFC_INI", c.rfcIni);
    RFC_ERROR_INFO_EX info{};
    const RFC_HANDLE h = Open(u"DEST=DEMO1 " + DemoLogon(), &info);
    // An empty message marks the case that must open; its handle is closed before the next case.
    if (*c.message == 0) {
      EXPECT_NE(h, 0u) << N(info.message);
      RfcCloseU(h);
      continue;
    }
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(std::u16string(info.key), u"INVALID_PARAMETER");
    EXPECT_NE(N(info.message).find(c.message), std::string::npos) << N(info.message);
  }
  ::alarm(0);
  std::filesystem::current_path(oldCwd);
}

TEST_F(ConnectionTest, AttributesAreFilledAndScriptable) {
  // USER=demo is expected back upper-cased as DEMO, and LANG=D is expected to give the ISO
  // language DE.
  RFC_HANDLE h = Open(u"ASHOST=apphost SYSNR=00 CLIENT=001 USER=demo PASSWD=" RFCSIM_DEMO_PASSWORD
                      u" LANG=D");
  ASSERT_NE(h, 0u);
  RFC_ATTRIBUTES a{};
  ASSERT_EQ(RfcGetAttributesU(h, &a), RFC_OK);
  EXPECT_EQ(std::u16string(a.partner_host), u"apphost");
  EXPECT_EQ(std::u16string(a.systnr), u"00");
  EXPECT_EQ(std::u16string(a.sysid), u"KVD");
  EXPECT_EQ(std::u16string(a.client), u"001");
  EXPECT_EQ(std::u16string(a.user), u"DEMO");
  EXPECT_EQ(std::u16string(a.language), u"D");
  EXPECT_EQ(std::u16string(a.ISO_language), u"DE");
  EXPECT_EQ(a.rfc_role, u'C');
  EXPECT_EQ(a.partner_type, u'3');
  EXPECT_EQ(std::u16string(a.partner_rel), u"740");
  EXPECT_EQ(std::u16string(a.partner_codepage), u"4103");
  // Only the length of the conversation id is checked, not its characters.
  EXPECT_EQ(std::u16string(a.CPIC_convid).size(), 8u);
  EXPECT_FALSE(std::u16string(a.own_host).empty());
  EXPECT_EQ(RfcSimSetPartnerAttribute(u"partner_rel", u"46C"), 0);
  EXPECT_EQ(RfcSimSetPartnerAttribute(u"partner_type", u"E"), 0);
  // An unknown attribute name returns 1 and known ones return 0. The changed values show in the
  // next RfcGetAttributesU.
  EXPECT_EQ(RfcSimSetPartnerAttribute(u"no_such_field", u"1"), 1);
  ASSERT_EQ(RfcGetAttributesU(h, &a), RFC_OK);
  EXPECT_EQ(std::u16string(a.partner_rel), u"46C");
  EXPECT_EQ(a.partner_type, u'E');
  RfcCloseU(h);
  EXPECT_EQ(RfcGetAttributesU(h, &a), RFC_INVALID_HANDLE);
  RfcCloseU(h);  // closing twice is harmless
}

TEST_F(ConnectionTest, ErrorInformationBelongsToTheFailingThread) {
  RFC_HANDLE h = OpenDemo();
  ASSERT_NE(h, 0u);
  // The failure in the other thread sets only that thread's error record. This thread's record
  // still has group 0 from its successful open.
  std::thread other([] {
    RFC_ATTRIBUTES a{};
    EXPECT_EQ(RfcGetAttributesU(0xFFFF, &a), RFC_INVALID_HANDLE);
    RFC_ERROR_INFO_EX info{};
    RfcLastErrorExU(&info);
    EXPECT_EQ(std::u16string(info.key), u"INVALID_HANDLE");
  });
  other.join();
  RFC_ERROR_INFO_EX mine{};
  RfcLastErrorExU(&mine);
  EXPECT_EQ(mine.group, 0);  // the open succeeded here
  RfcCloseU(h);
}

TEST_F(ConnectionTest, ScriptedDelayIsWaitedOut) {
  // The scripted 30 ms delay on RfcOpenEx must make the open take at least that long.
  RfcSimSetDelay(u"RfcOpenEx", 30);
  auto start = std::chrono::steady_clock::now();
  RFC_HANDLE h = OpenDemo();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  RfcCloseU(h);
}

TEST_F(ConnectionTest, InjectedFaultsAndTheCallLog) {
  // The injected failure refuses only the next open, with the scripted text as its message. The
  // OpenDemo that follows succeeds.
  RfcSimFailNext(u"RfcOpenEx", RFC_FAILURE, u"gateway down");
  RFC_ERROR_INFO_EX info{};
  EXPECT_EQ(Open(u"ASHOST=h " + DemoLogon(), &info), 0u);
  EXPECT_EQ(std::u16string(info.message), u"gateway down");
  RFC_HANDLE h = OpenDemo();
  ASSERT_NE(h, 0u);
  // Cleared after the open, so the log holds just the two RfcGetAttributes calls. Entry 0 is the
  // first, and index 2, past the end, returns 1.
  RfcSimClearCallLog();
  RfcSimFailNext(u"RfcGetAttributes", RFC_SYS_EXCEPTION, u"boom");
  RFC_ATTRIBUTES a{};
  EXPECT_EQ(RfcGetAttributesU(h, &a), RFC_SYS_EXCEPTION);
  EXPECT_EQ(RfcGetAttributesU(h, &a), RFC_INVALID_HANDLE);  // a system failure closes it
  ASSERT_EQ(RfcSimCallLogCount(), 2u);
  RFCSIM_LOG_ENTRY e{};
  ASSERT_EQ(RfcSimCallLogEntry(0, &e), 0);
  EXPECT_EQ(std::u16string(e.entry_point), u"RfcGetAttributes");
  EXPECT_EQ(e.handle, h);
  EXPECT_NE(e.thread, 0u);
  EXPECT_EQ(RfcSimCallLogEntry(2, &e), 1);
}

// The log keeps the last 10000 calls: a program that runs on the stand-in
// for ever does not grow with it.
TEST_F(ConnectionTest, TheCallLogKeepsTheLastTenThousandCalls) {
  RFC_HANDLE h = OpenDemo();
  ASSERT_NE(h, 0u);
  RfcSimClearCallLog();
  RFC_ATTRIBUTES a{};
  // 10005 calls plus the close make 10006 entries, and the oldest six are dropped. So entry 9999
  // is RfcClose, entry 0 is still an RfcGetAttributes, and 10000 is out of range.
  for (int i = 0; i < 10005; ++i) ASSERT_EQ(RfcGetAttributesU(h, &a), RFC_OK);
  RfcCloseU(h);
  ASSERT_EQ(RfcSimCallLogCount(), 10000u);
  RFCSIM_LOG_ENTRY e{};
  ASSERT_EQ(RfcSimCallLogEntry(9999, &e), 0);
  EXPECT_EQ(std::u16string(e.entry_point), u"RfcClose");
  ASSERT_EQ(RfcSimCallLogEntry(0, &e), 0);
  EXPECT_EQ(std::u16string(e.entry_point), u"RfcGetAttributes");
  EXPECT_EQ(RfcSimCallLogEntry(10000, &e), 1);
}

}  // namespace
