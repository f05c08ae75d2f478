// The plugin entry of qmKavrelIde: the collection of the component hosts
// that Qt Designer (and QUiLoader) load from their "designer" plugin folder.
#include "collection/custom_widgets.h"

namespace kavrel::designer {

class QmKavrelIde : public ComponentCollection {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
 public:
  explicit QmKavrelIde(QObject* parent = nullptr) : ComponentCollection(parent) {}
};

}  // namespace kavrel::designer

#include "qmkavrelide.moc"
