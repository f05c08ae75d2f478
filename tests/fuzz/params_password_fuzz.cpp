// A password placed in a client connection's Params, anywhere after a
// PASSWD key in any spelling (any letter case, quotes around or inside the
// key, blanks around the "=", a quote left open before it), between texts
// from the input. The password's characters come from a range of their own
// (U+4E00 to U+4EFF, with blanks, double quotes, tabs and "=" mixed in),
// which the rest of the string never holds: none of them may appear in
//   - the text a message, the property editor or a form shows of Params
//     (WithoutPasswords);
//   - the message that refuses Params (CheckConnectionParameters, and the
//     alias's own for a quote never closed);
//   - the connection string a form or a .ui file is written with
//     (AliasProperties::StoredValue), whether Params were taken or not.
#include <QCoreApplication>
#include <QMetaProperty>
#include <QString>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "connections/connection_parameters.h"
#include "fuzz_support.h"
#include "kavrel/client/alias.h"
#include "kavrel/components/persistents.h"
#include "kavrel/core/exceptions.h"

namespace {

constexpr char16_t kFirst = 0x4E00;
constexpr char16_t kLast = 0x4EFF;

bool HoldsPasswordCharacter(const std::u16string& text) {
  for (const char16_t c : text) {
    if (c >= kFirst && c <= kLast) return true;
  }
  return false;
}

bool HoldsPasswordCharacter(const QString& text) { return HoldsPasswordCharacter(text.toStdU16String()); }

// Text of the input with the password's own range taken out.
std::u16string Around(FuzzedDataProvider& input) {
  std::u16string text = QString::fromUtf8(input.ConsumeRandomLengthString(40)).toStdU16String();
  std::erase_if(text, [](char16_t c) { return c >= kFirst && c <= kLast; });
  return text;
}

std::u16string Password(FuzzedDataProvider& input) {
  static constexpr char16_t kMixed[] = {u' ', u'"', u'=', u'\t'};
  std::u16string password(1, static_cast<char16_t>(kFirst + input.ConsumeIntegral<std::uint8_t>()));
  for (std::size_t n = input.ConsumeIntegralInRange<std::size_t>(0, 16); n > 0; --n) {
    const std::uint8_t b = input.ConsumeIntegral<std::uint8_t>();
    password += b < 40 ? kMixed[b % 4] : static_cast<char16_t>(kFirst + b);
  }
  return password;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_params_password";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static const char16_t* const kKeys[] = {
      u"PASSWD=", u"passwd=",     u"PaSsWd = ", u"\"PASSWD=",   u"PASS\"WD\"=", u"PASSWD=\"",
      u"PASSWD",  u"\"PASSWD\"=", u" PASSWD=",  u"ASHOST=\"h PASSWD=", u"XPASSWD=", u"PASSWD2=",
  };
  FuzzedDataProvider input(data, size);
  std::u16string text = Around(input);
  text += kKeys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
  text += Password(input);
  text += Around(input);
  const QString params = QString::fromStdU16String(text);

  KAVREL_FUZZ_CHECK(!HoldsPasswordCharacter(kavrel::connections::WithoutPasswords(params)));
  try {
    kavrel::connections::CheckConnectionParameters(params);
  } catch (const kavrel::EKavrelExceptionQM& e) {
    KAVREL_FUZZ_CHECK(!HoldsPasswordCharacter(e.Message()));
  }

  // The written form, after Params were set over ones that held no password.
  kavrel::TKavrelAliasQM alias;
  kavrel::AliasProperties properties;
  properties.SetAlias(&alias);
  properties.SetConnectionString(QStringLiteral("ASHOST=sapdemo SYSNR=00 USER=DEMO"));
  try {
    properties.SetConnectionString(params);
  } catch (const kavrel::EKavrelExceptionQM& e) {
    KAVREL_FUZZ_CHECK(!HoldsPasswordCharacter(e.Message()));
  }
  const QMetaObject& meta = *properties.metaObject();
  try {
    const QString stored =
        properties.StoredValue(meta.property(meta.indexOfProperty("ConnectionString"))).toString();
    KAVREL_FUZZ_CHECK(!HoldsPasswordCharacter(stored));
  } catch (const kavrel::EKavrelExceptionQM& e) {
    KAVREL_FUZZ_CHECK(!HoldsPasswordCharacter(e.Message()));
  }
  return 0;
}
