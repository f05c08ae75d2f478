#include "kavrel/designer/component_host.h"

#include <QApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "base/meta_names.h"
#include "kavrel/components/component.h"
#include "kavrel/components/dataset_types.h"
#include "kavrel/components/form_store.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel::designer {
namespace {

thread_local bool t_designing = false;

// The host and path whose component's value is being written back into
// the designer's property after a refused text (see SetText).
struct Showing {
  const ComponentHost* host = nullptr;
  QString path;
};
thread_local Showing t_showing;

class ShowingScope {
 public:
  ShowingScope(const ComponentHost* host, const QString& path) : previous_(std::exchange(t_showing, {host, path})) {}
  ~ShowingScope() { t_showing = previous_; }
  ShowingScope(const ShowingScope&) = delete;
  ShowingScope& operator=(const ShowingScope&) = delete;

 private:
  Showing previous_;
};
const ComponentHost::DesignerServices* g_designer = nullptr;

[[noreturn]] void Fail(const QString& message) { throw EKavrelExceptionQM(message.toStdU16String()); }

// A text refused while designing: the property sheet shows the component's
// value again, so the message is the only place left that holds what was
// typed. It names the property and quotes the text whole (as `shown` makes
// it fit for a message), to be copied from there.
[[noreturn]] void FailRefused(std::exception_ptr reason, const QString& where, const QString& text,
                              QString (*shown)(const QString&)) {
  try {
    std::rethrow_exception(reason);
  } catch (const EKavrelExceptionQM& e) {
    const std::u16string quoted = (shown ? shown(text) : text).toStdU16String();
    Fail(QStringLiteral("%1: %2 The text that was not taken: %3")
             .arg(where, QString::fromStdU16String(e.Message()),
                  QString::fromStdU16String(QuotedText(quoted, quoted.size()))));
  }
}

// The object that holds the last part of `path` and that part's property.
struct Target {
  QObject* object = nullptr;
  QMetaProperty property;
};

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

bool IsNestedObject(const QMetaProperty& p) { return p.metaType().flags() & QMetaType::PointerToQObject; }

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
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    const QVariant v = p.read(&object);
    if (IsNestedObject(p)) {
      if (QObject* inner = v.value<QObject*>()) {
        QJsonObject nested = NestedJson(*inner);
        if (!nested.isEmpty()) json.insert(QLatin1String(p.name()), nested);
      }
      continue;
    }
    if (!p.isWritable()) continue;
    const bool empty = p.isEnumType() ? v.toInt() == 0
                                      : (!v.isValid() || v == QVariant(p.metaType()) ||
                                         (v.canConvert<QString>() && v.toString().isEmpty() &&
                                          p.metaType().id() != QMetaType::Bool));
    if (!empty) json.insert(QLatin1String(p.name()), KeyOrValue(p, v));
  }
  return json;
}

// The value of an enumeration's key (a set's keys, "ipIn|ipOut"); 0 for
// blank keys. Fails with where for keys the type does not have.
int KeysToValue(const QMetaEnum& e, const QString& keys, const QString& where) {
  bool ok = false;
  const QByteArray latin = keys.trimmed().toLatin1();
  const int value = latin.isEmpty() ? 0 : e.isFlag() ? e.keysToValue(latin.constData(), &ok) : e.keyToValue(latin.constData(), &ok);
  if (!latin.isEmpty() && !ok) {
    Fail(QStringLiteral("%1: %2 is no value of %3; %4.")
             .arg(where, data::QuotedQText(keys), QLatin1String(e.name()), kavrel::detail::EnumValuesTaken(e)));
  }
  return value;
}

// One property write of a nested object's text, checked before any is
// made: a text is applied whole or not at all.
struct NestedWrite {
  QObject* object;
  QMetaProperty property;
  QVariant value;
  QString where;
};

// The text of a nested object as JSON (blank: every property at its
// default). Throws with the reason for text that is not a JSON object.
QJsonObject ParseNested(const QString& text, const QString& where) {
  if (text.trimmed().isEmpty()) return {};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    Fail(QStringLiteral("%1: %2 is no valid JSON: %3 at character %4.")
             .arg(where, data::QuotedQText(text), error.errorString(), QString::number(error.offset + 1)));
  }
  if (!doc.isObject()) Fail(QStringLiteral("%1: %2 is no JSON object.").arg(where, data::QuotedQText(text)));
  return doc.object();
}

void PlanNested(QObject& object, const QJsonObject& json, const QString& where, QList<NestedWrite>& writes) {
  const QMetaObject* meta = object.metaObject();
  for (auto it = json.begin(); it != json.end(); ++it)
    if (meta->indexOfProperty(it.key().toLatin1().constData()) < 0)
      Fail(QStringLiteral("%1: there is no property %2; %3.")
               .arg(where, data::QuotedQText(it.key()), kavrel::detail::PropertiesTaken(*meta)));
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    const QString name = QLatin1String(p.name());
    const QJsonValue value = json.value(name);
    const QString here = where + QLatin1Char('.') + name;
    if (IsNestedObject(p)) {
      if (QObject* inner = p.read(&object).value<QObject*>()) PlanNested(*inner, value.toObject(), here, writes);
      continue;
    }
    if (!p.isWritable()) continue;
    QVariant v;
    if (p.isEnumType()) {
      v = value.isDouble() ? value.toInt() : KeysToValue(p.enumerator(), value.toString(), here);
    } else if (value.isUndefined()) {
      v = QVariant(p.metaType());
    } else {
      v = value.toVariant();
      if (!v.convert(p.metaType())) Fail(QStringLiteral("%1: a value of type %2 expected.").arg(here, QLatin1String(p.typeName())));
    }
    writes.append({&object, p, v, here});
  }
}

void ApplyNested(const QList<NestedWrite>& writes) {
  for (const NestedWrite& w : writes)
    if (!w.property.write(w.object, w.value)) Fail(QStringLiteral("%1: the value cannot be set.").arg(w.where));
}

// The text of the nested object at `path` of a component.
QString NestedText(QObject* component, const char* path) {
  QObject* nested = nullptr;
  if (const Target t = Resolve(component, path); t.object) nested = t.property.read(t.object).value<QObject*>();
  if (!nested) return {};
  const QJsonObject json = NestedJson(*nested);
  return json.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

QWidget* FormRoot(const QWidget* anchor) {
  if (g_designer && g_designer->form_root)
    if (QWidget* main = g_designer->form_root(anchor)) return main;
  return anchor->window();
}

}  // namespace

ComponentHost::DesignTimeScope::DesignTimeScope() : previous_(t_designing) { t_designing = true; }
ComponentHost::DesignTimeScope::~DesignTimeScope() { t_designing = previous_; }

void ComponentHost::SetDesignerServices(const DesignerServices* services) { g_designer = services; }

ComponentHost::ComponentHost(QWidget* parent, const char* class_name)
    : QWidget(parent), class_name_(QLatin1String(class_name)), designing_(t_designing) {
  setToolTip(class_name_);
  if (forms::ComponentFactory create = forms::FindComponentClass(class_name_)) {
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
      component_ = create(this);
    }
  }
  if (component_) {
    connect(this, &QObject::objectNameChanged, component_.data(), [this](const QString& name) {
      if (component_) component_->setObjectName(name);
    });
    // The form's values are only remembered until the form is finished.
    component_->BeginLoading();
    if (designing_) {
      QTimer::singleShot(0, this, [this] { gui::Guarded([this] { FinishLoading(FormRoot(this)); }); });
    }
  }
  // A rename in the designer is followed by the references that named the
  // host: a form never keeps a link to a name that is gone.
  if (designing_) connect(this, &QObject::objectNameChanged, this, [this](const QString& name) { FollowRename(name); });
  // At run time the host is a holder only: it never shows.
  if (!designing_) setVisible(false);
}

void ComponentHost::FollowRename(const QString& name) {
  const QString old = std::exchange(known_name_, name);
  if (old.isEmpty() || old == name) return;
  QList<ComponentHost*> hosts;
  QWidget* root = FormRoot(this);
  if (auto* host = qobject_cast<ComponentHost*>(root)) hosts << host;
  hosts << root->findChildren<ComponentHost*>();
  for (ComponentHost* host : hosts) {
    if (host == this) continue;
    for (auto it = host->references_.cbegin(); it != host->references_.cend(); ++it) {
      if (it.value() != old) continue;
      // After the designer's own rename command, through its form cursor
      // (the property sheet and the saved form follow).
      QTimer::singleShot(0, host, [host, property = it.key().toLatin1(), old, name] {
        if (host->references_.value(QLatin1String(property)) != old) return;  // changed meanwhile
        if (g_designer && g_designer->write_property) {
          g_designer->write_property(host, property.constData(), name);
        } else {
          host->setProperty(property.constData(), name);
        }
      });
    }
  }
}

ComponentHost::~ComponentHost() {
  // The component goes first, while the host is still whole, so that its
  // removal notices reach the other components of the form.
  delete component_.data();
}

QSize ComponentHost::sizeHint() const { return QSize(28, 28); }

void ComponentHost::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.setBrush(palette().color(QPalette::Button));
  painter.drawRect(box);
  if (!g_designer || !g_designer->palette_icon) return;
  const QPixmap icon = g_designer->palette_icon(class_name_).pixmap(QSize(24, 24));
  painter.drawPixmap(QRect(QPoint(0, 0), icon.size() / icon.devicePixelRatio()).translated(
                         (width() - 24) / 2, (height() - 24) / 2),
                     icon);
}

template <class F>
void ComponentHost::Apply(F&& setter) {
  if (designing_) {
    gui::Guarded(std::forward<F>(setter));
  } else {
    std::forward<F>(setter)();
  }
}

QVariant ComponentHost::Get(const char* path) const {
  if (!component_) return kept_.value(QLatin1String(path));
  const Target t = Resolve(component_, path);
  return t.object ? t.property.read(t.object) : QVariant();
}

void ComponentHost::Write(const char* path, const QVariant& value) {
  const Target t = component_ ? Resolve(component_, path) : Target{};
  if (!t.object) {
    kept_.insert(QLatin1String(path), value);
    return;
  }
  QVariant v = value;
  if (!v.convert(t.property.metaType()) || !t.property.write(t.object, v))
    Fail(QStringLiteral("%1.%2: the value cannot be set.").arg(objectName(), QLatin1String(path)));
}

void ComponentHost::Set(const char* path, const QVariant& value) {
  Apply([&] { Write(path, value); });
}

void ComponentHost::ShowComponentValue(const char* property) {
  if (!designing_) return;
  // Not inside the designer's own property command, which is still
  // setting the value the component did not take.
  QTimer::singleShot(0, this, [this, name = QByteArray(property)] {
    const QVariant shown = this->property(name.constData());
    if (g_designer && g_designer->write_property) g_designer->write_property(this, name.constData(), shown);
  });
}

std::optional<QString> ComponentHost::TypedText(const char* path) const {
  if (const auto typed = typed_.constFind(QLatin1String(path)); typed != typed_.cend()) return *typed;
  return std::nullopt;
}

void ComponentHost::SetText(const char* property, const char* path, const QString& text,
                            QString (*shown)(const QString&)) {
  const QString key = QLatin1String(path);
  // The component's own value, written back into the property after a
  // refusal: the component has it already.
  if (t_showing.host == this && t_showing.path == key) return;
  // Typed in a property editor (a text at every key): taken once the
  // editing is finished, so that a text refused then leaves the component
  // with the value it had before the editing, not with one typed on the way.
  const QString where = objectName() + QLatin1Char('.') + QLatin1String(property);
  auto take = [this, key, text, shown, name = QByteArray(property)] {
    if (typed_.value(key) != text) return;  // replaced meanwhile
    typed_.remove(key);
    const QByteArray latin = key.toLatin1();
    std::exception_ptr reason;
    try {
      Write(latin.constData(), text);
    } catch (...) {
      reason = std::current_exception();
    }
    if (!reason) return;
    {
      // The property shows the component's value again, written through
      // the designer's form cursor (one undo step from the typed text).
      const QVariant shown = this->property(name.constData());
      ShowingScope showing(this, key);
      if (g_designer && g_designer->write_property) {
        g_designer->write_property(this, name.constData(), shown);
      } else {
        setProperty(name.constData(), shown);
      }
    }
    FailRefused(reason, objectName() + QLatin1Char('.') + QLatin1String(name), text, shown);
  };
  if (designing_ && component_ && CheckWhenEdited(key, text, take)) {
    typed_.insert(key, text);
    return;
  }
  typed_.remove(key);
  edited_checks_.remove(key);
  Apply([&] {
    try {
      Write(path, text);
    } catch (...) {
      if (!designing_) throw;
      FailRefused(std::current_exception(), where, text, shown);
    }
  });
}

int ComponentHost::ReadEnum(const char* path) const {
  if (!component_) return kept_.value(QLatin1String(path)).toInt();
  const Target t = Resolve(component_, path);
  return t.object ? t.property.read(t.object).toInt() : 0;
}

void ComponentHost::WriteEnum(const char* path, const QMetaEnum& type, int value) {
  Apply([&] {
    const QString where = objectName() + QLatin1Char('.') + QLatin1String(path);
    bool named = type.valueToKey(value) != nullptr;
    if (type.isFlag()) {
      int bits = 0;
      for (int i = 0; i < type.keyCount(); ++i) bits |= type.value(i);
      named = (value & ~bits) == 0;
    }
    if (!named) {
      Fail(QStringLiteral("%1: %2 is no value of %3; %4.")
               .arg(where, QString::number(value), QLatin1String(type.name()), kavrel::detail::EnumValuesTaken(type)));
    }
    const Target t = component_ ? Resolve(component_, path) : Target{};
    if (!t.object) {
      kept_.insert(QLatin1String(path), value);
      return;
    }
    if (!t.property.write(t.object, value)) Fail(QStringLiteral("%1: the value cannot be set.").arg(where));
  });
}

void ComponentHost::WriteEnumKeys(const char* path, const QMetaEnum& type, const QString& keys) {
  if (keys.trimmed().isEmpty()) return;  // keeps the value
  bool parsed = false;
  int value = 0;
  Apply([&] {
    value = KeysToValue(type, keys, objectName() + QLatin1Char('.') + QLatin1String(path));
    parsed = true;
  });
  if (parsed) WriteEnum(path, type, value);
}

QString ComponentHost::GetNested(const char* path) const {
  const QString key = QLatin1String(path);
  if (!component_) return kept_.value(key).toString();
  if (const auto typed = typed_.constFind(key); typed != typed_.cend()) return *typed;
  return NestedText(component_, path);
}

void ComponentHost::SetNested(const char* path, const QString& text) {
  const QString key = QLatin1String(path);
  Apply([&] {
    QObject* nested = nullptr;
    if (const Target t = component_ ? Resolve(component_, path) : Target{}; t.object)
      nested = t.property.read(t.object).value<QObject*>();
    if (!nested) {
      kept_.insert(key, text);
      return;
    }
    const QString where = objectName() + QLatin1Char('.') + key;
    QList<NestedWrite> writes;
    try {
      PlanNested(*nested, ParseNested(text, where), where, writes);
    } catch (const EKavrelExceptionQM&) {
      // Typed in a property editor: kept as it is typed, the component
      // keeps its value; refused once the editing is finished unless it has
      // become valid by then.
      auto refuse = [this, key, text] {
        if (typed_.value(key) != text || !component_) return;  // replaced meanwhile
        const QByteArray latin = key.toLatin1();
        std::exception_ptr reason;
        try {
          const QString where = objectName() + QLatin1Char('.') + key;
          const Target t = Resolve(component_, latin.constData());
          QList<NestedWrite> unused;
          if (QObject* object = t.object ? t.property.read(t.object).value<QObject*>() : nullptr)
            PlanNested(*object, ParseNested(text, where), where, unused);
        } catch (...) {
          reason = std::current_exception();
        }
        // The property shows the component's value again, written through
        // the designer's form cursor (one undo step from the typed text).
        // The host's property is the path without its dots
        // ("Params.DataFormat" is ParamsDataFormat).
        QString property = key;
        property.remove(QLatin1Char('.'));
        const QByteArray name = property.toLatin1();
        const QString shown = NestedText(component_, latin.constData());
        if (g_designer && g_designer->write_property) {
          g_designer->write_property(this, name.constData(), shown);
        } else {
          setProperty(name.constData(), shown);
        }
        typed_.remove(key);
        if (reason) std::rethrow_exception(reason);
      };
      if (designing_ && CheckWhenEdited(key, text, refuse)) {
        typed_.insert(key, text);
        return;
      }
      typed_.remove(key);
      throw;
    }
    typed_.remove(key);
    edited_checks_.remove(key);
    ApplyNested(writes);
  });
}

void ComponentHost::SetReference(const char* property, const QString& name) {
  const QString key = QLatin1String(property);
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    references_.remove(key);
  } else {
    references_.insert(key, trimmed);
  }
  // At run time the names are resolved once the whole form exists; in the
  // designer a name takes effect as soon as its host is there. A name that
  // fits no component of the form is taken all the same (its component
  // may come later) but warned about: at once, or once its typing is
  // finished. A form being read is not checked: its hosts are still made.
  if (!designing_) return;
  Apply([&] { ResolveReference(key, trimmed, false); });
  if (!component_ || component_->IsLoading() || ReferenceProblem(key, trimmed).isEmpty()) return;
  auto warn = [this, key, trimmed] {
    if (references_.value(key) != trimmed) return;
    const QString problem = ReferenceProblem(key, trimmed);
    if (!problem.isEmpty()) gui::Gui().Ask(gui::Severity::Warning, key, problem, gui::Buttons::Ok, gui::Answer::Ok);
  };
  if (!CheckWhenEdited(key, name, warn)) gui::Guarded(warn);
}

QString ComponentHost::ReferenceProblem(const QString& property, const QString& name) const {
  if (!component_ || name.isEmpty()) return {};
  const int index = component_->metaObject()->indexOfProperty(property.toLatin1().constData());
  if (index < 0) return {};
  const QMetaObject* wanted = component_->metaObject()->property(index).metaType().metaObject();
  const QString where = objectName() + QLatin1Char('.') + property;
  const ComponentHost* host = FindOnForm(this, name);
  if (!host) return QStringLiteral("%1: there is no component named %2 on this form.").arg(where, data::QuotedQText(name));
  const QObject* target = host->Component();
  if (!target) return QStringLiteral("%1: %2 has no %3 component.").arg(where, data::QuotedQText(name), host->ComponentClassName());
  if (wanted && !target->metaObject()->inherits(wanted)) {
    QString expected = QLatin1String(wanted->className());
    expected = expected.mid(expected.lastIndexOf(QLatin1Char(':')) + 1);
    return QStringLiteral("%1: %2 is a %3, not a %4.").arg(where, data::QuotedQText(name), host->ComponentClassName(), expected);
  }
  return {};
}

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
      Fail(QStringLiteral("%1.%2: there is no component named %3.").arg(objectName(), property, data::QuotedQText(name)));
  }
  if (p.read(component_).value<QObject*>() == target) return;
  // A null reference is written as a null of the property's own type: a
  // null QObject* does not convert to it.
  if (!p.write(component_, target ? QVariant::fromValue(target) : QVariant(p.metaType())))
    Fail(QStringLiteral("%1.%2: the reference cannot be set.").arg(objectName(), property));
}

void ComponentHost::ResolveReferences() {
  for (auto it = references_.cbegin(); it != references_.cend(); ++it)
    ResolveReference(it.key(), it.value(), !designing_);
}

bool ComponentHost::CheckWhenEdited(const QString& property, const QString& text, std::function<void()> check) {
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!editor || editor->text() != text || isAncestorOf(editor)) return false;
  edited_checks_.insert(property, {editor, std::move(check)});
  editor->installEventFilter(this);  // once: installing again replaces it
  return true;
}

bool ComponentHost::eventFilter(QObject* watched, QEvent* event) {
  bool finished = false;
  if (event->type() == QEvent::FocusOut) {
    // A popup (the editor's own menu, a completer) does not end the editing.
    finished = static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    finished = key == Qt::Key_Return || key == Qt::Key_Enter;
  }
  if (finished) {
    // After the event: a check may open a message box.
    QTimer::singleShot(0, this, [this, editor = QPointer<QObject>(watched)] { RunEditedChecks(editor); });
  }
  return QWidget::eventFilter(watched, event);
}

void ComponentHost::RunEditedChecks(QObject* editor) {
  // The checks of this editor, and of editors gone meanwhile.
  QList<std::function<void()>> due;
  for (auto it = edited_checks_.begin(); it != edited_checks_.end();) {
    if (it->editor == editor || it->editor.isNull()) {
      due << std::move(it->check);
      it = edited_checks_.erase(it);
    } else {
      ++it;
    }
  }
  if (editor && std::none_of(edited_checks_.cbegin(), edited_checks_.cend(),
                             [editor](const EditedCheck& c) { return c.editor == editor; }))
    editor->removeEventFilter(this);
  for (const std::function<void()>& check : due) gui::Guarded(check);
}

ComponentHost* ComponentHost::FindOnForm(const QWidget* anchor, const QString& name) {
  if (name.isEmpty()) return nullptr;
  QWidget* root = FormRoot(anchor);
  if (auto* host = qobject_cast<ComponentHost*>(root); host && host->objectName() == name) return host;
  for (ComponentHost* host : root->findChildren<ComponentHost*>())
    if (host->objectName() == name) return host;
  return nullptr;
}

void FinishLoading(QWidget* form) {
  // Hosts are matched by class name: a QUiLoader form's hosts may come from
  // another copy of this library than the one linked here.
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
