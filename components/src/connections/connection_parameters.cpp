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
  // The items after a PASSWD key up to the next pair may be its value,
  // split at a blank ("PASSWD = secret"): they are named masked.
  bool afterPassword = false;
  for (const std::u16string& line : parsed.Lines()) {
    const std::size_t eq = line.find(u'=');
    const std::u16string_view key =
        Trim(eq == std::u16string::npos ? std::u16string_view(line) : std::u16string_view(line).substr(0, eq));
    if (eq == std::u16string::npos || key.empty()) {
      noPairs << (afterPassword ? QStringLiteral("********") : QString::fromStdU16String(QuotedText(line)));
      if (SameText(key, u"PASSWD")) afterPassword = true;
      continue;
    }
    afterPassword = SameText(key, u"PASSWD");
    const QString name = QString::fromStdU16String(ShortText(key));
    if (IsAliasKey(key)) {
      // The alias keeps the first of two pairs of one key: the value typed
      // last would be lost without a word.
      const QString folded = name.toCaseFolded();
      if (givenFolded.contains(folded)) {
        if (!twiceFolded.contains(folded)) {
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
    if (!refusedFolded.contains(name.toCaseFolded())) {
      refusedFolded.insert(name.toCaseFolded());
      refused << name;
    }
  }
  if (refused.isEmpty() && twice.isEmpty() && noPairs.isEmpty()) return;
  // The first names of a list name the fault; a text of thousands of them
  // would bury it, so the rest are counted.
  const auto listed = [](const QStringList& AList) {
    QString names = AList.mid(0, kRefusedKeysShown).join(QStringLiteral(", "));
    if (AList.size() > kRefusedKeysShown) names += QStringLiteral(" and %1 more").arg(AList.size() - kRefusedKeysShown);
    return names;
  };
  QStringList reasons;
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
  if (traceRefused) message += QStringLiteral(" A trace is asked for with RFC_TRACE=1, which also gives TRACE.");
  if (!twice.isEmpty()) message += QStringLiteral(" Each key is given once.");
  if (!noPairs.isEmpty()) message += QStringLiteral(" A value with blanks is written KEY=\"value\".");
  throw EKavrelExceptionQM(message.toStdU16String());
}

QString WithoutPasswords(const QString& text) {
  // Only a PASSWD pair carries a password; the mask also covers what follows
  // an unclosed quote, which a text without that key need not lose.
  if (!text.contains(QStringLiteral("PASSWD"), Qt::CaseInsensitive)) return text;
  // A PASSWD key whose value is not in its pair ("PASSWD = secret",
  // "PASSWD= secret"), or a PASSWD pair followed by an item that is no pair
  // ("PASSWD=sec ret"): the items after it may be the password split at a
  // blank. Nothing after the key, or the pair, is shown.
  const std::u16string s = text.toStdU16String();
  bool inQuote = false;
  std::size_t afterPasswordPair = std::u16string::npos;
  for (std::size_t i = 0; i < s.size();) {
    if (!inQuote && s[i] <= u' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    for (; i < s.size() && (inQuote || s[i] > u' '); ++i) {
      if (s[i] == u'"') inQuote = !inQuote;
    }
    std::u16string item = s.substr(start, i - start);
    std::erase(item, u'"');
    const std::size_t eq = item.find(u'=');
    const std::u16string_view key = Trim(std::u16string_view(item).substr(0, eq));
    const bool valueGiven = eq != std::u16string::npos && eq + 1 < item.size();
    if (afterPasswordPair != std::u16string::npos && (eq == std::u16string::npos || key.empty())) {
      return QString::fromStdU16String(detail::KavrelMaskPasswords(s.substr(0, afterPasswordPair))) +
             QStringLiteral(" ********");
    }
    afterPasswordPair = std::u16string::npos;
    if (SameText(key, u"PASSWD") && !valueGiven) {
      return QString::fromStdU16String(s.substr(0, i)) + QStringLiteral(" ********");
    }
    if (SameText(key, u"PASSWD")) afterPasswordPair = i;
  }
  return QString::fromStdU16String(detail::KavrelMaskPasswords(s));
}

}  // namespace kavrel::connections
