// Task menus of the component hosts in a form designer: the property
// editors ("Alias File...", "Alias Name...", "Table Name...") and the
// function component's "Execute" verb. Each action runs through the GUI
// services' guard: a failure shows in a message box and never reaches the
// designer.
#ifndef KAVREL_DESIGNER_TASKMENU_TASK_MENU_H
#define KAVREL_DESIGNER_TASKMENU_TASK_MENU_H

#include <QExtensionFactory>
#include <QObject>
#include <QPointer>
#include <QtDesigner/QDesignerTaskMenuExtension>

class QAction;

namespace kavrel::designer {

class ComponentHost;

class HostTaskMenu : public QObject, public QDesignerTaskMenuExtension {
  Q_OBJECT
  Q_INTERFACES(QDesignerTaskMenuExtension)
 public:
  HostTaskMenu(ComponentHost* host, QObject* parent);

  QAction* preferredEditAction() const override { return preferred_; }
  QList<QAction*> taskActions() const override { return actions_; }

  // The task actions a host of this component class offers, by text.
  static QStringList ActionTexts(const QString& class_name);

 private:
  QPointer<ComponentHost> host_;
  QList<QAction*> actions_;
  QAction* preferred_ = nullptr;
};

class TaskMenuFactory : public QExtensionFactory {
  Q_OBJECT
 public:
  explicit TaskMenuFactory(QExtensionManager* parent) : QExtensionFactory(parent) {}

 protected:
  QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_TASKMENU_TASK_MENU_H
