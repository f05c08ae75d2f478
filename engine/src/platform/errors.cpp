#include "kavrel/platform/errors.h"

#include "kavrel/platform/text.h"

namespace kavrel {

PlainError::PlainError(std::u16string message)
    : message_(std::move(message)), what_(ToUtf8(message_)) {}
PlainError::~PlainError() = default;
ConvertError::~ConvertError() = default;
StreamError::~StreamError() = default;

}  // namespace kavrel
