/*
 * Holds the table of the seven component classes the plugin offers, in palette order, each with
 * palette texts and a host factory made from MakeHost. The function editors get their extra
 * operations from FunctionOps, which returns a set installed by tests or else a built-in set over
 * TKavrelvFunctionQM. Palette icons come from the Qt resource files, whose initialization runs
 * once on the first icon request.
 */
#include "collection/component_table.h"

#include <QFile>

#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "kavrel/qmKavrelvServer.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in a function at global
// scope.
static void InitDesignerIcons() { Q_INIT_RESOURCE(designer_icons); }

namespace kavrel::designer {
namespace {

// Gives each table entry a plain function pointer that creates its host type.
template <class Host>
QWidget* MakeHost(QWidget* parent) {
  return new Host(parent);
}

// Null means the built-in operations apply; SetFunctionOps(nullptr) restores that.
const FunctionOperations* g_function_ops = nullptr;

// The function operations of a function component class: one line below
// names the class once it is built.
template <class F>
QStringList TableNamesOf(Component* function) {
  QStringList names;
  auto* f = qobject_cast<F*>(function);
  // Yields an empty list for a component of another class or without tables.
  if (!f || !f->Tables()) return names;
  for (int i = 0; i < f->Tables()->Count(); ++i) names << QString::fromStdU16String(f->Tables()->Items(i)->Name());
  return names;
}

template <class F>
bool ExecuteOf(Component* function) {
  auto* f = qobject_cast<F*>(function);
  // Returns false when the component is not of class F, without trying to execute.
  return f && f->ExecFunction(true);
}

template <class F>
QStringList ResultsOf(Component* function) {
  QStringList lines;
  auto* f = qobject_cast<F*>(function);
  if (!f) return lines;
  if (TKavrelParametersListQM* exports = f->OutParams()) {
    for (int i = 0; i < exports->Count(); ++i) {
      const TKavrelParameterQM* p = exports->Parameters(i);
      const QString name = QString::fromStdU16String(p->GetName());
      // A structure parameter is listed by its structure name instead of a value, e.g. "ADDR:
      // structure ADDRESS_T".
      if (p->DataType() == dtStructureQM) {
        lines << QStringLiteral("%1: structure %2").arg(name, QString::fromStdU16String(p->StructName()));
      } else {
        lines << QStringLiteral("%1 = %2").arg(name, QString::fromStdU16String(p->AsString()));
      }
    }
  }
  if (TKavrelTablesListQM* tables = f->Tables()) {
    for (int i = 0; i < tables->Count(); ++i) {
      const TKavrelTableQM* t = tables->Tables(i);
      const int rows = t->RecordCount();
      // One row reads "T: 1 row"; any other count, zero included, reads for example "T: 3 rows".
      lines << (rows == 1 ? QStringLiteral("%1: 1 row").arg(QString::fromStdU16String(t->GetName()))
                          : QStringLiteral("%1: %2 rows").arg(QString::fromStdU16String(t->GetName())).arg(rows));
    }
  }
  return lines;
}

const FunctionOperations* BuiltInFunctionOps() {
  // Built once; the returned address stays valid for the whole program.
  static const FunctionOperations operations{&TableNamesOf<TKavrelvFunctionQM>, &ExecuteOf<TKavrelvFunctionQM>,
                                             &ResultsOf<TKavrelvFunctionQM>};
  return &operations;
}

}  // namespace

const FunctionOperations* FunctionOps() { return g_function_ops ? g_function_ops : BuiltInFunctionOps(); }
void SetFunctionOps(const FunctionOperations* operations) { g_function_ops = operations; }

const QList<ComponentClass>& ComponentClasses() {
  // The static list lives for the whole program, so the references that custom widgets keep to its
  // entries stay valid.
  static const QList<ComponentClass> classes = {
      {"TKavrelvClientConnectionQM", "kavrel::designer::ClientConnectionHost", "ClientConnection",
       "Client connection to an SAP system", &MakeHost<ClientConnectionHost>},
      {"TKavrelvFunctionQM", "kavrel::designer::FunctionHost", "Function",
       "Function module called over a client connection", &MakeHost<FunctionHost>},
      {"TKavrelvTableQM", "kavrel::designer::TableHost", "Table",
       "Dataset over a table parameter of a function module", &MakeHost<TableHost>},
      {"TKavrelvParamsQM", "kavrel::designer::ParamsHost", "Params",
       "Dataset over the import and export parameters of a function module", &MakeHost<ParamsHost>},
      {"TKavrelvServerTableQM", "kavrel::designer::ServerTableHost", "ServerTable",
       "Dataset over the rows of an SAP table", &MakeHost<ServerTableHost>},
      {"TKavrelvServerConnectionQM", "kavrel::designer::ServerConnectionHost", "ServerConnection",
       "RFC server connection registered at an SAP gateway", &MakeHost<ServerConnectionHost>},
      {"TKavrelvServerFunctionQM", "kavrel::designer::ServerFunctionHost", "ServerFunction",
       "Function module served to SAP systems", &MakeHost<ServerFunctionHost>},
  };
  return classes;
}

const ComponentClass* FindComponentClass(const QString& class_name) {
  // Returns the first entry whose class name matches, ignoring case.
  for (const ComponentClass& c : ComponentClasses())
    if (class_name.compare(QLatin1String(c.class_name), Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QString PaletteGroup() { return QStringLiteral("Quillmont Kavo RFC"); }

QString HostsHeader() { return QStringLiteral("kavrel/designer/hosts.h"); }

QIcon PaletteIcon(const QString& class_name) {
  // Initializing the resources through a static makes it run exactly once, on the first call.
  static const bool loaded = (InitDesignerIcons(), true);
  (void)loaded;
  // The class name is upper-cased, so "TKavrelvFunctionQM" looks for "TKAVRELVFUNCTIONQM.png" and
  // "TKAVRELVFUNCTIONQM16.png".
  QString base = QStringLiteral(":/kavrel/designer/icons/") + class_name.toUpper();
  // Only the 24-pixel file is checked; without it both sizes come from the TEMPLATE pair.
  if (!QFile::exists(base + QStringLiteral(".png"))) base = QStringLiteral(":/kavrel/designer/icons/TEMPLATE");
  QIcon icon;
  icon.addFile(base + QStringLiteral(".png"), QSize(24, 24));
  icon.addFile(base + QStringLiteral("16.png"), QSize(16, 16));
  return icon;
}

}  // namespace kavrel::designer
