// A library as someone might plant it under the RFC library's name: loading
// it runs its constructor, which leaves a mark (an empty file named by
// KAVREL_TEST_PLANTED_MARK). A test that finds no mark knows it was never
// loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark() {
  const char* mark = std::getenv("KAVREL_TEST_PLANTED_MARK");
  if (mark == nullptr) return;
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace
