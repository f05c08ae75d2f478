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
  bool traceRefused = false;
  int noPairs = 0;
  for (const std::u16string& line : parsed.Lines()) {
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) {
      ++noPairs;
      continue;
    }
    const std::u16string_view key = Trim(std::u16string_view(line).substr(0, eq));
    if (IsAliasKey(key)) continue;
    if (SameText(key, u"TRACE")) {
      if (!trace.empty() && Trim(std::u16string_view(line).substr(eq + 1)) == trace) continue;
      traceRefused = true;
    }
    const QString name = QString::fromStdU16String(ShortText(key));
    if (!refusedFolded.contains(name.toCaseFolded())) {
      refusedFolded.insert(name.toCaseFolded());
      refused << name;
    }
  }
  if (refused.isEmpty() && noPairs == 0) return;
  QStringList reasons;
  if (!refused.isEmpty()) {
    // The first keys name the fault; a text of thousands of them would bury
    // it, so the rest are counted.
    QString keys = refused.mid(0, kRefusedKeysShown).join(QStringLiteral(", "));
    if (refused.size() > kRefusedKeysShown)
      keys += QStringLiteral(" and %1 more").arg(refused.size() - kRefusedKeysShown);
    reasons << (refused.size() == 1 ? QStringLiteral("the connection parameters do not take the key %1")
                                    : QStringLiteral("the connection parameters do not take the keys %1"))
                   .arg(keys);
  }
  if (noPairs > 0) {
    reasons << (noPairs == 1 ? QStringLiteral("1 item is no KEY=value pair")
                             : QStringLiteral("%1 items are no KEY=value pair").arg(noPairs));
  }
  QString message = QStringLiteral("The connection string is not taken: %1.").arg(reasons.join(QStringLiteral("; ")));
  if (traceRefused) message += QStringLiteral(" A trace is asked for with RFC_TRACE=1, which also gives TRACE.");
  if (noPairs > 0) message += QStringLiteral(" A value with blanks is written KEY=\"value\".");
  throw EKavrelExceptionQM(message.toStdU16String());
}

QString WithoutPasswords(const QString& text) {
  // Only a PASSWD pair carries a password; the mask also covers what follows
  // an unclosed quote, which a text without that key need not lose.
  if (!text.contains(QStringLiteral("PASSWD"), Qt::CaseInsensitive)) return text;
  return QString::fromStdU16String(detail::KavrelMaskPasswords(text.toStdU16String()));
}

}  // namespace kavrel::connections
