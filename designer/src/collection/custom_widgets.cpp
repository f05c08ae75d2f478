/*
 * Provides the Designer plugin collection: ComponentCollection makes one ComponentWidget per
 * component table entry, and each widget reports that entry's palette data and creates hosts
 * through its create_host factory. initialize() stores the designer core, installs the designer
 * services for all hosts and registers the task menus once per extension manager. After that,
 * createWidget makes hosts in the designing state; before it, as when QUiLoader reads a form at
 * run time, hosts are made for run time.
 */
#include "collection/custom_widgets.h"

#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QExtensionManager>
#include <QPointer>

#include "kavrel/designer/component_host.h"
#include "taskmenu/editors.h"
#include "taskmenu/task_menu.h"

namespace kavrel::designer {
namespace {

QWidget* DesignerFormRoot(const QWidget* host) {
  QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(const_cast<QWidget*>(host));
  // Null for a widget that is not inside a designer form window.
  return form ? form->mainContainer() : nullptr;
}

// A static object, so the address handed to SetDesignerServices stays valid as long as the plugin
// is loaded.
const ComponentHost::DesignerServices kDesignerServices{&DesignerFormRoot, &PaletteIcon, &WriteProperty};

}  // namespace

ComponentWidget::ComponentWidget(const ComponentClass& entry, QObject* parent) : QObject(parent), entry_(entry) {}

QString ComponentWidget::name() const { return QLatin1String(entry_.host_class); }
QString ComponentWidget::group() const { return PaletteGroup(); }
QString ComponentWidget::toolTip() const { return QLatin1String(entry_.tool_tip); }
QString ComponentWidget::whatsThis() const {
  return QStringLiteral("%1: %2. Not shown at run time.").arg(QLatin1String(entry_.class_name), toolTip());
}
QString ComponentWidget::includeFile() const { return HostsHeader(); }
QIcon ComponentWidget::icon() const { return PaletteIcon(QLatin1String(entry_.class_name)); }

QWidget* ComponentWidget::createWidget(QWidget* parent) {
  // Without a core, the host is made for run time.
  if (!core_) return entry_.create_host(parent);
  // The scope marks hosts created on this thread as designing until createWidget returns.
  ComponentHost::DesignTimeScope designing;
  return entry_.create_host(parent);
}

void ComponentWidget::initialize(QDesignerFormEditorInterface* core) {
  // A null core, or the core already stored, is ignored, so repeated calls neither reinstall
  // services nor re-register menus.
  if (!core || core == core_) return;
  core_ = core;
  ComponentHost::SetDesignerServices(&kDesignerServices);
  RegisterTaskMenus(core);
}

QString ComponentWidget::domXml() const {
  // displayname: the palette shows the component class, not the host's.
  return QStringLiteral(
             "<ui language=\"c++\" displayname=\"%1\">\n"
             " <widget class=\"%2\" name=\"%3\">\n"
             "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>28</width><height>28</height></rect>"
             "</property>\n"
             " </widget>\n"
             "</ui>\n")
      .arg(QLatin1String(entry_.class_name), QLatin1String(entry_.host_class), QLatin1String(entry_.object_name));
}

ComponentCollection::ComponentCollection(QObject* parent) : QObject(parent) {
  for (const ComponentClass& entry : ComponentClasses()) widgets_ << new ComponentWidget(entry, this);
}

void RegisterTaskMenus(QDesignerFormEditorInterface* core) {
  QExtensionManager* manager = core->extensionManager();
  if (!manager) return;
  // One factory per manager, owned by it: the seven widgets each call this.
  static QList<QPointer<QExtensionManager>> registered;
  // The pointers become null when a manager is destroyed; pruning those stops a later manager at
  // the same address from being wrongly skipped.
  registered.removeAll(nullptr);
  if (registered.contains(manager)) return;
  registered << manager;
  manager->registerExtensions(new TaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
}

}  // namespace kavrel::designer
