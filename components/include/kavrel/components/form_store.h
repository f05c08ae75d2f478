// The form store: components written to and read from a JSON form over
// their QMetaObject (see docs/components.md for the file format).
//
// Writing: every component in the given order as {"class", "name",
// "properties"}; a property is written when it is writable, its class's
// IsStored says so and its value differs from the declared default
// (Q_CLASSINFO "Kavrel.Default.<name>"); without a declared default, empty
// texts, empty lists, null references and nested objects without stored
// properties are left out. A property that points at another Component is
// a reference, written as that component's name; one that points at any
// other Persistent is a nested object, written as its own stored
// properties. Events are not stored: the application connects them.
//
// Loading runs in two phases:
//   load           creates every component (through the class registry) as a
//                  child of the owner, in loading and reading state, sets its
//                  properties in document order and then resolves the
//                  references by name, once every component exists;
//   (the application now connects its event handlers)
//   finishLoading  calls loaded(): connection components (LoadsFirst) first,
//                  then the rest, each group in document order.
// A failing load frees the components it created and throws; the owner is
// left as it was. finishLoading calls loaded() on every component and then
// throws the first failure.
//
// Throws EKavrelExceptionQM with a message naming the component and
// property for a form that cannot be read (not JSON, a version this build
// cannot read, unknown class or property, a value of the wrong kind, an
// enumeration number that no key names, a whole number beyond its type, a
// reference to no component, two components of one name, a key given
// twice in one object, a key or component name with a control character:
// these two with the offset in the form); what a
// component's constructor, setters or loaded() throw is thrown again, of
// the same kind, with the component's name (and property) in front of the
// message. A leading UTF-8 byte order mark is skipped. Writing throws, and
// writes nothing, for a value a form could not be read back with (also a
// component name with a control character).
#ifndef KAVREL_COMPONENTS_FORM_STORE_H
#define KAVREL_COMPONENTS_FORM_STORE_H

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include "kavrel/components/component.h"

namespace kavrel::forms {

// --- class registry -----------------------------------------------------------
using ComponentFactory = Component* (*)(QObject* owner);

// Registers a class under its class name without namespace
// ("TKavrelvClientConnectionQM"). Registering a name again replaces it.
void RegisterComponentClass(const QMetaObject& meta, ComponentFactory factory);
// The factory of a class name (case ignored), or null.
ComponentFactory FindComponentClass(const QString& class_name);
// The name a class is stored under: its class name without namespace.
QString StoredClassName(const QMetaObject& meta);

template <class T>
struct ComponentRegistration {
  ComponentRegistration() {
    RegisterComponentClass(T::staticMetaObject, [](QObject* owner) -> Component* { return new T(owner); });
  }
};

}  // namespace kavrel::forms

// One line in the component's .cpp file registers its class:
//   KAVREL_REGISTER_COMPONENT(TKavrelvFunctionQM)
#define KAVREL_REGISTER_COMPONENT(T) \
  static const ::kavrel::forms::ComponentRegistration<T> kavrel_registration_##T {}

namespace kavrel::forms {

class FormStore {
 public:
  // The owner of the components a load creates (their QObject parent).
  explicit FormStore(QObject* owner);
  ~FormStore();
  FormStore(const FormStore&) = delete;
  FormStore& operator=(const FormStore&) = delete;

  // The form of the given components, in that order.
  static QByteArray write(const QList<Component*>& components);
  // The form of the owner's child components, in child order.
  static QByteArray writeChildren(const QObject* owner);

  // Phase one; returns the created components in document order.
  QList<Component*> load(const QByteArray& form);
  // Phase two. Does nothing when nothing is loading.
  void finishLoading();

  // The components of the last load (null where one was freed since).
  const QList<QPointer<Component>>& components() const { return loading_; }

  // Phase two for components that another path created and set (a .ui
  // form): each must have been given BeginLoading first.
  static void FinishLoading(const QList<Component*>& components);

 private:
  QObject* owner_;
  QList<QPointer<Component>> loading_;
};

}  // namespace kavrel::forms

#endif  // KAVREL_COMPONENTS_FORM_STORE_H
