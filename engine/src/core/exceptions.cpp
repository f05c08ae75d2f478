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

EKavrelCustomExceptionQM::EKavrelCustomExceptionQM(std::u16string id)
    : EKavrelNativeExceptionQM(Format(u"RFC custom exception '%s'.", id), RFC_EXCEPTION),
      id_(std::move(id)) {}

EKavrelCustomExceptionQM::EKavrelCustomExceptionQM(std::u16string id, std::u16string message)
    : EKavrelNativeExceptionQM(std::move(message), RFC_EXCEPTION), id_(std::move(id)) {}

}  // namespace kavrel
