// Protection of stored passwords.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/secret_store.h"
#include "kavrel/platform/text.h"
#include "test_env.h"

namespace kavrel {
namespace {

// Points the user's configuration folder (and with it the key file) at a
// fresh folder.
class SecretStore : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_dir_.emplace("KAVREL_REGISTRY_DIR", (dir_.path() / "cfg").string());
  }
  void TearDown() override {
    registry_dir_.reset();
  }
  test::TempDir dir_;
  std::optional<test::ScopedEnv> registry_dir_;
};

TEST_F(SecretStore, RoundTripCreatesPrivateKeyFile) {
  const std::u16string secrets[] = {u"", u"s3cret", u"  blanks  ", u"Gr\u00fc\u00dfe \U0001F600",
                                    u"x\" ASHOST=other \"", std::u16string(300, u'p')};
  for (const auto& s : secrets) {
    const std::u16string stored = ProtectSecret(s);
    EXPECT_TRUE(IsProtectedSecret(stored));
    EXPECT_EQ(stored.find(s.empty() ? u"\x01" : s), std::u16string::npos);
    EXPECT_EQ(UnprotectSecret(stored), s);
  }
  EXPECT_NE(ProtectSecret(u"same"), ProtectSecret(u"same")) << "each protection needs a fresh nonce";

  const auto key = dir_.path() / "cfg" / "secret.key";
  EXPECT_EQ(SecretKeyFileName(), key);
  struct stat st{};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  for (const auto& entry : std::filesystem::directory_iterator(key.parent_path()))
    EXPECT_EQ(entry.path(), key) << "no copy of the key may stay beside it";
}

TEST_F(SecretStore, ClearTextIsReadAsIs) {
  EXPECT_EQ(UnprotectSecret(u"old clear password"), u"old clear password");
  EXPECT_EQ(UnprotectSecret(u""), u"");
  EXPECT_FALSE(IsProtectedSecret(u"old clear password"));
}

TEST_F(SecretStore, WrongKeyOrAlteredValueIsAClearError) {
  const std::u16string stored = ProtectSecret(u"s3cret");
  const std::u16string body = stored.substr(kKavrelSecretMark.size());

  std::u16string flipped = stored;
  flipped[kKavrelSecretMark.size() + 20] = flipped[kKavrelSecretMark.size() + 20] == u'A' ? u'B' : u'A';
  const std::u16string altered[] = {
      flipped,
      stored.substr(0, stored.size() - 4),          // cut short
      std::u16string(kKavrelSecretMark) + u"AAAA",  // too short for nonce and tag
      std::u16string(kKavrelSecretMark) + u"!!!!",  // not base64
      std::u16string(kKavrelSecretMark),
  };
  for (const auto& value : altered) {
    try {
      UnprotectSecret(value);
      ADD_FAILURE() << "accepted " << ToUtf8(value);
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(e.Message().find(u"cannot be read"), std::u16string::npos) << e.what();
    }
  }

  // Another user's (or machine's) key.
  std::ofstream(SecretKeyFileName(), std::ios::binary | std::ios::trunc) << std::string(32, 'k');
  try {
    UnprotectSecret(stored);
    ADD_FAILURE() << "opened with another key";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message().find(u"s3cret"), std::u16string::npos);
  }

  // A key file of the wrong size is reported, not used.
  std::ofstream(SecretKeyFileName(), std::ios::binary | std::ios::trunc) << "short";
  EXPECT_THROW(UnprotectSecret(stored), EKavrelExceptionQM);
  EXPECT_THROW(ProtectSecret(u"x"), EKavrelExceptionQM);

  std::filesystem::remove(SecretKeyFileName());
  EXPECT_THROW(UnprotectSecret(stored), EKavrelExceptionQM);
}

std::vector<std::u16string>& KeyTrace() {
  static std::vector<std::u16string> lines;
  return lines;
}
void CollectKeyTrace(const std::u16string&, const std::u16string& msg) { KeyTrace().push_back(msg); }

// A key file that others could read is made owner-only, with a trace line
// saying so, and the key still opens what it protected. A folder that
// others may only list keeps its mode: it may be shared on purpose.
TEST_F(SecretStore, KeyFileOpenToOthersIsMadeOwnerOnlyItsFolderIsLeftAlone) {
  const std::u16string stored = ProtectSecret(u"s3cret");
  const auto key = SecretKeyFileName();
  EXPECT_EQ(test::FileMode(key.parent_path()), 0700u) << "a folder the key's store creates is the user's own";
  std::filesystem::permissions(key, std::filesystem::perms(0644));
  std::filesystem::permissions(key.parent_path(), std::filesystem::perms(0755));
  KeyTrace().clear();
  FKavrelTraceProc.store(&CollectKeyTrace);
  EXPECT_EQ(UnprotectSecret(stored), u"s3cret");
  FKavrelTraceProc.store(nullptr);
  EXPECT_EQ(test::FileMode(key), 0600u);
  EXPECT_EQ(test::FileMode(key.parent_path()), 0755u);
  ASSERT_EQ(KeyTrace().size(), 1u);
  EXPECT_NE(KeyTrace()[0].find(u"was readable by others: its mode is now 0600"), std::u16string::npos);
}

// In a folder that others can write (a shared /tmp), another user could put
// a key of theirs in place: no key is kept or read there, the message says
// why, and the folder keeps its mode.
TEST_F(SecretStore, NoKeyInAFolderOthersCanWrite) {
  const auto folder = dir_.path() / "cfg";
  std::filesystem::create_directory(folder);
  for (const unsigned mode : {01777u, 0777u, 0757u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    const std::string error = test::ErrorOf<EKavrelExceptionQM>([] { ProtectSecret(u"s3cret"); });
    EXPECT_NE(error.find("others can write to it"), std::string::npos) << error;
    EXPECT_EQ(test::FileMode(folder), mode);
    EXPECT_FALSE(std::filesystem::exists(folder / "secret.key"));
  }
  // A key that is already there is not read either.
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  const std::u16string stored = ProtectSecret(u"s3cret");
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  EXPECT_NE(test::ErrorOf<EKavrelExceptionQM>([&] { UnprotectSecret(stored); }).find("others can write to it"),
            std::string::npos);
  EXPECT_EQ(test::FileMode(folder), 01777u);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
}

// Something else in the key file's place is refused at once: nothing waits
// on a FIFO, nothing is read from a file another user could have written.
TEST_F(SecretStore, KeyFileThatIsNoRegularFileOfThisUserIsRefused) {
  const std::u16string stored = ProtectSecret(u"s3cret");
  const auto key = SecretKeyFileName();
  struct Case {
    const char* name;
    const char16_t* error;
    void (*plant)(const std::filesystem::path&);
  } cases[] = {
      {"fifo", u"is not a regular file", [](const std::filesystem::path& k) { ASSERT_EQ(::mkfifo(k.c_str(), 0600), 0); }},
      {"folder", u"is not a regular file", [](const std::filesystem::path& k) { std::filesystem::create_directory(k); }},
      {"another user's", u"belongs to another user",
       [](const std::filesystem::path& k) {
         std::ofstream(k, std::ios::binary) << std::string(32, 'k');
         ASSERT_EQ(::chown(k.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && ::geteuid() != 0) continue;
    std::filesystem::remove(key);
    c.plant(key);
    for (int protect = 0; protect < 2; ++protect) {
      try {
        protect != 0 ? ProtectSecret(u"x") : UnprotectSecret(stored);
        ADD_FAILURE() << "used";
      } catch (const EKavrelExceptionQM& e) {
        EXPECT_NE(e.Message().find(c.error), std::u16string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace kavrel
