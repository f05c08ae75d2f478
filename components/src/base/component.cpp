/*
 * Base of the components: a state bit set marks a component as designing or loading, and free
 * notifications tell the components that registered with another one when that one is destroyed.
 * Designing is decided once, at construction, from the thread-local flag that DesigningScope
 * raises or from an owner that is a designing Component. loaded clears the loading and reading
 * bits.
 */
#include "kavrel/components/component.h"

#include <QJsonValue>
#include <QMetaProperty>

namespace kavrel {

namespace {
// Thread-local, so a scope open on one thread does not mark components built on another.
thread_local bool t_designing = false;
}  // namespace

bool Persistent::IsStored(const QMetaProperty&) const { return true; }

QVariant Persistent::StoredValue(const QMetaProperty& property) const { return property.read(this); }

bool Persistent::ReadDefinedProperty(const QString&, const QJsonValue&) { return false; }

Component::Component(QObject* owner) : Persistent(owner) {
  auto* owning = qobject_cast<Component*>(owner);
  if (t_designing || (owning && owning->IsDesigning())) state_ |= csDesigning;
}

Component::~Component() {
  BeginDestroy();
  SendFreeNotifications();
}

void Component::SetDesigning(bool value) {
  if (value) {
    state_ |= csDesigning;
  } else {
    state_ &= ~static_cast<unsigned>(csDesigning);
  }
}

void Component::loaded() { state_ &= ~static_cast<unsigned>(csLoading | csReading); }

// Adds this to other's list, so other's destruction calls this->Notification; a null other, this
// itself and a second registration are ignored.
void Component::FreeNotification(Component* other) {
  if (!other || other == this) return;
  for (const QPointer<Component>& known : other->notified_)
    if (known == this) return;
  other->notified_.append(QPointer<Component>(this));
}

void Component::RemoveFreeNotification(Component* other) {
  if (!other) return;
  other->notified_.removeIf([this](const QPointer<Component>& p) { return p.isNull() || p == this; });
}

void Component::Notification(Component*) {}

void Component::SendFreeNotifications() {
  // Taken out first: a notified component may unregister itself meanwhile.
  const QList<QPointer<Component>> notified = std::move(notified_);
  notified_.clear();
  for (const QPointer<Component>& component : notified)
    if (component) component->Notification(this);
}

Component::DesigningScope::DesigningScope() : previous_(t_designing) { t_designing = true; }

Component::DesigningScope::~DesigningScope() { t_designing = previous_; }

}  // namespace kavrel
