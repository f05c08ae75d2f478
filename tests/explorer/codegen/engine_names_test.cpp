// The generator's list of the engine's member names that accessors keep
// clear of, against the engine's public headers: read from the class
// definitions of TKavrelFunctionQM, TKavrelTableQM and TKavrelParameterQM
// and of every class above them, so that the list cannot fall behind the
// engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codegen/code_text.h"
#include "kavrel/platform/text.h"
#include "test_env.h"

namespace kavrel::test {
namespace {

// The headers' text without comments, preprocessor lines, and with string
// and character literals emptied.
std::string CodeOf(const std::string& AText) {
  std::string out;
  for (std::size_t i = 0; i < AText.size();) {
    if (AText.compare(i, 2, "//") == 0) {
      i = AText.find('\n', i);
      if (i == std::string::npos) break;
    } else if (AText.compare(i, 2, "/*") == 0) {
      i = AText.find("*/", i + 2) + 2;
    } else if (AText[i] == '"' || AText[i] == '\'') {
      const char quote = AText[i];
      std::size_t j = i + 1;
      while (AText[j] != quote) j += AText[j] == '\\' ? 2 : 1;
      out += quote;
      out += quote;
      i = j + 1;
    } else {
      out += AText[i++];
    }
  }
  return std::regex_replace(out, std::regex(R"(^[ \t]*#.*$)", std::regex::multiline), "");
}

struct ClassText {
  std::string Bases;
  std::string Body;
};

// Every class and struct defined in the code, by name (the first
// definition of a name).
std::map<std::string, ClassText> Classes(const std::string& ACode) {
  std::map<std::string, ClassText> classes;
  static const std::regex head(R"(\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(:[^{;]*)?\{)");
  for (auto it = std::sregex_iterator(ACode.begin(), ACode.end(), head); it != std::sregex_iterator(); ++it) {
    const std::size_t start = static_cast<std::size_t>(it->position(0) + it->length(0));
    std::size_t end = start;
    for (int depth = 1; depth > 0; ++end) {
      if (ACode[end] == '{') ++depth;
      if (ACode[end] == '}') --depth;
    }
    classes.emplace((*it)[1].str(), ClassText{(*it)[2].str(), ACode.substr(start, end - 1 - start)});
  }
  return classes;
}

std::string Trimmed(const std::string& AText) {
  const std::size_t first = AText.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return AText.substr(first, AText.find_last_not_of(" \t\n") - first + 1);
}

// The names a class body declares: member functions (not constructors,
// destructors or operators), data members, nested types and aliases.
std::set<std::string> MemberNames(const std::string& AClass, const std::string& ABody) {
  // The declarations at the body's own level; inline function bodies and
  // brace initialisers are left out.
  std::vector<std::string> declarations;
  std::string current;
  int depth = 0;
  for (char c : ABody) {
    if (c == '{') {
      if (depth++ == 0) declarations.push_back(std::exchange(current, {}));
    } else if (c == '}') {
      --depth;
    } else if (depth == 0 && c == ';') {
      declarations.push_back(std::exchange(current, {}));
    } else if (depth == 0) {
      current += c;
    }
  }
  static const std::regex access(R"(\b(?:public|protected|private)\s*:(?!:))");
  static const std::regex nested(R"(^(?:enum\s+(?:class\s+)?|struct\s+|class\s+|union\s+)(\w+))");
  static const std::regex alias(R"(^using\s+(\w+)\s*=)");
  static const std::regex usingDeclaration(R"(^using\s+.*::(\w+)$)");
  static const std::regex lastName(R"((~?\w+)\s*$)");
  std::set<std::string> names;
  for (const std::string& text : declarations) {
    const std::string d = Trimmed(std::regex_replace(text, access, ""));
    std::smatch m;
    if (d.empty() || d.rfind("friend", 0) == 0 || d.find("operator") != std::string::npos) continue;
    if (std::regex_search(d, m, nested) || std::regex_search(d, m, alias)) {
      names.insert(m[1]);
    } else if (std::regex_search(d, m, usingDeclaration)) {
      if (m[1] != AClass) names.insert(m[1]);
    } else {
      const std::size_t paren = d.find('(');
      const std::size_t equals = d.find('=');
      const bool function = paren != std::string::npos && (equals == std::string::npos || paren < equals);
      const std::string head = Trimmed(d.substr(0, function ? paren : equals));
      if (std::regex_search(head, m, lastName) && m[1] != AClass && m[1].str()[0] != '~') names.insert(m[1]);
    }
  }
  return names;
}

// The base classes of a class head's base list, without qualification or
// template arguments.
std::vector<std::string> BaseNames(const std::string& ABases) {
  std::string list = ABases.empty() ? ABases : ABases.substr(1);
  static const std::regex arguments(R"(<[^<>]*>)");
  static const std::regex keywords(R"(\b(?:public|protected|private|virtual)\b)");
  list = std::regex_replace(std::regex_replace(list, arguments, ""), keywords, "");
  std::vector<std::string> bases;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    const std::size_t comma = std::min(list.find(',', pos), list.size());
    std::string base = Trimmed(list.substr(pos, comma - pos));
    if (const std::size_t colons = base.rfind("::"); colons != std::string::npos) base = base.substr(colons + 2);
    if (!base.empty()) bases.push_back(base);
    pos = comma + 1;
  }
  return bases;
}

TEST(CodegenEngineNames, AreTheGetAndSetMembersOfTheEnginesBaseClasses) {
  std::string text;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(KAVREL_SOURCE_DIR) / "engine/include")) {
    if (entry.path().extension() == ".h") text += ReadFile(entry.path()) + "\n";
  }
  const std::map<std::string, ClassText> classes = Classes(CodeOf(text));

  // The classes a generated class derives from by default, and every class
  // above them.
  std::set<std::string> visited;
  std::set<std::string> members;
  std::vector<std::string> pending = {"TKavrelFunctionQM", "TKavrelTableQM", "TKavrelParameterQM"};
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (!visited.insert(name).second) continue;
    const auto found = classes.find(name);
    ASSERT_NE(found, classes.end()) << "no definition of " << name << " in the engine's headers";
    const std::set<std::string> own = MemberNames(name, found->second.Body);
    members.insert(own.begin(), own.end());
    for (const std::string& base : BaseNames(found->second.Bases)) pending.push_back(base);
  }
  // The parser found the classes and members it must find.
  for (const char* name : {"TKavrelListObjectQM", "TKavrelConnectedObjectQM", "TKavrelTypedValueQM",
                           "IKavrelErrorHandlerQM", "IKavrelFieldsOwnerQM"}) {
    EXPECT_TRUE(visited.count(name)) << name;
  }
  for (const char* name : {"Name", "StructName", "SetConnection", "GetRfcDataSize", "FParam", "InParams"}) {
    EXPECT_TRUE(members.count(name)) << name;
  }

  std::vector<std::string> engine;
  for (const std::string& name : members) {
    if (name.rfind("Get", 0) == 0 || name.rfind("Set", 0) == 0) engine.push_back(name);
  }
  std::vector<std::string> listed;
  for (std::u16string_view name : KavrelEngineAccessorNames()) listed.push_back(ToUtf8(name));
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  std::vector<std::string> missing, stale;
  std::set_difference(engine.begin(), engine.end(), listed.begin(), listed.end(), std::back_inserter(missing));
  std::set_difference(listed.begin(), listed.end(), engine.begin(), engine.end(), std::back_inserter(stale));
  EXPECT_TRUE(missing.empty()) << "KavrelEngineAccessorNames (code_text.cpp) lacks members of the engine's classes: "
                               << ::testing::PrintToString(missing);
  EXPECT_TRUE(stale.empty()) << "KavrelEngineAccessorNames (code_text.cpp) lists names the engine's classes no "
                                "longer have: "
                             << ::testing::PrintToString(stale);
  // The generated class's own member besides its accessors.
  EXPECT_FALSE(members.count("InstallStructure"));
}

}  // namespace
}  // namespace kavrel::test
