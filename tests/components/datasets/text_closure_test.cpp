// Every text the library writes reads back on the path that wrote it: for
// every import type of Z_KV_ECHO_ALL_TYPES (the type table of the module,
// enumerated, not listed here), each path that writes a value's text (the
// engine's AsString, the dataset's Field::AsString, the grid's display
// text, kavrel_call's printed value) and every locale the machine can make,
// alone and with its categories mixed with others', the text reads back
// through that path's reader as the same value, and the oracle
// (value_oracle.h, which reads the locale itself) reads it as that value
// too. Every form a refusal names, filled with a value, is taken.
#include <gtest/gtest.h>

#include <QByteArray>
#include <clocale>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "call_tool_run.h"
#include "datasets_fixture.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/conn/function.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/text.h"
#include "locale_scope.h"
#include "test_env.h"
#include "value_oracle.h"

namespace kavrel {
namespace text_closure {
namespace {

namespace oracle = test::oracle;
namespace strict = test::strict;

// Values of a type that are not its initial one, each written by a setter
// that reads alike in every locale (plain digits with SAP's point, ISO
// 8601). A type without values here fails the test: a new type of the
// module needs some.
std::optional<std::vector<std::u16string>> ValuesOf(TKavrelDataTypeQM AType) {
  switch (AType) {
    case dtCharQM: return std::vector<std::u16string>{u"abc", u"  x y"};
    case dtStringQM: case dtXMLDataQM: return std::vector<std::u16string>{u"abc def", u"1.500"};
    case dtNumQM: return std::vector<std::u16string>{u"001234", u"999999"};
    case dtBCDQM: return std::vector<std::u16string>{u"-12345.678", u"0.001", u"1500"};
    case dtFloatQM: return std::vector<std::u16string>{u"0.30000000000000004", u"1E20", u"-1.5E-7", u"1234.5"};
    case dtIntQM: return std::vector<std::u16string>{u"-2147483648", u"1234567"};
    case dtInt2QM: return std::vector<std::u16string>{u"-32768", u"1234"};
    case dtInt1QM: return std::vector<std::u16string>{u"255", u"12"};
    case dtDateQM: return std::vector<std::u16string>{u"2024-02-29", u"0001-01-01", u"9999-12-31"};
    case dtTimeQM: return std::vector<std::u16string>{u"13:05:09", u"23:59:59", u"00:00:01"};
    default: return std::nullopt;
  }
}

// Types whose text is no reading of their value: bytes are read and written
// as bytes (AsBytes, SetAsBytes; docs/value-conversions.md), a structure
// by its components.
bool HasNoText(TKavrelDataTypeQM AType) {
  return AType == dtByteQM || AType == dtXStringQM || AType == dtStructureQM;
}

// The oracle's case for a parameter.
oracle::TypeCase CaseOf(const char* AName, TKavrelParameterQM& AParam) {
  const TKavrelDataTypeQM type = AParam.DataType();
  const std::uint32_t size = type == dtNumQM || type == dtCharQM ? AParam.CharacterSize() : AParam.DataSize();
  return oracle::TypeCase{AName, type, size, AParam.Decimals()};
}

bool JudgedByOracle(TKavrelDataTypeQM t) {
  return t == dtIntQM || t == dtInt2QM || t == dtInt1QM || t == dtFloatQM || t == dtBCDQM || t == dtNumQM ||
         t == dtDateQM || t == dtTimeQM;
}

// The forms a refusal names: the text between "takes " (or "written as ")
// and the closing period, split at ", " and " or ".
std::vector<std::u16string> FormsNamed(std::u16string_view AMessage) {
  std::vector<std::u16string> forms;
  std::size_t at = AMessage.find(u"written as ");
  at = at != std::u16string_view::npos ? at + 11 : AMessage.find(u"it takes ");
  if (at == std::u16string_view::npos) return forms;
  if (AMessage.substr(at, 9) == u"it takes ") at += 9;
  std::size_t end = AMessage.find(u". [", at);
  if (end == std::u16string_view::npos) end = AMessage.rfind(u'.');
  std::u16string list(AMessage.substr(at, end - at));
  for (std::size_t k; (k = list.find(u" or ")) != std::u16string::npos;) list.replace(k, 4, u"\x1F");
  for (std::size_t k; (k = list.find(u", ")) != std::u16string::npos;) list.replace(k, 2, u"\x1F");
  std::size_t from = 0;
  for (std::size_t k; (k = list.find(u'\x1F', from)) != std::u16string::npos; from = k + 1)
    forms.push_back(list.substr(from, k - from));
  forms.push_back(list.substr(from));
  return forms;
}

// A date or time form filled with 2024-02-29 or 13:05:09.
std::u16string Filled(std::u16string AForm, bool ADate) {
  const auto put = [&](std::u16string_view key, std::u16string_view value) {
    for (std::size_t k; (k = AForm.find(key)) != std::u16string::npos;) AForm.replace(k, key.size(), value);
  };
  if (ADate) {
    put(u"YYYY", u"2024");
    put(u"MM", u"02");
    put(u"DD", u"29");
  } else {
    put(u"HH", u"13");
    put(u"MM", u"05");
    put(u"SS", u"09");
  }
  return AForm;
}

class Findings {
 public:
  void Add(const std::string& AWhere, const std::string& AWhat) {
    if (++count_[AWhere.substr(AWhere.find(": ") + 2, 40)] <= 4) lines_ += AWhere + " " + AWhat + "\n";
    ++total_;
  }
  void Expect() const { EXPECT_EQ(total_, 0) << lines_; }

 private:
  std::map<std::string, int> count_;
  std::string lines_;
  int total_ = 0;
};

class TextClosure : public test::EchoImportsTest {
 protected:
  std::optional<std::string> SetField(const QString& AName, const QString& AText) {
    try {
      params_->Edit();
      params_->FieldByName(AName)->SetAsString(AText);
      params_->Post();
    } catch (const std::exception& e) {
      params_->Cancel();
      return std::string(e.what());
    }
    return std::nullopt;
  }

  // Every import, value and path in the locale in force.
  void RunLocale(const std::string& ALocale, Findings& AFindings) {
    const strict::Formats f = oracle::ReaderFormats();
    TKavrelParametersListQM& imports = *function_->InParams();
    for (int k = 0; k < imports.Count(); ++k) {
      TKavrelParameterQM& p = *imports.Parameters(k);
      const std::string name = ToUtf8(p.GetName());
      const TKavrelDataTypeQM type = p.DataType();
      if (HasNoText(type)) continue;
      const auto values = ValuesOf(type);
      if (!values) {
        AFindings.Add(ALocale + ": " + name, "has a type without values to try");
        continue;
      }
      const oracle::TypeCase c = CaseOf(name.c_str(), p);
      const QString qname = QString::fromStdString(name);
      const QModelIndex cell = Cell(qname);
      for (const std::u16string& value : *values) {
        p.SetAsString(value);
        const std::string identity = oracle::Identity(p, type);
        const auto back = [&](const char* APath, const std::u16string& AText, const std::optional<std::string>& ARefusal) {
          const std::string where = ALocale + ": " + name + " " + APath + " '" + ToUtf8(AText) + "'";
          if (ARefusal) AFindings.Add(where, "is refused: " + *ARefusal);
          else if (oracle::Identity(p, type) != identity)
            AFindings.Add(where, "reads back as " + oracle::Identity(p, type) + ", not " + identity);
          if (JudgedByOracle(type)) {
            bool rounded = false;
            const auto expected = oracle::Expected(c, AText, f, rounded);
            p.SetAsString(value);
            if (!expected) AFindings.Add(where, "is no value by the oracle");
            else if (*expected != oracle::Taken(p, type))
              AFindings.Add(where, "is " + *expected + " by the oracle, not " + oracle::Taken(p, type));
          }
          p.SetAsString(value);
        };
        // The engine's text through its setter.
        const std::u16string engineText = p.AsString();
        std::optional<std::string> refused;
        try {
          p.SetAsString(engineText);
        } catch (const std::exception& e) {
          refused = e.what();
        }
        back("AsString", engineText, refused);
        // The dataset field's text through its SetAsString.
        params_->Refresh();
        const QString fieldText = params_->FieldByName(qname)->AsString();
        back("Field::AsString", fieldText.toStdU16String(), SetField(qname, fieldText));
        // The grid's display text through setData, as its editor hands it
        // on.
        params_->Refresh();
        const QString shown = model_.data(cell, Qt::DisplayRole).toString();
        back("the grid's text", shown.toStdU16String(), CellRefusal(cell, shown));
      }
      // The forms a refusal names, filled, are taken.
      if (type == dtDateQM || type == dtTimeQM) {
        const bool date = type == dtDateQM;
        std::u16string message;
        try {
          p.SetAsString(u"x");
        } catch (const std::exception& e) {
          message = FromUtf8(e.what());
        }
        const auto field = SetField(qname, QStringLiteral("x"));
        for (const std::u16string& source : {message, field ? FromUtf8(*field) : std::u16string()}) {
          const auto forms = FormsNamed(source);
          if (forms.empty()) AFindings.Add(ALocale + ": " + name, "refusal names no form: " + ToUtf8(source));
          for (const std::u16string& form : forms) {
            const std::u16string text = Filled(form, date);
            const bool seconds = date || form.find(u"SS") != std::u16string::npos;
            const std::u16string value = date ? u"2024-02-29" : seconds ? u"13:05:09" : u"13:05:00";
            p.SetAsString(value);
            const std::string identity = oracle::Identity(p, type);
            p.SetAsString(date ? u"2001-02-03" : u"01:02:03");
            std::optional<std::string> refusal;
            try {
              p.SetAsString(text);
            } catch (const std::exception& e) {
              refusal = e.what();
            }
            const std::string where = ALocale + ": " + name + " form '" + ToUtf8(form) + "' as '" + ToUtf8(text) + "'";
            if (refusal) AFindings.Add(where, "is refused: " + *refusal);
            else if (oracle::Identity(p, type) != identity) AFindings.Add(where, "is " + oracle::Identity(p, type));
            if (auto r = SetField(qname, QString::fromStdU16String(text))) AFindings.Add(where, "is refused by the field: " + *r);
          }
        }
      }
    }
  }

};

// Every locale alone, and each with its time and numbers from two others
// (LANG=ru_RU.KOI8-R LC_TIME=ja_JP.UTF-8 and the like): each category is
// read in its own character set.
TEST_F(TextClosure, EveryTextReadsBackOnItsPathInEveryLocale) {
  const std::vector<std::string>& locales = test::MakeableLocales();
  Findings findings;
  for (std::size_t k = 0; k < locales.size(); ++k) {
    {
      test::LocaleScope scope;
      if (!scope.Use(locales[k].c_str())) continue;
      RunLocale(locales[k], findings);
    }
    test::LocaleScope scope;
    if (!scope.Use(locales[k].c_str())) continue;
    const std::string& time = locales[(k * 7 + 3) % locales.size()];
    const std::string& numbers = locales[(k * 13 + 5) % locales.size()];
    if (std::setlocale(LC_TIME, time.c_str()) == nullptr || std::setlocale(LC_NUMERIC, numbers.c_str()) == nullptr) {
      ADD_FAILURE() << "cannot mix " << locales[k] << " with " << time << " and " << numbers;
      continue;
    }
    ResetCurrentFormatSettings();
    RunLocale(locales[k] + " LC_TIME=" + time + " LC_NUMERIC=" + numbers, findings);
  }
  findings.Expect();
}

#if defined(KAVREL_CALL_TOOL) && KAVREL_SAP_UC_SIZE == 2
// kavrel_call prints each export; the printed values given back as the
// imports are printed again alike.

TEST_F(TextClosure, KavrelCallReadsWhatItPrints) {
  TKavrelParametersListQM& imports = *function_->InParams();
  for (std::size_t round = 0; round < 2; ++round) {
    std::string arguments;
    std::vector<std::string> names;
    for (int k = 0; k < imports.Count(); ++k) {
      TKavrelParameterQM& p = *imports.Parameters(k);
      const auto values = ValuesOf(p.DataType());
      const std::string name = ToUtf8(p.GetName());
      // The imports, each echoed as its export (not C_COUNTER, which counts).
      if (HasNoText(p.DataType()) || !values || !name.starts_with("I_")) continue;
      names.push_back(name);
      arguments += " '" + name + "=" + ToUtf8((*values)[round % values->size()]) + "'";
    }
    int status = -1;
    const std::string first = test::RunCallTool(arguments, status);
    ASSERT_EQ(status, 0) << first;
    // The printed exports, given back as the imports.
    std::string again;
    std::map<std::string, std::string> printed;
    for (const std::string& name : names) {
      const std::string key = "  E_" + name.substr(2) + " = ";
      const std::size_t at = first.find(key);
      ASSERT_NE(at, std::string::npos) << first;
      const std::size_t end = first.find('\n', at);
      printed[name] = first.substr(at + key.size(), end - at - key.size());
      again += " '" + name + "=" + printed[name] + "'";
    }
    const std::string second = test::RunCallTool(again, status);
    ASSERT_EQ(status, 0) << second;
    for (const std::string& name : names) {
      const std::string key = "  E_" + name.substr(2) + " = ";
      const std::size_t at = second.find(key);
      ASSERT_NE(at, std::string::npos) << second;
      EXPECT_EQ(second.substr(at + key.size(), second.find('\n', at) - at - key.size()), printed[name]) << name;
    }
  }
}
#endif

}  // namespace
}  // namespace text_closure
}  // namespace kavrel
