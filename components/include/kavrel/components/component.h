// The component base of the Qt layers.
//
// Persistent: a QObject whose published properties (Q_PROPERTY) the form
// store writes and reads. It carries the hooks of streaming: whether a
// property is stored at all (IsStored), the value written for it
// (StoredValue) and the reader of older property names that are read and
// never written (ReadDefinedProperty). Defaults are declared per class with
// Q_CLASSINFO("Kavrel.Default.<Property>", "<JSON value>"); a property equal
// to its default is not written.
//
// Component: a Persistent owned by its QObject parent, with the states of
// the component framework:
//   - designing: the component lives in a form designer. Known from its
//     construction on: inherited from a designing owner, or set for
//     everything created inside a DesigningScope;
//   - loading: from the creation by the form store (or the .ui path) until
//     loaded() has run; values such as Active and Prepared read meanwhile
//     are only remembered;
//   - reading: while the form store sets the stored properties and resolves
//     references (a part of loading);
//   - destroying: from the start of the most derived destructor's work on.
// Free notification: a component that keeps a pointer to another one asks
// it with FreeNotification; when that one is destroyed, Notification runs
// on the asker while the destroyed one is still whole enough to be
// unregistered from (see SendFreeNotifications).
//
// Threads: components belong to the GUI thread.
#ifndef KAVREL_COMPONENTS_COMPONENT_H
#define KAVREL_COMPONENTS_COMPONENT_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <atomic>
#include <exception>
#include <functional>

#include "kavrel/core/exceptions.h"

class QJsonValue;
class QMetaProperty;

namespace kavrel {

// Events of the components: the component is the sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;
// Error events of the components (the error-action protocol): a handler
// may set AErrAction to eaSilence or eaReRaise.
using TKavrelvErrorEventQM =
    std::function<void(QObject* Sender, const std::exception& E, TKavrelErrorActionQM& AErrAction)>;

class Persistent : public QObject {
  Q_OBJECT
 public:
  explicit Persistent(QObject* parent = nullptr) : QObject(parent) {}

  // Whether the form store writes this published property (besides the
  // default rule). The "stored" function of a property.
  virtual bool IsStored(const QMetaProperty& property) const;
  // The value written for a stored property; the property's value here.
  virtual QVariant StoredValue(const QMetaProperty& property) const;
  // Reads a property that is not published (an older name): true when it
  // was taken. The form store reports any other unknown name as an error.
  virtual bool ReadDefinedProperty(const QString& name, const QJsonValue& value);
};

class Component : public Persistent {
  Q_OBJECT
 public:
  enum StateFlag : unsigned {
    csLoading = 0x1,
    csReading = 0x2,
    csDesigning = 0x4,
    csDestroying = 0x8,
  };

  // Owner: the QObject parent, which frees the component with itself.
  explicit Component(QObject* owner = nullptr);
  ~Component() override;

  QObject* Owner() const { return parent(); }
  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  unsigned ComponentState() const { return state_.load(); }
  bool IsLoading() const { return state_.load() & csLoading; }
  bool IsReading() const { return state_.load() & csReading; }
  bool IsDesigning() const { return state_.load() & csDesigning; }
  // Read also by handlers on a server connection's worker thread.
  bool IsDestroying() const { return state_.load() & csDestroying; }
  void SetDesigning(bool value);

  // Loading steps, called by the form store and the .ui path:
  // BeginLoading (loading and reading), EndReading once every property and
  // reference is set, then loaded().
  void BeginLoading() { state_ |= csLoading | csReading; }
  void EndReading() { state_ &= ~static_cast<unsigned>(csReading); }
  // The Loaded step: the component leaves the loading state here.
  // Overrides call the inherited loaded() first, then apply what they
  // remembered while loading.
  virtual void loaded();
  // Connection components are loaded before the others, so that a
  // component stored before its connection still finds it open.
  virtual bool LoadsFirst() const { return false; }

  // Asks `other` to call Notification(other) on this component when it is
  // destroyed. Asking twice is asking once.
  void FreeNotification(Component* other);
  void RemoveFreeNotification(Component* other);

  // Everything created on this thread while a scope lives is designing.
  class DesigningScope {
   public:
    DesigningScope();
    ~DesigningScope();
    DesigningScope(const DesigningScope&) = delete;
    DesigningScope& operator=(const DesigningScope&) = delete;

   private:
    bool previous_;
  };

 protected:
  // `component` is being destroyed; it is no longer usable afterwards.
  virtual void Notification(Component* component);
  // Marks the component as being destroyed. Destructors that do work call
  // it first (a base destructor runs too late to tell the others).
  void BeginDestroy() { state_ |= csDestroying; }
  // Tells every component that asked for free notification. A destructor
  // calls it before it frees what those components unregister from; the
  // base destructor calls it for classes that need nothing earlier.
  void SendFreeNotifications();

 private:
  std::atomic<unsigned> state_{0};
  QList<QPointer<Component>> notified_;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_COMPONENT_H
