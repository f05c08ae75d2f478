#include "taskmenu/editors.h"

#include <QDesignerFormWindowCursorInterface>
#include <QDesignerFormWindowInterface>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>
#include <QMetaProperty>
#include <functional>

#include "kavrel/client/alias_list.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/qmKavrelvClient.h"
#include "kavrel/core/exceptions.h"
#include "collection/component_table.h"
#include "kavrel/designer/component_host.h"

namespace kavrel::designer {
namespace {

[[noreturn]] void Refuse(const QString& message) { throw EKavrelExceptionQM(message.toStdU16String()); }

class DialogChooser : public Chooser {
 public:
  std::optional<QString> Choose(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items, const QString& current) override {
    const std::unique_ptr<QInputDialog> dialog = NewChooserDialog(parent, title, label, items, current);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return dialog->textValue();
  }
};

DialogChooser g_dialog_chooser;
Chooser* g_chooser = nullptr;

// The component of a host, or a clear message why there is none.
kavrel::Component* ComponentOf(ComponentHost* host) {
  if (kavrel::Component* component = host->Component()) return component;
  Refuse(QStringLiteral("%1 has no %2 component: the class is not available or could not be created.")
           .arg(host->objectName(), host->ComponentClassName()));
}

// `empty` says why there is nothing to choose from, when it can.
void ChooseInto(ComponentHost* host, const char* property, const QString& title, const QStringList& items,
                const QString& empty = {}) {
  if (items.isEmpty()) {
    gui::Gui().Ask(gui::Severity::Information, title,
                   empty.isEmpty() ? QStringLiteral("There is nothing to choose from.")
                                   : QStringLiteral("There is nothing to choose from: %1").arg(empty),
                   gui::Buttons::Ok, gui::Answer::Ok);
    return;
  }
  const QString current = host->property(property).toString();
  if (std::optional<QString> chosen = Choosers().Choose(host, title, QLatin1String(property), items, current))
    WriteProperty(host, property, *chosen);
}

}  // namespace

std::unique_ptr<QInputDialog> NewChooserDialog(QWidget* parent, const QString& title, const QString& label,
                                              const QStringList& items, const QString& current) {
  const qsizetype index = items.indexOf(current);
  auto dialog = std::make_unique<QInputDialog>(parent);
  dialog->setWindowTitle(title);
  dialog->setLabelText(label);
  dialog->setComboBoxItems(items);
  dialog->setComboBoxEditable(false);
  dialog->setTextValue(items.value(index < 0 ? 0 : index));
  // A long name (an alias of hundreds of characters) would size the list,
  // and the dialog with it, past the screen, with OK and Cancel off it:
  // the list is sized for 40 characters and shows the rest in its popup
  // and tool tip, the dialog at most as wide as the screen.
  if (auto* combo = dialog->findChild<QComboBox*>()) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(40);
    for (int i = 0; i < combo->count(); ++i) combo->setItemData(i, combo->itemText(i), Qt::ToolTipRole);
  }
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    dialog->setMaximumWidth(screen->availableGeometry().width());
  gui::FitWindowTitle(dialog.get());  // "Alias Name \u2014 Qt Designer" whole
  return dialog;
}

Chooser& Choosers() { return g_chooser ? *g_chooser : g_dialog_chooser; }
void SetChooser(Chooser* chooser) { g_chooser = chooser; }

void WriteProperty(ComponentHost* host, const char* name, const QVariant& value) {
  if (QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(host)) {
    form->cursor()->setWidgetProperty(host, QLatin1String(name), value);
    return;
  }
  host->setProperty(name, value);
}

void EditAliasFileName(ComponentHost* connection) {
  const QString current = connection->property("AliasFileName").toString();
  const QString chosen = gui::Gui().OpenFileName(connection, QStringLiteral("Alias File"), current,
                                                 QStringLiteral("Ini files (*.ini *.INI);;All files (*)"));
  if (chosen.isEmpty()) return;
  // The dialog takes existing files only; a name typed past it is refused
  // here all the same.
  const QFileInfo file(chosen);
  if (!file.dir().exists()) Refuse(QStringLiteral("The folder %1 does not exist.").arg(file.path()));
  if (!file.isFile()) Refuse(QStringLiteral("The file %1 does not exist.").arg(chosen));
  WriteProperty(connection, "AliasFileName", chosen);
}

namespace {

// The storage Alias Name... lists. Its class belongs to the component
// class, not to an engine connection: the list works also for a component
// whose engine connection could not be created, and for a host without
// component.
std::unique_ptr<TKavrelCustomAliasListQM> AliasStorage(ComponentHost* connection) {
  if (auto* component = qobject_cast<TKavrelvClientConnectionQM*>(connection->Component()))
    return component->GetAliasList();
  std::unique_ptr<TKavrelCustomAliasListQM> storage = TKavrelClientConnectionQM::DefaultAliasStorageClass()();
  const QString file = connection->property("AliasFileName").toString();
  if (!file.isEmpty()) storage->SetFileName(file.toStdU16String());
  return storage;
}

// Why the storage of the connection lists no alias, naming where it looked.
QString NoAliasesReason(ComponentHost* connection) {
  const std::unique_ptr<TKavrelCustomAliasListQM> storage = AliasStorage(connection);
  const QString name = QString::fromStdU16String(storage->FileName());
  const bool own = !connection->property("AliasFileName").toString().isEmpty();
  if (name.isEmpty()) {
    return QStringLiteral("AliasFileName is empty and no default alias file is set (the registry value CfgFile "
                          "under Software\\Quillmont\\Kavrel is empty or missing). Choose a file with Alias File...");
  }
  const QString shown = QString::fromStdU16String(QuotedText(storage->FileName(), kQuotedPathLength));
  if (dynamic_cast<TKavrelFileAliasListQM*>(storage.get()) == nullptr)
    return QStringLiteral("the registry key %1 holds no aliases.").arg(shown);
  const QString where = own ? QStringLiteral("the alias file %1 (AliasFileName)")
                            : QStringLiteral("AliasFileName is empty, and the default alias file %1 (the registry "
                                             "value CfgFile)");
  const QFileInfo file(name);
  if (!file.exists()) return QStringLiteral("%1 does not exist.").arg(where.arg(shown));
  if (!file.isFile()) return QStringLiteral("%1 is no file.").arg(where.arg(shown));
  return QStringLiteral("%1 holds no aliases.").arg(where.arg(shown));
}

}  // namespace

QStringList AliasNames(ComponentHost* connection) {
  const std::unique_ptr<TKavrelCustomAliasListQM> storage = AliasStorage(connection);
  storage->Open();
  QStringList names;
  for (int i = 0; i < storage->Count(); ++i) names << QString::fromStdU16String(storage->Names(i));
  return names;
}

QStringList TableNames(ComponentHost* table) {
  // Only a function with a connection is asked; any other table dataset
  // offers an empty list and contacts no system.
  ComponentHost* function_host = ComponentHost::FindOnForm(table, table->ReferenceName("Func"));
  if (!function_host) return {};
  kavrel::Component* function = ComponentOf(function_host);
  function_host->ResolveReferences();
  if (!function->property("Connection").value<QObject*>()) return {};
  const FunctionOperations* operations = FunctionOps();
  if (!operations) {
    Refuse(QStringLiteral("The table parameters of %1 cannot be listed: the function component class is not available.")
             .arg(function_host->objectName()));
  }
  // Reading the interface needs a prepared function; the state the form
  // stores is left as it was, whatever happens. Setting Prepared does not
  // open an inactive connection: preparing then fails with the engine's
  // message.
  const bool was_prepared = function->property("Prepared").toBool();
  auto set_prepared = [function](bool value) {
    const int index = function->metaObject()->indexOfProperty("Prepared");
    function->metaObject()->property(index).write(function, value);
  };
  struct Restore {
    std::function<void()> run;
    ~Restore() { run(); }
  } restore{[&] {
    if (!was_prepared) {
      try {
        set_prepared(false);
      } catch (...) {
        // Unpreparing a function that did not prepare fails; it stays
        // unprepared, which is what is wanted.
      }
    }
  }};
  set_prepared(true);
  return operations->table_names(function);
}

void EditAliasName(ComponentHost* connection) {
  const QStringList names = AliasNames(connection);
  ChooseInto(connection, "AliasName", QStringLiteral("Alias Name"), names,
             names.isEmpty() ? NoAliasesReason(connection) : QString());
}

void EditTableName(ComponentHost* table) {
  ChooseInto(table, "TableName", QStringLiteral("Table Name"), TableNames(table));
}

void ExecuteFunction(ComponentHost* host) {
  kavrel::Component* function = ComponentOf(host);
  host->ResolveReferences();
  const FunctionOperations* operations = FunctionOps();
  if (!operations) {
    Refuse(QStringLiteral("%1 cannot be executed: the function component class is not available.").arg(host->objectName()));
  }
  // The call reaches a live system from inside the designer: the user says
  // so first. Without a connection nothing is reached, and the call fails
  // with the engine's message.
  const QString module = function->property("ObjName").toString();
  if (auto* connection = function->property("Connection").value<QObject*>()) {
    const QString text = QStringLiteral("Execute the function module %1 over the connection %2?")
                             .arg(module, connection->objectName());
    if (gui::Gui().Ask(gui::Severity::Question, QStringLiteral("Execute"), text, gui::Buttons::YesNo,
                       gui::Answer::No) != gui::Answer::Yes)
      return;
  }
  // A failure shows as the engine's message (the task menu's guard); the
  // outcome of a call that returned shows here, short.
  if (!operations->execute(function)) {
    gui::Gui().Ask(gui::Severity::Warning, QStringLiteral("Execute"),
                   QStringLiteral("The call of the function module %1 returned false: it did not run, or an error "
                                  "handler silenced its failure.")
                       .arg(module),
                   gui::Buttons::Ok, gui::Answer::Ok);
    return;
  }
  QString text = QStringLiteral("The function module %1 ran.").arg(module);
  QStringList lines = operations->results ? operations->results(function) : QStringList();
  // A short box: ten lines of at most 80 characters.
  constexpr qsizetype kShown = 10;
  constexpr qsizetype kWidth = 80;
  for (QString& line : lines)
    if (line.size() > kWidth) {
      qsizetype cut = kWidth - 3;
      if (line.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
      line = line.left(cut) + QStringLiteral("...");
    }
  if (lines.isEmpty()) {
    text += QStringLiteral("\nIt returned no export parameters and no tables.");
  } else {
    const qsizetype more = lines.size() - kShown;
    if (more > 0) {
      lines.resize(kShown);
      lines << QStringLiteral("... and %1 more").arg(more);
    }
    text += QStringLiteral("\nIt returned:\n") + lines.join(QLatin1Char('\n'));
  }
  gui::Gui().Ask(gui::Severity::Information, QStringLiteral("Execute"), text, gui::Buttons::Ok, gui::Answer::Ok);
}

}  // namespace kavrel::designer
