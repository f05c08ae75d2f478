/*
 * Converts between decimal text and packed-decimal bytes. TextToPacked trims blanks, takes an
 * optional leading or trailing sign, splits digits at one point, and scales the fraction to the
 * wanted decimals, rounding on the first dropped digit. It then strips leading zeros and writes
 * nibbles from the right, sign nibble first. PackedToText reads every nibble but the last as a
 * digit, checks the sign nibble, and splits the digits at the given decimals. Neither function
 * keeps any state.
 */
#include "bcd.h"

#include <cstring>

namespace rfcsim {

BcdResult TextToPacked(std::string_view text, int decimals, unsigned char* out,
                       std::size_t out_len) {
  // Negative decimals are treated as zero in both directions.
  if (decimals < 0) decimals = 0;
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  text = text.substr(b, e - b);
  bool negative = false;
  // A sign is taken from one end only: in "-12-" the leading one is stripped and the trailing '-'
  // then fails as an invalid character.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  } else if (!text.empty() && (text.back() == '-' || text.back() == '+')) {
    negative = text.back() == '-';
    text.remove_suffix(1);
  }
  std::string integer, fraction;
  bool point = false;
  for (char c : text) {
    // A second point falls through to the invalid-character branch.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      (point ? fraction : integer) += c;
    } else {
      return kBcdInvalidChar;
    }
  }
  // A lone sign or point, or blank text, has no digits and is rejected.
  if (integer.empty() && fraction.empty()) return kBcdInvalidChar;
  // Scale to the wanted decimals, remembering the first dropped digit for rounding.
  bool round_up = false;
  if (fraction.size() > static_cast<std::size_t>(decimals)) {
    // Only the first dropped digit decides: "1.235" at 2 decimals keeps "23", rounds up on '5' and
    // gives digits "124", i.e. 1.24.
    round_up = fraction[decimals] >= '5';
    fraction.resize(decimals);
  }
  // Short fractions are padded, so "7" at 2 decimals becomes digits "700".
  fraction.append(decimals - fraction.size(), '0');
  std::string digits = integer + fraction;
  if (round_up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0)
      ++digits[i];
    else
      digits.insert(digits.begin(), '1');
  }
  std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? std::string() : digits.substr(first);
  // n bytes hold 2n-1 digits, so 3 bytes take 5; a zero length is checked first because
  // 2*out_len-1 would wrap.
  if (out_len == 0 || digits.size() > 2 * out_len - 1) return kBcdOutTooSmall;
  std::memset(out, 0, out_len);
  // Nibbles from the right: sign first, then the digits.
  std::size_t nibble = 2 * out_len - 1;
  auto put = [&](unsigned value) {
    unsigned char& byte = out[nibble / 2];
    // Even nibble indexes are the high half of their byte.
    if (nibble % 2 == 0)
      byte = static_cast<unsigned char>((byte & 0x0F) | (value << 4));
    else
      byte = static_cast<unsigned char>((byte & 0xF0) | value);
  };
  bool is_zero = digits.empty();
  // Sign C is positive and D negative; a zero value always gets C, so "-0" packs as positive.
  put(negative && !is_zero ? 0xD : 0xC);
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    --nibble;
    put(static_cast<unsigned>(*it - '0'));
  }
  return kBcdOk;
}

BcdResult PackedToText(const unsigned char* in, std::size_t in_len, int decimals,
                       std::string* text) {
  // Inputs longer than 16 bytes, over 31 digits, are rejected.
  if (in == nullptr || in_len == 0 || in_len > 16) return kBcdInvalidInLen;
  if (decimals < 0) decimals = 0;
  std::string digits;
  for (std::size_t n = 0; n < 2 * in_len - 1; ++n) {
    unsigned value = n % 2 == 0 ? in[n / 2] >> 4 : in[n / 2] & 0x0F;
    if (value > 9) return kBcdInvalidChar;
    digits += static_cast<char>('0' + value);
  }
  unsigned sign = in[in_len - 1] & 0x0F;
  // The sign nibble must be A to F; only B and D mean negative.
  if (sign < 0xA) return kBcdInvalidChar;
  bool negative = sign == 0xB || sign == 0xD;
  // Left-padding keeps at least one integer digit: two bytes hold digits "012", and with 3
  // decimals they become "0012", giving "0.012".
  if (digits.size() <= static_cast<std::size_t>(decimals))
    digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string integer = digits.substr(0, digits.size() - decimals);
  std::size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? "0" : integer.substr(first);
  std::string result = integer;
  if (decimals > 0) result += "." + digits.substr(digits.size() - decimals);
  // The minus sign is added only if some digit is non-zero, so a negative zero prints without it.
  if (negative && result.find_first_not_of("0.") != std::string::npos) result.insert(0, "-");
  *text = result;
  return kBcdOk;
}

}  // namespace rfcsim
