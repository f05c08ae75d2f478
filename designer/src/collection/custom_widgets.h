// The plugin's custom-widget collection: one custom widget per entry of the
// component table, in palette order. A form designer calls initialize()
// with its core before it creates widgets: from then on the widgets are
// made in the designing state, the hosts are given the designer's
// services (ComponentHost::SetDesignerServices) and their task menus are
// registered with the designer's extension manager. Without initialize()
// (a form read at run time by QUiLoader) the hosts are made for run time.
#ifndef KAVREL_DESIGNER_COLLECTION_CUSTOM_WIDGETS_H
#define KAVREL_DESIGNER_COLLECTION_CUSTOM_WIDGETS_H

#include <QObject>
#include <QPointer>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "collection/component_table.h"

class QDesignerFormEditorInterface;

namespace kavrel::designer {

class ComponentWidget : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)
 public:
  ComponentWidget(const ComponentClass& entry, QObject* parent);

  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return !core_.isNull(); }
  void initialize(QDesignerFormEditorInterface* core) override;
  QString domXml() const override;

 private:
  const ComponentClass& entry_;
  QPointer<QDesignerFormEditorInterface> core_;
};

class ComponentCollection : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
 public:
  explicit ComponentCollection(QObject* parent = nullptr);
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return widgets_; }

 private:
  QList<QDesignerCustomWidgetInterface*> widgets_;
};

// Registers the hosts' task menus with the core's extension manager (once
// per extension manager).
void RegisterTaskMenus(QDesignerFormEditorInterface* core);

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_COLLECTION_CUSTOM_WIDGETS_H
