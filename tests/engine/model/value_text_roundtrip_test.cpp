// Every value's text reads back as the same value, and every setter takes
// exactly what the strict reader of value text takes.
//
// The round trip: for each type, values at its boundaries, zero, blank and
// random ones (fixed seed), in the C, C.UTF-8 and en_GB.UTF-8 locales,
// through a parameter and a field of a list of its own, SetAsString of
// AsString gives the value back (a float bit for bit).
//
// The table: random texts and numbers fed to the setters of each type; an
// input is taken only where the strict reader (tests/support) takes it, the
// value is the one the reader gives, and a refused input leaves the value as
// it was.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kavrel/model/field.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/platform/variant.h"
#include "library_fixture.h"
#include "locale_scope.h"
#include "test_env.h"
#include "value_oracle.h"

namespace kavrel::test::oracle {
namespace roundtrip {

constexpr std::uint64_t kSeed = 20240229;

// Not here: RAW and XSTRING. Their text is no text form of their bytes:
// AsString gives the bytes as Windows-1252 characters, one per byte, while
// SetAsString writes the text's code units ("AB" as 41 00 42 00 where a
// character has two bytes). Their bytes read back through AsBytes and
// SetAsBytes.
const TypeCase kTypes[] = {
    {"CHAR10", dtCharQM, 10, 0},   {"NUMC8", dtNumQM, 8, 0},       {"NUMC19", dtNumQM, 19, 0},
    {"P(1)", dtBCDQM, 1, 0},       {"P(4,2)", dtBCDQM, 4, 2},      {"P(8,3)", dtBCDQM, 8, 3},
    {"P(10)", dtBCDQM, 10, 0},     {"P(16,14)", dtBCDQM, 16, 14},  {"FLOAT", dtFloatQM, 0, 0},
    {"INT1", dtInt1QM, 0, 0},      {"INT2", dtInt2QM, 0, 0},       {"INT4", dtIntQM, 0, 0},
    {"DATE", dtDateQM, 0, 0},      {"TIME", dtTimeQM, 0, 0},       {"STRING", dtStringQM, 0, 0},
};


// One value holder of a path: a parameter of a list, or a field of a list of
// its own; the accessors the tests use.
struct Holder {
  virtual ~Holder() = default;
  virtual std::u16string AsString() = 0;
  virtual void SetAsString(const std::u16string& t) = 0;
  virtual double AsDouble() = 0;
  virtual void SetAsDouble(double x) = 0;
  virtual double AsDate() = 0;
  virtual void SetAsDate(double x) = 0;
  virtual double AsTime() = 0;
  virtual void SetAsTime(double x) = 0;
  virtual std::int32_t AsInteger() = 0;
  virtual void SetAsInteger(std::int32_t i) = 0;
  virtual void SetAsNumber(std::uint64_t u) = 0;
  virtual void SetAsSignedNumber(std::int64_t i) = 0;
  // Whether the path has the setter: a parameter's SetAsNumber is unsigned,
  // a field's signed.
  virtual bool Has(NumberInput::Setter s) const = 0;
  virtual void SetAsBCD(std::int64_t c) = 0;
  virtual void SetAsVariant(const Variant& value) = 0;
  virtual void SetAsVarString(const std::u16string& t) = 0;
  virtual void SetAsBytes(const std::string& b) = 0;
  virtual std::string AsBytes() = 0;
  virtual bool IsNull() = 0;
  virtual void Erase() = 0;
};

void Shape(auto& value, const TypeCase& c) {
  if (c.characters != 0) {
    value.SetDataSize(IsChars(c.type) ? c.characters * KAVREL_SAP_UC_SIZE : c.characters);
  }
  value.SetDataType(c.type);
  if (c.decimals != 0) value.SetDecimals(c.decimals);
}

template <class T>
struct HolderOf : Holder {
  std::u16string AsString() override { return v->AsString(); }
  void SetAsString(const std::u16string& t) override { v->SetAsString(t); }
  double AsDouble() override { return v->AsDouble(); }
  void SetAsDouble(double x) override { v->SetAsDouble(x); }
  double AsDate() override { return v->AsDate(); }
  void SetAsDate(double x) override { v->SetAsDate(x); }
  double AsTime() override { return v->AsTime(); }
  void SetAsTime(double x) override { v->SetAsTime(x); }
  std::int32_t AsInteger() override { return v->AsInteger(); }
  void SetAsInteger(std::int32_t i) override { v->SetAsInteger(i); }
  static constexpr bool kSignedNumber = std::is_same_v<T, TKavrelFieldQM>;
  void SetAsNumber(std::uint64_t u) override {
    if constexpr (!kSignedNumber) v->SetAsNumber(u);
  }
  void SetAsSignedNumber(std::int64_t i) override {
    if constexpr (kSignedNumber) v->SetAsNumber(i);
  }
  bool Has(NumberInput::Setter s) const override {
    if (s == NumberInput::Number) return !kSignedNumber;
    if (s == NumberInput::SignedNumber) return kSignedNumber;
    return true;
  }
  void SetAsBCD(std::int64_t c) override { v->SetAsBCD(c); }
  void SetAsVariant(const Variant& value) override { v->SetAsVariant(value); }
  void SetAsVarString(const std::u16string& t) override { v->SetAsVarString(t); }
  void SetAsBytes(const std::string& b) override { v->SetAsBytes(b); }
  std::string AsBytes() override { return v->AsBytes(); }
  bool IsNull() override { return v->IsNull(); }
  void Erase() override { v->Erase(); }
  T* v = nullptr;
};

struct ParameterHolder : HolderOf<TKavrelParameterQM> {
  explicit ParameterHolder(const TypeCase& c) {
    v = list.AddParameter();
    v->SetName(u"P");
    Shape(*v, c);
  }
  TKavrelParametersListQM list{nullptr};
};

struct FieldHolder : HolderOf<TKavrelFieldQM> {
  explicit FieldHolder(const TypeCase& c) {
    v = list.AddField();
    v->SetName(u"F");
    Shape(*v, c);
  }
  TKavrelFieldsListQM list{nullptr};
};

using MakeHolder = std::function<std::unique_ptr<Holder>(const TypeCase&)>;
const std::pair<const char*, MakeHolder> kPaths[] = {
    {"parameter", [](const TypeCase& c) { return std::unique_ptr<Holder>(new ParameterHolder(c)); }},
    {"field", [](const TypeCase& c) { return std::unique_ptr<Holder>(new FieldHolder(c)); }},
};

// One value of a type, written by a setter; a packed number's with the
// oracle's own text of it (the exact decimal with the locale's separator),
// which AsString must give.
struct Value {
  Value(std::function<void(Holder&)> s, std::optional<std::u16string> p = std::nullopt)
      : set(std::move(s)), packed(std::move(p)) {}
  std::function<void(Holder&)> set;
  std::optional<std::u16string> packed;
  void operator()(Holder& h) const { set(h); }
};

// Values of a type, each written by a setter: boundaries, zero, blank and
// random ones.
std::vector<Value> ValuesOf(const TypeCase& c, std::mt19937_64& random) {
  std::vector<Value> values;
  const auto text = [&](std::u16string t) { values.push_back({[t](Holder& v) { v.SetAsString(t); }}); };
  const auto digits = [&](int n) {
    std::u16string t;
    for (int k = 0; k < n; ++k) t += static_cast<char16_t>(u'0' + random() % 10);
    return t;
  };
  values.push_back({[](Holder& v) { v.Erase(); }});
  switch (c.type) {
    case dtCharQM:
      text(u"");
      text(u"  lead");
      text(u"A\u00e4\u20ac~");
      for (int k = 0; k < 20; ++k) text(digits(1 + static_cast<int>(random() % 10)));
      break;
    case dtNumQM:
      text(u"0");
      text(std::u16string(c.characters, u'9'));
      for (int k = 0; k < 20; ++k) text(digits(1 + static_cast<int>(random() % c.characters)));
      break;
    case dtBCDQM: {
      const int all = static_cast<int>(2 * c.characters - 1);
      const int whole = all - c.decimals;
      const char16_t point = CurrentFormatSettings()->DecimalSeparator;
      const auto packed = [&](bool negative, std::u16string w, std::u16string f) {
        std::u16string t = negative ? u"-" : u"";
        t += w.empty() ? u"0" : w;
        if (!f.empty()) t += u"." + f;
        // The oracle's text: no leading zeros, no trailing decimal zeros
        // (but for a number of more than 16 digits and more than 4
        // decimals, which keeps its text as the library gives it: all its
        // decimals); zero is the initial value, which reads as empty text.
        while (!w.empty() && w.front() == u'0') w.erase(0, 1);
        while (!f.empty() && f.back() == u'0') f.pop_back();
        const bool allDecimals = c.decimals > 4 && all > 16;
        std::u16string shown;
        if (!w.empty() || !f.empty()) {
          shown = negative ? u"-" : u"";
          shown += w.empty() ? u"0" : w;
          if (allDecimals) f.append(static_cast<std::size_t>(c.decimals) - f.size(), u'0');
          if (!f.empty()) shown += point + f;
        }
        values.push_back({[t](Holder& v) { v.SetAsString(t); }, shown});
      };
      packed(false, u"0", u"");
      packed(false, std::u16string(whole, u'9'), std::u16string(c.decimals, u'9'));
      packed(true, std::u16string(whole, u'9'), std::u16string(c.decimals, u'9'));
      for (int k = 0; k < 20; ++k)
        packed(random() % 2 == 0, digits(static_cast<int>(random() % (whole + 1))),
               digits(static_cast<int>(random() % (c.decimals + 1))));
      break;
    }
    case dtFloatQM: {
      for (double x : {0.0, -0.0, 0.1 + 0.2, 9007199254740992.0, std::numeric_limits<double>::max(),
                       -std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                       std::numeric_limits<double>::denorm_min(), 1e20, 1.5e-5, 123456789012345.0, 0.3})
        values.push_back({[x](Holder& v) { v.SetAsDouble(x); }});
      for (int k = 0; k < 300; ++k) {
        const double x = std::bit_cast<double>(random());
        if (std::isfinite(x)) values.push_back({[x](Holder& v) { v.SetAsDouble(x); }});
      }
      break;
    }
    case dtInt1QM: case dtInt2QM: case dtIntQM: {
      const std::int64_t high = c.type == dtInt1QM ? 255 : c.type == dtInt2QM ? 32767 : 2147483647;
      const std::int64_t low = c.type == dtInt1QM ? 0 : -high - 1;
      for (std::int64_t i : {low, high, std::int64_t{0}, std::int64_t{1}})
        values.push_back({[i](Holder& v) { v.SetAsInteger(static_cast<std::int32_t>(i)); }});
      for (int k = 0; k < 50; ++k) {
        const std::int64_t i = low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1));
        values.push_back({[i](Holder& v) { v.SetAsInteger(static_cast<std::int32_t>(i)); }});
      }
      break;
    }
    case dtDateQM:
      for (double d : {-693593.0, 0.0, 1.0, 2958465.0})
        values.push_back({[d](Holder& v) { v.SetAsDate(d); }});
      for (int k = 0; k < 50; ++k) {
        const double d = -693593.0 + static_cast<double>(random() % 3652059);
        values.push_back({[d](Holder& v) { v.SetAsDate(d); }});
      }
      break;
    case dtTimeQM:
      for (int k = -2; k < 50; ++k) {
        const int s = k == -2 ? 0 : k == -1 ? 86399 : static_cast<int>(random() % 86400);
        values.push_back({[s](Holder& v) { v.SetAsTime(s / 86400.0); }});
      }
      break;
    case dtStringQM:
      text(u"");
      text(u"A\u00e4\u20ac~ ");
      for (int k = 0; k < 20; ++k) text(digits(1 + static_cast<int>(random() % 4)));
      break;
    default:
      break;
  }
  return values;
}

class ValueText : public LibraryTest {};


TEST_F(ValueText, EveryValuesTextReadsBackAsTheSameValue) {
  LocaleScope locale;
  for (const char* name : BaseLocales()) {
    if (!locale.Use(name)) continue;
    for (const auto& [path, make] : kPaths) {
      for (const TypeCase& c : kTypes) {
        std::mt19937_64 random(kSeed);
        int n = 0;
        for (const auto& set : ValuesOf(c, random)) {
          SCOPED_TRACE(testing::Message() << name << ", " << path << ", " << c.name << ", value " << n++
                                          << " (seed " << kSeed << ")");
          auto a = make(c);
          auto b = make(c);
          set(*a);
          std::u16string text;
          try {
            text = a->AsString();
          } catch (const std::exception& e) {
            ADD_FAILURE() << "its text cannot be read: " << e.what();
            continue;
          }
          try {
            b->SetAsString(text);
          } catch (const std::exception& e) {
            ADD_FAILURE() << "'" << ToUtf8(text) << "' is refused: " << e.what();
            continue;
          }
          EXPECT_EQ(Identity(*b, c.type), Identity(*a, c.type)) << "text '" << ToUtf8(text) << "'";
          if (set.packed) {
            EXPECT_EQ(ToUtf8(text), ToUtf8(*set.packed));
          }
        }
      }
    }
  }
}

// Every locale the machine can make (scripts/install-deps.sh installs them
// all): a date, a time, a float, a packed number and an integer written by
// AsString hold no U+FFFD and read back through SetAsString as the same
// value, through a parameter and a field of a list of its own. A locale
// whose short date names the month or the era writes ISO 8601.
TEST_F(ValueText, DatesTimesAndNumbersReadBackInEveryLocale) {
  const TypeCase date{"DATE", dtDateQM, 0, 0}, time{"TIME", dtTimeQM, 0, 0}, real{"FLOAT", dtFloatQM, 0, 0},
      packed{"P(8,3)", dtBCDQM, 8, 3}, whole{"INT4", dtIntQM, 0, 0};
  using Set = std::function<void(Holder&)>;
  const std::vector<std::pair<const TypeCase*, Set>> values = {
      {&date, [](Holder& v) { v.SetAsDate(DayNumber(2024, 2, 29)); }},
      {&date, [](Holder& v) { v.SetAsDate(DayNumber(1, 1, 1)); }},
      {&date, [](Holder& v) { v.SetAsDate(DayNumber(1950, 12, 31)); }},
      {&date, [](Holder& v) { v.SetAsDate(DayNumber(9999, 12, 31)); }},
      {&time, [](Holder& v) { v.SetAsTime((13 * 3600 + 5 * 60 + 9) / 86400.0); }},
      {&time, [](Holder& v) { v.SetAsTime(86399 / 86400.0); }},
      {&real, [](Holder& v) { v.SetAsDouble(-1234.5); }},
      {&real, [](Holder& v) { v.SetAsDouble(0.1 + 0.2); }},
      {&real, [](Holder& v) { v.SetAsDouble(1.5e-5); }},
      {&real, [](Holder& v) { v.SetAsDouble(-1e20); }},
      {&packed, [](Holder& v) { v.SetAsString(u"-123456789012.345"); }},
      {&packed, [](Holder& v) { v.SetAsString(u"0.5"); }},
      {&whole, [](Holder& v) { v.SetAsInteger(INT32_MIN); }},
      {&whole, [](Holder& v) { v.SetAsInteger(1234567); }},
  };
  LocaleScope locale;
  std::vector<std::string> found;
  const auto report = [&](const std::string& line) {
    if (found.size() < 40) found.push_back(line);
  };
  std::size_t locales = 0;
  for (const std::string& name : MakeableLocales()) {
    if (!locale.Use(name.c_str())) continue;
    ++locales;
    const auto fs = CurrentFormatSettings();
    const std::u16string formats = fs->ShortDateFormat + u" " + fs->LongTimeFormat + u" " + fs->DecimalSeparator +
                                   (fs->ThousandSeparator != 0 ? std::u16string(1, fs->ThousandSeparator) : u"");
    if (formats.find(u'\uFFFD') != std::u16string::npos) report(name + ": formats '" + ToUtf8(formats) + "'");
    for (const auto& [path, make] : kPaths) {
      for (const auto& [type, set] : values) {
        auto a = make(*type);
        auto b = make(*type);
        set(*a);
        const std::string where = name + ", " + path + ", " + type->name + ": ";
        try {
          const std::u16string text = a->AsString();
          if (text.find(u'\uFFFD') != std::u16string::npos) report(where + "'" + ToUtf8(text) + "' holds U+FFFD");
          try {
            b->SetAsString(text);
            if (Identity(*b, type->type) != Identity(*a, type->type))
              report(where + "'" + ToUtf8(text) + "' reads as " + Identity(*b, type->type) + ", not " +
                     Identity(*a, type->type));
          } catch (const std::exception& e) {
            report(where + "'" + ToUtf8(text) + "' is refused: " + e.what());
          }
        } catch (const std::exception& e) {
          report(where + "its text cannot be written: " + e.what());
        }
      }
    }
  }
  EXPECT_GT(locales, 400u);
  std::string all;
  for (const auto& line : found) all += line + "\n";
  EXPECT_TRUE(found.empty()) << all;
}

// A locale's own text for a date or a time reads in its character set, and
// a refusal names the locale's forms as they are written.
TEST_F(ValueText, ALocalesOwnDateAndTimeTextReads) {
  const struct {
    const char* locale;
    TKavrelDataTypeQM type;
    const char16_t* text;
    double value;  // nothing read: -1
  } cases[] = {
      {"ja_JP.UTF-8", dtTimeQM, u"13時05分09秒", (13 * 3600 + 5 * 60 + 9) / 86400.0},
      {"ja_JP.UTF-8", dtDateQM, u"2024年02月29日", DayNumber(2024, 2, 29)},
      {"ja_JP.UTF-8", dtDateQM, u"2024-02-29", DayNumber(2024, 2, 29)},
      {"ja_JP.EUC-JP", dtTimeQM, u"13時05分09秒", (13 * 3600 + 5 * 60 + 9) / 86400.0},
      {"cmn_TW", dtTimeQM, u"13點05分09秒", (13 * 3600 + 5 * 60 + 9) / 86400.0},
      {"cmn_TW", dtDateQM, u"2024年02月29號", DayNumber(2024, 2, 29)},
      // Without seconds, a time drops the seconds and their unit.
      {"ja_JP.UTF-8", dtTimeQM, u"13時05分", (13 * 3600 + 5 * 60) / 86400.0},
      {"ja_JP.UTF-8", dtTimeQM, u"13時05秒", -1},
      {"ko_KR.EUC-KR", dtDateQM, u"2024년 02월 29일", DayNumber(2024, 2, 29)},
      {"de_DE.UTF-8", dtDateQM, u"29.02.2024", DayNumber(2024, 2, 29)},
      {"de_DE.UTF-8", dtDateQM, u"29.02.2024\t13:05:09", DayNumber(2024, 2, 29)},
      // The month is a name in ar_SA's short date: ISO 8601 alone.
      {"ar_SA.UTF-8", dtDateQM, u"2024-02-29", DayNumber(2024, 2, 29)},
      {"ar_SA.UTF-8", dtDateQM, u" 29  2024", -1},
      // An era's year in th_TH's: ISO 8601 alone.
      {"th_TH.UTF-8", dtDateQM, u"29/02/2567", -1},
      // A 12-hour clock is read and written as 24 hours.
      {"en_US.UTF-8", dtTimeQM, u"13:05:09", (13 * 3600 + 5 * 60 + 9) / 86400.0},
      // ko_KR without seconds: its blank before the seconds is no part of it.
      {"ko_KR.UTF-8", dtTimeQM, u"13시 05분", (13 * 3600 + 5 * 60) / 86400.0},
      {"ko_KR.EUC-KR", dtTimeQM, u"13시 05분", (13 * 3600 + 5 * 60) / 86400.0},
      {"ko_KR.UTF-8", dtTimeQM, u"13시 05분 09초", (13 * 3600 + 5 * 60 + 9) / 86400.0},
      // Where the date is ISO 8601, in place of the locale's, it is read
      // strictly: four digits of year, two of month and day.
      {"ar_SA.UTF-8", dtDateQM, u"24-02-29", -1},
      {"ar_SA.UTF-8", dtDateQM, u"2024-2-9", -1},
      {"ar_AE.UTF-8", dtDateQM, u"24-02-29", -1},
      {"ar_YE.UTF-8", dtDateQM, u"2024-2-9", -1},
      {"th_TH.UTF-8", dtDateQM, u"24-02-29", -1},
      {"th_TH.UTF-8", dtDateQM, u"2024-2-9", -1},
      {"sv_SE.UTF-8", dtDateQM, u"2024-2-9", -1},
      {"sv_SE.UTF-8", dtDateQM, u"2024-02-09", DayNumber(2024, 2, 9)},
      // fa_IR writes other digits (%Oy/%Om/%Od, %OH:%OM:%OS): ISO 8601 alone.
      {"fa_IR.UTF-8", dtDateQM, u"15/07/24", -1},
      {"fa_IR.UTF-8", dtDateQM, u"2024-07-15", DayNumber(2024, 7, 15)},
      {"fa_IR.UTF-8", dtTimeQM, u"7:05", -1},
      {"fa_IR.UTF-8", dtTimeQM, u"07:05", (7 * 3600 + 5 * 60) / 86400.0},
  };
  LocaleScope locale;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " '" << ToUtf8(c.text) << "'");
    if (!locale.Use(c.locale)) continue;
    const TypeCase type{"T", c.type, 0, 0};
    ParameterHolder h(type);
    std::string refusal;
    try {
      h.SetAsString(c.text);
    } catch (const std::exception& e) {
      refusal = e.what();
    }
    if (c.value < 0) {
      EXPECT_FALSE(refusal.empty());
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(c.type == dtDateQM ? h.AsDate() : h.AsTime(), c.value);
    }
  }
  // A refusal in ja_JP names its forms in its own characters.
  locale.Use("ja_JP.UTF-8");
  const TypeCase date{"DATE", dtDateQM, 0, 0};
  ParameterHolder h(date);
  const std::string date_refusal = test::ErrorOf([&] { h.SetAsString(u"x"); });
  EXPECT_NE(date_refusal.find("YYYY-MM-DD or YYYY年MM月DD日"), std::string::npos) << date_refusal;
  const TypeCase clock{"TIME", dtTimeQM, 0, 0};
  ParameterHolder t(clock);
  const std::string time_refusal = test::ErrorOf([&] { t.SetAsString(u"x"); });
  EXPECT_NE(time_refusal.find("HH時MM分SS秒, HH時MM分, HH:MM:SS or HH:MM"), std::string::npos) << time_refusal;
  // ar_SA writes the date ISO 8601 and names that form alone.
  locale.Use("ar_SA.UTF-8");
  h.SetAsDate(DayNumber(2024, 2, 29));
  EXPECT_EQ(ToUtf8(h.AsString()), "2024-02-29");
  const std::string iso_refusal = test::ErrorOf([&] { h.SetAsString(u"24-02-29"); });
  EXPECT_NE(iso_refusal.find("it takes YYYY-MM-DD."), std::string::npos) << iso_refusal;
  // A locale's categories each in their own character set: the time of
  // ja_JP.UTF-8 under a KOI8-R LANG.
  locale.Use("ru_RU.KOI8-R");
  {
    LocaleScope time("ja_JP.UTF-8", LC_TIME);
    h.SetAsString(u"2024年02月29日");
    EXPECT_EQ(h.AsDate(), DayNumber(2024, 2, 29));
    EXPECT_EQ(ToUtf8(h.AsString()), "2024年02月29日");
  }
  // fr_FR's numbers under the C library's own LC_CTYPE: its group separator
  // U+202F is kept.
  locale.Use("C");
  {
    LocaleScope numbers("fr_FR.UTF-8", LC_NUMERIC);
    EXPECT_EQ(CurrentFormatSettings()->ThousandSeparator, u'\u202F');
    EXPECT_EQ(CurrentFormatSettings()->DecimalSeparator, u',');
  }
}

TEST_F(ValueText, AFloatIsWrittenWithTheFewestDigitsThatReadBack) {
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {
      {0.1 + 0.2, u"0.30000000000000004"},
      {9007199254740992.0, u"9.007199254740992E15"},
      {std::numeric_limits<double>::max(), u"1.7976931348623157E308"},
      // 15 digits or fewer: as before.
      {0.3, u"0.3"}, {1e20, u"1E20"}, {1.5e-5, u"0.000015"}, {1.5e-6, u"1.5E-6"}, {-2.5, u"-2.5"},
      {123456789012345.0, u"123456789012345"}, {1e15, u"1E15"}, {0.0001, u"0.0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(FloatToText(c.value, InvariantFormatSettings())), ToUtf8(c.text));
}

// --- the setters against the strict reader ------------------------------------

// Random number-like texts: signs, digits, separators, exponents, blanks
// and stray characters, in the locale's separators and in others.
std::u16string RandomText(std::mt19937_64& random, const strict::Formats& f) {
  static const char16_t kPieces[] = u"0123456789000999-+.,:/eE T\u00a0x";
  std::u16string t;
  const int length = static_cast<int>(random() % 14);
  for (int k = 0; k < length; ++k) {
    const auto r = random() % 40;
    if (r < 3) t += f.decimal;
    else if (r < 4 && f.group != 0) t += f.group;
    else if (r < 5) t += f.dateSep;
    else if (r < 6) t += f.timeSep;
    else t += kPieces[random() % (std::size(kPieces) - 1)];
  }
  return t;
}

// Well-formed texts of each kind, with a chance of one changed character.
std::u16string WellFormedText(std::mt19937_64& random, const strict::Formats& f) {
  std::u16string t;
  const auto num = [&](int max) {
    std::u16string d;
    const int n = 1 + static_cast<int>(random() % max);
    for (int k = 0; k < n; ++k) d += static_cast<char16_t>(u'0' + random() % 10);
    return d;
  };
  switch (random() % 6) {
    case 0: t = (random() % 2 ? u"-" : u"") + num(12); break;
    case 1: t = num(6) + f.decimal + num(6); break;
    case 2: t = num(3) + f.decimal + num(4) + u"E" + (random() % 2 ? u"-" : u"") + num(3); break;
    case 3: {
      std::u16string parts[3];
      for (int k = 0; k < 3; ++k) parts[k] = f.order[k] == u'y' ? num(4) : num(2);
      t = parts[0] + f.dateSep + parts[1] + f.dateSep + parts[2];
      break;
    }
    case 4: t = num(4) + u"-" + num(2) + u"-" + num(2); break;
    default: t = num(2) + f.timeSep + num(2) + (random() % 2 ? f.timeSep + num(2) : u""); break;
  }
  if (random() % 4 == 0 && !t.empty()) t[random() % t.size()] = static_cast<char16_t>(u"0-.:/ x"[random() % 7]);
  return t;
}

const TypeCase kTableTypes[] = {
    {"NUMC8", dtNumQM, 8, 0}, {"P(4,2)", dtBCDQM, 4, 2}, {"P(8,3)", dtBCDQM, 8, 3}, {"P(10)", dtBCDQM, 10, 0},
    {"FLOAT", dtFloatQM, 0, 0},
    {"INT1", dtInt1QM, 0, 0}, {"INT2", dtInt2QM, 0, 0}, {"INT4", dtIntQM, 0, 0},  {"DATE", dtDateQM, 0, 0},
    {"TIME", dtTimeQM, 0, 0},
};

TEST_F(ValueText, TextIsTakenExactlyWhereTheStrictReaderTakesIt) {
  LocaleScope locale;
  // The differences, a few of each type.
  std::vector<std::string> found;
  std::map<std::string, int> perType;
  for (const char* name : BaseLocales()) {
    if (!locale.Use(name)) continue;
    const strict::Formats f = ReaderFormats();
    std::mt19937_64 random(kSeed);
    std::vector<std::u16string> texts = {u"", u"  ", u"0", u"-0", u"+1", u"1.", u".5", u"1,234", u"1,234,567",
                                         u"12,34", u"1e3", u"1E+3", u"99/99/99", u"2024-02-29", u"24:00",
                                         u"13:05:09", u"13:05", u"1.7976931348623157E308", u"1e999",
                                         // U+0000 is no blank, before the digits or among them
                                         std::u16string(u"\0\0\0" u"323", 6), std::u16string(u"095\0" u"1", 5)};
    for (int k = 0; k < 400; ++k) texts.push_back(RandomText(random, f));
    for (int k = 0; k < 400; ++k) texts.push_back(WellFormedText(random, f));
    for (const TypeCase& c : kTableTypes) {
      ParameterHolder h(c);
      for (const auto& text : texts) {
        if (auto difference = CheckText(h, c, text, f); difference && perType[c.name]++ < 8)
          found.push_back(std::string(name) + ": " + *difference);
      }
    }
  }
  std::string all;
  for (const auto& line : found) all += line + "\n";
  EXPECT_TRUE(found.empty()) << "seed " << kSeed << ":\n" << all;
}

// Text that is no valid UTF-16 into every text type, through every setter
// of text (SetAsString, a text variant, SetAsVarString), of a parameter and
// of a field of a list of its own: refused naming the code unit, never
// written as U+FFFD; U+FFFD itself is a character. Bytes given as the UTF-8
// text of a STRING or XMLDATA (SetAsBytes) are refused naming the byte
// where they are no UTF-8.
TEST_F(ValueText, TextThatIsNoValidTextIsRefusedOnEverySetter) {
  LocaleScope locale;
  ASSERT_TRUE(locale.Use("C"));
  const strict::Formats f = ReaderFormats();
  std::vector<std::string> found;
  for (const auto& [pathName, make] : kPaths) {
    const std::string path(pathName);  // a lambda may not capture a structured binding (clang 14)
    for (const TypeCase& c : TextTypes()) {
      auto h = make(c);
      const bool utf8 = c.type == dtStringQM || c.type == dtXMLDataQM;
      for (const UnsoundText& row : UnsoundTexts()) {
        const auto add = [&](std::optional<std::string> difference) {
          if (difference) found.push_back(path + ": " + *difference);
        };
        if (!row.bytes.empty()) {
          if (utf8) add(CheckUnsound(*h, c, row, f, "SetAsBytes", [&] { h->SetAsBytes(row.bytes); }));
          continue;
        }
        add(CheckUnsound(*h, c, row, f, "SetAsString", [&] { h->SetAsString(row.text); }));
        add(CheckUnsound(*h, c, row, f, "SetAsVariant", [&] { h->SetAsVariant(Variant(row.text)); }));
        if (utf8 || c.type == dtCharQM) {
          add(CheckUnsound(*h, c, row, f, "SetAsVarString", [&] { h->SetAsVarString(row.text); }));
        }
      }
    }
  }
  std::string all;
  for (const auto& line : found) all += line + "\n";
  EXPECT_TRUE(found.empty()) << all;
}

// Numbers for every typed setter: each type's boundaries and one beyond,
// halves, infinities and NaN, then random ones (whole numbers of random
// width, random double bit patterns, decimals, whole days and seconds).
std::vector<NumberInput> NumberInputs(std::mt19937_64& random) {
  std::vector<NumberInput> inputs;
  const auto add = [&](NumberInput::Setter setter, std::int64_t i, std::uint64_t u, double x) {
    for (bool variant : {false, true}) inputs.push_back({setter, i, u, x, variant});
  };
  const auto wide = [&] { return random() >> (random() % 64); };
  for (std::int64_t i : {std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}, std::int64_t{-1}, std::int64_t{0},
                         std::int64_t{255}, std::int64_t{256}, std::int64_t{-32769}, std::int64_t{32767},
                         std::int64_t{32768}, std::int64_t{99999999}, std::int64_t{100000000}})
    add(NumberInput::Integer, i, 0, 0);
  for (std::uint64_t u : {std::uint64_t{0}, std::uint64_t{255}, std::uint64_t{99999999}, std::uint64_t{1} << 63,
                          ~std::uint64_t{0}})
    add(NumberInput::Number, 0, u, 0);
  for (std::int64_t i : {INT64_MIN, INT64_MAX, std::int64_t{-1}, std::int64_t{0}, std::int64_t{-9000000000000000000},
                         std::int64_t{-99999999}, std::int64_t{-5}})
    add(NumberInput::SignedNumber, i, 0, 0);
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.5, 1.5, 2.5, -0.5, 255.5, 32767.5, -32768.5, 2147483647.5, 1e20, -1e-300, 0.1 + 0.2, 99999.995,
                   12.345, 99999999.5, inf, -inf, std::numeric_limits<double>::quiet_NaN()})
    add(NumberInput::Double, 0, 0, x);
  for (std::int64_t c : {INT64_MIN, INT64_MAX, std::int64_t{5000}, std::int64_t{15000}, std::int64_t{25000},
                         std::int64_t{-5000}, std::int64_t{999999999}, std::int64_t{1000000000000}})
    add(NumberInput::BCD, c, 0, 0);
  for (double d : {-693594.0, -693593.0, 0.0, 1.0, 2958465.0, 2958466.0, 0.5, inf})
    for (auto setter : {NumberInput::Date, NumberInput::Time}) add(setter, 0, 0, d);
  for (int k = 0; k < 150; ++k) {
    add(NumberInput::Integer, static_cast<std::int32_t>(static_cast<std::uint32_t>(wide())), 0, 0);
    add(NumberInput::Number, 0, wide(), 0);
    add(NumberInput::SignedNumber, static_cast<std::int64_t>(wide()), 0, 0);
    add(NumberInput::BCD, static_cast<std::int64_t>(wide()) * (random() % 2 ? 1 : -1), 0, 0);
    add(NumberInput::Double, 0, 0, std::bit_cast<double>(random()));
    add(NumberInput::Double, 0, 0,
        static_cast<double>(static_cast<std::int64_t>(wide() % 100000000000)) / std::pow(10.0, random() % 8) *
            (random() % 2 ? 1 : -1));
    const double day = static_cast<double>(static_cast<std::int64_t>(random() % 3652061) - 693594);
    add(NumberInput::Date, 0, 0, day);
    add(NumberInput::Time, 0, 0, static_cast<double>(random() % 3) + static_cast<double>(random() % 86400) / 86400.0);
  }
  return inputs;
}

TEST_F(ValueText, EveryNumberIsTakenExactlyWhereItsTypeHoldsIt) {
  LocaleScope locale;
  std::vector<std::string> found;
  std::map<std::string, int> perType;
  for (const char* name : {"C", "en_GB.UTF-8"}) {
    if (!locale.Use(name)) continue;
    const strict::Formats f = ReaderFormats();
    std::mt19937_64 random(kSeed);
    const auto inputs = NumberInputs(random);
    for (const auto& [path, make] : kPaths) {
      for (const TypeCase& c : kTableTypes) {
        auto h = make(c);
        for (const NumberInput& in : inputs) {
          if (!in.variant && !h->Has(in.setter)) continue;
          if (auto difference = CheckNumber(*h, c, in, f); difference && perType[c.name]++ < 8)
            found.push_back(std::string(name) + ", " + path + ": " + *difference);
        }
      }
    }
  }
  std::string all;
  for (const auto& line : found) all += line + "\n";
  EXPECT_TRUE(found.empty()) << "seed " << kSeed << ":\n" << all;
}

}  // namespace roundtrip
}  // namespace kavrel::test::oracle
