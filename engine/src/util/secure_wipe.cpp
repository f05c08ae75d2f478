#include "kavrel/util/secure_wipe.h"

#include <string.h>

namespace kavrel {

void SecureWipe(void* p, std::size_t size) noexcept {
  if (p == nullptr || size == 0) return;
  // glibc's explicit_bzero is a fill that the compiler must keep.
  ::explicit_bzero(p, size);
}

}  // namespace kavrel
