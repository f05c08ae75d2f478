/*
 * Checks the ELF readers against library files and hand-made files: the version data of two
 * library variants, and the identity of the running process compared with a library's. Short,
 * non-ELF, missing or truncated files give no value rather than a failure.
 */
#include <gtest/gtest.h>

#include <elf.h>

#include <fstream>

#include "kavrel/platform/elf_file.h"
#include "test_env.h"

namespace kavrel {
namespace {

TEST(ElfFile, VersionSectionOfTheStandInVariants) {
  const auto v64 = KavrelReadVerInfo((test::StandInVariantDir("v64") / "librfc32u.so").string());
  ASSERT_TRUE(v64.has_value());
  EXPECT_EQ(v64->major, 6400);
  EXPECT_EQ(v64->minor, 0);
  EXPECT_EQ(v64->Value(u"FileVersion"), u"6400.0.0.0");
  EXPECT_EQ(v64->Value(u"CompanyName"), u"Quillmont");
  EXPECT_FALSE(v64->Value(u"Missing").has_value());
  // The v46 variant's library gives no version data at all.
  EXPECT_FALSE(KavrelReadVerInfo((test::StandInVariantDir("v46") / "librfc32u.so").string()).has_value());
}

TEST(ElfFile, IdentityOfModulesAndOtherFiles) {
  const auto own = KavrelProcessElfIdentity();
  EXPECT_EQ(own.elfClass, sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
  EXPECT_EQ(KavrelReadElfIdentity((test::StandInDir() / "librfc32u.so").string()), own);

  test::TempDir dir;
  // Three bytes, fewer than the four bytes of the ELF magic.
  std::ofstream(dir / "short") << "\x7F" "EL";
  std::ofstream(dir / "text") << "just some text, long enough to hold an ELF header if it were one";
  EXPECT_FALSE(KavrelReadElfIdentity((dir / "short").string()).has_value());
  EXPECT_FALSE(KavrelReadElfIdentity((dir / "text").string()).has_value());
  EXPECT_FALSE(KavrelReadElfIdentity((dir / "missing").string()).has_value());
  // A bare header with section offsets pointing past the end is no crash.
  unsigned char header[64] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  // In this ELF64 little-endian header, bytes 0x28-0x29 set e_shoff to 65535 and byte 0x3C sets
  // e_shnum to 5, all past the 64-byte file; the identity still reads, the version data does not.
  header[0x28] = 0xFF;
  header[0x29] = 0xFF;
  header[0x3C] = 5;
  std::ofstream(dir / "hdr", std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  EXPECT_TRUE(KavrelReadElfIdentity((dir / "hdr").string()).has_value());
  EXPECT_FALSE(KavrelReadVerInfo((dir / "hdr").string()).has_value());
}

}  // namespace
}  // namespace kavrel
