// The writers' frames and cuts, the naming rules that keep names from the
// SAP system and the user valid, and the in-memory settings.
#include <gtest/gtest.h>

#include <string>

#include "codegen/code_text.h"
#include "codegen/mem_ini_file.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel::test {
namespace {

// Turns a writer into a value, so each case's output is built in the table itself. The separator
// case passes a capture-less lambda, which converts to this pointer type.
std::string Line(void (*AWrite)(std::string&, std::u16string_view), std::u16string_view AText) {
  std::string s;
  AWrite(s, AText);
  return s;
}

std::string Box(std::u16string_view AText, int ALevel) {
  std::string s;
  WriteCommentBox(s, AText, ALevel);
  return s;
}

TEST(CodeWriters, CommentsKeepTheirFrameAndCutLongTexts) {
  const std::u16string text74(74, u'x');
  struct Case {
    const char* Name;
    std::string Actual;
    std::string Expected;
  } cases[] = {
      {"empty comment", Line(WriteCommentLine, u""), "/*" + std::string(76, ' ') + "*/\n"},
      {"short comment", Line(WriteCommentLine, u"abc"), "/* abc" + std::string(72, ' ') + "*/\n"},
      {"74 characters fill columns 4 to 77", Line(WriteCommentLine, text74), "/* " + ToUtf8(text74) + " */\n"},
      {"the 75th character is cut", Line(WriteCommentLine, text74 + u"y"), "/* " + ToUtf8(text74) + " */\n"},
      {"a comment cannot close itself", Line(WriteCommentLine, u"a*/b"), "/* a* /b" + std::string(70, ' ') + "*/\n"},
      {"separator", Line([](std::string& s, std::u16string_view) { WriteSeparator(s); }, u""),
       "\n/* " + std::string(74, '-') + " */\n"},
      {"level 0 box", Box(u"TKavrelXQM", 0),
       "/* " + std::string(74, '-') + " */\n/* TKavrelXQM" + std::string(65, ' ') + "*/\n/* " + std::string(74, '-') +
           " */\n"},
      {"level 1 box", Box(u"TKavrelXQM", 1),
       "  /* " + std::string(72, '-') + " */\n  /* TKavrelXQM" + std::string(63, ' ') + "*/\n  /* " +
           std::string(72, '-') + " */\n"},
      {"long class name at level 0", Box(std::u16string(90, u'C'), 0),
       "/* " + std::string(74, '-') + " */\n/* " + std::string(74, 'C') + " */\n/* " + std::string(74, '-') +
           " */\n"},
      {"long class name at level 1", Box(std::u16string(90, u'C'), 1),
       "  /* " + std::string(72, '-') + " */\n  /* " + std::string(72, 'C') + " */\n  /* " + std::string(72, '-') +
           " */\n"},
      {"non-ASCII text counts characters", Line(WriteCommentLine, u"Ostrevia\u00AE"),
       "/* Ostrevia\xC2\xAE" + std::string(66, ' ') + "*/\n"},
      {"direction controls are left out",
       Line(WriteCommentLine, u"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061C"),
       "/* abcdefghijk" + std::string(64, ' ') + "*/\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Actual, c.Expected) << c.Name;
  }
}

// The generated unit's check of the engine's character width: the width it
// was written for passes, the other one stops with the explorer to use. The
// header's encoding line names the width too.
TEST(CodeWriters, TheCharWidthGuardStopsTheOtherWidth) {
  struct Case {
    int Width;
    const char* Text;
    const char16_t* Encoding;
  };
  const Case cases[] = {
      {2,
       "#if KAVREL_SAP_UC_SIZE != 2\n"
       "  #error \"Use KavrelExplorer8bit, the non-Unicode version of the explorer, to generate wrapper unit for non-Unicode environment\"\n"
       "#endif\n",
       u"UCS2"},
      {1,
       "#if KAVREL_SAP_UC_SIZE != 1\n"
       "  #error \"Use KavrelExplorer, the Unicode version of the explorer, to generate wrapper unit for Unicode environment\"\n"
       "#endif\n",
       u"ANSI"},
  };
  // Each width is checked for both the guard text and the header's encoding name: UCS2 for 2 and
  // ANSI for 1.
  for (const Case& c : cases) {
    std::string s;
    WriteCharWidthGuard(s, c.Width);
    EXPECT_EQ(s, c.Text) << c.Width;
    EXPECT_EQ(KavrelGeneratedEncodingName(c.Width), c.Encoding) << c.Width;
  }
}

// KavrelSafeIdentifier prefixes "_" for some words ("TYPE", "int", "class", but not "INT" or
// "Types"), for a leading digit and for the empty name. KavrelIdentifierChars only turns each
// character outside ASCII letters, digits and "_" into one "_", so "A-B Cé" gives "A_B_C_" from
// both.
TEST(CodeNames, EveryIdentifierComesOutValid) {
  struct Case {
    std::u16string Name, Safe, Chars;
  } cases[] = {
      {u"TYPE", u"_TYPE", u"TYPE"},
      {u"Types", u"Types", u"Types"},
      {u"structure", u"_structure", u"structure"},
      {u"int", u"_int", u"int"},
      {u"INT", u"INT", u"INT"},
      {u"class", u"_class", u"class"},
      {u"/ABC/FUNC", u"_ABC_FUNC", u"_ABC_FUNC"},
      {u"1ST", u"_1ST", u"1ST"},
      {u"", u"_", u""},
      {u"A-B C\u00E9", u"A_B_C_", u"A_B_C_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KavrelSafeIdentifier(c.Name), c.Safe) << ToUtf8(c.Name);
    EXPECT_EQ(KavrelIdentifierChars(c.Name), c.Chars) << ToUtf8(c.Name);
  }
  // Unqualified names get "kavrel::", a name with "::" keeps its qualifier, a space becomes "_",
  // and the empty name stays empty.
  EXPECT_EQ(KavrelQualifiedBaseClass(u"TKavrelFunctionQM"), u"kavrel::TKavrelFunctionQM");
  EXPECT_EQ(KavrelQualifiedBaseClass(u"my::TBase"), u"my::TBase");
  EXPECT_EQ(KavrelQualifiedBaseClass(u"::a b::c"), u"::a_b::c");
  EXPECT_EQ(KavrelQualifiedBaseClass(u""), u"");
}

// A name that had to be changed to become an identifier gets a suffix of
// its own, the same in every unit and generation (units generated apart are
// included together): no two names give one class or namespace.
TEST(CodeNames, ChangedNamesGetAStableSuffix) {
  // The suffix marks only changed names. "_A_B" stays as it is, while "/A/B" turns into the same
  // characters and then gets a suffix, so the two never give one identifier. The empty name counts
  // as changed and gets a suffix too.
  struct Case {
    std::u16string Name, Identifier;
  } cases[] = {
      {u"_A_B", u"_A_B"},
      {u"/A/B", u"_A_B_9938daee"},
      {u"-A-B", u"_A_B_b617900e"},
      {u"TKavrel/A/BStructureQM", u"TKavrel_A_BStructureQM_888ef334"},
      {u"TKavrel_A_BStructureQM", u"TKavrel_A_BStructureQM"},
      {u"int", u"_int_c2211036"},
      {u"A-", u"A_ee1708b1"},
      {u"", u"_811c9dc5"},
  };
  // Namespaces follow the same rule as class names, so each case expects one result from both.
  for (const Case& c : cases) {
    EXPECT_EQ(KavrelDistinctIdentifier(c.Name), c.Identifier) << ToUtf8(c.Name);
    EXPECT_EQ(KavrelUnitNamespace(c.Name), c.Identifier) << ToUtf8(c.Name);
  }
}

TEST(CodeNames, UnitFileNamesStayInTheirFolder) {
  EXPECT_EQ(KavrelUnitFileName(u"qmKavrelSTFC"), u"qmKavrelSTFC.h");
  // Slashes and dots become "_", so "../x" and "/etc/passwd" come out as plain names in the output
  // folder, each with a suffix because they were changed.
  EXPECT_EQ(KavrelUnitFileName(u"../x"), u"___x_cf1be482.h");
  EXPECT_EQ(KavrelUnitFileName(u"/etc/passwd"), u"_etc_passwd_d58336bd.h");
  EXPECT_EQ(KavrelUnitFileName(u"qmKavrel/ABC/FUNC"), u"qmKavrel_ABC_FUNC_de0e6ce0.h");
  EXPECT_EQ(KavrelUnitFileName(u"qmKavrel_ABC_FUNC"), u"qmKavrel_ABC_FUNC.h");
  EXPECT_EQ(KavrelUnitFileName(u""), u"_811c9dc5.h");
}

TEST(CodeNames, StringLiteralsHoldAnyText) {
  struct Case {
    const char* Name;
    std::u16string Text, Literal;
  } cases[] = {
      {"plain", u"RFC_PING", u"u\"RFC_PING\""},
      {"quote and backslash", u"a\"b\\c", u"u\"a\\\"b\\\\c\""},
      {"control characters", u"tab\there\n", u"u\"tab\\u0009here\\u000A\""},
      {"latin letter", u"\u00E9", u"u\"\u00E9\""},
      {"valid pair", u"smile \U0001F600!", u"u\"smile \U0001F600!\""},
      {"lone high surrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b", u"u\"a\\uFFFDb\""},
      {"lone low surrogate", std::u16string(u"a") + char16_t(0xDE00), u"u\"a\\uFFFD\""},
      {"pair in the wrong order", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, u"u\"\\uFFFD\\uFFFD\""},
      {"a trigraph", u"X?\?/\");f();//", u"u\"X\\?\\?/\\\");f();//\""},
      {"three question marks", u"a?\?\?b", u"u\"a\\?\\?\\?b\""},
      {"single question marks", u"?a?b?", u"u\"?a?b?\""},
      {"direction controls", u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
       u"u\"\\u202A\\u202B\\u202C\\u202D\\u202E\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KavrelCppStringLiteral(c.Text), c.Literal) << c.Name;
  }
}

TEST(CodeNames, NameTemplatesTakeOnlyTheName) {
  EXPECT_EQ(KavrelFormatNameTemplate(u"TKavrel%sFunctionQM", u"RFC_PING"), u"TKavrelRFC_PINGFunctionQM");
  EXPECT_EQ(KavrelFormatNameTemplate(u"T%s_%s", u"X"), u"TX_X");
  EXPECT_EQ(KavrelFormatNameTemplate(u"100%%", u"X"), u"100%");
  EXPECT_EQ(KavrelFormatNameTemplate(u"Fixed", u"X"), u"Fixed");
  // Every %s takes the name ("T%s_%s" gives "TX_X") and %% gives one %. Any other character after
  // %, or a % at the end, throws, even when a valid %s is also present as in "%x%s".
  for (const char16_t* bad : {u"T%d", u"T%n", u"T%", u"%x%s"}) {
    EXPECT_THROW(KavrelFormatNameTemplate(bad, u"X"), EKavrelExceptionQM) << ToUtf8(bad);
  }
}

// Lookups ignore case. The write to "abc_STR" lands in the earlier "ABC_str" section, which keeps
// its first spelling and its place in the order, and key "class" replaces the value of "Class",
// spaces included. Missing keys and missing sections both give the default.
TEST(MemIniFile, KeepsSectionsInWriteOrderAndLooksUpWithoutCase) {
  TKavrelMemIniFileQM ini;
  ini.WriteString(u"Z_FUNC_fnc", u"Class", u"TZ");
  ini.WriteString(u"ABC_str", u"Class", u"TA");
  ini.WriteString(u"abc_STR", u"class", u" TB ");
  ini.WriteString(u"M_tab", u"Gen", u"Y");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"Z_FUNC_fnc", u"ABC_str", u"M_tab"}));
  EXPECT_EQ(ini.ReadString(u"abc_str", u"CLASS", u"-"), u" TB ");
  EXPECT_EQ(ini.ReadString(u"abc_str", u"Unit", u"-"), u"-");
  EXPECT_EQ(ini.ReadString(u"none", u"Class", u"-"), u"-");
  EXPECT_TRUE(ini.SectionExists(u"m_TAB"));
  // Erasing ignores case too and leaves the other sections in their order.
  ini.EraseSection(u"ABC_STR");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"Z_FUNC_fnc", u"M_tab"}));
}

}  // namespace
}  // namespace kavrel::test
