// Protection of secrets kept in files (passwords of stored aliases).
//
// A protected value is the mark "{KAVREL-AES256-GCM}" followed by the base64
// text of: a 12-byte random nonce, the AES-256-GCM cipher text of the
// secret's UTF-8 bytes, and the 16-byte authentication tag. The mark is also
// authenticated, so a value cannot be moved to another scheme unnoticed.
//
// The key is 32 random bytes in the user's key file "secret.key", beside the
// user registry file ($XDG_CONFIG_HOME/Quillmont, default ~/.config/Quillmont;
// KAVREL_REGISTRY_DIR moves it). The first protection creates it with mode
// 0600. A protected value is therefore readable only by the same user on the
// same machine (or wherever the key file is copied).
//
// The key file must be a regular file of this user, read without blocking
// (a FIFO in its place fails at once), and its folder must belong to this
// user; otherwise EKavrelExceptionQM. A key file or folder that others may
// read is narrowed to 0600 / 0700, with a line in the engine's trace.
//
// A value without the mark is clear text written by older programs and is
// returned unchanged. A value with the mark that does not open (another key,
// an altered value) raises EKavrelExceptionQM; the message never holds the
// value.
#ifndef KAVREL_PLATFORM_SECRET_STORE_H
#define KAVREL_PLATFORM_SECRET_STORE_H

#include <filesystem>
#include <string>
#include <string_view>

namespace kavrel {

inline constexpr std::u16string_view kKavrelSecretMark = u"{KAVREL-AES256-GCM}";

// The protected form of secret; creates the key file when it is missing.
std::u16string ProtectSecret(std::u16string_view secret);

// The secret behind a stored value (see above). Throws for a marked value
// that cannot be opened and when the key file is missing or damaged.
std::u16string UnprotectSecret(std::u16string_view stored);

// Whether the stored value carries the protection mark.
bool IsProtectedSecret(std::u16string_view stored);

// The key file of the current user, beside the user registry file.
std::filesystem::path SecretKeyFileName();

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_SECRET_STORE_H
