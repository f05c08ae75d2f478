// The component classes the plugin puts on the palette, in palette order,
// with what the palette shows of them and how their hosts and components
// are made. Everything that differs between the seven classes is in this
// one table.
#ifndef KAVREL_DESIGNER_COLLECTION_COMPONENT_TABLE_H
#define KAVREL_DESIGNER_COLLECTION_COMPONENT_TABLE_H

#include <QIcon>
#include <QList>
#include <QString>

class QObject;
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
  // Creates the component as a child of `owner`; null while the class is
  // not built into the runtime library.
  Component* (*create_component)(QObject* owner);
  QWidget* (*create_host)(QWidget* parent);
};

// The seven classes, in palette order.
const QList<ComponentClass>& ComponentClasses();
// The entry of a component class name (case ignored), or null.
const ComponentClass* FindComponentClass(const QString& class_name);

// The palette group.
QString PaletteGroup();
// The header a form compiled by uic includes for the hosts.
QString HostsHeader();
// The 24 and 16 pixel pictures of a class (the template pair for a class
// without pictures of its own).
QIcon PaletteIcon(const QString& class_name);

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_COLLECTION_COMPONENT_TABLE_H
