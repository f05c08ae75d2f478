/*
 * Converts text between the engine's UTF-16 strings and the API's SAP_UC strings. With a one-byte
 * SAP_UC this goes through code page 1252; otherwise the code units are kept unchanged.
 */
#include "kavrel/platform/api_text.h"

#include "kavrel/platform/ansi_codepage.h"

namespace kavrel {

KavrelApiString KavrelToApiText(std::u16string_view text, [[maybe_unused]] std::u16string_view what) {
#if KAVREL_SAP_UC_SIZE == 1
  // Throws ConvertError, naming the text by what, for any character the code page lacks.
  return UnicodeToAnsiChecked(text, what);
#else
  return KavrelApiString(text);
#endif
}

KavrelApiString KavrelMessageToApiText(std::u16string_view text) {
#if KAVREL_SAP_UC_SIZE == 1
  // Never throws: characters the code page lacks become '?'.
  return UnicodeToAnsi(text);
#else
  return KavrelApiString(text);
#endif
}

std::u16string KavrelFromApiText(const SAP_UC* text) {
  if (!text) return std::u16string();
  return KavrelFromApiText(text, std::basic_string_view<SAP_UC>(text).size());
}

std::u16string KavrelFromApiText(const SAP_UC* text, std::size_t count) {
  if (!text) return std::u16string();
  // Stops at the first zero unit, but never reads more than count units.
  std::size_t n = 0;
  while (n < count && text[n] != 0) ++n;
#if KAVREL_SAP_UC_SIZE == 1
  return AnsiToUnicode(std::string_view(text, n));
#else
  return std::u16string(text, n);
#endif
}

}  // namespace kavrel
