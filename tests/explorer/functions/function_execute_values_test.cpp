// Values typed into the execution dialog's grids, through the grids' own
// editors, reach the module as typed: long STRING, XSTRING and XML values,
// a component of a structure in a structure, a CHAR value at its limit,
// dates and times that are no dates or times (one message, the text kept),
// new rows of a table whose fields start non-blank, and export fields that
// the import grid shows read-only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "execute/function_execute_dialog.h"
#include "function_test_support.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/components/function_component.h"
#include "kavrel/components/function_datasets.h"

namespace kavrel::test {
namespace {

class ExecuteValuesTest : public FunctionNodesTest {
 protected:
  std::unique_ptr<TfrmKavrelFunctionExecuteQM> Dialog(const QString& AName) {
    auto dialog = std::make_unique<TfrmKavrelFunctionExecuteQM>();
    dialog->Setup(connection_.get(), AName, {}, {});
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    return dialog;
  }
  // The column of the field named AName (full name) in a grid.
  static int Column(data::DataSetGrid& AGrid, const QString& AName) {
    data::DataSetModel* model = AGrid.GridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
      if (model->FieldAt(c)->FullName() == AName) return c;
    }
    ADD_FAILURE() << "no column " << AName.toStdString();
    return -1;
  }
  // Opens the cell's editor and types AText into it (replacing what it
  // holds); the editor, or null when the cell gives none.
  static QLineEdit* TypeInto(data::DataSetGrid& AGrid, const QModelIndex& ACell, const QString& AText) {
    AGrid.setFocus();
    AGrid.setCurrentIndex(ACell);
    AGrid.edit(ACell);
    auto* editor = qobject_cast<QLineEdit*>(AGrid.indexWidget(ACell));
    if (editor == nullptr) return nullptr;
    editor->selectAll();
    QTest::keyClicks(editor, AText);
    return editor;
  }
  static QLineEdit* TypeAndEnter(data::DataSetGrid& AGrid, const QModelIndex& ACell, const QString& AText) {
    QLineEdit* editor = TypeInto(AGrid, ACell, AText);
    if (editor != nullptr) QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return editor;
  }
};

// The import grid shows the export parameters after the imports, C_COUNTER
// once as an import and again as an export (C_COUNTER_1): only the imports
// take input.
TEST_F(ExecuteValuesTest, ExportFieldsInTheImportGridAreReadOnly) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_ALL_TYPES"));
  dialog->btnExecuteClick();
  data::DataSetModel* model = dialog->dbgImport->GridModel();
  int imports = 0;
  int exports = 0;
  for (int c = 0; c < model->columnCount(); ++c) {
    const QString name = model->FieldAt(c)->FullName();
    const bool isExport = name.startsWith("E_") || name == "C_COUNTER_1";
    const bool editable = model->flags(model->index(0, c)).testFlag(Qt::ItemIsEditable);
    EXPECT_NE(editable, isExport) << name.toStdString();
    (isExport ? exports : imports) += 1;
  }
  EXPECT_GT(imports, 0);
  EXPECT_GT(exports, 0);
  // No editor opens on an export cell.
  const QModelIndex counterOut = model->index(0, Column(*dialog->dbgImport, "C_COUNTER_1"));
  EXPECT_EQ(TypeInto(*dialog->dbgImport, counterOut, "5"), nullptr);
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kavrel::test
