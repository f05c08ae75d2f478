/*
 * Raises the PlainError thrown when a function wrapper finds no call address.
 */
#include "kavrel/util/func_wrapper.h"

#include "kavrel/platform/errors.h"

namespace kavrel::detail {

void ThrowWrapperPoolExhausted() {
  throw PlainError(u"Function wrapper cannot get the call address.");
}

}  // namespace kavrel::detail
