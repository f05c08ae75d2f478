// Reading logon values from a file descriptor (standard input), for
// kavrel_call and the programs of this folder (an example's file, to be
// copied, not a header of the library).
//
// A line is read with read(2), one byte at a time, into a buffer that is
// wiped before it is given back: no stream buffer keeps "<password>\n" for
// the rest of the program, and nothing after the line is taken from the
// descriptor, so a terminal's or a pipe's next line stays for the next
// read.
#ifndef KAVREL_EXAMPLES_READ_LINE_H
#define KAVREL_EXAMPLES_READ_LINE_H

#include <unistd.h>

#include <cerrno>
#include <string>

#include <kavrel/platform/text.h>
#include <kavrel/util/secure_wipe.h>

namespace kavrel_examples {

// One line from fd, without its "\n" (or "\r\n"), as UTF-16 into value;
// false when the input ends (or fails) before a byte of it.
inline bool ReadInputLine(int fd, std::u16string& value) {
  std::string line;
  line.reserve(32);
  bool any = false;
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (byte == '\n') break;
    if (line.size() == line.capacity()) {
      // Grown by hand: a string that grows by itself frees its old buffer
      // unwiped.
      std::string bigger;
      bigger.reserve(2 * line.capacity());
      bigger.assign(line);
      kavrel::SecureWipe(line);
      line.swap(bigger);
    }
    line.push_back(byte);
  }
  kavrel::SecureWipe(&byte, sizeof byte);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  kavrel::SecureWipe(value);
  value = kavrel::FromUtf8(line);
  kavrel::SecureWipe(line);
  return any;
}

}  // namespace kavrel_examples

#endif  // KAVREL_EXAMPLES_READ_LINE_H
