// Values typed into the execution dialog's grids, through the grids' own
// editors, reach the module as typed: long STRING, XSTRING and XML values,
// a component of a structure in a structure, a CHAR value at its limit,
// dates in ISO 8601 and in the C locale's form, dates and times that are no
// dates or times (one message naming the forms taken, the text kept),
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
#include "kavrel/components/gui_services.h"
#include "kavrel/platform/format_settings.h"

namespace kavrel::test {
namespace {

class ExecuteValuesTest : public FunctionNodesTest {
 protected:
  void SetUp() override {
    FunctionNodesTest::SetUp();
    // The C locale's formats, its two-digit year taken as four digits.
    SetCurrentFormatSettings(FormatSettings{u'.', 0, u"mm/dd/yyyy", u"hh:nn:ss"});
  }
  void TearDown() override {
    ResetCurrentFormatSettings();
    FunctionNodesTest::TearDown();
  }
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
    // As typed or pasted: the editor's own limits apply.
    editor->insert(AText);
    return editor;
  }
  static QLineEdit* TypeAndEnter(data::DataSetGrid& AGrid, const QModelIndex& ACell, const QString& AText) {
    QLineEdit* editor = TypeInto(AGrid, ACell, AText);
    if (editor != nullptr) QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return editor;
  }
};

// The export that echoes an import (I_x → E_x), as text or hexadecimal.
QString Echoed(TKavrelvFunctionQM& AFunction, const QString& AExport) {
  TKavrelParameterQM* param = AFunction.OutParams()->ParameterByName(AExport.toStdU16String());
  if (param->DataType() == dtXStringQM) {
    const std::string bytes = param->AsBytes();
    return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toUpper());
  }
  if (param->DataType() == dtStringQM || param->DataType() == dtXMLDataQM) {
    return QString::fromStdU16String(param->AsVarString());
  }
  return QString::fromStdU16String(param->AsString());
}

// Typed into the import grid's cells as a user types, then Execute.
TEST_F(ExecuteValuesTest, ValuesTypedIntoTheGridReachTheModuleAsTyped) {
  struct Case {
    const char* name;
    const char* function;
    const char* column;  // full field name in the import grid
    QString typed;
    const char* echo;     // the export that brings it back
    QString echoed;       // its value (bytes in hexadecimal)
    const char* refusal;  // part of the one message, the text kept; or nullptr
  };
  const QString xml = QStringLiteral("<a>") + QString(12000, QLatin1Char('x')) + QStringLiteral("</a>");
  const std::vector<Case> cases = {
      {"string beyond its reference", "Z_KV_ECHO_ALL_TYPES", "I_STRING", "abcdefghijklmnop", "E_STRING",
       "abcdefghijklmnop", nullptr},
      {"byte string beyond its reference", "Z_KV_ECHO_ALL_TYPES", "I_XSTRING", "00112233445566778899AABBCCDDEEFF",
       "E_XSTRING", "00112233445566778899AABBCCDDEEFF", nullptr},
      {"xml document", "Z_KV_ECHO_ALL_TYPES", "I_XML", xml, "E_XML", xml, nullptr},
      {"emoji at the limit", "Z_KV_ECHO_ALL_TYPES", "I_CHAR10", "abcdefgh😀", "E_CHAR10", "abcdefgh😀", nullptr},
      {"emoji past the limit", "Z_KV_ECHO_ALL_TYPES", "I_CHAR10", "abcdefghi😀", "E_CHAR10", "",
       "I_CHAR10 (CHAR(10)): 'abcdefghi😀' does not fit; it takes at most 10 characters."},
      {"leap day", "Z_KV_ECHO_ALL_TYPES", "I_DATE", "2024-02-29", "E_DATE", "02/29/2024", nullptr},
      {"leap day as the locale writes it", "Z_KV_ECHO_ALL_TYPES", "I_DATE", "02/29/2024", "E_DATE", "02/29/2024",
       nullptr},
      {"no leap day", "Z_KV_ECHO_ALL_TYPES", "I_DATE", "2023-02-29", "E_DATE", "",
       "I_DATE (DATE): '2023-02-29' is not valid here; it takes a date, written as YYYY-MM-DD or MM/DD/YYYY."},
      {"month 13", "Z_KV_ECHO_ALL_TYPES", "I_DATE", "13/31/2024", "E_DATE", "", "is not valid here; it takes a date"},
      {"hour 25", "Z_KV_ECHO_ALL_TYPES", "I_TIME", "25:00:00", "E_TIME", "",
       "I_TIME (TIME): '25:00:00' is not valid here; it takes a time of day, written as HH:MM:SS or HH:MM."},
      {"component of a structure in a structure", "Z_KV_ECHO_NESTED", "PERSON.ADDRESS.STREET", "Main St",
       "PERSON_OUT", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusTakingGui messages;
    gui::SetGui(&messages);
    {
      auto dialog = Dialog(QString::fromLatin1(c.function));
      data::DataSetGrid& grid = *dialog->dbgImport;
      static_cast<data::DataSetDelegate*>(grid.itemDelegate())
          ->SetLongTextEditor([&](QWidget*, const QString&, QString& AText) {
            AText = c.typed;
            return true;
          });
      const QModelIndex cell = grid.model()->index(0, Column(grid, QString::fromLatin1(c.column)));
      QLineEdit* editor = TypeAndEnter(grid, cell, c.typed);
      if (c.refusal != nullptr) {
        ASSERT_EQ(messages.errors.size(), 1) << messages.errors.join('\n').toStdString();
        EXPECT_TRUE(messages.errors.front().contains(QString::fromUtf8(c.refusal)))
            << messages.errors.front().toStdString();
        // The text stays in its open editor, for correction.
        ASSERT_EQ(grid.indexWidget(cell), editor);
        EXPECT_EQ(editor->text(), c.typed);
        EXPECT_TRUE(grid.GridModel()->FieldAt(cell.column())->Value().isNull());
        QTest::keyClick(editor, Qt::Key_Escape);
      } else {
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join('\n').toStdString();
        if (editor == nullptr) {
          EXPECT_EQ(grid.GridModel()->FieldAt(cell.column())->Value().toString(), c.typed);
        }
      }
      dialog->btnExecuteClick();
      EXPECT_EQ(messages.errors.size(), c.refusal != nullptr ? 1 : 0) << messages.errors.join('\n').toStdString();
      if (QString::fromLatin1(c.echo) == "PERSON_OUT") {
        TKavrelParameterQM* person = dialog->oRFCFunction->OutParams()->ParameterByName(u"PERSON_OUT");
        const std::string address = person->SubFields().FieldByName(u"ADDRESS")->AsStruct();
        EXPECT_EQ(dialog->tabExportParams->FieldByName("PERSON_OUT.ADDRESS.STREET")->AsString(), c.typed);
        EXPECT_EQ(dialog->tabExportParams->FieldByName("PERSON_OUT.ADDRESS.CITY")->AsString(), "");
        EXPECT_FALSE(address.empty());
      } else {
        EXPECT_EQ(Echoed(*dialog->oRFCFunction, QString::fromLatin1(c.echo)), c.echoed);
      }
    }
    gui::SetGui(&*gui_);
  }
}

// An XSTRING the user never touched goes out empty, not as the zero bytes
// of a reference.
TEST_F(ExecuteValuesTest, AnUntouchedByteStringIsSentEmpty) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_ALL_TYPES"));
  data::DataSetGrid& grid = *dialog->dbgImport;
  EXPECT_EQ(grid.model()->index(0, Column(grid, "I_XSTRING")).data().toString(), "");
  dialog->btnExecuteClick();
  EXPECT_EQ(dialog->oRFCFunction->OutParams()->ParameterByName(u"E_XSTRING")->AsBytes(), "");
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// Z_KV_ECHO_STRUCT's rows start with a NUMC of zeros: the row Down added is
// still empty, and Down adds no other.
TEST_F(ExecuteValuesTest, DownAddsOneEmptyRowWhateverItsFieldsStartWith) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_STRUCT"));
  dialog->pcMainPages->setCurrentWidget(dialog->tsTables);
  data::DataSetGrid* grid = dialog->TableGrids.at(0);
  grid->setFocus();
  for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->model()->rowCount(), 1);
  dialog->btnExecuteClick();
  EXPECT_EQ(dialog->tabExportParams->FieldByName("RESPTEXT")->AsString(), "rows: 2");
  // A row that holds something takes the next, one.
  const QModelIndex numc = grid->model()->index(0, Column(*grid, "NUMC6"));
  TypeAndEnter(*grid, numc, "42");
  grid->setCurrentIndex(numc);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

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
  // And they look it.
  const QModelIndex counterIn = model->index(0, Column(*dialog->dbgImport, "C_COUNTER"));
  EXPECT_FALSE(counterIn.data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(counterOut.data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kavrel::test
