#include "connections/connection_parameters.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <string>
#include <string_view>

#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/platform/text.h"

namespace kavrel::connections {

namespace {

std::u16string_view Trim(std::u16string_view v) {
  while (!v.empty() && v.front() <= u' ') v.remove_prefix(1);
  while (!v.empty() && v.back() <= u' ') v.remove_suffix(1);
  return v;
}

// How many refused keys a message names.
constexpr qsizetype kRefusedKeysShown = 10;

bool IsAliasKey(std::u16string_view key) {
  return std::any_of(std::begin(detail::kAliasKeys), std::end(detail::kAliasKeys),
                     [key](std::u16string_view known) { return SameText(key, known); });
}

}  // namespace

std::size_t PasswordKeyEnd(std::u16string_view text) {
  // The parser drops every double quote ("PASS\"WD\"=x" gives the key
  // PASSWD), so they are skipped here too; letters match in any case.
  static constexpr std::u16string_view kKey = u"PASSWD";
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (text[start] == u'"') continue;
    std::size_t i = start;
    std::size_t matched = 0;
    for (; i < text.size() && matched < kKey.size(); ++i) {
      char16_t c = text[i];
      if (c == u'"') continue;
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      if (c != kKey[matched]) break;
      ++matched;
    }
    if (matched == kKey.size()) return i;
  }
  return std::u16string_view::npos;
}

void CheckConnectionParameters(const QString& text) {
  // Split as the alias splits it (an unclosed quote throws here); the
  // alias wipes its lines when it goes.
  TKavrelAliasQM parsed;
  parsed.SetConnectionString(text.toStdU16String());
  const std::u16string_view trace = Trim(detail::AliasLineValue(parsed.Lines(), u"RFC_TRACE"));
  QStringList refused;
  QSet<QString> refusedFolded;  // each key once, whatever its case
  QSet<QString> givenFolded;    // the keys taken so far
  QStringList twice;            // keys taken that are given more than once, as first met again
  QSet<QString> twiceFolded;
  QStringList noPairs;  // the items that are no KEY=value pair, as a message shows them
  bool traceRefused = false;
  // From the first item that holds the PASSWD key on, everything may be
  // the password (split at a blank, "PASSWD=abc def=ghi", or pulled into
  // another value by quotes): the items are counted, each named
  // "********".
  bool afterPassword = false;
  // The key stands inside another item (ASHOST="h PASSWD=x"): the form
  // would keep that item, and the password in it, in clear.
  QString passwordInside;
  const QString hidden = QStringLiteral("********");
  for (const std::u16string& line : parsed.Lines()) {
    const std::size_t eq = line.find(u'=');
    const std::u16string_view key =
        Trim(eq == std::u16string::npos ? std::u16string_view(line) : std::u16string_view(line).substr(0, eq));
    const std::size_t keyEnd = PasswordKeyEnd(line);
    if (keyEnd != std::u16string::npos && !SameText(key, u"PASSWD")) {
      if (passwordInside.isEmpty()) {
        const bool inValue = !afterPassword && eq != std::u16string::npos && keyEnd > eq && IsAliasKey(key);
        passwordInside = inValue ? QStringLiteral("the value of %1").arg(QString::fromStdU16String(ShortText(key)).toUpper())
                                 : QStringLiteral("another item");
      }
      afterPassword = true;
      continue;
    }
    if (!passwordInside.isEmpty()) continue;  // refused for the key; nothing after it is named
    if (keyEnd != std::u16string::npos) {
      afterPassword = true;
      if (eq == std::u16string::npos) {
        noPairs << QString::fromStdU16String(QuotedText(key));
        continue;
      }
    }
    if (eq == std::u16string::npos || key.empty()) {
      noPairs << (afterPassword ? hidden : QString::fromStdU16String(QuotedText(line)));
      continue;
    }
    const QString name = QString::fromStdU16String(ShortText(key));
    const bool passwordPair = SameText(key, u"PASSWD");
    if (IsAliasKey(key)) {
      // The alias keeps the first of two pairs of one key: the value typed
      // last would be lost without a word.
      const QString folded = name.toCaseFolded();
      if (givenFolded.contains(folded)) {
        if (afterPassword && !passwordPair) {
          twice << hidden;
        } else if (!twiceFolded.contains(folded)) {
          twiceFolded.insert(folded);
          twice << name.toUpper();
        }
      } else {
        givenFolded.insert(folded);
      }
      continue;
    }
    if (SameText(key, u"TRACE")) {
      if (!trace.empty() && Trim(std::u16string_view(line).substr(eq + 1)) == trace) continue;
      traceRefused = true;
    }
    if (afterPassword) {
      refused << hidden;
    } else if (!refusedFolded.contains(name.toCaseFolded())) {
      refusedFolded.insert(name.toCaseFolded());
      refused << name;
    }
  }
  if (refused.isEmpty() && twice.isEmpty() && noPairs.isEmpty() && passwordInside.isEmpty()) return;
  // The first names of a list name the fault; a text of thousands of them
  // would bury it, so the rest are counted.
  const auto listed = [](const QStringList& AList) {
    QString names = AList.mid(0, kRefusedKeysShown).join(QStringLiteral(", "));
    if (AList.size() > kRefusedKeysShown) names += QStringLiteral(" and %1 more").arg(AList.size() - kRefusedKeysShown);
    return names;
  };
  QStringList reasons;
  if (!passwordInside.isEmpty()) reasons << QStringLiteral("the key PASSWD stands inside %1").arg(passwordInside);
  if (!refused.isEmpty()) {
    reasons << (refused.size() == 1 ? QStringLiteral("the connection parameters do not take the key %1")
                                    : QStringLiteral("the connection parameters do not take the keys %1"))
                   .arg(listed(refused));
  }
  if (!twice.isEmpty()) {
    reasons << (twice.size() == 1 ? QStringLiteral("the key %1 is given more than once")
                                  : QStringLiteral("the keys %1 are given more than once"))
                   .arg(listed(twice));
  }
  if (!noPairs.isEmpty()) {
    reasons << (noPairs.size() == 1 ? QStringLiteral("1 item is no KEY=value pair: %1")
                                    : QStringLiteral("%1 items are no KEY=value pair: %2").arg(noPairs.size()))
                   .arg(listed(noPairs));
  }
  QString message = QStringLiteral("The connection string is not taken: %1.").arg(reasons.join(QStringLiteral("; ")));
  if (!passwordInside.isEmpty()) {
    message += QStringLiteral(" The password is given as a pair of its own, PASSWD=\"value\"; nothing after the key is "
                              "shown.");
  } else if (afterPassword && (refused.contains(hidden) || twice.contains(hidden) || noPairs.contains(hidden))) {
    message += QStringLiteral(" What follows the key PASSWD is shown as ********: it may be part of the password.");
  }
  if (traceRefused) message += QStringLiteral(" A trace is asked for with RFC_TRACE=1, which also gives TRACE.");
  if (!twice.isEmpty()) message += QStringLiteral(" Each key is given once.");
  if (!noPairs.isEmpty()) message += QStringLiteral(" A value with blanks is written KEY=\"value\".");
  throw EKavrelExceptionQM(message.toStdU16String());
}

QString WithoutPasswords(const QString& text) {
  // Whatever follows the key may be the password: a value split at a blank
  // ("PASSWD=abc def=ghi"), one after blanks around the "=", or the rest of
  // a quoted value the key stands in. Nothing after it is shown.
  const std::u16string s = text.toStdU16String();
  const std::size_t end = PasswordKeyEnd(s);
  if (end == std::u16string::npos) return text;
  return QString::fromStdU16String(s.substr(0, end)) + QStringLiteral(" ********");
}

}  // namespace kavrel::connections
