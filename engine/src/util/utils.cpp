/*
 * Collects small helpers for API text, raw memory, padding and trimming, and for numbers that SAP
 * sends as text. KavrelIsTextNum checks the shape of such a number and rewrites it in place for
 * the current locale. It swaps in the decimal separator and moves a trailing minus to the front.
 * The other helpers format numbers with invariant settings and name the build's platform. They
 * also wrap UTF-8 conversion and handle zero-terminated SAP_UC strings.
 */
#include "kavrel/util/utils.h"

#include <cstring>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

TKavrelAPIStrQM::TKavrelAPIStrQM(const std::u16string& s, std::u16string_view what)
    : text_(KavrelToApiText(s, what)) {}

TKavrelAPIStrQM KavrelStrToAPIStr(const std::u16string& s, std::u16string_view what) {
  return TKavrelAPIStrQM(s, what);
}

TKavrelAPIStrQM KavrelMessageToAPIStr(const std::u16string& s) {
  return TKavrelAPIStrQM(KavrelMessageToApiText(s));
}

// Takes the source first, then the destination. memmove allows the two ranges to overlap, and a
// count of zero or less copies nothing.
void KavrelMemMove(const void* source, void* dest, int count) {
  if (count > 0) std::memmove(dest, source, static_cast<std::size_t>(count));
}

// A count of zero or less fills nothing.
void KavrelMemFill(void* p, int count, std::uint8_t value) {
  if (count > 0) std::memset(p, value, static_cast<std::size_t>(count));
}

// Writes count bytes of src into dest in reverse order, then points src at dest so the caller
// reads the reversed copy; e.g. bytes 01 02 03 become 03 02 01. The ranges must not overlap, or
// bytes are read after they were overwritten.
void KavrelReverseBytes(const void*& src, void* dest, int count) {
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dest);
  for (int i = 0; i < count; ++i) d[i] = s[count - 1 - i];
  src = dest;
}

// Left-pads s with ch to exactly length characters; e.g. "42" with length 5 and '0' gives "00042".
std::u16string KavrelPadLeft(const std::u16string& s, int length, char16_t ch) {
  const auto size = static_cast<int>(s.size());
  if (size == length) return s;
  if (size > length) {
    // Cutting would drop the value's leading digits and give another value.
    throw ConvertError(Format(u"Value %s does not fit in %d characters.", QuotedText(s), length));
  }
  return std::u16string(static_cast<std::size_t>(length - size), ch) + s;
}

// Strips ch from both ends in place. It returns false, with s emptied, when s was empty or held
// only ch.
bool KavrelTrimAll(std::u16string& s, char16_t ch) {
  const std::size_t first = s.find_first_not_of(ch);
  if (first == std::u16string::npos) {
    s.clear();
    return false;
  }
  const std::size_t last = s.find_last_not_of(ch);
  s = s.substr(first, last - first + 1);
  return true;
}

// An empty string gives a blank.
char16_t KavrelStrToCh(std::u16string_view s) { return s.empty() ? u' ' : s[0]; }

// Set members are compared as unsigned bytes, so a character above 255 never matches.
bool KavrelCharInSet(char16_t c, std::initializer_list<char> set) {
  if (c > 255) return false;
  for (char member : set)
    if (static_cast<unsigned char>(member) == c) return true;
  return false;
}

// Returns true for an empty text, and for text starting with a blank, a digit, or a minus followed
// by a digit. Accepted text is rewritten in place. Only the first foreign separator is replaced,
// e.g. with ',' as the separator, "1.5" becomes "1,5". A trailing minus moves to the front: "
// 12.5-" with '.' becomes "-12.5".
bool KavrelIsTextNum(std::u16string& s) {
  if (s.empty()) return true;
  const char16_t first = s[0];
  if (first == u'*') {
    // SAP writes "*" in front of a number that did not fit its field: the
    // digits that follow are not the value.
    if (s.size() >= 2 && (s[1] == u' ' || IsDigit(s[1])))
      throw ConvertError(
          Format(u"Number %s overflowed its field (marked with \"*\") and has no valid value.", QuotedText(s)));
    return false;
  }
  if (first == u'-') {
    if (s.size() < 2 || !IsDigit(s[1])) return false;
  } else if (first != u' ' && !IsDigit(first)) {
    return false;
  }
  const char16_t sep = CurrentFormatSettings()->DecimalSeparator;
  std::size_t at = std::u16string::npos;
  if (sep == u',') {
    at = s.find(u'.');
  } else if (sep == u'.') {
    at = s.find(u',');
  } else {
    // Any other separator replaces the first '.' or, when there is none, the first ','.
    at = s.find(u'.');
    if (at == std::u16string::npos) at = s.find(u',');
  }
  if (at != std::u16string::npos) s[at] = sep;
  if (s.back() == u'-') {
    // The leading blanks go first, so the moved minus ends up directly before the digits.
    KavrelTrimAll(s, u' ');
    s.pop_back();
    s.insert(s.begin(), u'-');
  }
  return true;
}

// True for an empty text, for zeros only, or for zeros around a lone decimal separator, e.g. "000"
// or "0,00" when ',' is the separator. A blank makes the text non-empty.
bool KavrelIsNumEmpty(std::u16string_view s) {
  const std::size_t first = s.find_first_not_of(u'0');
  if (first == std::u16string_view::npos) return true;
  const std::size_t last = s.find_last_not_of(u'0');
  const std::u16string_view rest = s.substr(first, last - first + 1);
  return rest.size() == 1 && rest[0] == CurrentFormatSettings()->DecimalSeparator;
}

std::u16string KavrelCurrToStr(std::int64_t tenThousandths) {
  return CurrToText(tenThousandths, InvariantFormatSettings());
}

std::u16string KavrelFloatToStr(double value) { return FloatToText(value, InvariantFormatSettings()); }

std::u16string KavrelToolVer() {
  // The 8-bit-character build says so, as a trace or report of either
  // build must tell which one wrote it.
#if KAVREL_SAP_UC_SIZE == 1
  const std::u16string variant = u" 8-bit";
#else
  const std::u16string variant;
#endif
#if defined(__x86_64__)
  return u"Linux64 GCC" + IntToStr(__GNUC__) + variant;
#elif defined(__aarch64__)
  return u"LinuxArm64 GCC" + IntToStr(__GNUC__) + variant;
#else
  return u"Linux GCC" + IntToStr(__GNUC__) + variant;
#endif
}

std::string KavrelUtf8Encode(std::u16string_view s) { return ToUtf8(s); }
std::u16string KavrelUtf8Decode(std::string_view s) { return FromUtf8(s); }
// The Ansi pair does the same UTF-8 conversions as the Utf8 pair.
std::string KavrelAnsiToUtf8(std::u16string_view s) { return ToUtf8(s); }
std::u16string KavrelUtf8ToAnsi(std::string_view s) { return FromUtf8(s); }

// Copies up to and including the terminator and returns dest, which must have room for all of it.
SAP_UC* KavrelWStrCopy(SAP_UC* dest, const SAP_UC* source) {
  SAP_UC* d = dest;
  while ((*d++ = *source++) != 0) {
  }
  return dest;
}

// Counts the characters before the terminator; a null pointer gives 0.
int KavrelWideStrLen(const SAP_UC* p) {
  if (!p) return 0;
  int n = 0;
  while (p[n] != 0) ++n;
  return n;
}

}  // namespace kavrel
