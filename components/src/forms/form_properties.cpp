/*
 * Converts the published properties of Persistent objects to ordered JSON nodes and back.
 * WriteProperties walks an object's own stored properties in declaration order, turns each value
 * into a node by its kind through ValueNode, and leaves out values that equal a declared default
 * or, with no default, are empty. ReadProperty finds a property by name (exactly, then without
 * regard to case), hands unknown names to the object's ReadDefinedProperty, returns a reference's
 * component name for the caller to resolve, reads nested objects in place, and converts other
 * values with EnumValue or PlainValue before writing. Errors are thrown through FormError, and
 * exceptions from the object go through RethrowNamed with the property's location in front.
 */
#include "forms/form_properties.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QStringList>
#include <climits>
#include <cmath>

#include "kavrel/components/dataset_types.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"

namespace kavrel::forms::detail {

namespace {

OrderedNode Scalar(QJsonValue value) { return OrderedNode{OrderedNode::Scalar, std::move(value), {}, {}, {}}; }

// An empty list gives an empty array, which IsEmptyValue counts as empty.
OrderedNode TextArray(const QStringList& texts) {
  OrderedNode node;
  node.kind = OrderedNode::Array;
  for (const QString& text : texts) node.items.push_back(Scalar(text));
  return node;
}

// Null for any property that is not a pointer to a QObject, which makes both IsReference and
// IsNested false.
const QMetaObject* PointeeOf(const QMetaProperty& property) {
  const QMetaType type = property.metaType();
  return (type.flags() & QMetaType::PointerToQObject) ? type.metaObject() : nullptr;
}

// The declared default of a property, when its class declares one.
std::optional<QJsonValue> DeclaredDefault(const QMetaObject& meta, const QMetaProperty& property) {
  // The class info value is JSON text; wrapping it in brackets lets a bare scalar such as 5 or "x"
  // parse as a one-element array.
  const QByteArray key = QByteArray("Kavrel.Default.") + property.name();
  const int index = meta.indexOfClassInfo(key.constData());
  if (index < 0) return std::nullopt;
  return QJsonDocument::fromJson(QByteArray("[") + meta.classInfo(index).value() + "]").array().at(0);
}

// The bits of every value of a set.
int AllFlags(const QMetaEnum& e) {
  int all = 0;
  // Example: keys worth 1, 2 and 4 give 7.
  for (int i = 0; i < e.keyCount(); ++i) all |= e.value(i);
  return all;
}

// Whether a number is a value of the enumeration (for a set: made of its
// values only).
bool IsEnumValue(const QMetaEnum& e, int value) {
  // With the keys 1, 2 and 4, a set value 5 passes (5 & ~7 is 0) and 8 is refused; zero always
  // passes for a set, while a plain enumeration needs a key for the exact number.
  return e.isFlag() ? (value & ~AllFlags(e)) == 0 : e.valueToKey(value) != nullptr;
}

// The value as the form gives it, quoted (a long one by its first
// characters and its length) with its control characters escaped.
[[noreturn]] void NoEnumValue(const QMetaEnum& e, const QString& where, const QString& value) {
  FormError(QStringLiteral("%1: %2 is no value of %3.")
                .arg(where, data::QuotedQText(value), QString::fromLatin1(e.name())));
}

// The node of a property's value; nullopt when nothing is written for it.
std::optional<OrderedNode> ValueNode(const Persistent& object, const QMetaProperty& property, const QString& where) {
  // Enumerations are written by key name; a set becomes the list of keys whose bits are all
  // present, skipping zero-valued keys, so bits 5 with A=1, B=4, C=0 give ["A","B"].
  const QVariant value = object.StoredValue(property);
  if (property.isEnumType()) {
    const QMetaEnum e = property.enumerator();
    const int bits = value.toInt();
    // A form with a number that no key names could not be read back.
    if (!IsEnumValue(e, bits)) NoEnumValue(e, QStringLiteral("%1.%2").arg(where, QLatin1String(property.name())), QString::number(bits));
    if (!e.isFlag()) return Scalar(QString::fromLatin1(e.valueToKey(bits)));
    QStringList keys;
    for (int i = 0; i < e.keyCount(); ++i) {
      const int v = e.value(i);
      if (v != 0 && (bits & v) == v) keys << QString::fromLatin1(e.key(i));
    }
    return TextArray(keys);
  }
  // Components are written by object name, a nested Persistent recursively (left out when it
  // writes nothing), and any other QObject is left out.
  if (const QMetaObject* pointee = PointeeOf(property)) {
    QObject* target = value.value<QObject*>();
    if (!target) return std::nullopt;
    if (pointee->inherits(&Component::staticMetaObject)) return Scalar(target->objectName());
    if (auto* nested = qobject_cast<Persistent*>(target)) {
      OrderedNode node = WriteProperties(*nested, QStringLiteral("%1.%2").arg(where, QLatin1String(property.name())));
      if (node.members.empty()) return std::nullopt;
      return node;
    }
    return std::nullopt;
  }
  switch (property.metaType().id()) {
    case QMetaType::QStringList: return TextArray(value.toStringList());
    case QMetaType::QString: return Scalar(value.toString());
    default: break;
  }
  return Scalar(QJsonValue::fromVariant(value));
}

// Only an empty array, an empty object or an empty text count as empty: zero and false are written
// unless a declared default matches them.
bool IsEmptyValue(const OrderedNode& node) {
  if (node.kind == OrderedNode::Array) return node.items.empty();
  if (node.kind == OrderedNode::Object) return node.members.empty();
  return node.scalar.isString() && node.scalar.toString().isEmpty();
}

QMetaProperty FindProperty(const QObject& object, const QString& name) {
  // Looked up as a C string: a name with U+0000 would be read up to it.
  if (name.contains(QChar(0))) return {};
  const QMetaObject* meta = object.metaObject();
  const QByteArray latin = name.toLatin1();
  const int exact = meta->indexOfProperty(latin.constData());
  if (exact >= 0) return meta->property(exact);
  // Stored names are read without regard to case, as names everywhere.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
    if (qstricmp(meta->property(i).name(), latin.constData()) == 0) return meta->property(i);
  return {};
}

// The token of a scalar as the form has it, for messages.
QString Written(const OrderedNode& node) {
  // text is the token as it stood in the form; a node built in code has none, so its JSON value is
  // shown instead.
  return node.text.isEmpty() ? node.ToJson().toVariant().toString() : QString::fromUtf8(node.text);
}

// A plain enumeration, or a set given as one scalar, goes through key_value; a set given as an
// array ORs its items, so ["A","B"] with A=1 and B=4 gives 5.
int EnumValue(const QMetaEnum& e, const OrderedNode& node, const QString& where) {
  auto key_value = [&](const OrderedNode& item) {
    if (item.kind == OrderedNode::Scalar && item.scalar.isDouble()) {
      // A number only when it is one of the enumeration's values.
      const double d = item.scalar.toDouble();
      if (std::trunc(d) == d && d >= INT_MIN && d <= INT_MAX && IsEnumValue(e, static_cast<int>(d)))
        return static_cast<int>(d);
      NoEnumValue(e, where, Written(item));
    }
    // ok stays false for anything but a text without U+0000, so Booleans, objects and arrays for a
    // plain enumeration are all refused.
    bool ok = false;
    // Keys are looked up as C strings: "mdSecond" followed by U+0000 and
    // anything is no key.
    const int v = item.kind == OrderedNode::Scalar && item.scalar.isString() && !item.scalar.toString().contains(QChar(0))
                      ? e.keyToValue(item.scalar.toString().toLatin1().constData(), &ok)
                      : 0;
    if (!ok) NoEnumValue(e, where, item.ToJson().toVariant().toString());
    return v;
  };
  if (!e.isFlag() || node.kind != OrderedNode::Array) return key_value(node);
  int bits = 0;
  for (const OrderedNode& item : node.items) bits |= key_value(item);
  return bits;
}

// The whole numbers a type holds: low <= n < above, both exact as doubles.
struct WholeRange {
  double low;
  double above;
};

// The bounds are powers of two, exact as doubles, so 2147483648.0 is refused for Int without
// rounding; the default case is reached only for ULongLong, as PlainValue calls this for the six
// integer types alone.
WholeRange RangeOf(int type) {
  switch (type) {
    case QMetaType::Int: return {-0x1p31, 0x1p31};
    case QMetaType::UInt: return {0, 0x1p32};
    case QMetaType::Short: return {-0x1p15, 0x1p15};
    case QMetaType::UShort: return {0, 0x1p16};
    case QMetaType::LongLong: return {-0x1p63, 0x1p63};
    default: return {0, 0x1p64};  // ULongLong
  }
}

// Converts a node to the property's type, refusing a JSON kind that does not match rather than
// coercing it.
QVariant PlainValue(const QMetaProperty& property, const OrderedNode& node, const QString& where) {
  const QJsonValue json = node.ToJson();
  auto wrong = [&](const char* kind) -> QVariant {
    FormError(QStringLiteral("%1: %2 expected.").arg(where, QLatin1String(kind)));
  };
  switch (property.metaType().id()) {
    case QMetaType::Bool:
      if (!json.isBool()) return wrong("true or false");
      return json.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      // 3.0 is taken as a whole number; 3.5 and "3" are refused.
      if (!json.isDouble() || std::trunc(json.toDouble()) != json.toDouble()) return wrong("a whole number");
      const double d = json.toDouble();
      const WholeRange range = RangeOf(property.metaType().id());
      // Compared as doubles before any conversion: a number beyond the type
      // is refused, never wrapped.
      if (!(d >= range.low && d < range.above)) {
        FormError(QStringLiteral("%1: %2 is out of the range of %3.")
                      .arg(where, QuotedText(Written(node)), QLatin1String(property.typeName())));
      }
      // Negatives go through qlonglong and the rest through qulonglong, so values up to just under
      // 2^64 survive; the range check above makes the final convert exact.
      QVariant v = d < 0 ? QVariant(static_cast<qlonglong>(d)) : QVariant(static_cast<qulonglong>(d));
      v.convert(property.metaType());
      return v;
    }
    case QMetaType::Double:
      if (!json.isDouble()) return wrong("a number");
      return json.toDouble();
    case QMetaType::QString:
      if (!json.isString()) return wrong("a text");
      return json.toString();
    case QMetaType::QStringList: {
      QStringList list;
      if (!json.isArray()) return wrong("a list of texts");
      for (const QJsonValue& item : json.toArray()) {
        if (!item.isString()) return wrong("a list of texts");
        list << item.toString();
      }
      return list;
    }
    default: break;
  }
  QVariant v = json.toVariant();
  // Any other type goes through QVariant conversion; a failure reports the property's type name.
  if (!v.convert(property.metaType())) return wrong(property.typeName());
  return v;
}

}  // namespace

void FormError(const QString& message) { throw EKavrelExceptionQM(message.toStdU16String()); }

void RethrowNamed(const QString& where) {
  const std::u16string prefix = (where + QStringLiteral(": ")).toStdU16String();
  // A component's own messages may name it already ("T: ..."): once is enough.
  const auto withName = [&prefix](const std::u16string& message) {
    // With where "T", the message "T: bad" stays as it is and "bad" becomes "T: bad".
    return message.compare(0, prefix.size(), prefix) == 0 ? message : prefix + message;
  };
  try {
    // Rethrowing the current exception lets each kind be rebuilt as the same kind: custom
    // exceptions keep their ID and partner message, native ones their RFC code; an exception of a
    // kind not listed leaves unchanged.
    throw;
  } catch (const EKavrelAbortQM&) {
    throw;  // a refused login ends the load without a message
  } catch (const EKavrelCustomExceptionQM& e) {
    EKavrelCustomExceptionQM named(e.ID(), withName(e.Message()));
    named.SetPartnerMessage(e.PartnerMessage());
    throw named;
  } catch (const EKavrelNativeExceptionQM& e) {
    throw EKavrelNativeExceptionQM(withName(e.Message()), e.RFCCode());
  } catch (const EKavrelExceptionQM& e) {
    throw EKavrelExceptionQM(withName(e.Message()));
  } catch (const ConvertError& e) {
    throw ConvertError(withName(e.Message()));
  } catch (const StreamError& e) {
    throw StreamError(withName(e.Message()));
  } catch (const data::EDatabaseError& e) {
    throw data::EDatabaseError(withName(e.Message()));
  } catch (const PlainError& e) {
    throw PlainError(withName(e.Message()));
  } catch (const std::exception& e) {
    throw EKavrelExceptionQM(withName(QString::fromUtf8(e.what()).toStdU16String()));
  }
}

bool IsReference(const QMetaProperty& property) {
  const QMetaObject* pointee = PointeeOf(property);
  return pointee && pointee->inherits(&Component::staticMetaObject);
}

bool IsNested(const QMetaProperty& property) {
  const QMetaObject* pointee = PointeeOf(property);
  // Any QObject pointer that is not a component counts, even one that is not a Persistent;
  // ReadProperty then refuses it.
  return pointee && !pointee->inherits(&Component::staticMetaObject);
}

OrderedNode WriteProperties(const Persistent& object, const QString& where) {
  OrderedNode node;
  node.kind = OrderedNode::Object;
  const QMetaObject& meta = *object.metaObject();
  // Starting after QObject's properties keeps objectName out of the form.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    // A nested object is written into, never replaced, so it needs no setter.
    if (!property.isStored() || (!property.isWritable() && !IsNested(property))) continue;
    // The object itself may still decline a value the meta data marks as stored.
    if (!object.IsStored(property)) continue;
    std::optional<OrderedNode> value = ValueNode(object, property, where);
    if (!value) continue;
    // With a declared default, only a value equal to it is left out, so an empty value that
    // differs is written; without one, empty values are left out.
    if (const std::optional<QJsonValue> declared = DeclaredDefault(meta, property)) {
      if (value->ToJson() == *declared) continue;
    } else if (IsEmptyValue(*value)) {
      continue;
    }
    node.members.emplace_back(QString::fromLatin1(property.name()), std::move(*value));
  }
  return node;
}

// reference_property is set only when a component name is returned; every other outcome returns
// nullopt or throws.
std::optional<QString> ReadProperty(Persistent& object, const QString& name, const OrderedNode& value,
                                    const QString& where, QMetaProperty* reference_property) {
  const QString at = QStringLiteral("%1.%2").arg(where, QuotedText(name));
  const QMetaProperty property = FindProperty(object, name);
  if (!property.isValid()) {
    bool defined = false;
    try {
      // A name with no property may still be one the object reads itself; true means it was taken.
      defined = object.ReadDefinedProperty(name, value.ToJson());
    } catch (...) {
      RethrowNamed(at);
    }
    if (defined) return std::nullopt;
    FormError(QStringLiteral("%1: there is no such property.").arg(at));
  }
  if (IsReference(property)) {
    // A reference must be a single text: a number or a list naming a component is refused.
    if (!value.scalar.isString() || value.kind != OrderedNode::Scalar)
      FormError(QStringLiteral("%1: the name of a component expected.").arg(at));
    if (!property.isWritable()) FormError(QStringLiteral("%1: the property cannot be set.").arg(at));
    *reference_property = property;
    return value.scalar.toString();
  }
  if (IsNested(property)) {
    // The existing nested object is filled in place; a component reference inside it is refused,
    // as nested objects have no later resolution step.
    auto* nested = qobject_cast<Persistent*>(property.read(&object).value<QObject*>());
    if (!nested) FormError(QStringLiteral("%1: the property has no object to read into.").arg(at));
    ReadProperties(*nested, value, at, [&](const QMetaProperty&, const QString&) {
      FormError(QStringLiteral("%1: a nested object cannot refer to components.").arg(at));
    });
    return std::nullopt;
  }
  if (!property.isWritable()) FormError(QStringLiteral("%1: the property cannot be set.").arg(at));
  const QVariant v = property.isEnumType() ? QVariant(EnumValue(property.enumerator(), value, at))
                                           : PlainValue(property, value, at);
  bool written = false;
  try {
    // A setter may throw, and its message then gains the property's location; a write that returns
    // false is refused separately below.
    written = property.write(&object, v);
  } catch (...) {
    RethrowNamed(at);
  }
  if (!written) FormError(QStringLiteral("%1: the value cannot be set.").arg(at));
  return std::nullopt;
}

}  // namespace kavrel::forms::detail
