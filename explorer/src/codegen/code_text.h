// The text writers and naming rules of the code generator.
//
// A generated unit is UTF-8 text with LF line ends. Every line, in a class
// buffer or in a unit, is appended with WriteLine; comments keep their
// frame 80 characters wide and cut a text that does not fit, so that the
// closing mark stays in place.
//
// Names reach generated code from the SAP system (functions, parameters,
// fields, structures, defaults) and from the user (class, base class and
// unit names, name templates). The helpers here make every such name a
// valid C++ identifier, string literal, comment or file name, so that no
// name can change what the generated code or the written files are.
#ifndef KAVREL_EXPLORER_CODEGEN_CODE_TEXT_H
#define KAVREL_EXPLORER_CODEGEN_CODE_TEXT_H

#include <string>
#include <string_view>
#include <vector>

namespace kavrel {

// The frame lines and comment lines, 80 characters wide.
inline constexpr int KavrelCodeLineWidth = 80;
// "/* " + 74 hyphens + " */", or two blanks in with 72 hyphens (level 1).
std::u16string KavrelFrameLine(int ALevel);
// "/*" + 76 blanks + "*/", or two blanks in with 74 blanks (level 1).
std::u16string KavrelSideLine(int ALevel);

// Appends AText and a line end, UTF-8 encoded.
void WriteLine(std::string& AStream, std::u16string_view AText);
// The level 0 side line with AText from column 4, cut after 74 characters.
void WriteCommentLine(std::string& AStream, std::u16string_view AText);
// An empty line, then the level 0 frame line.
void WriteSeparator(std::string& AStream);
// Frame line, side line with AText (cut to the room inside), frame line.
void WriteCommentBox(std::string& AStream, std::u16string_view AText, int ALevel);
// The check that keeps a unit to the engine it was generated for: an #if on
// KAVREL_SAP_UC_SIZE (kavrel/rfc_api.h) with an #error naming the explorer
// to use, when the engine's characters are not ABytesPerChar bytes wide.
void WriteCharWidthGuard(std::string& AStream, int ABytesPerChar);

// What a unit was generated for, in its header's encoding line
// ("Encoding: [BPC:2/Gen:UCS2]"): "UCS2" for an engine of two-byte
// characters, "ANSI" for one of one-byte characters (code page 1252).
std::u16string KavrelGeneratedEncodingName(int ABytesPerChar);

// A valid C++ identifier for AName: characters other than ASCII letters,
// digits and "_" become "_", an empty name "_", and a leading "_" is put
// before a name that starts with a digit, that equals one of the words the
// generator keeps free ("property", "function", "procedure", "type", "unit",
// "name", "structure", case ignored) or that is a C++ keyword.
std::u16string KavrelSafeIdentifier(std::u16string_view AName);
// AName with every character other than ASCII letters, digits and "_"
// replaced by "_" ("" stays empty): the tail of "Get" + name.
std::u16string KavrelIdentifierChars(std::u16string_view AName);
// An identifier of a class or a unit's namespace that no other name maps
// to: KavrelSafeIdentifier(AName), and when that is not AName itself, a
// suffix of eight hexadecimal digits derived from AName ("_A_B_1f0c9a2e"
// for "/A/B"; "_A_B" stays "_A_B"). The suffix depends on AName alone, so
// a name gets the same identifier in every unit and every generation.
std::u16string KavrelDistinctIdentifier(std::u16string_view AName);

// The members of the engine classes a generated class derives from
// (TKavrelFunctionQM, TKavrelTableQM, TKavrelParameterQM and every class
// and interface above them) whose names begin with "Get" or "Set": the
// only names a generated accessor ("Get" / "Set" + a name) can take.
// Sorted; a test derives the same list from the engine's headers.
const std::vector<std::u16string_view>& KavrelEngineAccessorNames();
// True when "Get" + ATail or "Set" + ATail is one of them.
bool KavrelClashesWithEngine(std::u16string_view ATail);

// A base class: a name qualified with "::" keeps its qualification (each
// part made valid); a plain name is taken from namespace kavrel. Empty
// stays empty.
std::u16string KavrelQualifiedBaseClass(std::u16string_view AName);
// The namespace of a unit's classes: its name made a distinct identifier
// ("qmKavrelSTFC" stays, "qmKavrel/ABC/FUNC" gives qmKavrel_ABC_FUNC_ and
// a suffix).
std::u16string KavrelUnitNamespace(std::u16string_view AUnitName);
// The file name (without folder) of a unit: its namespace + ".h", so that
// no unit name can leave the output folder and units whose namespaces
// differ never share a file.
std::u16string KavrelUnitFileName(std::u16string_view AUnitName);

// True for the characters that change the direction of text
// (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C): shown, they
// make code read differently from how it compiles.
bool KavrelIsBidiControl(char16_t AChar);

// u"..." with quotes, backslashes, control characters and direction
// controls escaped, and a "?" next to another "?" written \? (no trigraph
// can form, whatever the compiler's settings); a character outside the
// basic plane (a valid surrogate pair) comes through, a lone surrogate
// becomes U+FFFD.
std::u16string KavrelCppStringLiteral(std::u16string_view AText);
// AText with "*/" and "/*" broken up, so that it cannot end or open a
// comment, line ends made blanks and direction controls left out.
std::u16string KavrelCommentSafe(std::u16string_view AText);

// A name template ("TKavrel%sFunctionQM") filled with AName: every "%s"
// becomes AName and "%%" a percent sign. The template is user text, so
// nothing else may follow a percent sign: EKavrelExceptionQM names the
// template otherwise.
std::u16string KavrelFormatNameTemplate(std::u16string_view ATemplate, std::u16string_view AName);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_CODEGEN_CODE_TEXT_H
