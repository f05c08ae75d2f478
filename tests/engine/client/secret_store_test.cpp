// Protection of stored passwords.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "kavrel/core/exceptions.h"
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

}  // namespace
}  // namespace kavrel
