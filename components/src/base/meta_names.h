// What a message lists as taken where a value or a name is refused: the
// keys of an enumeration, the properties of a nested object.
#ifndef KAVREL_COMPONENTS_SRC_BASE_META_NAMES_H
#define KAVREL_COMPONENTS_SRC_BASE_META_NAMES_H

#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kavrel::detail {

// "A", "A or B", "A, B or C".
inline QString ListedWithOr(const QStringList& names) {
  if (names.size() < 2) return names.join(QString());
  return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.last();
}

// "it takes itLittleEndian or itBigEndian"; for a set, "it takes ipIn,
// ipOut or ipTables, several joined by |".
inline QString EnumValuesTaken(const QMetaEnum& e) {
  QStringList keys;
  for (int i = 0; i < e.keyCount(); ++i) keys << QString::fromLatin1(e.key(i));
  QString taken = QStringLiteral("it takes ") + ListedWithOr(keys);
  if (e.isFlag()) taken += QStringLiteral(", several joined by |");
  return taken;
}

// "it has the properties A, B or C": what an object of `meta` takes by
// name (QObject's objectName aside).
inline QString PropertiesTaken(const QMetaObject& meta) {
  QStringList names;
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
    names << QString::fromLatin1(meta.property(i).name());
  if (names.isEmpty()) return QStringLiteral("it has no properties");
  return QStringLiteral("it has the properties ") + names.join(QStringLiteral(", "));
}

}  // namespace kavrel::detail

#endif  // KAVREL_COMPONENTS_SRC_BASE_META_NAMES_H
