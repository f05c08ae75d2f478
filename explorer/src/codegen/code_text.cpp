// The text writers and naming rules of the code generator.
#include "codegen/code_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

bool IsIdentifierChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The words generated code keeps free for its own use, compared without
// regard to case.
constexpr std::array<std::u16string_view, 7> kReservedWords = {
    u"property", u"function", u"procedure", u"type", u"unit", u"name", u"structure"};

// C++20 keywords and alternative tokens, compared exactly.
constexpr std::array<std::u16string_view, 92> kCppKeywords = {
    u"alignas",   u"alignof",      u"and",          u"and_eq",      u"asm",          u"auto",
    u"bitand",    u"bitor",        u"bool",         u"break",       u"case",         u"catch",
    u"char",      u"char8_t",      u"char16_t",     u"char32_t",    u"class",        u"compl",
    u"concept",   u"const",        u"consteval",    u"constexpr",   u"constinit",    u"const_cast",
    u"continue",  u"co_await",     u"co_return",    u"co_yield",    u"decltype",     u"default",
    u"delete",    u"do",           u"double",       u"dynamic_cast", u"else",        u"enum",
    u"explicit",  u"export",       u"extern",       u"false",       u"float",        u"for",
    u"friend",    u"goto",         u"if",           u"inline",      u"int",          u"long",
    u"mutable",   u"namespace",    u"new",          u"noexcept",    u"not",          u"not_eq",
    u"nullptr",   u"operator",     u"or",           u"or_eq",       u"private",      u"protected",
    u"public",    u"register",     u"reinterpret_cast", u"requires", u"return",      u"short",
    u"signed",    u"sizeof",       u"static",       u"static_assert", u"static_cast", u"struct",
    u"switch",    u"template",     u"this",         u"thread_local", u"throw",       u"true",
    u"try",       u"typedef",      u"typeid",       u"typename",    u"union",        u"unsigned",
    u"using",     u"virtual",      u"void",         u"volatile",    u"wchar_t",      u"while",
    u"xor",       u"xor_eq"};

// See KavrelEngineAccessorNames; sorted (std::binary_search).
const std::vector<std::u16string_view> kEngineAccessorNames = {
    u"GetDataFormat", u"GetErrorHandler", u"GetName", u"GetParametersOwnerConnection", u"GetParametersOwnerName",
    u"GetParentDataFormat", u"GetRawData", u"GetRfcData", u"GetRfcDataSize", u"SetActive", u"SetAsBCD", u"SetAsByte",
    u"SetAsBytes", u"SetAsDate", u"SetAsDouble", u"SetAsInteger", u"SetAsNumber", u"SetAsString", u"SetAsStruct",
    u"SetAsTime", u"SetAsVarBytes", u"SetAsVarString", u"SetAsVariant", u"SetAsWord", u"SetAsXMLString", u"SetAsync",
    u"SetCallType", u"SetCharacterSize", u"SetConnection", u"SetDataFormat", u"SetDataSize", u"SetDataType",
    u"SetDecimals", u"SetDefinitionState", u"SetDescription", u"SetName", u"SetParameterType", u"SetPreallocRows",
    u"SetPrepared", u"SetPreparedState", u"SetRawData", u"SetReadOnly", u"SetRecNo", u"SetRecordSize",
    u"SetStructName", u"SetTableFormat", u"SetTableMode", u"SetTableType", u"SetTypeHandle",
};

// FNV-1a over the UTF-16 code units of AText: eight hexadecimal digits.
std::u16string NameHash(std::u16string_view AText) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::uint32_t hash = 2166136261u;
  for (char16_t c : AText) {
    hash = (hash ^ (c & 0xFFu)) * 16777619u;
    hash = (hash ^ (c >> 8)) * 16777619u;
  }
  std::u16string result;
  for (int shift = 28; shift >= 0; shift -= 4) result += kHex[(hash >> shift) & 0xFu];
  return result;
}

// AText over ALine from the 0-based column AStart, at most ARoom
// characters.
std::u16string Overlay(std::u16string ALine, std::u16string_view AText, std::size_t AStart, std::size_t ARoom) {
  const std::u16string text = KavrelCommentSafe(AText);
  const std::size_t n = std::min(text.size(), ARoom);
  ALine.replace(AStart, n, text.substr(0, n));
  return ALine;
}

std::u16string Indent(int ALevel) { return ALevel == 0 ? std::u16string() : std::u16string(u"  "); }

}  // namespace

std::u16string KavrelFrameLine(int ALevel) {
  const std::size_t inner = ALevel == 0 ? 74 : 72;
  return Indent(ALevel) + u"/* " + std::u16string(inner, u'-') + u" */";
}

std::u16string KavrelSideLine(int ALevel) {
  const std::size_t inner = ALevel == 0 ? 76 : 74;
  return Indent(ALevel) + u"/*" + std::u16string(inner, u' ') + u"*/";
}

void WriteLine(std::string& AStream, std::u16string_view AText) {
  AStream += ToUtf8(AText);
  AStream += '\n';
}

void WriteCommentLine(std::string& AStream, std::u16string_view AText) {
  // Text from column 4 up to column 77: one blank stays before "*/".
  WriteLine(AStream, AText.empty() ? KavrelSideLine(0) : Overlay(KavrelSideLine(0), AText, 3, 74));
}

void WriteSeparator(std::string& AStream) {
  WriteLine(AStream, u"");
  WriteLine(AStream, KavrelFrameLine(0));
}

void WriteCommentBox(std::string& AStream, std::u16string_view AText, int ALevel) {
  const std::size_t start = ALevel == 0 ? 3 : 5;
  const std::size_t room = ALevel == 0 ? 74 : 72;
  WriteLine(AStream, KavrelFrameLine(ALevel));
  WriteLine(AStream, Overlay(KavrelSideLine(ALevel), AText, start, room));
  WriteLine(AStream, KavrelFrameLine(ALevel));
}

void WriteCharWidthGuard(std::string& AStream, int ABytesPerChar) {
  WriteLine(AStream, u"#if KAVREL_SAP_UC_SIZE != " + IntToStr(ABytesPerChar));
  // The text names the program of the other width: KavrelExplorer over the
  // 16-bit-character runtime, KavrelExplorer8bit over the 8-bit one.
  if (ABytesPerChar == 1) {
    WriteLine(AStream,
              u"  #error \"Use KavrelExplorer, the Unicode version of the explorer, to generate wrapper unit for "
              u"Unicode environment\"");
  } else {
    WriteLine(AStream,
              u"  #error \"Use KavrelExplorer8bit, the non-Unicode version of the explorer, to generate wrapper "
              u"unit for non-Unicode environment\"");
  }
  WriteLine(AStream, u"#endif");
}

std::u16string KavrelGeneratedEncodingName(int ABytesPerChar) { return ABytesPerChar == 1 ? u"ANSI" : u"UCS2"; }

std::u16string KavrelIdentifierChars(std::u16string_view AName) {
  std::u16string result(AName);
  for (char16_t& c : result) {
    if (!IsIdentifierChar(c)) c = u'_';
  }
  return result;
}

std::u16string KavrelSafeIdentifier(std::u16string_view AName) {
  std::u16string result = KavrelIdentifierChars(AName);
  if (result.empty()) return u"_";
  bool guard = result[0] >= u'0' && result[0] <= u'9';
  for (std::u16string_view word : kReservedWords) guard = guard || SameText(result, word);
  for (std::u16string_view word : kCppKeywords) guard = guard || result == word;
  return guard ? u"_" + result : result;
}

std::u16string KavrelDistinctIdentifier(std::u16string_view AName) {
  std::u16string result = KavrelSafeIdentifier(AName);
  if (result == AName) return result;
  // "_" between the two, unless the name ends in one already (names with
  // "__" belong to the compiler).
  if (result.back() != u'_') result += u'_';
  return result + NameHash(AName);
}

const std::vector<std::u16string_view>& KavrelEngineAccessorNames() { return kEngineAccessorNames; }

bool KavrelClashesWithEngine(std::u16string_view ATail) {
  for (std::u16string_view prefix : {std::u16string_view(u"Get"), std::u16string_view(u"Set")}) {
    const std::u16string name = std::u16string(prefix) + std::u16string(ATail);
    if (std::binary_search(kEngineAccessorNames.begin(), kEngineAccessorNames.end(), std::u16string_view(name))) {
      return true;
    }
  }
  return false;
}

std::u16string KavrelQualifiedBaseClass(std::u16string_view AName) {
  if (AName.empty()) return {};
  if (AName.find(u"::") == std::u16string_view::npos) return u"kavrel::" + KavrelSafeIdentifier(AName);
  std::u16string result;
  std::size_t pos = 0;
  if (AName.substr(0, 2) == u"::") {
    result = u"::";
    pos = 2;
  }
  while (true) {
    const std::size_t next = AName.find(u"::", pos);
    result += KavrelSafeIdentifier(AName.substr(pos, next == std::u16string_view::npos ? next : next - pos));
    if (next == std::u16string_view::npos) break;
    result += u"::";
    pos = next + 2;
  }
  return result;
}

std::u16string KavrelUnitNamespace(std::u16string_view AUnitName) { return KavrelDistinctIdentifier(AUnitName); }

std::u16string KavrelUnitFileName(std::u16string_view AUnitName) { return KavrelUnitNamespace(AUnitName) + u".h"; }

bool KavrelIsBidiControl(char16_t AChar) {
  return (AChar >= 0x202A && AChar <= 0x202E) || (AChar >= 0x2066 && AChar <= 0x2069) || AChar == 0x200E ||
         AChar == 0x200F || AChar == 0x061C;
}

std::u16string KavrelCppStringLiteral(std::u16string_view AText) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string result = u"u\"";
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      // A valid pair is one character (outside the basic plane): it stands
      // in the UTF-8 source as it is.
      result += c;
      result += AText[++i];
    } else if (c == u'"' || c == u'\\') {
      result += u'\\';
      result += c;
    } else if (c == u'?' && ((i > 0 && AText[i - 1] == u'?') || (i + 1 < AText.size() && AText[i + 1] == u'?'))) {
      // Two question marks in a row could start a trigraph ("??/" is a
      // backslash to a compiler that reads them): neither stands bare.
      result += u"\\?";
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || KavrelIsBidiControl(c)) {
      // \u escapes are never greedy, unlike \x; a lone surrogate cannot
      // stand in a UTF-8 source and becomes U+FFFD; a direction control
      // is written as its escape, so that the source shows what compiles.
      const char16_t v = (c >= 0xD800 && c <= 0xDFFF) ? char16_t(0xFFFD) : c;
      result += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) result += kHex[(v >> shift) & 0xF];
    } else {
      result += c;
    }
  }
  result += u'"';
  return result;
}

std::u16string KavrelCommentSafe(std::u16string_view AText) {
  std::u16string result;
  result.reserve(AText.size());
  for (char16_t c : AText) {
    if (KavrelIsBidiControl(c)) continue;
    if (!result.empty() && ((result.back() == u'*' && c == u'/') || (result.back() == u'/' && c == u'*'))) {
      result += u' ';
    }
    result += (c == u'\n' || c == u'\r') ? u' ' : c;
  }
  return result;
}

std::u16string KavrelFormatNameTemplate(std::u16string_view ATemplate, std::u16string_view AName) {
  std::u16string result;
  for (std::size_t i = 0; i < ATemplate.size(); ++i) {
    if (ATemplate[i] != u'%') {
      result += ATemplate[i];
      continue;
    }
    const char16_t next = i + 1 < ATemplate.size() ? ATemplate[i + 1] : u'\0';
    if (next == u's' || next == u'S') {
      result += AName;
    } else if (next == u'%') {
      result += u'%';
    } else {
      KavrelRaiseException(Format(u"Name template %s is not valid: a percent sign must be followed by s or %%.",
                                  QuotedText(std::u16string(ATemplate))));
    }
    ++i;
  }
  return result;
}

}  // namespace kavrel
