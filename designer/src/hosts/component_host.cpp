/*
 * Wraps a component, made by a factory looked up by class name, in a widget that a form can hold;
 * in the designer the host paints an icon box, and at run time it stays hidden. Properties are
 * read and written by dotted path through Qt's meta-object system, and a value whose path does not
 * resolve is kept as given and read back unchanged. Enum and flag values travel as key text, and
 * nested objects as compact JSON of their non-default properties. References to other components
 * are stored by name and resolved against the hosts of the same form, either on each SetReference
 * in the designer or by FinishLoading. A thread-local flag, set by DesignTimeScope, tells each
 * host made inside that scope that it lives in the designer.
 */
#include "kavrel/designer/component_host.h"

#include <QDesignerFormWindowInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QPainter>
#include <QTimer>
#include <exception>

#include "collection/component_table.h"
#include "kavrel/components/component.h"
#include "kavrel/components/form_store.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/core/exceptions.h"

namespace kavrel::designer {
namespace {

// Read once by each host's constructor. DesignTimeScope sets it and restores the earlier value, so
// scopes can nest.
thread_local bool t_designing = false;

// Every failure in this file ends here, as an EKavrelExceptionQM carrying the message as UTF-16
// text.
[[noreturn]] void Fail(const QString& message) { throw EKavrelExceptionQM(message.toStdU16String()); }

// The object that holds the last part of `path` and that part's property.
struct Target {
  QObject* object = nullptr;
  QMetaProperty property;
};

// Every part but the last is read as a QObject* property: "Params.Timeout" reads root's Params
// object, then looks up Timeout on it. A path without dots resolves on root itself. A null or
// missing object on the way, or an unknown last name, gives a Target whose object is null.
Target Resolve(QObject* root, const char* path) {
  const QList<QByteArray> parts = QByteArray(path).split('.');
  QObject* object = root;
  for (qsizetype i = 0; object && i + 1 < parts.size(); ++i)
    object = object->property(parts[i].constData()).value<QObject*>();
  if (!object) return {};
  const int index = object->metaObject()->indexOfProperty(parts.last().constData());
  if (index < 0) return {};
  return {object, object->metaObject()->property(index)};
}

// Such properties are recursed into rather than written as values.
bool IsNestedObject(const QMetaProperty& p) { return p.metaType().flags() & QMetaType::PointerToQObject; }

// Enums become their key, and flags become their keys joined with '|'. Any other value goes
// through QJsonValue::fromVariant.
QJsonValue KeyOrValue(const QMetaProperty& p, const QVariant& v) {
  if (p.isEnumType()) {
    const QMetaEnum e = p.enumerator();
    return QString::fromLatin1(e.isFlag() ? e.valueToKeys(v.toInt()) : QByteArray(e.valueToKey(v.toInt())));
  }
  return QJsonValue::fromVariant(v);
}

// Non-default properties of a nested object: zero, false, empty values are
// its defaults (options not set, values not given).
QJsonObject NestedJson(const QObject& object) {
  QJsonObject json;
  const QMetaObject* meta = object.metaObject();
  // Starts past QObject's own properties, so objectName is never emitted here or written in
  // WriteNested.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    const QVariant v = p.read(&object);
    if (IsNestedObject(p)) {
      if (QObject* inner = v.value<QObject*>()) {
        QJsonObject nested = NestedJson(*inner);
        // A nested object whose properties are all at their defaults is left out entirely.
        if (!nested.isEmpty()) json.insert(QLatin1String(p.name()), nested);
      }
      continue;
    }
    // Read-only properties are neither saved here nor written back in WriteNested.
    if (!p.isWritable()) continue;
    // An enum counts as empty at 0. Any other value counts as empty when it is invalid, equal to
    // its type's default-constructed value, or convertible to empty text: an int 0 or an empty
    // string is left out.
    const bool empty = p.isEnumType() ? v.toInt() == 0
                                      : (!v.isValid() || v == QVariant(p.metaType()) ||
                                         (v.canConvert<QString>() && v.toString().isEmpty() &&
                                          p.metaType().id() != QMetaType::Bool));
    if (!empty) json.insert(QLatin1String(p.name()), KeyOrValue(p, v));
  }
  return json;
}

// Blank text gives 0 without any lookup. A flag takes '|'-joined keys, and an enum takes a single
// key. An unknown key throws with the full location, as in "Conn.Params.Mode: 'X' is no value of
// Mode.".
int KeysToValue(const QMetaProperty& p, const QString& keys, const QString& where) {
  const QMetaEnum e = p.enumerator();
  bool ok = false;
  const QByteArray latin = keys.trimmed().toLatin1();
  const int value = latin.isEmpty() ? 0 : e.isFlag() ? e.keysToValue(latin.constData(), &ok) : e.keyToValue(latin.constData(), &ok);
  if (!latin.isEmpty() && !ok) Fail(QStringLiteral("%1: '%2' is no value of %3.").arg(where, keys, QLatin1String(e.name())));
  return value;
}

// All JSON keys are checked before anything is written, so an unknown key leaves the object
// untouched. After that, every writable property is written, and one absent from the JSON is reset
// to its default: the JSON replaces the whole state, mirroring NestedJson, which omits defaults.
void WriteNested(QObject& object, const QJsonObject& json, const QString& where) {
  const QMetaObject* meta = object.metaObject();
  for (auto it = json.begin(); it != json.end(); ++it)
    if (meta->indexOfProperty(it.key().toLatin1().constData()) < 0)
      Fail(QStringLiteral("%1: there is no property %2.").arg(where, it.key()));
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    const QString name = QLatin1String(p.name());
    const QJsonValue value = json.value(name);
    const QString here = where + QLatin1Char('.') + name;
    if (IsNestedObject(p)) {
      // An absent nested key gives an empty object, so the recursion resets that object too.
      if (QObject* inner = p.read(&object).value<QObject*>()) WriteNested(*inner, value.toObject(), here);
      continue;
    }
    if (!p.isWritable()) continue;
    QVariant v;
    if (p.isEnumType()) {
      // A number is taken as is. Key text is looked up, and an absent or empty value gives 0.
      v = value.isDouble() ? value.toInt() : KeysToValue(p, value.toString(), here);
    } else if (value.isUndefined()) {
      v = QVariant(p.metaType());
    } else {
      v = value.toVariant();
      if (!v.convert(p.metaType())) Fail(QStringLiteral("%1: a value of type %2 expected.").arg(here, QLatin1String(p.typeName())));
    }
    if (!p.write(&object, v)) Fail(QStringLiteral("%1: the value cannot be set.").arg(here));
  }
}

// In the designer this is the form window's main container. Otherwise it is the anchor's top-level
// window.
QWidget* FormRoot(const QWidget* anchor) {
  if (QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(const_cast<QWidget*>(anchor)))
    if (QWidget* main = form->mainContainer()) return main;
  return anchor->window();
}

}  // namespace

ComponentHost::DesignTimeScope::DesignTimeScope() : previous_(t_designing) { t_designing = true; }
ComponentHost::DesignTimeScope::~DesignTimeScope() { t_designing = previous_; }

// designing_ is captured here once, so a later change of the thread-local flag does not affect
// this host.
ComponentHost::ComponentHost(QWidget* parent, const char* class_name)
    : QWidget(parent), class_name_(QLatin1String(class_name)), designing_(t_designing) {
  setToolTip(class_name_);
  const ComponentClass* entry = FindComponentClass(class_name_);
  // A class that is not in the table, or that has no factory, leaves component_ null, and the host
  // only keeps values in kept_.
  if (ComponentFactory create = entry ? ComponentFactoryOf(*entry) : nullptr) {
    if (designing_) {
      // A component that cannot be made leaves an empty host: the form can
      // still be edited, saved and the host deleted. The designer makes
      // hosts at its start and for every component of a form: a failure
      // they all meet (no RFC library) is reported once.
      kavrel::Component::DesigningScope scope;
      try {
        component_ = create(this);
      } catch (...) {
        gui::ShowExceptionOnce(std::current_exception());
      }
    } else {
      // At run time a failing factory throws out of the constructor.
      component_ = create(this);
    }
  }
  if (component_) {
    // Keeps the component's object name equal to the host's; the check skips the update once
    // component_ is null.
    connect(this, &QObject::objectNameChanged, component_.data(), [this](const QString& name) {
      if (component_) component_->setObjectName(name);
    });
    // The form's values are only remembered until the form is finished.
    component_->BeginLoading();
    if (designing_) {
      // Deferred to the event loop, so the form's other hosts exist and carry their names by then.
      // Each host schedules it for the whole form root, and the guard shows a failure instead of
      // letting it escape.
      QTimer::singleShot(0, this, [this] { gui::Guarded([this] { FinishLoading(FormRoot(this)); }); });
    }
  }
  // At run time the host is a holder only: it never shows.
  if (!designing_) setVisible(false);
}

ComponentHost::~ComponentHost() {
  // The component goes first, while the host is still whole, so that its
  // removal notices reach the other components of the form.
  delete component_.data();
}

// 28 pixels leave a 2-pixel margin around the 24-pixel icon.
QSize ComponentHost::sizeHint() const { return QSize(28, 28); }

void ComponentHost::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Shrunk by one pixel so the pen's right and bottom edges stay inside the widget.
  const QRect box = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.setBrush(palette().color(QPalette::Button));
  painter.drawRect(box);
  const QPixmap icon = PaletteIcon(class_name_).pixmap(QSize(24, 24));
  // The icon's size divided by its pixel ratio gives its logical size. It is centred, so a width
  // of 28 gives an offset of 2.
  painter.drawPixmap(QRect(QPoint(0, 0), icon.size() / icon.devicePixelRatio()).translated(
                         (width() - 24) / 2, (height() - 24) / 2),
                     icon);
}

// In the designer a failure is reported by gui::Guarded and never reaches the caller. At run time
// the exception propagates.
template <class F>
void ComponentHost::Apply(F&& setter) {
  if (designing_) {
    gui::Guarded(std::forward<F>(setter));
  } else {
    std::forward<F>(setter)();
  }
}

// Without a component the kept value is returned. A path that does not resolve gives an invalid
// QVariant.
QVariant ComponentHost::Get(const char* path) const {
  if (!component_) return kept_.value(QLatin1String(path));
  const Target t = Resolve(component_, path);
  return t.object ? t.property.read(t.object) : QVariant();
}

// An unresolved path, with or without a component, is remembered in kept_ instead of failing. A
// value that does not convert to the property's type, or is not accepted by the property, throws.
void ComponentHost::Set(const char* path, const QVariant& value) {
  Apply([&] {
    const Target t = component_ ? Resolve(component_, path) : Target{};
    if (!t.object) {
      kept_.insert(QLatin1String(path), value);
      return;
    }
    QVariant v = value;
    if (!v.convert(t.property.metaType()) || !t.property.write(t.object, v))
      Fail(QStringLiteral("%1.%2: the value cannot be set.").arg(objectName(), QLatin1String(path)));
  });
}

QString ComponentHost::GetKey(const char* path) const {
  if (!component_) return kept_.value(QLatin1String(path)).toString();
  const Target t = Resolve(component_, path);
  if (!t.object) return {};
  return KeyOrValue(t.property, t.property.read(t.object)).toVariant().toString();
}

// A non-enum property is kept as text, like an unresolved path.
void ComponentHost::SetKey(const char* path, const QString& keys) {
  Apply([&] {
    const Target t = component_ ? Resolve(component_, path) : Target{};
    if (!t.object || !t.property.isEnumType()) {
      kept_.insert(QLatin1String(path), keys);
      return;
    }
    const QString where = objectName() + QLatin1Char('.') + QLatin1String(path);
    if (keys.trimmed().isEmpty()) return;  // keeps the component's own value
    if (!t.property.write(t.object, KeysToValue(t.property, keys, where)))
      Fail(QStringLiteral("%1: the value cannot be set.").arg(where));
  });
}

// Empty text when every nested property is at its default, so nothing is stored for it.
QString ComponentHost::GetNested(const char* path) const {
  if (!component_) return kept_.value(QLatin1String(path)).toString();
  QObject* nested = nullptr;
  if (const Target t = Resolve(component_, path); t.object) nested = t.property.read(t.object).value<QObject*>();
  if (!nested) return {};
  const QJsonObject json = NestedJson(*nested);
  return json.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Blank text gives an empty JSON object, which resets every writable nested property to its
// default. Text that is not a JSON object throws.
void ComponentHost::SetNested(const char* path, const QString& text) {
  Apply([&] {
    QObject* nested = nullptr;
    if (const Target t = component_ ? Resolve(component_, path) : Target{}; t.object)
      nested = t.property.read(t.object).value<QObject*>();
    if (!nested) {
      kept_.insert(QLatin1String(path), text);
      return;
    }
    const QString where = objectName() + QLatin1Char('.') + QLatin1String(path);
    QJsonObject json;
    if (!text.trimmed().isEmpty()) {
      const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
      if (!doc.isObject()) Fail(QStringLiteral("%1: '%2' is no JSON object.").arg(where, text));
      json = doc.object();
    }
    WriteNested(*nested, json, where);
  });
}

// Names are stored trimmed, and a blank name removes the entry. In the designer the name is
// resolved non-strictly: an unknown name clears the reference instead of throwing.
void ComponentHost::SetReference(const char* property, const QString& name) {
  const QString key = QLatin1String(property);
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    references_.remove(key);
  } else {
    references_.insert(key, trimmed);
  }
  // At run time the names are resolved once the whole form exists; in the
  // designer a name takes effect as soon as its host is there.
  if (designing_) Apply([&] { ResolveReference(key, trimmed, false); });
}

// An unknown property is ignored. A found component that is not of the property's class counts as
// not found: strict mode throws, and otherwise a null is written.
void ComponentHost::ResolveReference(const QString& property, const QString& name, bool strict) {
  if (!component_) return;
  const QByteArray latin = property.toLatin1();
  const int index = component_->metaObject()->indexOfProperty(latin.constData());
  if (index < 0) return;
  const QMetaProperty p = component_->metaObject()->property(index);
  QObject* target = nullptr;
  if (!name.isEmpty()) {
    ComponentHost* host = FindOnForm(this, name);
    target = host ? host->Component() : nullptr;
    const QMetaObject* wanted = p.metaType().metaObject();
    if (target && wanted && !target->metaObject()->inherits(wanted)) target = nullptr;
    if (!target && strict)
      Fail(QStringLiteral("%1.%2: there is no component named '%3'.").arg(objectName(), property, name));
  }
  // Skips the write when the reference already holds this target.
  if (p.read(component_).value<QObject*>() == target) return;
  // A null reference is written as a null of the property's own type: a
  // null QObject* does not convert to it.
  if (!p.write(component_, target ? QVariant::fromValue(target) : QVariant(p.metaType())))
    Fail(QStringLiteral("%1.%2: the reference cannot be set.").arg(objectName(), property));
}

// Strict exactly at run time.
void ComponentHost::ResolveReferences() {
  for (auto it = references_.cbegin(); it != references_.cend(); ++it)
    ResolveReference(it.key(), it.value(), !designing_);
}

// The root itself is checked first, then its descendant hosts in findChildren order; the first
// match wins. An empty name never matches.
ComponentHost* ComponentHost::FindOnForm(const QWidget* anchor, const QString& name) {
  if (name.isEmpty()) return nullptr;
  QWidget* root = FormRoot(anchor);
  if (auto* host = qobject_cast<ComponentHost*>(root); host && host->objectName() == name) return host;
  for (ComponentHost* host : root->findChildren<ComponentHost*>())
    if (host->objectName() == name) return host;
  return nullptr;
}

// ResolveReferences is called by name through invokeMethod, so it works on hosts of either copy of
// the class. Every step runs even after a failure, and the first exception caught is rethrown at
// the end.
void FinishLoading(QWidget* form) {
  // Hosts are matched by class name: those of a QUiLoader form come from
  // the plugin's copy of the class, not from the one linked here.
  QList<QObject*> hosts;
  if (form->inherits("kavrel::designer::ComponentHost")) hosts << form;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (w->inherits("kavrel::designer::ComponentHost")) hosts << w;
  std::exception_ptr first;
  for (QObject* host : hosts) {
    try {
      QMetaObject::invokeMethod(host, "ResolveReferences", Qt::DirectConnection);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  // Components of one shared library, whoever made the hosts. Only those
  // still loading run their loaded() step.
  try {
    forms::FormStore::FinishLoading(form->findChildren<kavrel::Component*>());
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kavrel::designer
