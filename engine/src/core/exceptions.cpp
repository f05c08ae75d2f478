#include "kavrel/core/exceptions.h"

#include <utility>

#include "kavrel/platform/text.h"

namespace kavrel {

EKavrelExceptionQM::EKavrelExceptionQM(std::u16string message)
    : message_(std::move(message)), what_(ToUtf8(message_)) {}

EKavrelExceptionQM::~EKavrelExceptionQM() = default;

EKavrelNativeExceptionQM::EKavrelNativeExceptionQM(std::u16string message, RFC_RC code)
    : EKavrelExceptionQM(std::move(message)), code_(code) {}

EKavrelCustomExceptionQM::EKavrelCustomExceptionQM(std::u16string id)
    : EKavrelNativeExceptionQM(Format(u"RFC custom exception '%s'.", id), RFC_EXCEPTION),
      id_(std::move(id)) {}

}  // namespace kavrel
