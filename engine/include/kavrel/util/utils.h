// String, number, memory and version routines shared by the engine.
#ifndef KAVREL_UTIL_UTILS_H
#define KAVREL_UTIL_UTILS_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "kavrel/platform/api_text.h"
#include "kavrel/rfc_api.h"

namespace kavrel {

// A text as a library argument that the library only reads: null for an
// empty text, else its zero-terminated characters in the library's width.
// The value lives until the end of the full expression that makes it, which
// is as long as the call it is passed to. In the 8-bit build a character
// that code page 1252 cannot hold throws ConvertError naming `what`.
class TKavrelAPIStrQM {
 public:
  TKavrelAPIStrQM(const std::u16string& s, std::u16string_view what);
  explicit TKavrelAPIStrQM(KavrelApiString text) : text_(std::move(text)) {}
  operator rfc_char_t*() const {
    return text_.empty() ? nullptr : const_cast<rfc_char_t*>(text_.c_str());
  }

 private:
  KavrelApiString text_;
};
TKavrelAPIStrQM KavrelStrToAPIStr(const std::u16string& s, std::u16string_view what = u"Text");
// The same for a message to people (KavrelMessageToApiText): never throws
// for a character the code page cannot hold.
TKavrelAPIStrQM KavrelMessageToAPIStr(const std::u16string& s);

// Byte routines; a count below 1 does nothing.
void KavrelMemMove(const void* source, void* dest, int count);
void KavrelMemFill(void* p, int count, std::uint8_t value);
// Copies count bytes from src into dest, last byte first, then points src
// at dest (big-endian integers, IBM/370 floats).
void KavrelReverseBytes(const void*& src, void* dest, int count);

// length - size(s) copies of ch in front of s. A text longer than length
// throws ConvertError rather than losing its leading digits.
std::u16string KavrelPadLeft(const std::u16string& s, int length, char16_t ch);
// Removes ch from both ends; true when something remains.
bool KavrelTrimAll(std::u16string& s, char16_t ch);
// First character, a blank for empty text.
char16_t KavrelStrToCh(std::u16string_view s);
// Membership in a set of 8-bit characters; characters above 255 never are.
bool KavrelCharInSet(char16_t c, std::initializer_list<char> set);

// Checks number text as an SAP system writes it and rewrites it for the
// platform's parsing with the current decimal separator: a trailing minus
// goes in front, the decimal point or comma becomes the separator. Text
// that does not start with a blank, a digit or a minus and a digit: false,
// unchanged. Text starting with SAP's overflow marker "*" (the number did
// not fit its field) throws ConvertError instead of giving a wrong number.
bool KavrelIsTextNum(std::u16string& s);
// Only zeros and at most the decimal separator.
bool KavrelIsNumEmpty(std::u16string_view s);

// Invariant number text ("." and no thousands separator).
std::u16string KavrelCurrToStr(std::int64_t tenThousandths);
std::u16string KavrelFloatToStr(double value);

// Texts of a module file's version section (.verinfo); false with all
// outputs empty when the file has none or cannot be read. versionText is
// "major.minor.release (Build n)", with " Beta" when the entry FileFlags
// (decimal or 0x hexadecimal) has the pre-release bit 2; it is filled only
// when the section has a FileVersion entry.
bool KavrelGetVersionInfo(const std::u16string& fileName, std::u16string& description,
                          std::u16string& version, std::u16string& versionText,
                          std::u16string& legal, std::u16string& comments);
// Full file name of a module loaded with dlopen (null: the program);
// empty when the handle is not a loaded module's.
std::u16string KavrelGetModuleName(void* module);
// Build identifier: one short text per build.
std::u16string KavrelToolVer();

std::string KavrelUtf8Encode(std::u16string_view s);
std::u16string KavrelUtf8Decode(std::string_view s);
std::string KavrelAnsiToUtf8(std::u16string_view s);
std::u16string KavrelUtf8ToAnsi(std::string_view s);

// Zero-terminated 16-bit text.
SAP_UC* KavrelWStrCopy(SAP_UC* dest, const SAP_UC* source);
int KavrelWideStrLen(const SAP_UC* p);

}  // namespace kavrel

#endif  // KAVREL_UTIL_UTILS_H
