// The design-time face of a non-visual component: a small widget that a
// form designer can place on a form. It shows the component's palette icon
// while the form is designed and stays hidden at run time, owns one
// component (its QObject child) and publishes the component's stored
// properties under the same names, so that a .ui form keeps them:
//   - plain values (texts, Booleans, numbers, text lists) as they are;
//   - enumerations and sets with the component's own enumeration types, so
//     that a form designer offers their keys (a list, or check boxes for a
//     set) and a .ui form keeps them as key names; the text setters beside
//     them read forms that keep them as text ("ipIn|ipOut");
//   - references to other components (Connection, Func) as the object name
//     of the other component's host on the same form;
//   - nested objects (DataFormat, CommandLine) as compact JSON of their
//     non-default properties;
//   - the client connection's Params as its stored connection string, which
//     never holds the password.
//
// Run time (a form compiled by uic or read by QUiLoader): the component is
// created in the loading state, so Active and Prepared set from the form
// are only remembered. Once the form exists the application connects its
// event handlers and calls FinishLoading(form): references are resolved by
// name, then the components' loaded() step runs (connections first), which
// opens and prepares what the form asks for.
//
// Design time: the component is in the designing state; a failure of a
// property setter is shown in a message box instead of leaving the
// designer. A form that the designer reads is finished the same way once
// the designer is idle again (the hosts of the form exist by then), so
// Active and Prepared apply after the connections they need. A host whose
// component class is not registered (forms::RegisterComponentClass), or
// whose component could not be created, keeps the values it is given.
//
// The hosts belong to the runtime library, so that a program builds a form
// compiled by uic without the form designer's libraries; what only the
// designer gives (its form windows, the palette pictures, undoable property
// writes) the designer plugin hands in as DesignerServices.
//
// Threads: the GUI thread only.
#ifndef KAVREL_DESIGNER_COMPONENT_HOST_H
#define KAVREL_DESIGNER_COMPONENT_HOST_H

#include <QHash>
#include <QMetaEnum>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>

#include "kavrel/components/component.h"

class QIcon;

namespace kavrel::designer {

class ComponentHost : public QWidget {
  Q_OBJECT
 public:
  ~ComponentHost() override;

  // The component class this host carries ("TKavrelvFunctionQM").
  QString ComponentClassName() const { return class_name_; }
  // The component; null when its class is not registered or its creation
  // failed while designing.
  kavrel::Component* Component() const { return component_; }
  bool IsDesigning() const { return designing_; }

  // The name a reference property holds ("" when none).
  QString ReferenceName(const char* property) const { return references_.value(QLatin1String(property)); }
  // Points every reference of this host's component at the component of
  // the host of that name on the same form (or at none when there is no
  // such host). Throws EKavrelExceptionQM when a name names no host at run
  // time.
  // Invokable by name, so that FinishLoading also reaches hosts of another
  // copy of this class (a QUiLoader form made through a plugin built on
  // another copy of the runtime library).
  Q_INVOKABLE void ResolveReferences();
  // The host of the given object name on the form of `anchor`, or null.
  static ComponentHost* FindOnForm(const QWidget* anchor, const QString& name);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // While one lives, hosts created on this thread are designing (the
  // plugin creates its widgets inside one when a form designer uses it).
  class DesignTimeScope {
   public:
    DesignTimeScope();
    ~DesignTimeScope();
    DesignTimeScope(const DesignTimeScope&) = delete;
    DesignTimeScope& operator=(const DesignTimeScope&) = delete;

   private:
    bool previous_;
  };

  // What a form designer adds to the hosts it designs; each may be null.
  // Without them a host's form is its window, it paints a plain box, and
  // a value it corrects is written straight into its property.
  struct DesignerServices {
    // The main container of the designer form that holds `host`, or null.
    QWidget* (*form_root)(const QWidget* host);
    // The palette picture of a component class.
    QIcon (*palette_icon)(const QString& class_name);
    // Writes a property of `host` as the designer's property editor does
    // (one undo step, the form marked changed).
    void (*write_property)(ComponentHost* host, const char* name, const QVariant& value);
  };
  // Installed by the designer plugin (not owned; null removes them).
  static void SetDesignerServices(const DesignerServices* services);

 protected:
  ComponentHost(QWidget* parent, const char* class_name);

  // Property access by path ("Params.ConnectionString"): the component's
  // value, or the kept one without component.
  QVariant Get(const char* path) const;
  void Set(const char* path, const QVariant& value);
  // While designing: the designer's property sheet shows the component's
  // value of `property` again (after the event in hand), where the
  // component did not take the value set.
  void ShowComponentValue(const char* property);
  // Enumerations and sets (E: a Q_ENUM or Q_FLAG type). A value that no
  // key of E names is refused.
  template <class E>
  E GetEnum(const char* path) const {
    const int value = ReadEnum(path);
    if constexpr (std::is_enum_v<E>) {
      return static_cast<E>(value);
    } else {
      return E::fromInt(value);
    }
  }
  template <class E>
  void SetEnum(const char* path, E value) {
    if constexpr (std::is_enum_v<E>) {
      WriteEnum(path, QMetaEnum::fromType<E>(), static_cast<int>(value));
    } else {
      WriteEnum(path, QMetaEnum::fromType<E>(), value.toInt());
    }
  }
  // The same by key names ("ipIn|ipOut"), as a form keeps them that was
  // written while these properties were texts; blank keeps the value.
  template <class E>
  void SetEnumKeys(const char* path, const QString& keys) {
    WriteEnumKeys(path, QMetaEnum::fromType<E>(), keys);
  }
  // A nested object as JSON of its non-default properties.
  QString GetNested(const char* path) const;
  void SetNested(const char* path, const QString& json);
  // A text the component refuses while it is not whole yet (a connection
  // string whose double quote is still open). Typed in a property editor,
  // which sets it at every key, it is kept as typed (TypedText) and taken
  // once the editing is finished; a text refused then is refused once, with
  // the component's message, the component keeps the value it had before
  // the editing and the host's `property` shows that value again. Set
  // otherwise (a form read, an undo, a paste) it is taken or refused at
  // once. While designing, the message of a refusal names the property and
  // quotes the refused text whole, so that it can be copied from there (the
  // property sheet shows the component's value again): as `shown` gives it
  // (a text that may hold a password, masked), or as it is.
  void SetText(const char* property, const char* path, const QString& text,
               QString (*shown)(const QString&) = nullptr);
  // The text typed for `path` that the component has not taken (yet).
  std::optional<QString> TypedText(const char* path) const;
  // Reference properties: the name is kept and resolved when it can be.
  QString GetReference(const char* property) const { return ReferenceName(property); }
  void SetReference(const char* property, const QString& name);

  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a setter: exceptions propagate at run time and are shown while
  // designing.
  template <class F>
  void Apply(F&& setter);
  // Whether `name` names a component on the form that fits `property`;
  // the reason when not.
  QString ReferenceProblem(const QString& property, const QString& name) const;
  void ResolveReference(const QString& property, const QString& name, bool strict);
  // Writes the component's property at `path` (kept without component);
  // throws what the setter throws.
  void Write(const char* path, const QVariant& value);
  int ReadEnum(const char* path) const;
  void WriteEnum(const char* path, const QMetaEnum& type, int value);
  void WriteEnumKeys(const char* path, const QMetaEnum& type, const QString& keys);
  // When `text` comes from a line edit the user is typing in (it has the
  // focus and holds this text), `check` runs once the editing is finished
  // (Return, or the focus leaves it) and true is returned; a later text for
  // the same property replaces the check. Else false.
  bool CheckWhenEdited(const QString& property, const QString& text, std::function<void()> check);
  void RunEditedChecks(QObject* editor);
  // While designing: the references of the form's hosts that named this
  // host by its old name name it by `name` from now on.
  void FollowRename(const QString& name);

  QString class_name_;
  bool designing_;
  QPointer<kavrel::Component> component_;
  QVariantHash kept_;                 // values without component
  QHash<QString, QString> references_;  // property -> host name
  QString known_name_;                  // the object name before a rename
  QHash<QString, QString> typed_;       // texts typed and not valid yet, by path
  struct EditedCheck {
    QPointer<QObject> editor;
    std::function<void()> check;
  };
  QHash<QString, EditedCheck> edited_checks_;  // by property
};

// Phase two of a run-time .ui form (compiled by uic or read by QUiLoader):
// resolves the references of every host under `form` and runs the loaded()
// step of their components (connection components first). Throws what
// resolving or loading throws; every component has run loaded() by then.
void FinishLoading(QWidget* form);

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_COMPONENT_HOST_H
