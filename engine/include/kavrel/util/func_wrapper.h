// TKavrelFuncWrapperQM: turns an object and a procedure (self, arguments)
// into a plain C callback address (arguments) that the RFC library can
// keep: the server function callback and the transaction callbacks.
//
// No code is generated at run time. Each callback signature has a fixed
// pool of static trampolines; CallAddress claims one (on first read) and
// binds it to the object and procedure, Clear gives it back. Both happen
// under the pool's lock. A call that reaches a trampoline after it was
// given back does nothing and returns a failure value. An exhausted pool
// throws PlainError "Function wrapper cannot get the call address.".
#ifndef KAVREL_UTIL_FUNC_WRAPPER_H
#define KAVREL_UTIL_FUNC_WRAPPER_H

#include <array>
#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>

#include "kavrel/rfc_api.h"

namespace kavrel {

namespace detail {

inline constexpr std::size_t KavrelTrampolinesPerSignature = 256;

[[noreturn]] void ThrowWrapperPoolExhausted();

template <class R, class... A>
class TrampolinePool {
 public:
  using Callback = R (*)(A...);
  using Proc = R (*)(void* self, A...);

  static Callback Claim(void* self, Proc proc) {
    std::lock_guard<std::mutex> guard(Lock());
    auto& pool = Slots();
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (!pool[i].proc) {
        pool[i].self = self;
        pool[i].proc = proc;
        return Table()[i];
      }
    }
    ThrowWrapperPoolExhausted();
  }

  static void Release(Callback callback) {
    std::lock_guard<std::mutex> guard(Lock());
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i] == callback) {
        Slots()[i] = Slot{};
        return;
      }
    }
  }

  // Slots in use (for tests and diagnostics).
  static std::size_t InUse() {
    std::lock_guard<std::mutex> guard(Lock());
    std::size_t n = 0;
    for (const auto& s : Slots()) n += s.proc != nullptr;
    return n;
  }

 private:
  struct Slot {
    void* self = nullptr;
    Proc proc = nullptr;
  };

  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::array<Slot, KavrelTrampolinesPerSignature>& Slots() {
    static std::array<Slot, KavrelTrampolinesPerSignature> pool{};
    return pool;
  }

  template <std::size_t I>
  static R Trampoline(A... args) {
    Slot slot;
    {
      std::lock_guard<std::mutex> guard(Lock());
      slot = Slots()[I];
    }
    if (!slot.proc) {
      if constexpr (std::is_same_v<R, RFC_RC>) {
        return RFC_FAILURE;
      } else if constexpr (!std::is_void_v<R>) {
        return R{};
      } else {
        return;
      }
    }
    return slot.proc(slot.self, args...);
  }

  template <std::size_t... I>
  static constexpr std::array<Callback, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
    return {&Trampoline<I>...};
  }
  static const std::array<Callback, KavrelTrampolinesPerSignature>& Table() {
    static constexpr auto table =
        MakeTable(std::make_index_sequence<KavrelTrampolinesPerSignature>{});
    return table;
  }
};

template <class F>
struct FuncWrapperTraits;
template <class R, class... A>
struct FuncWrapperTraits<R (*)(A...)> {
  using Pool = TrampolinePool<R, A...>;
};

}  // namespace detail

// Callback: the C callback type, e.g. RFC_ONCALL or RFC_ON_COMMIT.
template <class Callback>
class TKavrelFuncWrapperQM {
  using Pool = typename detail::FuncWrapperTraits<Callback>::Pool;

 public:
  using TProcQM = typename Pool::Proc;  // R (*)(void* self, arguments...)

  // Stores both; no trampoline is claimed yet.
  TKavrelFuncWrapperQM(void* self, TProcQM proc) : self_(self), proc_(proc) {}
  TKavrelFuncWrapperQM(const TKavrelFuncWrapperQM&) = delete;
  TKavrelFuncWrapperQM& operator=(const TKavrelFuncWrapperQM&) = delete;
  ~TKavrelFuncWrapperQM() { Clear(); }

  // The callback address, claimed on first read; valid until Clear.
  Callback CallAddress() {
    if (!callAddress_) callAddress_ = Pool::Claim(self_, proc_);
    return callAddress_;
  }
  // Gives the trampoline back; the library must not call it any more.
  void Clear() {
    if (callAddress_) Pool::Release(callAddress_);
    callAddress_ = nullptr;
  }
  bool HasCallAddress() const { return callAddress_ != nullptr; }

  static std::size_t PoolSize() { return detail::KavrelTrampolinesPerSignature; }
  static std::size_t PoolInUse() { return Pool::InUse(); }

 private:
  void* self_;
  TProcQM proc_;
  Callback callAddress_ = nullptr;
};

// The wrappers the server needs.
using TKavrelOnCallWrapperQM = TKavrelFuncWrapperQM<RFC_ONCALL>;
using TKavrelTIDIntWrapperQM = TKavrelFuncWrapperQM<RFC_ON_CHECK_TID>;   // check TID, commit
using TKavrelTIDVoidWrapperQM = TKavrelFuncWrapperQM<RFC_ON_ROLLBACK>;   // rollback, confirm

}  // namespace kavrel

#endif  // KAVREL_UTIL_FUNC_WRAPPER_H
