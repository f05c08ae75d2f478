// Property values of the form store: a published property to a JSON node
// and back, by the property's kind (enumeration, set, Boolean, number,
// text, text list, reference, nested object).
#ifndef KAVREL_COMPONENTS_SRC_FORMS_FORM_PROPERTIES_H
#define KAVREL_COMPONENTS_SRC_FORMS_FORM_PROPERTIES_H

#include <QMetaProperty>
#include <QString>
#include <optional>

#include "forms/ordered_json.h"
#include "kavrel/components/component.h"

namespace kavrel::forms::detail {

// A property that points at another component (stored by name).
bool IsReference(const QMetaProperty& property);
// A property that points at an owned nested object (stored inline).
bool IsNested(const QMetaProperty& property);

// The stored properties of an object, in declaration order, without the
// ones that are not written (see form_store.h). Throws, naming `where` and
// the property, for a value the form could not be read back with (an
// enumeration number that no key names).
OrderedNode WriteProperties(const Persistent& object, const QString& where);

// Sets the properties of `node` (an object) on `object` in document order.
// References are not set: each is handed to `reference` with the property
// and the name. `where` names the object in error messages.
template <class OnReference>
void ReadProperties(Persistent& object, const OrderedNode& node, const QString& where, OnReference&& reference);

// The non-template part of ReadProperties: one property. Returns the name
// of a reference, which the caller resolves later.
std::optional<QString> ReadProperty(Persistent& object, const QString& name, const OrderedNode& value,
                                    const QString& where, QMetaProperty* reference_property);

[[noreturn]] void FormError(const QString& message);

// Throws the exception in flight again, of the same kind, with "<where>: "
// in front of its message (a silent abort stays as it is). Only inside a
// catch block.
[[noreturn]] void RethrowNamed(const QString& where);

template <class OnReference>
void ReadProperties(Persistent& object, const OrderedNode& node, const QString& where, OnReference&& reference) {
  if (!node.IsObject()) FormError(QStringLiteral("%1: the properties must be a JSON object.").arg(where));
  for (const auto& [name, value] : node.members) {
    QMetaProperty property;
    if (std::optional<QString> target = ReadProperty(object, name, value, where, &property))
      reference(property, *target);
  }
}

}  // namespace kavrel::forms::detail

#endif  // KAVREL_COMPONENTS_SRC_FORMS_FORM_PROPERTIES_H
