// The reading of logon values by the call tool and the consumer programs:
// one line at a time from a descriptor, nothing after it taken, and the
// password left neither in a freed block nor in a live one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "freed_memory_watch.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/secure_wipe.h"
#include "consumer/read_line.h"
#include "consumer/read_logon.h"

namespace kavrel {
namespace {

// A pipe whose writing end has given the text and is closed.
class InputPipe {
 public:
  explicit InputPipe(std::string_view text) {
    if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
    const ssize_t written = ::write(fds_[1], text.data(), text.size());
    ::close(fds_[1]);
    if (written != static_cast<ssize_t>(text.size())) throw std::runtime_error("short write");
  }
  ~InputPipe() { ::close(fds_[0]); }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(KavrelCallInput, ReadsOneLineAtATime) {
  const std::string longLine(1000, 'x');
  const struct {
    const char* what;
    std::string input;
    std::vector<std::u16string> lines;  // then the input ends
  } cases[] = {
      {"three lines, one ending in CR LF, the last without LF", "001\nDEMO\r\nEN", {u"001", u"DEMO", u"EN"}},
      {"empty lines", "\n\n", {u"", u""}},
      {"nothing", "", {}},
      {"a line longer than the first buffer", longLine + "\nnext\n", {FromUtf8(longLine), u"next"}},
      {"UTF-8", "M\xC3\xBCller \xF0\x9F\x98\x80\n", {u"M\u00FCller \U0001F600"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InputPipe input(c.input);
    std::u16string value = u"left from before";
    for (const std::u16string& line : c.lines) {
      ASSERT_TRUE(kavrel_examples::ReadInputLine(input.fd(), value));
      EXPECT_EQ(value, line);
    }
    EXPECT_FALSE(kavrel_examples::ReadInputLine(input.fd(), value));
  }
  // Nothing after the line is taken: the next line stays in the pipe for
  // whoever reads next.
  InputPipe input("first\nsecond\n");
  std::u16string value;
  ASSERT_TRUE(kavrel_examples::ReadInputLine(input.fd(), value));
  char rest[16] = {};
  EXPECT_EQ(::read(input.fd(), rest, sizeof rest), 7);
  EXPECT_STREQ(rest, "second\n");
}

// Long enough that the line's buffer grows while it is read. The watches
// look for its head: a buffer left behind as the line grew holds only the
// first part.
#define PASSWORD_HEAD "kavrel-Secret-08"
#define PASSWORD PASSWORD_HEAD "15-that-is-long-enough-to-grow-the-buffer"
// As the watches look for texts: without the first character, which a
// string emptied in place loses.
constexpr std::string_view kHeadTail = std::string_view(PASSWORD_HEAD).substr(1);

TEST(KavrelCallInput, LeavesNoCopyOfThePassword) {
  if (!test::FreedMemoryWatchAvailable()) GTEST_SKIP() << "the watch replaces operator new, which this build owns";
  const std::u16string_view password16 = u"" PASSWORD;
  const std::u16string_view head16 = u"" PASSWORD_HEAD;
  // The watches themselves: a copy freed as it is, and a copy that lives.
  {
    test::FreedMemoryWatch watch(head16, test::FreedMemoryWatch::Forms::Utf16AndUtf8);
    { std::string copy(PASSWORD); }
    ASSERT_GE(watch.Hits(), 1);
  }
  const bool liveScan = test::LiveHeapScanAvailable();
  if (liveScan) {
    auto copy = std::make_unique<char[]>(sizeof PASSWORD);
    std::memcpy(copy.get(), PASSWORD, sizeof PASSWORD);
    ASSERT_GE(test::LiveHeapHits(kHeadTail), 1);
    SecureWipe(copy.get(), sizeof PASSWORD);
  }

  // kavrel_call's reader, and the consumer programs' login callback over it.
  using Reader = bool (*)(int, std::u16string&, std::u16string&, std::u16string&, std::u16string&);
  const struct {
    const char* what;
    Reader read;
  } readers[] = {
      {"line by line",
       [](int fd, std::u16string& c, std::u16string& u, std::u16string& p, std::u16string& l) {
         return kavrel_examples::ReadInputLine(fd, c) && kavrel_examples::ReadInputLine(fd, u) &&
                kavrel_examples::ReadInputLine(fd, p) && kavrel_examples::ReadInputLine(fd, l);
       }},
      {"the consumer programs' login callback", &ReadLogonFrom},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.what);
    InputPipe input("001\nDEMO\n" PASSWORD "\r\nEN\n");
    std::u16string client, user, password, language;
    {
      test::FreedMemoryWatch watch(head16, test::FreedMemoryWatch::Forms::Utf16AndUtf8);
      ASSERT_TRUE(reader.read(input.fd(), client, user, password, language));
      EXPECT_EQ(password, password16);
      EXPECT_EQ(language, u"EN");
      SecureWipe(password);
      EXPECT_EQ(watch.Hits(), 0);
    }
    if (liveScan) {
      EXPECT_EQ(test::LiveHeapHits(kHeadTail), 0);
    }
  }
}

}  // namespace
}  // namespace kavrel
