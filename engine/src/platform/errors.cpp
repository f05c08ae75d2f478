/*
 * Defines the engine's error types and raises engine errors. RaiseEngineError first calls the
 * raiser that SetEngineRaiser stored, if there is one, then throws PlainError when that raiser
 * returns.
 */
#include "kavrel/platform/errors.h"

#include <atomic>

#include "kavrel/platform/text.h"

namespace kavrel {

PlainError::PlainError(std::u16string message)
    : message_(std::move(message)), what_(ToUtf8(message_)) {}
PlainError::~PlainError() = default;
ConvertError::~ConvertError() = default;
StreamError::~StreamError() = default;

namespace detail {

namespace {

constinit std::atomic<TKavrelRaiseProcQM> engineRaiser{nullptr};

}  // namespace

void SetEngineRaiser(TKavrelRaiseProcQM proc) noexcept { engineRaiser.store(proc); }

void RaiseEngineError(const std::u16string& message) {
  // A raiser that throws ends the call here; a null raiser is skipped.
  if (TKavrelRaiseProcQM proc = engineRaiser.load()) proc(message);
  throw PlainError(message);
}

}  // namespace detail

}  // namespace kavrel
