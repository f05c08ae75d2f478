// Packed decimals: up to 2*n-1 digits and a sign nibble in n bytes.
#ifndef RFCSIM_BCD_H
#define RFCSIM_BCD_H

#include <cstddef>
#include <string>
#include <string_view>

namespace rfcsim {

// Result codes shared with the entry points.
enum BcdResult { kBcdOk = 0, kBcdOutTooSmall = 2, kBcdInvalidChar = 3, kBcdInvalidInLen = 4 };

// Text with an optional sign (leading or trailing), digits and one point,
// blanks around; scaled to `decimals` (rounded half away from zero).
BcdResult TextToPacked(std::string_view text, int decimals, unsigned char* out,
                       std::size_t out_len);
// Packed bytes to "-123.45" with `decimals` digits after the point.
BcdResult PackedToText(const unsigned char* in, std::size_t in_len, int decimals,
                       std::string* text);

}  // namespace rfcsim

#endif  // RFCSIM_BCD_H
