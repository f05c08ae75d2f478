#include "kavrel/core/exceptions.h"

#include <utility>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// The layers below the core (registry, ini and key files, type maps) raise
// through the platform's hook; from here on their failures are the engine's
// own: traced, and thrown as EKavrelExceptionQM. The hook is in place before
// main runs.
struct EngineRaiserInstaller {
  EngineRaiserInstaller() noexcept { detail::SetEngineRaiser(&KavrelRaiseException); }
};
const EngineRaiserInstaller engineRaiserInstaller;

}  // namespace

// The engine's archive asks the linker for this symbol in every program that
// links it (cmake/KavrelEngine.cmake), so this file, and with it the
// registration above, is part of each such program, whether or not the
// program names anything else in it.
extern "C" void kavrel_registers_engine_raiser() {}

EKavrelExceptionQM::EKavrelExceptionQM(std::u16string message)
    : message_(std::move(message)), what_(ToUtf8(message_)) {}

EKavrelExceptionQM::~EKavrelExceptionQM() = default;

EKavrelNativeExceptionQM::EKavrelNativeExceptionQM(std::u16string message, RFC_RC code)
    : EKavrelExceptionQM(std::move(message)), code_(code) {}

EKavrelNativeExceptionQM::EKavrelNativeExceptionQM(std::u16string message, RFC_RC code, std::u16string partnerMessage)
    : EKavrelExceptionQM(std::move(message)), partnerMessage_(std::move(partnerMessage)), code_(code) {}

EKavrelCustomExceptionQM::EKavrelCustomExceptionQM(std::u16string id)
    : EKavrelNativeExceptionQM(Format(u"RFC custom exception %s.", QuotedText(id)), RFC_EXCEPTION),
      id_(std::move(id)) {}

EKavrelCustomExceptionQM::EKavrelCustomExceptionQM(std::u16string id, std::u16string message)
    : EKavrelNativeExceptionQM(std::move(message), RFC_EXCEPTION), id_(std::move(id)) {}

void EKavrelCustomExceptionQM::SetPartnerMessage(std::u16string text) {
  // A partner that gives no text of its own repeats the exception's name.
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  const std::u16string trimmed = text.substr(begin, end - begin);
  partnerMessage_ = trimmed == id_ ? std::u16string() : trimmed;
}

std::u16string EKavrelCustomExceptionQM::Description() const {
  if (partnerMessage_.empty()) return Message();
  // "RFC custom exception 'X'." (perhaps behind a caller's prefix) gives
  // "RFC custom exception 'X': <text>".
  std::u16string text = Message();
  if (!text.empty() && text.back() == u'.') text.pop_back();
  return text + u": " + ShortText(partnerMessage_, kQuotedPathLength);
}

}  // namespace kavrel
