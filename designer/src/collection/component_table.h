// The component classes the plugin puts on the palette, in palette order,
// with what the palette shows of them and how their hosts and components
// are made. Everything that differs between the seven classes is in this
// one table.
#ifndef KAVREL_DESIGNER_COLLECTION_COMPONENT_TABLE_H
#define KAVREL_DESIGNER_COLLECTION_COMPONENT_TABLE_H

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace kavrel {
class Component;
}

namespace kavrel::designer {

struct ComponentClass {
  const char* class_name;    // the component class, shown on the palette
  const char* host_class;    // the host widget's C++ class (what uic writes)
  const char* object_name;   // the first object name a new one gets
  const char* tool_tip;
  QWidget* (*create_host)(QWidget* parent);
};

// The seven classes, in palette order.
const QList<ComponentClass>& ComponentClasses();
// The entry of a component class name (case ignored), or null.
const ComponentClass* FindComponentClass(const QString& class_name);

// What the function editors need of the function component beyond its
// published properties; null while its class is not built.
struct FunctionOperations {
  // The names of the table parameters of a prepared function, in order.
  QStringList (*table_names)(Component* function);
  // ExecFunction, waiting for the connection's call lock.
  bool (*execute)(Component* function);
  // What the last call returned, a line each: the export parameters with
  // their values and the tables with their row counts (null: not told).
  QStringList (*results)(Component* function) = nullptr;
};
const FunctionOperations* FunctionOps();
// Tests install their own; null restores the built-in ones.
void SetFunctionOps(const FunctionOperations* operations);

// The palette group.
QString PaletteGroup();
// The header a form compiled by uic includes for the hosts.
QString HostsHeader();
// The 24 and 16 pixel pictures of a class (the template pair for a class
// without pictures of its own).
QIcon PaletteIcon(const QString& class_name);

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_COLLECTION_COMPONENT_TABLE_H
