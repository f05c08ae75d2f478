// TKavrelConnectionAttributesQM: a copy of the RFC library's RFC_ATTRIBUTES
// record of an open connection, one text getter per field, and the cached
// test whether the partner is older than release 4.6D.
//
// Each connection owns one; its open routine fills it through Initialize.
// The values stay after closing. No locks.
#ifndef KAVREL_TYPES_CONNECTION_ATTRIBUTES_H
#define KAVREL_TYPES_CONNECTION_ATTRIBUTES_H

#include <string>

#include "kavrel/rfc_api.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

class TKavrelConnectionAttributesQM {
 public:
  TKavrelConnectionAttributesQM();
  TKavrelConnectionAttributesQM(const TKavrelConnectionAttributesQM&) = delete;
  TKavrelConnectionAttributesQM& operator=(const TKavrelConnectionAttributesQM&) = delete;

  // Copies the whole record and forgets the cached partner test.
  void Initialize(const RFC_ATTRIBUTES& attributes);
  const RFC_ATTRIBUTES& Attributes() const { return attributes_; }

  // Fields of several characters: up to the first NUL (or all of them).
  // One-character fields: always exactly one character.
  std::u16string Destination() const;
  std::u16string OwnHost() const;
  std::u16string PartnerHost() const;
  std::u16string SystemNumber() const;
  std::u16string SystemID() const;
  std::u16string Client() const;
  std::u16string User() const;
  std::u16string Language() const;
  std::u16string Trace() const;
  std::u16string ISOLanguage() const;
  std::u16string OwnCodePage() const;
  std::u16string PartnerCodepage() const;
  std::u16string RfcRole() const;
  std::u16string OwnType() const;
  std::u16string OwnRel() const;
  std::u16string PartnerType() const;
  std::u16string PartnerRel() const;
  std::u16string KernelRel() const;
  std::u16string CPICConvID() const;
  std::u16string PasswordState() const;
  std::u16string OwnCodepagePCS() const;
  std::u16string PCS() const;
  std::u16string RealPartnerCodepage() const;
  std::u16string ProgName() const;

  // The partner type as a decimal number; ConvertError ("Partner type 'E'
  // of the connection is not a number.") when it is none.
  int PartnerTypeNumber() const;

  // Partner type at most 4 and release below "7" with a second character
  // below "D"; computed once per Initialize. False when the partner type or
  // release is not numeric.
  bool IsPartnerOlder46D() const { return GetIsPartnerOlder46D(); }
  bool GetIsPartnerOlder46D() const;

 private:
  RFC_ATTRIBUTES attributes_;
  mutable TKavrelTreeStateQM isPartnerOlder46D_ = tsUndefinedQM;
};

}  // namespace kavrel

#endif  // KAVREL_TYPES_CONNECTION_ATTRIBUTES_H
