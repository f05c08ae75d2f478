#include "kavrel/platform/secret_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/text.h"
#include "kavrel/platform/trace_hook.h"
#include "platform/stored_file.h"

namespace kavrel {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// Key bytes that are wiped when they go out of scope.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

[[noreturn]] void FailKeyFile(const std::filesystem::path& file, const char* what, int error) {
  detail::RaiseEngineError(Format(u"Cannot %s the key file %s: %s.", std::string(what),
                              QuotedText(file.string(), kQuotedPathLength), std::string(std::strerror(error))));
}

[[noreturn]] void FailUnprotect() {
  detail::RaiseEngineError(
      u"A protected password cannot be read: it was protected with another key or it has been "
      u"altered.");
}

void TraceKeyFile(const std::u16string& text) {
  if (TKavrelTraceProcQM proc = FKavrelTraceProc.load()) proc(u"KavrelSecretStore", text);
}

// A group of the user's own (same name, no other members): what it may
// write, only the user may.
bool IsPrivateGroup(gid_t gid) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* user = nullptr;
  group gr{};
  group* grp = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size() / 2, &user) != 0 || user == nullptr) return false;
  if (::getgrgid_r(gid, &gr, buffer.data() + buffer.size() / 2, buffer.size() / 2, &grp) != 0 || grp == nullptr)
    return false;
  return std::strcmp(grp->gr_name, user->pw_name) == 0 && (grp->gr_mem == nullptr || grp->gr_mem[0] == nullptr);
}

// The key is kept only in a folder of the user's own that no one else can
// write: there, another user could put a key of theirs (or a link) in its
// place. The folder's mode is never changed: it may be shared on purpose.
void CheckKeyFolder(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path();
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) return;  // a missing folder is made with 0700
  if (st.st_uid != ::geteuid())
    detail::RaiseEngineError(Format(u"The folder of the key file %s belongs to another user.", QuotedText(file.string(), kQuotedPathLength)));
  if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !IsPrivateGroup(st.st_gid)))
    detail::RaiseEngineError(Format(u"The key file %s is not kept in the folder %s: others can write to it "
                                    u"(mode %.4o) and could put another key in its place. Use a folder only you "
                                    u"can write to.",
                                    QuotedText(file.string(), kQuotedPathLength), QuotedText(dir.string(), kQuotedPathLength), static_cast<unsigned>(st.st_mode & 07777)));
}

bool ReadKey(const std::filesystem::path& file, Key& key) {
  CheckKeyFolder(file);
  // Without blocking: a FIFO in the key file's place must fail, not wait
  // for a writer forever.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    FailKeyFile(file, "read", errno);
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    FailKeyFile(file, "read", error);
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    detail::RaiseEngineError(Format(!S_ISREG(st.st_mode) ? u"The key file '%s' is not a regular file."
                                                      : u"The key file '%s' belongs to another user.",
                                file.string()));
  }
  if ((st.st_mode & 077) != 0) {
    // Readable by others: made owner-only before its key is used again.
    if (::fchmod(fd, 0600) != 0) {
      const int error = errno;
      ::close(fd);
      FailKeyFile(file, "protect", error);
    }
    TraceKeyFile(Format(u"The key file %s was readable by others: its mode is now 0600.", QuotedText(file.string(), kQuotedPathLength)));
  }
  unsigned char buffer[kKeySize + 1];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != kKeySize) {
    OPENSSL_cleanse(buffer, sizeof buffer);
    detail::RaiseEngineError(
        Format(u"The key file %s is damaged: it must hold exactly %d bytes.", QuotedText(file.string(), kQuotedPathLength),
               static_cast<int>(kKeySize)));
  }
  std::memcpy(key.bytes.data(), buffer, kKeySize);
  OPENSSL_cleanse(buffer, sizeof buffer);
  return true;
}

// Creates the key file whole or not at all: the key goes to a private file
// without a name (or of a temporary one, where the file system has no
// unnamed files) that is then linked under the final name. When another
// process won the race, its key is used.
void CreateKey(const std::filesystem::path& file, Key& key) {
  std::error_code ec;
  if (std::filesystem::create_directories(file.parent_path(), ec)) {
    // A folder made here is the user's own, as the registry makes it.
    ::chmod(file.parent_path().c_str(), 0700);
  }
  CheckKeyFolder(file);
  if (RAND_bytes(key.bytes.data(), static_cast<int>(kKeySize)) != 1) {
    detail::RaiseEngineError(u"Cannot create a protection key: no random bytes available.");
  }
  // Written whole before it gets its name (mode 0600), and only where the
  // name is free.
  const std::string_view bytes(reinterpret_cast<const char*>(key.bytes.data()), kKeySize);
  const int error = detail::PutFileInPlace(file.string(), bytes, 0600, false);
  if (error == EEXIST) {
    if (!ReadKey(file, key)) FailKeyFile(file, "read", ENOENT);
  } else if (error != 0) {
    FailKeyFile(file, "create", error);
  }
}

std::string Base64Encode(const std::vector<unsigned char>& data) {
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool Base64Decode(const std::string& text, std::vector<unsigned char>& out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  out.assign(text.size() / 4 * 3, 0);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return false;
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (text.back() == '=') --size;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return true;
}

}  // namespace

// Beside the user registry file, wherever that is placed.
std::filesystem::path SecretKeyFileName() {
  return TKavrelRegistryQM(rrCurrentUserQM).FileName().parent_path() / "secret.key";
}

bool IsProtectedSecret(std::u16string_view stored) {
  return stored.substr(0, kKavrelSecretMark.size()) == kKavrelSecretMark;
}

std::u16string ProtectSecret(std::u16string_view secret) {
  const std::filesystem::path file = SecretKeyFileName();
  Key key;
  if (!ReadKey(file, key)) CreateKey(file, key);

  std::string plain = ToUtf8(secret);
  const std::string aad = ToUtf8(kKavrelSecretMark);
  std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
  if (RAND_bytes(out.data(), static_cast<int>(kNonceSize)) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    detail::RaiseEngineError(u"Cannot protect a password: no random bytes available.");
  }
  CipherCtx c;
  int len = 0;
  int total = 0;
  const bool ok =
      c.ctx != nullptr &&
      EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) ==
          1 &&
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), out.data()) == 1 &&
      EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(c.ctx, out.data() + kNonceSize, &len,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      (total = len, EVP_EncryptFinal_ex(c.ctx, out.data() + kNonceSize + total, &len) == 1) &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          out.data() + kNonceSize + plain.size()) == 1;
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!ok) detail::RaiseEngineError(u"Cannot protect a password: the cipher failed.");
  return std::u16string(kKavrelSecretMark) + FromUtf8(Base64Encode(out));
}

std::u16string UnprotectSecret(std::u16string_view stored) {
  if (!IsProtectedSecret(stored)) return std::u16string(stored);
  std::vector<unsigned char> data;
  if (!Base64Decode(ToUtf8(stored.substr(kKavrelSecretMark.size())), data) ||
      data.size() < kNonceSize + kTagSize) {
    FailUnprotect();
  }
  const std::filesystem::path file = SecretKeyFileName();
  Key key;
  if (!ReadKey(file, key)) {
    detail::RaiseEngineError(Format(
        u"A protected password cannot be read: the key file %s does not exist.", QuotedText(file.string(), kQuotedPathLength)));
  }
  const std::size_t size = data.size() - kNonceSize - kTagSize;
  const std::string aad = ToUtf8(kKavrelSecretMark);
  std::string plain(size, '\0');
  std::vector<unsigned char> tag(data.end() - kTagSize, data.end());
  CipherCtx c;
  int len = 0;
  const bool ok =
      c.ctx != nullptr &&
      EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) ==
          1 &&
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), data.data()) == 1 &&
      EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                        data.data() + kNonceSize, static_cast<int>(size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) ==
          1 &&
      EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    FailUnprotect();
  }
  std::u16string result = FromUtf8(plain);
  OPENSSL_cleanse(plain.data(), plain.size());
  return result;
}

}  // namespace kavrel
