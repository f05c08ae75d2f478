/*
 * Keeps a byte copy of the RFC library's connection attribute record and converts its fixed-width
 * character fields to UTF-16 strings whenever an accessor is called. Initialize replaces the
 * record and clears the cached partner-age answer, so GetIsPartnerOlder46D works it out again on
 * its next call. PartnerTypeNumber parses the partner type and throws ConvertError when it is not
 * a number. GetIsPartnerOlder46D treats the same parse failure as "not older".
 */
#include "kavrel/types/connection_attributes.h"

#include <cstring>

#include "kavrel/platform/api_text.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

// N comes from the field's declared array size, so each accessor converts exactly that field's
// width.
template <std::size_t N>
std::u16string Field(const SAP_UC (&field)[N]) {
  return KavrelFromApiText(field, N);
}

// A one-character field; a zero character reads as itself.
std::u16string Field(SAP_UC ch) {
  // The buffer is terminated but converted with length 1. A zeroed record therefore still yields a
  // one-character string, not an empty one.
  const SAP_UC text[2] = {ch, 0};
  return ch == 0 ? std::u16string(1, u'\0') : KavrelFromApiText(text, 1);
}

}  // namespace

TKavrelConnectionAttributesQM::TKavrelConnectionAttributesQM() {
  // Accessors called before Initialize read zero characters from this cleared record.
  std::memset(&attributes_, 0, sizeof attributes_);
}

void TKavrelConnectionAttributesQM::Initialize(const RFC_ATTRIBUTES& attributes) {
  std::memcpy(&attributes_, &attributes, sizeof attributes_);
  // The new record may describe another partner, so the cached answer must be recomputed.
  isPartnerOlder46D_ = tsUndefinedQM;
}

std::u16string TKavrelConnectionAttributesQM::Destination() const { return Field(attributes_.dest); }
std::u16string TKavrelConnectionAttributesQM::OwnHost() const { return Field(attributes_.own_host); }
std::u16string TKavrelConnectionAttributesQM::PartnerHost() const { return Field(attributes_.partner_host); }
std::u16string TKavrelConnectionAttributesQM::SystemNumber() const { return Field(attributes_.systnr); }
std::u16string TKavrelConnectionAttributesQM::SystemID() const { return Field(attributes_.sysid); }
std::u16string TKavrelConnectionAttributesQM::Client() const { return Field(attributes_.client); }
std::u16string TKavrelConnectionAttributesQM::User() const { return Field(attributes_.user); }
std::u16string TKavrelConnectionAttributesQM::Language() const { return Field(attributes_.language); }
std::u16string TKavrelConnectionAttributesQM::Trace() const { return Field(attributes_.trace); }
std::u16string TKavrelConnectionAttributesQM::ISOLanguage() const { return Field(attributes_.ISO_language); }
std::u16string TKavrelConnectionAttributesQM::OwnCodePage() const { return Field(attributes_.own_codepage); }
std::u16string TKavrelConnectionAttributesQM::PartnerCodepage() const {
  return Field(attributes_.partner_codepage);
}
std::u16string TKavrelConnectionAttributesQM::RfcRole() const { return Field(attributes_.rfc_role); }
std::u16string TKavrelConnectionAttributesQM::OwnType() const { return Field(attributes_.own_type); }
std::u16string TKavrelConnectionAttributesQM::OwnRel() const { return Field(attributes_.own_rel); }
std::u16string TKavrelConnectionAttributesQM::PartnerType() const { return Field(attributes_.partner_type); }
std::u16string TKavrelConnectionAttributesQM::PartnerRel() const { return Field(attributes_.partner_rel); }
std::u16string TKavrelConnectionAttributesQM::KernelRel() const { return Field(attributes_.kernel_rel); }
std::u16string TKavrelConnectionAttributesQM::CPICConvID() const { return Field(attributes_.CPIC_convid); }
std::u16string TKavrelConnectionAttributesQM::PasswordState() const {
  return Field(attributes_.password_state);
}
std::u16string TKavrelConnectionAttributesQM::OwnCodepagePCS() const {
  return Field(attributes_.own_codepage_pcs);
}
std::u16string TKavrelConnectionAttributesQM::PCS() const { return Field(attributes_.pcs); }
std::u16string TKavrelConnectionAttributesQM::RealPartnerCodepage() const {
  return Field(attributes_.real_partner_codepage);
}
std::u16string TKavrelConnectionAttributesQM::ProgName() const { return Field(attributes_.progname); }

int TKavrelConnectionAttributesQM::PartnerTypeNumber() const {
  std::int32_t value = 0;
  const std::u16string type = Field(attributes_.partner_type);
  if (!TryTextToInt32(type, value)) {
    // Name the character even when it is not printable (a NUL of a record
    // that was never filled).
    const char16_t c = type[0];
    // Example: a first character below a space, such as a zero, is shown as "#0" in the message
    // instead of as raw text.
    const std::u16string shown = c >= u' ' ? type : Format(u"#%d", int{c});
    throw ConvertError(Format(u"Partner type '%s' of the connection is not a number.", shown));
  }
  return value;
}

// The result is computed once and cached. The cache is set to false first, so every early return
// below leaves false cached. Trace: partner type "3" and release "46C" give type 3 ≤ 4, major 4 ≤
// 6 and '6' below 'D', so the answer is true. Type "7" or release "70" give false.
bool TKavrelConnectionAttributesQM::GetIsPartnerOlder46D() const {
  if (isPartnerOlder46D_ == tsUndefinedQM) {
    isPartnerOlder46D_ = tsFalseQM;
    std::int32_t partnerType = 0;
    if (!TryTextToInt32(PartnerType(), partnerType) || partnerType > 4) return false;
    // Uppercasing makes a lowercase release letter compare like its uppercase form.
    const std::u16string rel = UpperCase(PartnerRel());
    if (rel.size() <= 1) return false;
    std::int32_t major = 0;
    if (!TryTextToInt32(rel.substr(0, 1), major) || major > 6) return false;
    // Every release whose first digit is at most 6 and whose second
    // character is below "D" (4.6C, 4.6D, 6.20, ...) takes the older
    // structure description.
    if ((rel[1] & 0xFF) >= u'D') return false;
    isPartnerOlder46D_ = tsTrueQM;
  }
  return isPartnerOlder46D_ == tsTrueQM;
}

}  // namespace kavrel
