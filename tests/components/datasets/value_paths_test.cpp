// The value oracle (tests/support/value_oracle.h) on every path a value's
// text or number takes into a parameter of Z_KV_ECHO_ALL_TYPES: a params
// dataset's Field::SetValue, the grid model's setData (text and every
// QVariant kind), the grid's cell editors typed into through a real grid, a
// program's own fields list, a call's echo, and kavrel_call. Each path takes
// a text exactly where the strict reader takes it, as the value the reader
// gives, and a refused one leaves the value as it was. Where a person types
// (the grid and its editors) a packed number is also refused when it has
// more decimals than the field, or reads as another number with the point
// grouping digits (1.500 under a decimal comma). Number text runs in every
// locale the machine can make, once for each pair of separators.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QTest>
#include <QTime>
#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "datasets_fixture.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/conn/function.h"
#include "kavrel/model/field.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/text.h"
#include "locale_scope.h"
#include "test_env.h"
#include "call_tool_run.h"
#include "value_oracle.h"

namespace kavrel {
namespace value_paths {
namespace {

namespace oracle = test::oracle;
namespace strict = test::strict;
using oracle::TypeCase;

constexpr std::uint64_t kSeed = 20240301;

// The imports of Z_KV_ECHO_ALL_TYPES that hold numbers, dates and times;
// the module echoes each I_x as E_x.
const TypeCase kImports[] = {
    {"I_INT4", dtIntQM, 0, 0},   {"I_INT2", dtInt2QM, 0, 0},    {"I_INT1", dtInt1QM, 0, 0},
    {"I_NUMC6", dtNumQM, 6, 0},  {"I_PACKED", dtBCDQM, 8, 3},   {"I_FLOAT", dtFloatQM, 0, 0},
    {"I_DATE", dtDateQM, 0, 0},  {"I_TIME", dtTimeQM, 0, 0},
};

// The locales every path runs in: C, one that groups with "," and one with
// a decimal comma, where a point groups digits (C.UTF-8 reads as C; the
// number text of every other locale runs below).
const char* const kLocales[] = {"C", "en_GB.UTF-8", "de_DE.UTF-8"};

// A value as the oracle reads it: written through a path, read from the
// parameter (or field) it lands in.
template <class T>
struct PathValue {
  T* target = nullptr;
  std::function<void(const std::u16string&)> write;
  void SetAsString(const std::u16string& AText) { write(AText); }
  bool IsNull() { return target->IsNull(); }
  std::u16string AsString() { return target->AsString(); }
  double AsDouble() { return target->AsDouble(); }
  double AsDate() { return target->AsDate(); }
  double AsTime() { return target->AsTime(); }
  std::int32_t AsInteger() { return target->AsInteger(); }
  std::string AsBytes() { return target->AsBytes(); }
};

// A value each type holds that is not its initial one: a refusal that
// reset the value would show.
std::u16string KnownText(const TypeCase& c) {
  switch (c.type) {
    case dtDateQM: return u"2001-02-03";
    case dtTimeQM: return u"01:02:03";
    default: return u"7";
  }
}

std::string Printable(const std::u16string& AText) {
  std::u16string shown;
  for (const char16_t ch : AText) {
    if (ch < 0x20 || ch == 0x7F) {
      static const char16_t hex[] = u"0123456789abcdef";
      shown += {u'\\', u'x', hex[ch >> 4], hex[ch & 0xF]};
    } else {
      shown += ch;
    }
  }
  return ToUtf8(shown);
}

// The form a number type's text is read in; nothing for a date or time.
std::optional<strict::Form> NumberFormOf(TKavrelDataTypeQM t) {
  switch (t) {
    case dtIntQM: case dtInt2QM: case dtInt1QM: case dtNumQM: return strict::Form::Whole;
    case dtFloatQM: return strict::Form::Float;
    case dtBCDQM: return strict::Form::Packed;
    default: return std::nullopt;
  }
}

// A field of the type in a program's own fields list.
TKavrelFieldQM* OwnField(TKavrelFieldsListQM& AList, const TypeCase& c) {
  TKavrelFieldQM* own = AList.AddField();
  own->SetName(u"F");
  if (c.characters != 0) own->SetDataSize(oracle::SizeOf(c));
  own->SetDataType(c.type);
  if (c.decimals != 0) own->SetDecimals(c.decimals);
  return own;
}

// How a path reads what it is given.
struct PathRules {
  bool decimals = false;  // the grid: a packed number is not rounded to the field's decimals, it is refused
  bool typed = false;     // a person types: digits may be grouped, text that reads as two numbers is refused
};

// What a person's text means where it is typed (a cell editor): the text a
// program would give for the one number it reads as, or nothing where it
// reads as none or as two.
std::optional<std::u16string> AsTyped(const TypeCase& c, const std::u16string& AText, const strict::Formats& f) {
  const auto form = NumberFormOf(c.type);
  if (!form || strict::IsEmpty(AText)) return AText;
  const auto readings = strict::ReadTypedNumber(AText, f, *form);
  if (readings.size() == 2) return std::nullopt;
  if (readings.size() == 1 && !strict::ReadNumber(AText, f, *form)) {
    const std::string ascii = readings[0].Ascii();
    return std::u16string(ascii.begin(), ascii.end());
  }
  return AText;
}

// One text through a path, compared with the reader: the difference as a
// line, or nothing.
template <class V>
std::optional<std::string> CheckPath(V& v, const TypeCase& c, const std::u16string& AText, const strict::Formats& f,
                                     PathRules ARules) {
  const std::string shown = c.name + std::string(" '") + Printable(AText) + "'";
  try {
    v.SetAsString(KnownText(c));
  } catch (const std::exception& e) {
    return shown + ": the known value " + ToUtf8(KnownText(c)) + " is refused: " + e.what();
  }
  const std::string before = oracle::Taken(v, c.type);
  bool rounded = false;
  const std::optional<std::u16string> read = ARules.typed ? AsTyped(c, AText, f) : AText;
  auto expected = read ? oracle::Expected(c, *read, f, rounded) : std::nullopt;
  if (ARules.decimals && c.type == dtBCDQM && expected && rounded) {
    expected.reset();
    rounded = false;
  }
  bool accepted = true;
  std::string why;
  try {
    v.SetAsString(AText);
  } catch (const std::exception& e) {
    accepted = false;
    why = e.what();
  }
  const std::string now = oracle::Taken(v, c.type);
  if (accepted && !expected) return shown + ": taken as " + now + ", the reader refuses it";
  if (!accepted && expected) return shown + ": refused (" + why + "), the reader gives " + *expected;
  if (accepted && !rounded && now != *expected) return shown + ": holds " + now + ", the reader gives " + *expected;
  if (!accepted && now != before) return shown + ": refused but the value changed from " + before + " to " + now;
  return std::nullopt;
}

// Texts for every type: the edges each path must agree on, then random
// number, date and time texts in the locale's separators and in others.
std::vector<std::u16string> Texts(const strict::Formats& f, std::mt19937_64& random, int ACount) {
  std::vector<std::u16string> texts = {
      u"", u"  ", u"\t", u"0", u"-0", u"+1", u"7", u"1.", u".5", u"1,5", u"1.5", u"1.500", u"1.500-", u"0.500",
      u"12.5-", u"-12.5", u"1.234,5", u"1,234.5", u"1,234", u"1.234.567", u"1,234,567", u"1E3", u"1.5e-3",
      u"999999", u"1000000", u"255", u"256", u"-1", u"32768", u"2147483648", u"999999999999.999",
      u"1000000000000", u"0.0005", u" 42 ", u"2024-02-29", u"2023-02-29", u"02/29/2024", u"29/02/2024",
      u"2024-02-29 13:05", u"2024-02-29T13:05:09", u"13:05:09", u"13:05", u"7:05", u"24:00", u"1:2:3",
  };
  static const char16_t kPieces[] = u"0123456789000999-+.,:/eE T";
  const auto digits = [&](int max) {
    std::u16string d;
    for (int n = 1 + static_cast<int>(random() % max); n > 0; --n) d += static_cast<char16_t>(u'0' + random() % 10);
    return d;
  };
  while (static_cast<int>(texts.size()) < ACount) {
    std::u16string t;
    switch (random() % 8) {
      case 0: t = (random() % 2 ? u"-" : u"") + digits(10); break;
      case 1: t = digits(6) + f.decimal + digits(4); break;
      case 2: t = digits(3) + (random() % 2 ? u'.' : u',') + digits(3); break;
      case 3: t = digits(3) + f.decimal + digits(2) + (random() % 2 ? u"-" : u""); break;
      case 4: {
        std::u16string parts[3];
        for (int k = 0; k < 3; ++k) parts[k] = f.order[static_cast<std::size_t>(k)] == u'y' ? digits(4) : digits(2);
        t = parts[0] + f.dateSep + parts[1] + f.dateSep + parts[2];
        break;
      }
      case 5: t = digits(2) + f.timeSep + digits(2) + (random() % 2 ? f.timeSep + digits(2) : u""); break;
      default:
        for (int n = static_cast<int>(random() % 10); n > 0; --n) t += kPieces[random() % (std::size(kPieces) - 1)];
        break;
    }
    texts.push_back(t);
  }
  return texts;
}

// The differences of one path, a few of each type, as one failure.
class Findings {
 public:
  void Add(const std::string& APath, const char* AType, std::optional<std::string> ADifference) {
    if (ADifference && perType_[APath + AType]++ < 6) lines_ += APath + ": " + *ADifference + "\n";
  }
  void Expect() const { EXPECT_TRUE(lines_.empty()) << "seed " << kSeed << ":\n" << lines_; }

 private:
  std::map<std::string, int> perType_;
  std::string lines_;
};

class ValuePaths : public test::EchoImportsTest {
 protected:
  TKavrelParameterQM* Import(const TypeCase& c) {
    return function_->InParams()->ParameterByName(QString::fromLatin1(c.name).toStdU16String());
  }
  QModelIndex Cell(const TypeCase& c) { return EchoImportsTest::Cell(QLatin1String(c.name)); }
  // The grid's refusal as an exception, so that the oracle sees it refused.
  void SetCell(const QModelIndex& ACell, const QVariant& AValue) {
    if (const std::optional<std::string> refusal = CellRefusal(ACell, AValue)) throw std::runtime_error(*refusal);
  }
  void SetField(const TypeCase& c, const QVariant& AValue) {
    params_->Edit();
    try {
      params_->FieldByName(QString::fromLatin1(c.name))->SetValue(AValue);
      params_->Post();
    } catch (...) {
      params_->Cancel();
      throw;
    }
  }

};

// Field::SetValue with a text, the grid's setData with a text, and the
// engine's own setter on a program's fields list, in every locale.
TEST_F(ValuePaths, TextIsTakenOnEveryPathExactlyWhereTheReaderTakesIt) {
  Findings findings;
  for (const char* locale : kLocales) {
    test::LocaleScope scope;
    if (!scope.Use(locale)) continue;
    const strict::Formats f = oracle::ReaderFormats();
    std::mt19937_64 random(kSeed);
    const std::vector<std::u16string> texts = Texts(f, random, 60);
    for (const TypeCase& c : kImports) {
      PathValue<TKavrelParameterQM> field{Import(c), [&](const std::u16string& t) {
                                            SetField(c, QString::fromStdU16String(t));
                                          }};
      const QModelIndex cell = Cell(c);
      PathValue<TKavrelParameterQM> grid{Import(c), [&](const std::u16string& t) {
                                           SetCell(cell, QString::fromStdU16String(t));
                                         }};
      TKavrelFieldsListQM list(nullptr);
      TKavrelFieldQM* own = OwnField(list, c);
      for (const std::u16string& text : texts) {
        findings.Add(std::string(locale) + ", Field::SetValue", c.name, CheckPath(field, c, text, f, {false, false}));
        findings.Add(std::string(locale) + ", setData", c.name, CheckPath(grid, c, text, f, {true, false}));
        findings.Add(std::string(locale) + ", own list", c.name, oracle::CheckText(*own, c, text, f));
      }
    }
  }
  findings.Expect();
}

// The oracle's rows of text that is no valid text (value_oracle.h) on every
// path into a parameter and into a structure's component: Field::SetValue
// and setData with the text and with bytes claiming to be its UTF-8, and a
// program's own fields list. Refused naming the code unit or the byte, the
// value left as it was; U+FFFD and a surrogate pair are characters like any
// other. RAW and XSTRING take bytes as bytes: only their text rows run,
// and of those only the refused ones (text into bytes is the text's UTF-8
// on these paths, its character units in the engine).
TEST_F(ValuePaths, TextThatIsNoValidTextIsRefusedOnEveryPath) {
  test::LocaleScope scope;
  ASSERT_TRUE(scope.Use("C"));
  const strict::Formats f = oracle::ReaderFormats();
  const TypeCase types[] = {
      {"I_CHAR10", dtCharQM, 10, 0},  {"I_NUMC6", dtNumQM, 6, 0},     {"I_STRING", dtStringQM, 0, 0},
      {"I_XML", dtXMLDataQM, 0, 0},   {"I_DATE", dtDateQM, 0, 0},     {"I_TIME", dtTimeQM, 0, 0},
      {"I_RAW4", dtByteQM, 4, 0},     {"I_XSTRING", dtXStringQM, 0, 0}, {"I_INT4", dtIntQM, 0, 0},
      {"I_PACKED", dtBCDQM, 8, 3},    {"I_FLOAT", dtFloatQM, 0, 0},   {"I_STRUCT.CHAR10", dtCharQM, 10, 0},
  };
  Findings findings;
  for (const TypeCase& c : types) {
    const std::string name = c.name;
    const std::size_t dot = name.find('.');
    TKavrelParameterQM* import = Import(dot == std::string::npos ? c : TypeCase{"I_STRUCT", dtStructureQM, 0, 0});
    ASSERT_NE(import, nullptr) << name;
    TKavrelValueAdapterQM& target =
        dot == std::string::npos
            ? import->ValueAdapter()
            : import->SubFields().FieldByName(FromUtf8(name.substr(dot + 1)))->ValueAdapter();
    const QModelIndex cell = Cell(c);
    const auto field = [&](const QVariant& v) { SetField(c, v); };
    const auto grid = [&](const QVariant& v) { SetCell(cell, v); };
    const bool bytes = c.type == dtByteQM || c.type == dtXStringQM;
    TKavrelFieldsListQM list(nullptr);
    TKavrelFieldQM* own = OwnField(list, c);
    for (const oracle::UnsoundText& row : oracle::UnsoundTexts()) {
      if (bytes && (row.named == nullptr || !row.bytes.empty())) continue;
      for (const auto& [path, writeOn] : {std::pair<const char*, std::function<void(const QVariant&)>>{"Field::SetValue", field},
                                          {"setData", grid}}) {
        const auto& write = writeOn;  // a lambda may not capture a structured binding (clang 14)
        PathValue<TKavrelValueAdapterQM> v{&target, [&](const std::u16string& t) { write(QString::fromStdU16String(t)); }};
        const QVariant given = row.bytes.empty()
                                   ? QVariant(QString::fromStdU16String(row.text))
                                   : QVariant(QByteArray(row.bytes.data(), static_cast<qsizetype>(row.bytes.size())));
        findings.Add(path, c.name, oracle::CheckUnsound(v, c, row, f, row.bytes.empty() ? "text" : "bytes",
                                                        [&] { write(given); }));
      }
      if (row.bytes.empty()) {
        findings.Add("own list", c.name,
                     oracle::CheckUnsound(*own, c, row, f, "SetAsString", [&] { own->SetAsString(row.text); }));
      }
    }
  }
  findings.Expect();
}

// Numbers in every locale the machine can make, once for each pair of
// decimal and group separators they use: the edges and a few texts in the
// locale's separators through setData and the engine's own setter.
TEST_F(ValuePaths, NumberTextIsTakenAlikeInEveryLocale) {
  const TypeCase numbers[] = {kImports[0], kImports[3], kImports[4], kImports[5]};  // INT4 NUMC6 PACKED FLOAT
  Findings findings;
  std::set<std::pair<char16_t, char16_t>> seen;
  test::LocaleScope scope;
  for (const std::string& locale : test::MakeableLocales()) {
    if (!scope.Use(locale.c_str())) continue;
    const auto formats = CurrentFormatSettings();
    if (!seen.insert({formats->DecimalSeparator, formats->ThousandSeparator}).second) continue;
    const strict::Formats f = oracle::ReaderFormats();
    std::mt19937_64 random(kSeed);
    std::vector<std::u16string> texts = {u"", u"0", u"-0", u"+1", u"1.", u".5", u"1,5", u"1.5", u"1.500", u"1.500-",
                                         u"12.5-", u"1.234,5", u"1,234.5", u"1,234", u"1E3", u"999999", u"1000000"};
    const auto digits = [&] { return std::u16string(1 + random() % 4, static_cast<char16_t>(u'1' + random() % 9)); };
    for (int k = 0; k < 4; ++k) {
      texts.push_back(digits() + f.decimal + digits());
      if (f.group != 0) texts.push_back(digits() + f.group + u"234" + f.decimal + digits());
      texts.push_back(digits() + f.decimal + digits() + u"-");
    }
    for (const TypeCase& c : numbers) {
      const QModelIndex cell = Cell(c);
      PathValue<TKavrelParameterQM> grid{Import(c), [&](const std::u16string& t) {
                                           SetCell(cell, QString::fromStdU16String(t));
                                         }};
      for (const std::u16string& text : texts) {
        findings.Add(locale + ", setData", c.name, CheckPath(grid, c, text, f, {true, false}));
        findings.Add(locale + ", parameter", c.name, oracle::CheckText(*Import(c), c, text, f));
      }
    }
  }
  EXPECT_GT(seen.size(), 3u);
  findings.Expect();
}

// Dates and times in every locale the machine can make, once for each
// pair of formats as the oracle reads them from the locale: the text the
// engine writes for a date and a time, ISO 8601, and texts in the locale's
// own form that are or are not a date or time. The engine's setter, the
// dataset's field and the grid's setData each take a text exactly where
// the oracle takes it, as the value it gives.
TEST_F(ValuePaths, DateAndTimeTextIsTakenAlikeInEveryLocale) {
  const TypeCase clocks[] = {kImports[6], kImports[7]};  // DATE TIME
  Findings findings;
  std::set<std::u16string> seen;
  test::LocaleScope scope;
  for (const std::string& locale : test::MakeableLocales()) {
    if (!scope.Use(locale.c_str())) continue;
    const strict::Formats f = oracle::ReaderFormats();
    std::u16string key = f.order + u'|' + (f.isoDateOnly ? u"iso" : u"") + u'|' + (f.isoTimeOnly ? u"iso" : u"");
    for (const auto& l : f.dateLiterals) key += l + u'|';
    for (const auto& l : f.timeLiterals) key += l + u'|';
    if (!seen.insert(key).second) continue;
    std::vector<std::u16string> texts = {u"", u"2024-02-29", u"2023-02-29", u"2024-02-29T13:05:09", u"13:05:09",
                                         u"13:05", u"7:05", u"24:00", u"01:02:03", u"3.7", u"1 2 3", u"24-02-29",
                                         u"2024-2-9"};
    // The locale's own form, as the oracle reads it.
    const auto dateText = [&](std::u16string_view y, std::u16string_view m, std::u16string_view d) {
      std::u16string date = f.dateLiterals[0];
      for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) date += f.dateLiterals[k];
        date += f.order[k] == u'y' ? y : f.order[k] == u'm' ? m : d;
      }
      return date + f.dateLiterals[3];
    };
    const auto timeText = [&](std::u16string_view h, bool seconds) {
      return f.timeLiterals[0] + std::u16string(h) + f.timeLiterals[1] + u"05" +
             (seconds ? f.timeLiterals[2] + u"09" + f.timeLiterals[3] : f.timeLiterals[2]);
    };
    for (const auto& [y, m, d] : {std::tuple{u"2024", u"02", u"29"}, std::tuple{u"49", u"1", u"2"},
                                  std::tuple{u"2023", u"02", u"29"}}) {
      texts.push_back(dateText(y, m, d));
      texts.push_back(dateText(y, m, d) + u" " + timeText(u"7", false));
    }
    for (const bool seconds : {true, false}) {
      texts.push_back(timeText(u"7", seconds));
      texts.push_back(timeText(u"13", seconds));
    }
    for (const TypeCase& c : clocks) {
      TKavrelParameterQM* import = Import(c);
      // The engine's own text of a date and a time of day.
      import->SetAsString(u"1999-12-31T23:59:58");
      texts.push_back(import->AsString());
      const QModelIndex cell = Cell(c);
      PathValue<TKavrelParameterQM> grid{import, [&](const std::u16string& t) { SetCell(cell, QString::fromStdU16String(t)); }};
      PathValue<TKavrelParameterQM> field{import, [&](const std::u16string& t) { SetField(c, QString::fromStdU16String(t)); }};
      for (const std::u16string& text : texts) {
        findings.Add(locale + ", setData", c.name, CheckPath(grid, c, text, f, {}));
        findings.Add(locale + ", Field::SetValue", c.name, CheckPath(field, c, text, f, {}));
        findings.Add(locale + ", SetAsString", c.name, oracle::CheckText(*import, c, text, f));
      }
    }
  }
  EXPECT_GT(seen.size(), 3u);
  findings.Expect();
}

// Texts typed into the grid's cell editors of a shown grid and left by
// Enter: taken as setData takes them, a refused one keeps the editor open
// (Escape abandons it). Control characters are no keys a person types.
TEST_F(ValuePaths, TextTypedIntoACellIsTakenAsTheReaderTakesIt) {
  data::DataSetGrid grid;
  grid.setModel(&model_);
  grid.show();
  QApplication::setActiveWindow(&grid);
  grid.setFocus();
  Findings findings;
  // The editors hand their text to setData, which runs in every locale
  // above: here the locale with a point and the one with a comma.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    test::LocaleScope scope;
    if (!scope.Use(locale)) continue;
    const strict::Formats f = oracle::ReaderFormats();
    std::mt19937_64 random(kSeed);
    std::vector<std::u16string> texts = Texts(f, random, 50);
    std::erase_if(texts, [](const std::u16string& t) {
      return std::any_of(t.begin(), t.end(), [](char16_t ch) { return ch < 0x20; });
    });
    for (const TypeCase& c : kImports) {
      const QModelIndex cell = Cell(c);
      PathValue<TKavrelParameterQM> typed{Import(c), [&](const std::u16string& t) {
        gui_->errors.clear();
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(cell));
        if (editor == nullptr) throw std::runtime_error("no editor opens");
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromStdU16String(t));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        const QString errors = gui_->errors.join(QLatin1Char('\n'));
        gui_->errors.clear();
        if (grid.indexWidget(cell) != nullptr) {
          QTest::keyClick(grid.indexWidget(cell), Qt::Key_Escape);
          QCoreApplication::processEvents();
          throw std::runtime_error(errors.isEmpty() ? "the editor stays open without a message" : errors.toStdString());
        }
        if (!errors.isEmpty()) throw std::runtime_error("the editor closed after " + errors.toStdString());
      }};
      for (const std::u16string& text : texts) {
        findings.Add(std::string(locale) + ", cell editor", c.name, CheckPath(typed, c, text, f, {true, true}));
      }
    }
  }
  grid.setModel(nullptr);
  findings.Expect();
}

// A number of every QVariant kind handed to setData: what the field's type
// holds, as the engine's setters take it, or refused with the value as it
// was. A date or time field takes a date or a time (a QDate, QTime or
// QDateTime, or text), no number; bytes are read as their UTF-8 text.
TEST_F(ValuePaths, EveryVariantKindIsTakenAsItsTypeHoldsIt) {
  struct Given {
    QVariant value;
    // As the oracle judges a number; invalid: no number.
    std::optional<oracle::NumberInput> number;
  };
  std::vector<Given> given;
  const auto integer = [&](QVariant v, std::int64_t i) {
    given.push_back({v, oracle::NumberInput{oracle::NumberInput::SignedNumber, i, 0, 0, false}});
  };
  const auto unsignedOf = [&](QVariant v, std::uint64_t u) {
    given.push_back({v, oracle::NumberInput{oracle::NumberInput::Number, 0, u, 0, false}});
  };
  const auto real = [&](QVariant v, double x) {
    given.push_back({v, oracle::NumberInput{oracle::NumberInput::Double, 0, 0, x, false}});
  };
  std::mt19937_64 random(kSeed);
  for (int i : {0, 1, -1, 7, 255, 256, 32767, -32768, 999999, 1000000, INT32_MAX, INT32_MIN}) integer(i, i);
  for (qlonglong i : {qlonglong{-5}, qlonglong{4000000000}, std::numeric_limits<qlonglong>::min()}) integer(i, i);
  for (uint u : {0u, 255u, 4000000000u}) unsignedOf(u, u);
  for (qulonglong u : {qulonglong{999999}, std::numeric_limits<qulonglong>::max()}) unsignedOf(u, u);
  for (ushort u : {ushort{0}, ushort{65535}}) unsignedOf(QVariant::fromValue(u), u);
  for (short s : {short{-1}, short{300}}) integer(QVariant::fromValue(s), s);
  integer(QVariant(true), 1);
  integer(QVariant(false), 0);
  for (double x : {0.5, 1.5, 2.5, -2.5, 255.5, 40000.4, 12.3455, 999999.5, 1e19, 0.1 + 0.2, -0.0})
    real(x, x);
  for (float x : {2.5f, 0.1f}) real(QVariant(x), static_cast<double>(x));
  for (int k = 0; k < 12; ++k) {
    const double x = static_cast<double>(static_cast<std::int64_t>(random() % 2000000000000) - 1000000000000) /
                     std::pow(10.0, static_cast<double>(random() % 6));
    real(x, x);
    const qlonglong i = static_cast<qlonglong>(random() >> (random() % 64)) * (random() % 2 ? 1 : -1);
    integer(i, i);
  }
  for (const QVariant& v : {QVariant(QDate(2024, 2, 29)), QVariant(QDate(1899, 12, 30)), QVariant(QDate(1, 1, 1)),
                            QVariant(QTime(13, 5, 9)), QVariant(QTime(0, 0)),
                            QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)))})
    given.push_back({v, std::nullopt});
  for (const char* bytes : {"12", "1.5", "1,5", "2024-02-29", "13:05:09", "x"})
    given.push_back({QVariant(QByteArray(bytes)), std::nullopt});

  Findings findings;
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    test::LocaleScope scope;
    if (!scope.Use(locale)) continue;
    const strict::Formats f = oracle::ReaderFormats();
    for (const TypeCase& c : kImports) {
      const QModelIndex cell = Cell(c);
      TKavrelParameterQM* import = Import(c);
      for (const Given& g : given) {
        const std::string shown = std::string(c.name) + " " + g.value.typeName() + " " + g.value.toString().toStdString();
        SetCell(cell, QString::fromStdU16String(KnownText(c)));
        const std::string before = oracle::Taken(*import, c.type);
        std::optional<std::string> expected;
        bool rounded = false;
        bool judged = true;
        const bool dateOrTime = c.type == dtDateQM || c.type == dtTimeQM;
        const int kind = g.value.typeId();
        if (kind == QMetaType::QByteArray) {
          expected = oracle::Expected(c, FromUtf8(g.value.toByteArray().toStdString()), f, rounded);
        } else if (g.number) {
          if (!dateOrTime) expected = oracle::ExpectedNumber(c, *g.number, f, rounded, judged);
        } else if (dateOrTime && kind != (c.type == dtDateQM ? QMetaType::QTime : QMetaType::QDate)) {
          // Days since 1899-12-30 and the time of day, by Qt's own calendar.
          const QDateTime at = kind == QMetaType::QDateTime ? g.value.toDateTime()
                               : kind == QMetaType::QDate   ? QDateTime(g.value.toDate(), QTime(0, 0))
                                                            : QDateTime(QDate(2000, 1, 1), g.value.toTime());
          const double value = c.type == dtDateQM
                                   ? static_cast<double>(at.date().toJulianDay() - QDate(1899, 12, 30).toJulianDay())
                                   : at.time().msecsSinceStartOfDay() / 1000 / 86400.0;
          std::ostringstream s;
          s << (c.type == dtTimeQM && value == 0 ? "null " : "") << std::hex
            << std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
          expected = s.str();
        }
        if (!judged) continue;
        bool accepted = true;
        std::string why;
        try {
          SetCell(cell, g.value);
        } catch (const std::exception& e) {
          accepted = false;
          why = e.what();
        }
        const std::string now = oracle::Taken(*import, c.type);
        std::optional<std::string> difference;
        if (accepted && !expected) difference = shown + ": taken as " + now + ", the type cannot hold it";
        else if (!accepted && expected) difference = shown + ": refused (" + why + "), the type holds " + *expected;
        else if (accepted && !rounded && now != *expected) difference = shown + ": holds " + now + ", expected " + *expected;
        else if (!accepted && now != before) difference = shown + ": refused but changed from " + before + " to " + now;
        findings.Add(std::string(locale) + ", setData", c.name, difference);
      }
    }
  }
  findings.Expect();
}

// Each text set on the imports, sent, and echoed: the export holds what the
// reader gives for the text (the engine's setter took it as the reader does).
TEST_F(ValuePaths, ACallEchoesWhatTheReaderGives) {
  Findings findings;
  for (const char* locale : kLocales) {
    test::LocaleScope scope;
    if (!scope.Use(locale)) continue;
    const strict::Formats f = oracle::ReaderFormats();
    std::mt19937_64 random(kSeed);
    for (const std::u16string& text : Texts(f, random, 90)) {
      std::map<const char*, std::optional<std::string>> expected;
      for (const TypeCase& c : kImports) {
        bool rounded = false;
        Import(c)->SetAsString(KnownText(c));
        auto e = oracle::Expected(c, text, f, rounded);
        // A setter that refuses what the oracle takes is a difference; a
        // rounded value is judged on its own path, only an exact one is
        // echoed here.
        try {
          Import(c)->SetAsString(text);
          if (!e)
            findings.Add(std::string(locale) + ", setter", c.name,
                         std::string(c.name) + " '" + Printable(text) + "': taken as " +
                             oracle::Taken(*Import(c), c.type) + ", the reader refuses it");
        } catch (const std::exception& error) {
          if (e)
            findings.Add(std::string(locale) + ", setter", c.name,
                         std::string(c.name) + " '" + Printable(text) + "': refused (" + error.what() +
                             "), the reader gives " + *e);
          e.reset();
        }
        if (rounded) e.reset();
        expected[c.name] = e;
      }
      if (!function_->ExecFunction()) {
        ADD_FAILURE() << "the call failed for '" << Printable(text) << "'";
        continue;
      }
      for (const TypeCase& c : kImports) {
        if (!expected[c.name]) continue;
        const std::string exportName = std::string("E_") + (c.name + 2);
        TKavrelParameterQM* echo = function_->OutParams()->ParameterByName(FromUtf8(exportName));
        const std::string now = oracle::Taken(*echo, c.type);
        if (now != *expected[c.name])
          findings.Add(std::string(locale) + ", echo", c.name,
                       std::string(c.name) + " '" + Printable(text) + "': echoed as " + now + ", the reader gives " +
                           *expected[c.name]);
      }
    }
  }
  findings.Expect();
}

#if defined(KAVREL_CALL_TOOL) && KAVREL_SAP_UC_SIZE == 2
// kavrel_call (a program of the engine alone, in the C locale): each import
// given as NAME=VALUE, the exports printed; a printed export reads, by the
// strict reader, as the value the reader gives for the text given, and a
// text the reader refuses ends the call naming it.
TEST(ValuePathsTool, KavrelCallTakesAndPrintsWhatTheReaderGives) {
  strict::Formats f;  // the C locale's
  // Accepted texts, one set per run: each import's printed export must
  // read back as the same value.
  const std::vector<std::vector<std::u16string>> runs = {
      {u"-2147483648", u"-32768", u"255", u"000042", u"12.5-", u"1E20", u"2024-02-29", u"13:05:09"},
      {u"", u"", u"", u"", u"", u"", u"", u""},
      {u" 17 ", u"+1", u"0", u"999999", u"999999999999.999", u"0.30000000000000004", u"12/31/0024", u"7:05"},
  };
  for (const auto& run : runs) {
    std::string arguments;
    for (std::size_t k = 0; k < std::size(kImports); ++k) arguments += std::string(" '") + kImports[k].name + "=" + ToUtf8(run[k]) + "'";
    int status = -1;
    const std::string output = test::RunCallTool(arguments, status);
    ASSERT_EQ(status, 0) << output;
    for (std::size_t k = 0; k < std::size(kImports); ++k) {
      const TypeCase& c = kImports[k];
      bool rounded = false;
      const auto given = oracle::Expected(c, run[k], f, rounded);
      ASSERT_TRUE(given) << c.name << " '" << ToUtf8(run[k]) << "' is no value";
      const std::string key = std::string("  E_") + (c.name + 2) + " = ";
      const std::size_t at = output.find(key);
      ASSERT_NE(at, std::string::npos) << output;
      const std::size_t end = output.find('\n', at);
      const std::string printed = output.substr(at + key.size(), end - at - key.size());
      const auto back = oracle::Expected(c, FromUtf8(printed), f, rounded);
      EXPECT_EQ(back, given) << c.name << " '" << ToUtf8(run[k]) << "' printed as '" << printed << "'";
    }
  }
  // Texts the reader refuses end the call, naming the text.
  for (const char* refused : {"I_PACKED=1,234.5", "I_PACKED=1.5E3", "I_INT4=1,000", "I_DATE=01:02:03", "I_NUMC6=-1"}) {
    int status = -1;
    const std::string output = test::RunCallTool(std::string("'") + refused + "'", status);
    EXPECT_NE(status, 0) << refused << "\n" << output;
    const std::string text = std::string(refused).substr(std::string(refused).find('=') + 1);
    EXPECT_NE(output.find(text), std::string::npos) << refused << "\n" << output;
  }
}
#endif

}  // namespace
}  // namespace value_paths
}  // namespace kavrel
