// The design-time face of a non-visual component: a small widget that a
// form designer can place on a form. It shows the component's palette icon
// while the form is designed and stays hidden at run time, owns one
// component (its QObject child) and publishes the component's stored
// properties under the same names, so that a .ui form keeps them:
//   - plain values (texts, Booleans, numbers, text lists) as they are;
//   - enumerations and sets as their key names ("ftTransactionalQM",
//     "ipIn|ipOut");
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
// Active and Prepared apply after the connections they need. A host whose component class is not built, or whose component
// could not be created, keeps the values it is given.
//
// Threads: the GUI thread only.
#ifndef KAVREL_DESIGNER_COMPONENT_HOST_H
#define KAVREL_DESIGNER_COMPONENT_HOST_H

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "kavrel/components/component.h"

namespace kavrel::designer {

class ComponentHost : public QWidget {
  Q_OBJECT
 public:
  ~ComponentHost() override;

  // The component class this host carries ("TKavrelvFunctionQM").
  QString ComponentClassName() const { return class_name_; }
  // The component; null when its class is not built into this library or
  // its creation failed while designing.
  kavrel::Component* Component() const { return component_; }
  bool IsDesigning() const { return designing_; }

  // The name a reference property holds ("" when none).
  QString ReferenceName(const char* property) const { return references_.value(QLatin1String(property)); }
  // Points every reference of this host's component at the component of
  // the host of that name on the same form (or at none when there is no
  // such host). Throws EKavrelExceptionQM when a name names no host at run
  // time.
  // Invokable by name, so that FinishLoading also reaches hosts that a
  // QUiLoader made through the plugin's own copy of this class.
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

 protected:
  ComponentHost(QWidget* parent, const char* class_name);

  // Property access by path ("Params.ConnectionString"): the component's
  // value, or the kept one without component.
  QVariant Get(const char* path) const;
  void Set(const char* path, const QVariant& value);
  // Enumerations and sets as key names.
  QString GetKey(const char* path) const;
  void SetKey(const char* path, const QString& keys);
  // A nested object as JSON of its non-default properties.
  QString GetNested(const char* path) const;
  void SetNested(const char* path, const QString& json);
  // Reference properties: the name is kept and resolved when it can be.
  QString GetReference(const char* property) const { return ReferenceName(property); }
  void SetReference(const char* property, const QString& name);

  void paintEvent(QPaintEvent* event) override;

 private:
  // Runs a setter: exceptions propagate at run time and are shown while
  // designing.
  template <class F>
  void Apply(F&& setter);
  void ResolveReference(const QString& property, const QString& name, bool strict);

  QString class_name_;
  bool designing_;
  QPointer<kavrel::Component> component_;
  QVariantHash kept_;                 // values without component
  QHash<QString, QString> references_;  // property -> host name
};

// Phase two of a run-time .ui form (compiled by uic or read by QUiLoader):
// resolves the references of every host under `form` and runs the loaded()
// step of their components (connection components first). Throws what
// resolving or loading throws; every component has run loaded() by then.
void FinishLoading(QWidget* form);

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_COMPONENT_HOST_H
