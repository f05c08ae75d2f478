// Packed numbers through the value adapter and the library's packed
// conversions: round trips at the MapBCD boundaries under "." and ","
// decimal separators, the kinds each mapping reads as, and copies.
#include <gtest/gtest.h>

#include <functional>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "test_env.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

// One round-trip case: the packed field's size in bytes, its decimals, the text written, and the
// variant kind AsVariant must report. The rows' sizes follow two digits per byte less one for the
// sign; for example, size 10 gives the 19 digits of "int64 19 digits", and size 5 gives the 9
// digits of "integer 9 digits".
struct PackedRow {
  const char* name;
  std::uint32_t size;
  std::int32_t decimals;
  // AsString must give this text back exactly, so it must already be in the form the adapter
  // prints: no plus sign and no leading zeros.
  std::u16string text;  // with a point; a "," run swaps it
  VariantKind kind;     // what AsVariant reads it as
};

// Positive whole numbers past the 9-digit row read as UInt64 and negative ones as Int64. Rows of
// 21 digits, or of 19 digits with decimals, read as Text.
const PackedRow kPackedRows[] = {
    {"integer 9 digits", 5, 0, u"-123456789", VariantKind::Int32},
    {"int64 11 digits", 6, 0, u"12345678901", VariantKind::UInt64},
    {"int64 negative 11 digits", 6, 0, u"-12345678901", VariantKind::Int64},
    {"int64 19 digits", 10, 0, u"9999999999999999999", VariantKind::UInt64},
    {"int64 negative 19 digits", 10, 0, u"-1234567890123456789", VariantKind::Int64},
    {"string 21 digits", 11, 0, u"-123456789012345678901", VariantKind::Text},
    {"currency 14 places", 9, 2, u"-12345678901234.56", VariantKind::Currency},
    {"currency 4 decimals", 5, 4, u"12345.6789", VariantKind::Currency},
    {"string 19 digits 2 decimals", 10, 2, u"-12345678901234567.89", VariantKind::Text},
    {"double 15 digits 5 decimals", 8, 5, u"-1234567890.12345", VariantKind::Double},
    {"string 31 digits signed", 16, 2, u"-12345678901234567890123456789.01", VariantKind::Text},
};

// Each row is paired with a decimal separator, so every case runs once under '.' and once under
// ','.
class PackedRoundTrip : public LibraryTest,
                        public ::testing::WithParamInterface<std::tuple<PackedRow, char16_t>> {};

TEST_P(PackedRoundTrip, TextReadBackWritesTheSameBytes) {
  const auto& [row, separator] = GetParam();
  // The separator object lives until the test ends, so the write, the read-back and the rewrite
  // all run under the same separator.
  DecimalSeparator locale(separator);
  std::u16string text = row.text;
  // Only the test text is switched to the separator; the packed bytes carry no separator, so both
  // runs must give the same bytes for a row.
  std::replace(text.begin(), text.end(), u'.', separator);

  FakeOwner owner;
  owner.Define(dtBCDQM, row.size, vtFlatQM, row.decimals);
  owner.adapter.SetAsString(text);
  const std::string packed = owner.bytes;
  // The assertion stops here on a wrong length, so the later byte comparison never compares
  // buffers of different sizes.
  ASSERT_EQ(packed.size(), row.size);

  EXPECT_EQ(owner.adapter.AsVariant().Kind(), row.kind);
  const std::u16string read = owner.adapter.AsString();
  EXPECT_EQ(read, text);
  // Writing back what was read must reproduce the first bytes, so write, read and write again is
  // stable for each row.
  owner.adapter.SetAsString(read);
  EXPECT_EQ(owner.bytes, packed);
}

// 11 rows times 2 separators give 22 cases.
INSTANTIATE_TEST_SUITE_P(MapBCD, PackedRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kPackedRows),
                                            ::testing::Values(u'.', u',')),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores. For
                           // example, "integer 9 digits" under ',' becomes
                           // "integer_9_digits_comma".
                           std::string name = std::get<0>(info.param).name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name + (std::get<1>(info.param) == u'.' ? "_point" : "_comma");
                         });

class PackedValue : public LibraryTest {};

// The same owner is redefined between steps, so each Define resets the layout the following Hold
// is read through.
TEST_F(PackedValue, ReadsByMapping) {
  FakeOwner owner;
  owner.Define(dtBCDQM, 3);
  owner.Hold(Hex("12 34 5C"));
  EXPECT_TRUE(owner.adapter.AsVariant() == Variant(std::int32_t{12345}));
  owner.Define(dtBCDQM, 5, vtFlatQM, 2);
  owner.Hold(Hex("00 01 23 45 6D"));
  // Currency counts units of 1/10000, so -12345600 is -1234.56, the two-decimal value read.
  EXPECT_TRUE(owner.adapter.AsVariant() == Variant::FromCurrency(-12345600));
  EXPECT_EQ(owner.adapter.AsBCD(), -12345600);
  owner.Hold(Hex("00 00 00 00 0C"));
  // A value whose digits are all zero reads as null, not as 0.
  EXPECT_TRUE(owner.adapter.IsNull());
  // Switching the mapping changes only how the bytes are read, so the same layout now reads as a
  // double.
  owner.format.SetMapBCDToType(bmDouble);
  owner.Hold(Hex("00 00 00 15 0C"));
  EXPECT_TRUE(owner.adapter.AsVariant() == Variant(1.5));
}

// While tracing is off, packed numbers mapped to currency are read and
// written from their digits; while it is on, through the library (whose
// calls are traced). Both must give the same values, bytes and errors.
TEST_F(PackedValue, DigitsGiveWhatTheLibraryGives) {
  TempDir dir;
  // With tracing on, currency-mapped packed values go through the library; with it off, they go
  // through the adapter's own digit code.
  const auto traced = [&](bool on) {
    if (on) {
      KavrelSetTracing(true, FromUtf8((dir / "packed.trc").string()));
    } else {
      KavrelSetTracing(false);
    }
  };
  // Both error classes become "error: " text, so a refusal on one path compares equal to the same
  // refusal on the other. Any other exception escapes and fails the test.
  const auto outcome = [](const std::function<std::u16string()>& action) -> std::u16string {
    try {
      return action();
    } catch (const EKavrelExceptionQM& e) {
      return u"error: " + e.Message();
    } catch (const PlainError& e) {
      return u"error: " + e.Message();
    }
  };
  const struct {
    std::uint32_t size;
    std::int32_t decimals;
    const char* hex;
  } reads[] = {
      {5, 2, "00 01 23 45 6D"},              // negative
      {5, 2, "00 00 00 00 0C"},              // zero: null
      {5, 2, "00 00 00 00 0D"},              // negative zero
      {5, 4, "12 34 56 78 9C"},              // four decimals
      {5, 2, "00 00 0A 00 0C"},              // a digit above 9
      {9, 2, "99 99 99 99 99 99 99 99 9C"},  // beyond currency's range
      {9, 2, "00 00 00 00 00 00 00 12 3F"},  // sign F, positive
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.hex);
    // Results are indexed by the bool: [0] is tracing off, [1] is tracing on.
    std::u16string results[2];
    for (bool on : {false, true}) {
      traced(on);
      // A fresh owner on each pass keeps the second pass from seeing bytes left by the first.
      FakeOwner owner;
      owner.Define(dtBCDQM, c.size, vtFlatQM, c.decimals);
      owner.Hold(Hex(c.hex));
      results[on] = outcome([&] {
        const Variant v = owner.adapter.AsVariant();
        // Kind, AsBCD and AsString are joined into one string, so a throw from any of them
        // replaces the whole result with the error text.
        return IntToStr(int(v.Kind())) + u" " + IntToStr(owner.adapter.AsBCD()) + u" " +
               owner.adapter.AsString();
      });
    }
    // Tracing is turned off before comparing, so neither a failed expectation nor a later test
    // runs with tracing still on.
    traced(false);
    EXPECT_EQ(ToUtf8(results[0]), ToUtf8(results[1]));
  }
  const struct {
    std::uint32_t size;
    std::int32_t decimals;
    // Currency is in units of 1/10000. For example, 123456700 is 12345.67, and 12345678 is
    // 1234.5678, which must round to two decimals. For size 3, 999990000 is 99999 and fits, while
    // 1000000000 is 100000 and needs 6 digits.
    std::int64_t currency;
  } writes[] = {
      {5, 2, 123456700}, {5, 2, -5000000}, {5, 2, 0}, {5, 2, 12345678},  // the last one rounds
      {3, 0, 999990000}, {3, 0, 1000000000},                            // 5 digits fit, 6 do not
      {8, 4, -9223372036854775807 - 1},                                  // the lowest currency
      {0, 2, 700},                                                       // no size: 16 bytes
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(c.currency);
    std::u16string results[2];
    for (bool on : {false, true}) {
      traced(on);
      FakeOwner owner;
      owner.Define(dtBCDQM, c.size, vtFlatQM, c.decimals);
      results[on] = outcome([&] {
        owner.adapter.SetAsBCD(c.currency);
        std::u16string hex;
        // The bytes are rendered as hex text, so a mismatch shows readable bytes and errors and
        // byte results compare as one kind of string.
        for (unsigned char b : owner.bytes) hex += Format(u"%.2X", unsigned(b));
        return hex;
      });
    }
    traced(false);
    EXPECT_EQ(ToUtf8(results[0]), ToUtf8(results[1]));
  }
}

// Packed bytes are never read as text: each half-byte is taken as a digit, as the expected 30005
// and 20000 show.
TEST_F(PackedValue, BytesThatLookLikeTextStillReadAsPacked) {
  FakeOwner owner;
  owner.Define(dtBCDQM, 3);
  owner.Hold(Hex("30 00 5C"));  // "0" as a UTF-16 character
  EXPECT_EQ(owner.adapter.AsInteger(), 30005);
  owner.Hold(Hex("20 00 0C"));  // a blank
  EXPECT_EQ(owner.adapter.AsInteger(), 20000);
}

TEST_F(PackedValue, NegativeInt64ReadsWithItsSign) {
  FakeOwner owner;
  owner.Define(dtBCDQM, 10);
  owner.Hold(Hex("00 00 00 00 00 00 00 00 00 5D"));
  EXPECT_TRUE(owner.adapter.AsVariant() == Variant(std::int64_t{-5}));
  EXPECT_EQ(owner.adapter.AsInt64(), -5);
  owner.Hold(Hex("00 00 00 00 00 00 00 00 00 5C"));
  EXPECT_EQ(owner.adapter.AsNumber(), 5u);
}

TEST_F(PackedValue, TextFormRowHoldsNumberText) {
  FakeOwner owner;
  // In text form the column holds characters, sized by CharBytes(9), and may carry a trailing
  // sign.
  owner.Define(dtBCDQM, CharBytes(9), vtTextQM, 2);
  owner.Hold(Chars(u"   123.45-"));
  EXPECT_EQ(owner.adapter.AsString(), u"-123.45");
  EXPECT_EQ(owner.adapter.AsDouble(), -123.45);
  owner.Hold(Chars(u"     0.00 "));
  // A zero with decimals and blanks reads as null, as a flat zero does.
  EXPECT_TRUE(owner.adapter.IsNull());
}

// AsBCD reads a whole number of a text row's packed column itself; what it
// gives must be the variant's currency for every text, also for those it
// leaves to the variant (ten digits, decimals, blanks only).
TEST_F(PackedValue, TextFormAsBCDGivesTheVariantsCurrency) {
  // Both sign positions give -500, that is -5000000 in currency units. An all-blank text has a
  // null variant, which counts as 0.
  const struct {
    std::u16string text;
    std::int32_t decimals;
    std::int64_t currency;
  } cases[] = {
      {u"-500      ", 0, -5000000},
      {u"     500- ", 0, -5000000},
      {u"   42     ", 2, 420000},
      {u"0         ", 0, 0},
      {u" 123456789", 0, 1234567890000},
      {u"1234567890", 0, 12345678900000},
      {u"    12.5  ", 2, 125000},
      {u"          ", 0, 0},
  };
  FakeOwner owner;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // The owner is redefined for each case because the decimals change from case to case.
    owner.Define(dtBCDQM, CharBytes(10), vtTextQM, c.decimals);
    owner.Hold(Chars(c.text));
    const Variant v = owner.adapter.AsVariant();
    EXPECT_EQ(owner.adapter.AsBCD(), c.currency);
    // A null variant has no currency, so its expected value is taken as 0.
    EXPECT_EQ(v.IsNull() ? 0 : v.ToCurrency(), c.currency);
  }
}

// Under a comma locale, SetAsString takes "3,5", yet the bytes hold only digits, so they match
// what '.' would give.
TEST_F(PackedValue, WritesWithAPointInAnyLocale) {
  DecimalSeparator comma(u',');
  FakeOwner owner;
  owner.Define(dtBCDQM, 4, vtFlatQM, 2);
  owner.adapter.SetAsBCD(125000);  // 12.5
  EXPECT_EQ(owner.bytes, Hex("00 01 25 0C"));
  owner.adapter.SetAsDouble(-0.25);
  EXPECT_EQ(owner.bytes, Hex("00 00 02 5D"));
  owner.adapter.SetAsString(u"3,5");
  EXPECT_EQ(owner.bytes, Hex("00 00 35 0C"));
  // Erase leaves zero digits with a positive sign, which reads as null.
  owner.adapter.Erase();
  EXPECT_EQ(owner.bytes, Hex("00 00 00 0C"));
  EXPECT_TRUE(owner.adapter.IsNull());
}

// Between equal layouts AssignValue keeps all 24 digits, more than currency can hold. Into a FLOAT
// it goes through currency, where 2.5 is exact.
TEST_F(PackedValue, AssignKeepsEveryDigit) {
  FakeOwner source, target;
  source.Define(dtBCDQM, 16, vtFlatQM, 6);
  source.adapter.SetAsString(u"-123456789012345678.123456");
  target.Define(dtBCDQM, 16, vtFlatQM, 6);
  target.adapter.AssignValue(&source.adapter);
  EXPECT_EQ(target.bytes, source.bytes);

  // Into another type it still goes through currency.
  FakeOwner other;
  other.Define(dtFloatQM, 8);
  source.adapter.SetAsString(u"2.5");
  other.adapter.AssignValue(&source.adapter);
  EXPECT_EQ(other.adapter.AsDouble(), 2.5);
}

TEST_F(PackedValue, FailuresLeaveTheValue) {
  FakeOwner owner;
  // Two bytes hold 3 digits, so "12345" is refused and the earlier bytes stay.
  owner.Define(dtBCDQM, 2);
  owner.Hold(Hex("00 1C"));
  EXPECT_THROW(owner.adapter.SetAsString(u"12345"), EKavrelExceptionQM);  // 3 digits fit
  EXPECT_EQ(owner.bytes, Hex("00 1C"));
  // A 40-byte packed field is refused when written, with the length limit of 32 in the message.
  owner.Define(dtBCDQM, 40);
  EXPECT_EQ(MessageOf([&] { owner.adapter.SetAsInteger(1); }),
            u"Number is too long. Value length = 40. Maximum allowed = 32.");
  owner.Define(dtBCDQM, 10);
  owner.format.SetMapBCDToType(bmInteger);
  owner.Hold(Hex("00 00 00 00 09 99 99 99 99 9C"));
  EXPECT_THROW(owner.adapter.AsVariant(), ConvertError);
  // The write counter still reads 0, so neither Hold nor the refused conversions counted as a
  // write.
  EXPECT_EQ(owner.writes, 0);
}

// A packed number the field cannot take is refused in words a person reads
// (the value, the field's digits and decimals, its range), not in the RFC
// library's argument names; the class and the code stay the library's.
TEST_F(PackedValue, AFailedConversionNamesTheValueAndWhatTheFieldTakes) {
  // Each message gives the field's digits, two per byte less one, and the range those digits
  // allow. For example, size 4 with 2 decimals gives 7 digits, so -99999.99 to 99999.99.
  const struct {
    std::uint32_t size;
    std::int32_t decimals;
    std::function<void(TKavrelValueAdapterQM&)> write;
    std::u16string message;
  } cases[] = {
      {4, 2, [](auto& a) { a.SetAsString(u"123456789"); },
       u"Value 123456789 does not fit a packed number of 7 digits with 2 decimals (-99999.99 to 99999.99)."},
      {4, 2, [](auto& a) { a.SetAsString(u"-100000"); },
       u"Value -100000 does not fit a packed number of 7 digits with 2 decimals (-99999.99 to 99999.99)."},
      {8, 3, [](auto& a) { a.SetAsDouble(1e13); },
       u"Value 10000000000000 does not fit a packed number of 15 digits with 3 decimals "
       u"(-999999999999.999 to 999999999999.999)."},
      {2, 0, [](auto& a) { a.SetAsInteger(1000); },
       u"Value 1000 does not fit a packed number of 3 digits with 0 decimals (-999 to 999)."},
      {1, 1, [](auto& a) { a.SetAsString(u"1"); },
       u"Value 1 does not fit a packed number of 1 digits with 1 decimals (-0.9 to 0.9)."},
      {4, 2, [](auto& a) { a.SetAsString(u"12x"); },
       u"Value '12x' is not a number: a packed number takes digits, one decimal point and a sign."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.message));
    FakeOwner owner;
    owner.Define(dtBCDQM, c.size, vtFlatQM, c.decimals);
    owner.adapter.SetOnGetPlace([] { return std::u16string(u"parameter I_PACKED"); });
    // A known value is held first, so the final byte comparison shows that the refused write
    // changed nothing.
    owner.Hold(std::string(c.size - 1, '\0') + "\x1C");
    const std::string before = owner.bytes;
    try {
      c.write(owner.adapter);
      // Reaching this line means the write was taken, which no case allows.
      ADD_FAILURE() << "taken";
    } catch (const EKavrelNativeExceptionQM& e) {
      EXPECT_EQ(e.Message(), c.message + u" [parameter I_PACKED, type dtBCDQM]");
      EXPECT_EQ(e.RFCCode(), RFC_FAILURE);
    }
    EXPECT_EQ(owner.bytes, before);
  }
}

}  // namespace
}  // namespace kavrel::test
