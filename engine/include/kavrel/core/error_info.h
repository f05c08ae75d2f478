// The RFC library's error record of one connection.
//
// Each connection owns one and hands ErrInfo() to RfcOpenEx, which
// overwrites it on every open that fails. The getters never read past the
// record's fixed arrays, also when the library left them unterminated.
#ifndef KAVREL_CORE_ERROR_INFO_H
#define KAVREL_CORE_ERROR_INFO_H

#include <cstddef>
#include <string>

#include "kavrel/platform/api_text.h"
#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelErrorInfoQM {
 public:
  TKavrelErrorInfoQM() : FErrInfo{} {}
  TKavrelErrorInfoQM(const TKavrelErrorInfoQM&) = delete;
  TKavrelErrorInfoQM& operator=(const TKavrelErrorInfoQM&) = delete;

  int Group() const noexcept { return FErrInfo.group; }
  std::u16string Key() const { return FixedText(FErrInfo.key, std::size(FErrInfo.key)); }
  std::u16string Message() const {
    return FixedText(FErrInfo.message, std::size(FErrInfo.message));
  }

  RFC_ERROR_INFO_EX& ErrInfo() noexcept { return FErrInfo; }
  const RFC_ERROR_INFO_EX& ErrInfo() const noexcept { return FErrInfo; }

  // The characters of a fixed array up to its first zero, at most max.
  static std::u16string FixedText(const SAP_UC* text, std::size_t max) {
    return KavrelFromApiText(text, max);
  }

 private:
  RFC_ERROR_INFO_EX FErrInfo;
};

}  // namespace kavrel

#endif  // KAVREL_CORE_ERROR_INFO_H
