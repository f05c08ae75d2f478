// The editors behind the hosts' task menus. Each throws on failure (the
// task menu shows the message); a cancelled dialog changes nothing.
//
// A chosen value is written through the form designer's cursor when the
// host sits in a designer form (so that it can be undone and the form is
// marked changed), else straight into the host's property.
#ifndef KAVREL_DESIGNER_TASKMENU_EDITORS_H
#define KAVREL_DESIGNER_TASKMENU_EDITORS_H

#include <QStringList>
#include <memory>
#include <optional>

class QInputDialog;
class QVariant;
class QWidget;

namespace kavrel::designer {

class ComponentHost;

// Picks one text of a list (the value lists of the property editors).
// Tests install a scripted one.
class Chooser {
 public:
  virtual ~Chooser() = default;
  // Empty optional: cancelled.
  virtual std::optional<QString> Choose(QWidget* parent, const QString& title, const QString& label,
                                        const QStringList& items, const QString& current) = 0;
};
// The installed chooser: a list dialog unless a test installed its own
// (not owned; null restores the dialog).
Chooser& Choosers();
// The dialog the default chooser shows: a list of `items` with `current`
// chosen, as wide as 40 characters of them (never wider than the screen),
// so that a long name leaves OK and Cancel on the screen.
std::unique_ptr<QInputDialog> NewChooserDialog(QWidget* parent, const QString& title, const QString& label,
                                              const QStringList& items, const QString& current);
void SetChooser(Chooser* chooser);

// The value lists.
// The aliases of the connection's alias file (the default alias file when
// AliasFileName is empty), in the storage's order.
QStringList AliasNames(ComponentHost* connection);
// The table parameters of the table dataset's function; empty without
// function or without its connection. Prepares the function to read them
// and leaves its Prepared as it was.
QStringList TableNames(ComponentHost* table);

// "Alias File...": an open dialog for ini files; the file must exist.
void EditAliasFileName(ComponentHost* connection);
// "Alias Name...": chooses among AliasNames.
void EditAliasName(ComponentHost* connection);
// "Table Name...": chooses among TableNames.
void EditTableName(ComponentHost* table);
// "Execute": runs the function module after the user confirmed it, naming
// the function and the connection; waits for the connection's call lock.
void ExecuteFunction(ComponentHost* function);

// Writes a property chosen by an editor (see above).
void WriteProperty(ComponentHost* host, const char* name, const QVariant& value);

}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_TASKMENU_EDITORS_H
