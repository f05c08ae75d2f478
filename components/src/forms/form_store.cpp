/*
 * Turns a list of components into a JSON form and back. Writing first checks the names, then emits
 * the format, the version and each component's class, name and properties in order. Loading parses
 * with the order-keeping reader and checks format and version. It builds each component through a
 * factory looked up in a process-wide registry keyed by lower-case short class name, and sets
 * component references only after every entry exists. A failed load deletes every component it
 * built before re-raising, and a successful one needs a later finishLoading() to run loaded(),
 * with components whose LoadsFirst() is true going first.
 */
#include "kavrel/components/form_store.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "forms/form_properties.h"
#include "forms/ordered_json.h"
#include "kavrel/components/dataset_types.h"

namespace kavrel::forms {

using detail::FormError;
using detail::OrderedNode;

namespace {

// The version this build writes; newer forms are refused rather than read
// half.
constexpr int kFormVersion = 1;

// The mutex serializes every insert into and lookup in the hash.
struct Registry {
  QMutex lock;
  QHash<QString, ComponentFactory> factories;  // key: lower-case class name
};

// A function-local static is built on its first call, so a registration made while another file's
// statics initialize still finds it constructed.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

OrderedNode Text(const QString& text) { return OrderedNode{OrderedNode::Scalar, text, {}, {}, {}}; }

// Yields the member's string; a missing member, a non-scalar and a scalar that is not a string (a
// number, null) all raise the same message, prefixed with `where`.
QString TextMember(const OrderedNode& node, const char* name, const QString& where) {
  const OrderedNode* member = node.Member(QLatin1String(name));
  if (!member || member->kind != OrderedNode::Scalar || !member->scalar.isString())
    FormError(QStringLiteral("%1: the text member \"%2\" is missing.").arg(where, QLatin1String(name)));
  return member->scalar.toString();
}

// Linear search, letter case ignored, first match wins; an empty name would match any unnamed
// component, so write and load skip empty names before looking for clashes.
Component* FindByName(const QList<Component*>& components, const QString& name) {
  for (Component* c : components)
    if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

// How messages name a component: its name, else its class, short.
QString NameOf(const Component& c) {
  return detail::QuotedText(c.objectName().isEmpty() ? StoredClassName(*c.metaObject()) : c.objectName());
}

// A form names its format "Kavrel form"; one that names another is some
// other file (a form without the member loads, as older forms do).
void CheckFormat(const OrderedNode& root) {
  const OrderedNode* format = root.Member(QStringLiteral("format"));
  if (!format) return;
  const bool text = format->kind == OrderedNode::Scalar && format->scalar.isString();
  if (text && format->scalar.toString() == QStringLiteral("Kavrel form")) return;
  // A non-text format is shown as a placeholder, so a number or object there still gives a
  // readable message.
  const QString written = text ? QStringLiteral("\"%1\"").arg(format->scalar.toString()) : QStringLiteral("(not a text)");
  FormError(QStringLiteral("The form's format %1 is not \"Kavrel form\": this is no Kavrel form.")
                .arg(detail::QuotedText(written)));
}

// The version a form gives, as written, when this build cannot read it.
void CheckVersion(const OrderedNode& root) {
  const OrderedNode* version = root.Member(QStringLiteral("version"));
  if (!version) return;
  const bool number = version->kind == OrderedNode::Scalar && version->scalar.isDouble();
  const double v = number ? version->scalar.toDouble() : 0;
  // The raw token is shown, so "2.0" appears as the form wrote it, not as Qt would reformat the
  // number.
  const QString written = version->kind == OrderedNode::Scalar ? QString::fromUtf8(version->text)
                                                               : QStringLiteral("(not a number)");
  // Example: 1.5 fails here (trunc gives 1), 0 fails as below 1, and a string "1" fails as no
  // number; 2 passes here but is refused below as newer than kFormVersion 1.
  if (!number || std::trunc(v) != v || v < 1)
    FormError(QStringLiteral("The form's version %1 is not valid.").arg(detail::QuotedText(written)));
  if (v > kFormVersion)
    FormError(QStringLiteral("The form was written by a newer version (%1).").arg(detail::QuotedText(written)));
}

// Calls loaded() on every component, connection components first; the
// first failure, named after its component, is thrown after all of them
// left the loading state.
void RunLoaded(const QList<QPointer<Component>>& components) {
  std::exception_ptr first;
  // The inner catch re-raises the failure with the component's name attached; the outer one keeps
  // only the first such failure and lets the walk go on.
  auto run = [&](Component* c) {
    try {
      try {
        c->loaded();
      } catch (...) {
        detail::RethrowNamed(NameOf(*c));
      }
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    // An override that failed before the inherited step still ends loading.
    if (c->IsLoading()) c->Component::loaded();
  };
  // Components whose LoadsFirst() is true run in this pass; loaded() ends their loading state, so
  // the second pass, which takes all that still load, skips them. A QPointer made null by an
  // earlier handler's delete is skipped.
  for (const QPointer<Component>& c : components)
    if (c && c->IsLoading() && c->LoadsFirst()) run(c);
  for (const QPointer<Component>& c : components)
    if (c && c->IsLoading()) run(c);
  if (first) std::rethrow_exception(first);
}

}  // namespace

// --- class registry ---------------------------------------------------------------

QString StoredClassName(const QMetaObject& meta) {
  // Strips any namespace: "kavrel::TKavrelvFunctionQM" has its last ':' just before the class name
  // and yields "TKavrelvFunctionQM"; a name without ':' is returned whole.
  const QString name = QString::fromLatin1(meta.className());
  const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? name : name.mid(colon + 1);
}

void RegisterComponentClass(const QMetaObject& meta, ComponentFactory factory) {
  Registry& r = TheRegistry();
  QMutexLocker locker(&r.lock);
  // Two classes with one short name in different namespaces share a key: the later registration
  // replaces the earlier.
  r.factories.insert(StoredClassName(meta).toLower(), factory);
}

ComponentFactory FindComponentClass(const QString& class_name) {
  Registry& r = TheRegistry();
  QMutexLocker locker(&r.lock);
  // A null factory means the class is unknown; load reports it as an error.
  return r.factories.value(class_name.toLower(), nullptr);
}

// --- writing --------------------------------------------------------------------------

QByteArray FormStore::write(const QList<Component*>& components) {
  // Loading takes names without regard to case and refuses a second
  // component of a name, and a name with a control character: such a form
  // is not written.
  for (qsizetype i = 0; i < components.size(); ++i) {
    const QString& name = components[i]->objectName();
    if (name.isEmpty()) continue;
    if (const std::optional<char16_t> control = detail::FirstControlCharacter(name)) {
      FormError(QStringLiteral("The component name \"%1\" holds a control character (%2); a form holds no such "
                               "name.")
                    .arg(detail::QuotedText(name),
                         detail::CodePoint(*control)));
    }
    // first(i) holds only the components before i, so a clash is reported against the earlier one;
    // unnamed components are never compared, so any number of them may be written.
    if (const Component* first = FindByName(components.first(i), name)) {
      FormError(QStringLiteral("The components %1 and %2 have the same name (letter case aside); a form holds one "
                               "component of a name.")
                    .arg(detail::QuotedText(first->objectName()), detail::QuotedText(name)));
    }
  }
  OrderedNode list;
  list.kind = OrderedNode::Array;
  // Members go in the order class, name, properties; load finds them by name, so the order matters
  // only to readers of the text.
  for (const Component* c : components) {
    OrderedNode entry;
    entry.kind = OrderedNode::Object;
    entry.members.emplace_back(QStringLiteral("class"), Text(StoredClassName(*c->metaObject())));
    entry.members.emplace_back(QStringLiteral("name"), Text(c->objectName()));
    entry.members.emplace_back(QStringLiteral("properties"), detail::WriteProperties(*c, NameOf(*c)));
    list.items.push_back(std::move(entry));
  }
  OrderedNode root;
  root.kind = OrderedNode::Object;
  root.members.emplace_back(QStringLiteral("format"), Text(QStringLiteral("Kavrel form")));
  root.members.emplace_back(QStringLiteral("version"), OrderedNode{OrderedNode::Scalar, kFormVersion, {}, {}, {}});
  root.members.emplace_back(QStringLiteral("components"), std::move(list));
  return detail::WriteOrderedJson(root);
}

QByteArray FormStore::writeChildren(const QObject* owner) {
  QList<Component*> components;
  // Only direct children are taken, in child order; objects that are not Components are skipped.
  for (QObject* child : owner->children())
    if (auto* c = qobject_cast<Component*>(child)) components << c;
  return write(components);
}

// --- loading ---------------------------------------------------------------------------

FormStore::FormStore(QObject* owner) : owner_(owner) {}

FormStore::~FormStore() = default;

QList<Component*> FormStore::load(const QByteArray& form) {
  const OrderedNode root = detail::ParseOrderedJson(form);
  // Format and version are checked before the list, so a newer form gets the version message
  // rather than a missing-list one; a root that is not an object leaves list null and raises the
  // missing-list error.
  const OrderedNode* list = root.IsObject() ? root.Member(QStringLiteral("components")) : nullptr;
  if (root.IsObject()) CheckFormat(root);
  if (root.IsObject()) CheckVersion(root);
  if (!list || !list->IsArray()) FormError(QStringLiteral("The form holds no list \"components\"."));

  // Components the owner already holds: the form may not repeat their names, and its references
  // may point to them.
  QList<Component*> existing;
  if (owner_) {
    for (QObject* child : owner_->children())
      if (auto* c = qobject_cast<Component*>(child)) existing << c;
  }
  QList<Component*> created;
  // A reference property is not set while reading, since its target may come later in the list; it
  // waits here with the message prefix "Name.Property".
  struct Fixup {
    Component* component;
    QMetaProperty property;
    QString target;
    QString where;
  };
  std::vector<Fixup> fixups;
  try {
    for (const OrderedNode& entry : list->items) {
      // Position in the list, counted from 1 (created holds one entry per component built so far),
      // for messages given before the name is known.
      const QString where0 = QStringLiteral("Component %1").arg(created.size() + 1);
      if (!entry.IsObject()) FormError(QStringLiteral("%1: a JSON object expected.").arg(where0));
      const QString class_name = TextMember(entry, "class", where0);
      const QString name = TextMember(entry, "name", where0);
      // A control character in a name would cut every message that names
      // the component (a U+0000 ends a C string).
      if (const std::optional<char16_t> control = detail::FirstControlCharacter(name)) {
        FormError(QStringLiteral("%1: the name \"%2\" at offset %3 holds a control character (%4).")
                      .arg(where0, detail::QuotedText(name),
                           QString::number(entry.Member(QStringLiteral("name"))->offset),
                           detail::CodePoint(*control)));
      }
      // Messages name the component short, whatever the form gives.
      const QString where = detail::QuotedText(name.isEmpty() ? class_name : name);
      ComponentFactory factory = FindComponentClass(class_name);
      if (!factory) FormError(QStringLiteral("%1: the class %2 is unknown.").arg(where, detail::QuotedText(class_name)));
      // An unnamed component never clashes; a named one clashes with a built or existing component
      // of that name in any case.
      if (!name.isEmpty() && (FindByName(created, name) || FindByName(existing, name)))
        FormError(QStringLiteral("%1: a component of this name exists already.").arg(where));

      Component* c = nullptr;
      try {
        c = factory(owner_);
      } catch (...) {
        detail::RethrowNamed(where);
      }
      // Recorded right after construction, so the catch below deletes it if anything later fails.
      created << c;
      // Loading begins before the name and properties are set, so a setter such as the remote
      // object's SetPrepared only stores the value until loaded() runs.
      c->BeginLoading();
      c->setObjectName(name);
      if (const OrderedNode* properties = entry.Member(QStringLiteral("properties"))) {
        detail::ReadProperties(*c, *properties, where, [&](const QMetaProperty& p, const QString& target) {
          fixups.push_back({c, p, target, QStringLiteral("%1.%2").arg(where, QLatin1String(p.name()))});
        });
      }
    }
    // Every component exists now: references may point forwards.
    for (const Fixup& f : fixups) {
      // Components of this form are searched first; load refused name clashes with existing ones,
      // so at most one can match a non-empty target.
      Component* target = FindByName(created, f.target);
      if (!target) target = FindByName(existing, f.target);
      if (!target) {
        FormError(
            QStringLiteral("%1: there is no component named '%2'.").arg(f.where, detail::QuotedText(f.target)));
      }
      // A property type without a meta-object skips the class check, and only the write result
      // below decides.
      const QMetaObject* wanted = f.property.metaType().metaObject();
      if (wanted && !target->metaObject()->inherits(wanted)) {
        FormError(QStringLiteral("%1: '%2' is no %3.").arg(f.where, detail::QuotedText(f.target), StoredClassName(*wanted)));
      }
      if (!f.property.write(f.component, QVariant::fromValue(static_cast<QObject*>(target))))
        FormError(QStringLiteral("%1: the reference cannot be set.").arg(f.where));
    }
  } catch (...) {
    // Nothing of a form that cannot be read stays behind.
    for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
    throw;
  }
  // Reading ends for every component before any loaded() runs; all stay in the loading state until
  // finishLoading().
  for (Component* c : created) c->EndReading();
  // Replaces the list of any earlier load; the QPointers let finishLoading skip components freed
  // in between.
  loading_.clear();
  for (Component* c : created) loading_ << QPointer<Component>(c);
  return created;
}

// Follows a successful load(); it throws the first loaded() failure only after every component has
// left loading.
void FormStore::finishLoading() { RunLoaded(loading_); }

// For components built without load(): skips null entries, ends reading here, then runs loaded()
// as finishLoading does.
void FormStore::FinishLoading(const QList<Component*>& components) {
  QList<QPointer<Component>> list;
  for (Component* c : components) {
    if (!c) continue;
    c->EndReading();
    list << QPointer<Component>(c);
  }
  RunLoaded(list);
}

}  // namespace kavrel::forms
