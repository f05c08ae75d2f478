/*
 * Gives component hosts their designer task menus from a fixed table of verbs keyed by component
 * class name. The factory makes a menu only for a host whose class has at least one verb. Each
 * action calls its editor with the host under the GUI guard, and does nothing once the host is
 * gone.
 */
#include "taskmenu/task_menu.h"

#include <QAction>

#include "kavrel/components/gui_services.h"
#include "kavrel/designer/component_host.h"
#include "taskmenu/editors.h"

namespace kavrel::designer {
namespace {

// One row per menu entry. run receives the host the menu was made for.
struct Verb {
  const char* class_name;
  const char* text;
  void (*run)(ComponentHost* host);
  bool preferred;  // what a double click on the host runs
};

// The editors and verbs of the component classes.
const Verb kVerbs[] = {
    {"TKavrelvClientConnectionQM", "Alias File...", &EditAliasFileName, false},
    {"TKavrelvClientConnectionQM", "Alias Name...", &EditAliasName, true},
    {"TKavrelvTableQM", "Table Name...", &EditTableName, true},
    // Execute calls a live system: never on a double click.
    {"TKavrelvFunctionQM", "Execute", &ExecuteFunction, false},
};

}  // namespace

HostTaskMenu::HostTaskMenu(ComponentHost* host, QObject* parent) : QObject(parent), host_(host) {
  for (const Verb& verb : kVerbs) {
    // Matches the class name exactly. A class may get several actions, in table order.
    if (host->ComponentClassName() != QLatin1String(verb.class_name)) continue;
    auto* action = new QAction(QString::fromLatin1(verb.text), this);
    auto run = verb.run;
    // host_ is a QPointer, so a deleted host turns the action into a no-op. The function pointer
    // is copied so the lambda does not refer to the table row.
    connect(action, &QAction::triggered, this, gui::GuardedSlot([this, run] {
              if (host_) run(host_);
            }));
    actions_ << action;
    // If several rows were preferred, the last would win; the table marks at most one per class.
    if (verb.preferred) preferred_ = action;
  }
}

QStringList HostTaskMenu::ActionTexts(const QString& class_name) {
  QStringList texts;
  for (const Verb& verb : kVerbs)
    if (class_name == QLatin1String(verb.class_name)) texts << QString::fromLatin1(verb.text);
  return texts;
}

QObject* TaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const {
  // Extension kinds other than task menus get no object from this factory.
  if (iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension))) return nullptr;
  auto* host = qobject_cast<ComponentHost*>(object);
  if (!host || HostTaskMenu::ActionTexts(host->ComponentClassName()).isEmpty()) return nullptr;
  return new HostTaskMenu(host, parent);
}

}  // namespace kavrel::designer
