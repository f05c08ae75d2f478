// The table model over a dataset: checked by QAbstractItemModelTester, read
// lazily, shown and edited through a QTableView with the delegate.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "demo_datasets.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/platform/format_settings.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

using data::DataSetDelegate;
using data::DataSetModel;
using test::TableDataSet;

class TableModel : public test::DemoRowsTest {
 protected:
  // Builds a 20-row table from the ROWS result, opens a dataset over it and attaches the model, so
  // each test starts with dataset record 1 matching model row 0.
  void SetUp() override {
    FFunction = ProduceRows(20);
    FDataSet = std::make_unique<TableDataSet>(FFunction->TableByName(u"ROWS"));
    FDataSet->setObjectName("Rows");
    FDataSet->Open();
    FModel.SetDataSet(FDataSet.get());
  }
  void TearDown() override {
    // The model keeps the raw dataset pointer, so it is detached before the dataset is freed; the
    // format settings are reset because several tests change the process-wide formats.
    FModel.SetDataSet(nullptr);
    FDataSet.reset();
    FFunction.reset();
    ResetCurrentFormatSettings();
  }
  // Finds a column by its horizontal header text and returns -1 when no header matches.
  int Column(const QString& AName) const {
    for (int c = 0; c < FModel.columnCount(); ++c) {
      if (FModel.headerData(c, Qt::Horizontal).toString() == AName) return c;
    }
    return -1;
  }
  QModelIndex Cell(int ARow, const QString& AColumn) const { return FModel.index(ARow, Column(AColumn)); }
  QString Text(int ARow, const QString& AColumn) const { return Cell(ARow, AColumn).data().toString(); }

  std::unique_ptr<TKavrelFunctionQM> FFunction;
  std::unique_ptr<TableDataSet> FDataSet;
  DataSetModel FModel;
};

TEST_F(TableModel, PassesTheModelTesterThroughEditsAndResets) {
  // Fatal mode aborts the test at the first model inconsistency during any of the edits, inserts,
  // removes and resets below.
  QAbstractItemModelTester tester(&FModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(FModel.rowCount(), 20);
  EXPECT_EQ(FModel.columnCount(), 4);
  EXPECT_TRUE(FModel.setData(Cell(4, "NAME"), "CHANGED"));
  // Row counts are 20, then 21 after the insert, then 19 after removing two rows. Reopening shows
  // 19, so the insert and the removes reached the dataset's rows.
  EXPECT_TRUE(FModel.insertRows(2, 1));
  EXPECT_TRUE(FModel.removeRows(0, 2));
  FDataSet->Refresh();
  FDataSet->Close();
  EXPECT_EQ(FModel.rowCount(), 0);
  FDataSet->Open();
  EXPECT_EQ(FModel.rowCount(), 19);
}

TEST_F(TableModel, ReadsRowsWithoutMovingTheDataSet) {
  EXPECT_EQ(Text(14, "NAME"), "ROW15");
  EXPECT_EQ(Cell(14, "ID").data(Qt::EditRole), 15);
  // Reading row 14 left the dataset on record 1, so cells are read without moving the current
  // record.
  EXPECT_EQ(FDataSet->RecNo(), 1);
  // The vertical header is the 1-based record number: row 14 shows 15.
  EXPECT_EQ(FModel.headerData(14, Qt::Vertical), 15);
  // A record being edited shows its pending value.
  FDataSet->SetRecNo(3);
  FDataSet->Edit();
  FDataSet->FieldByName("NAME")->SetValue("PENDING");
  // Record 3 is model row 2.
  EXPECT_EQ(Text(2, "NAME"), "PENDING");
  FDataSet->Cancel();
  EXPECT_EQ(Text(2, "NAME"), "ROW3");
}

TEST_F(TableModel, DisplayTextsUseTheProcessFormats) {
  FormatSettings formats;
  formats.DecimalSeparator = u',';
  formats.ShortDateFormat = u"dd.mm.yyyy";
  SetCurrentFormatSettings(formats);
  // Row 0's AMOUNT of 1.01 is shown with the comma separator, and its date uses the dd.mm.yyyy
  // pattern.
  EXPECT_EQ(Text(0, "AMOUNT"), "1,01");
  EXPECT_EQ(Text(0, "STAMP"), "01.01.2024");
  // Only the right-alignment bit is compared, so any vertical alignment flags in the role value do
  // not matter.
  EXPECT_EQ(Cell(0, "AMOUNT").data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
  data::Field bytes(FDataSet.get(), "B", data::ftVarBytes, 4, data::fkCalculated);
  // Byte values are shown as upper-case hex, two digits per byte: 0x0a, 0xff gives "0AFF".
  EXPECT_EQ(DataSetModel::DisplayText(bytes, QByteArray("\x0a\xff", 2)), "0AFF");
}

TEST_F(TableModel, EditsThroughAViewGoThroughTheDataSet) {
  FormatSettings formats;
  formats.DecimalSeparator = u',';
  SetCurrentFormatSettings(formats);
  test::ScopedGui gui;
  QTableView view;
  view.setModel(&FModel);
  DataSetDelegate delegate;
  view.setItemDelegate(&delegate);
  view.show();
  // What a confirmed edit does, without depending on which window has the
  // focus: the delegate hands the editor's value to the view.
  const auto editAndCommit = [&](const QModelIndex& AIndex, const std::function<void(QWidget*)>& AType) {
    view.setCurrentIndex(AIndex);
    view.edit(AIndex);
    QWidget* editor = view.indexWidget(AIndex);
    // ASSERT_NE returns only from this lambda, so the calling test goes on after a failure here.
    ASSERT_NE(editor, nullptr);
    AType(editor);
    emit delegate.commitData(editor);
    emit delegate.closeEditor(editor);
  };
  const auto typeInto = [&](const QModelIndex& AIndex, const QString& AText) {
    editAndCommit(AIndex, [&AText](QWidget* editor) {
      auto* line = qobject_cast<QLineEdit*>(editor);
      ASSERT_NE(line, nullptr);
      // Selecting everything first makes the typed keys replace the old value instead of adding to
      // it.
      line->selectAll();
      QTest::keyClicks(line, AText);
    });
  };
  typeInto(Cell(2, "NAME"), "TYPED");
  // "7,5" is parsed with the comma separator set above and is stored as 7.5, as checked further
  // down.
  typeInto(Cell(2, "AMOUNT"), "7,5");
  typeInto(Cell(3, "ID"), "-12");
  // The scoped GUI collects shown error messages; an empty list means each of the three edits was
  // posted.
  EXPECT_EQ(gui->errors, QStringList());
  EXPECT_EQ(Text(2, "NAME"), "TYPED");
  EXPECT_EQ(Text(2, "AMOUNT"), "7,5");
  EXPECT_EQ(Cell(3, "ID").data(Qt::EditRole), -12);
  EXPECT_EQ(FDataSet->State(), data::dsBrowse);
  // After the edits the dataset is browsing again and sits on record 4, model row 3, which was the
  // last row edited.
  EXPECT_EQ(FDataSet->RecNo(), 4);
  FDataSet->SetRecNo(3);
  EXPECT_DOUBLE_EQ(FDataSet->FieldByName("AMOUNT")->Value().toDouble(), 7.5);
  // Dates are typed as text in the process format.
  const QModelIndex stamp = Cell(5, "STAMP");
  editAndCommit(stamp, [](QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    // The editor starts with the stored date as text; only the separator was changed here, so the
    // date pattern is left unchanged.
    EXPECT_EQ(line->text(), "2024-01-01");
    line->setText("2025-06-30");
  });
  EXPECT_EQ(stamp.data(Qt::EditRole), QDate(2025, 6, 30));
}

TEST_F(TableModel, FailedEditIsShownAndLeavesTheRow) {
  test::ScopedGui gui;
  // The 30-character text is refused with a "too long" error. The row keeps its old value, and the
  // dataset is not left in edit mode.
  EXPECT_FALSE(FModel.setData(Cell(1, "NAME"), QString(30, QLatin1Char('x'))));
  ASSERT_EQ(gui->errors.size(), 1);
  EXPECT_TRUE(gui->errors.front().contains("too long"));
  EXPECT_EQ(Text(1, "NAME"), "ROW2");
  EXPECT_EQ(FDataSet->State(), data::dsBrowse);
  // A text that cannot be converted is a second shown error, and ID keeps its value 2.
  EXPECT_FALSE(FModel.setData(Cell(1, "ID"), "not a number"));
  EXPECT_EQ(gui->errors.size(), 2);
  EXPECT_EQ(Cell(1, "ID").data(Qt::EditRole), 2);
}

TEST_F(TableModel, ReadOnlyColumnsAndDataSets) {
  // Marking one field read-only clears ItemIsEditable only for that column, and setData on it is
  // refused.
  FDataSet->FieldByName("ID")->SetReadOnly(true);
  EXPECT_FALSE(FModel.flags(Cell(0, "ID")) & Qt::ItemIsEditable);
  EXPECT_TRUE(FModel.flags(Cell(0, "NAME")) & Qt::ItemIsEditable);
  EXPECT_FALSE(FModel.setData(Cell(0, "ID"), 99));
  EXPECT_EQ(Cell(0, "ID").data(Qt::EditRole), 1);
  FDataSet->Close();
  // The dataset is made read-only while closed; after reopening, every column loses
  // ItemIsEditable.
  FDataSet->SetReadOnly(true);
  FDataSet->Open();
  for (int c = 0; c < FModel.columnCount(); ++c) EXPECT_FALSE(FModel.flags(FModel.index(0, c)) & Qt::ItemIsEditable);
}

TEST_F(TableModel, StartsOverWhenTheRowsChange) {
  QSignalSpy resets(&FModel, &QAbstractItemModel::modelReset);
  QSignalSpy changes(&FModel, &QAbstractItemModel::dataChanged);
  // A new call fills the table; refreshing the dataset shows it.
  FFunction->InParameterByName(u"COUNT")->SetAsInteger(30);
  FFunction->ExecFunction();
  FDataSet->Refresh();
  // Refreshing after a new call with COUNT 30 gives exactly one model reset and 30 rows.
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(FModel.rowCount(), 30);
  FDataSet->SetRecNo(7);
  FDataSet->Edit();
  FDataSet->FieldByName("NAME")->SetValue("SEVEN");
  FDataSet->Post();
  ASSERT_GE(changes.count(), 1);
  // Posting one record updates only that row: RecNo 7 is row 6, and no further reset follows.
  EXPECT_EQ(changes.last().at(0).toModelIndex().row(), 6);
  EXPECT_EQ(resets.count(), 1);
}

// Components X and Y of a structure S: field numbers A 1, S 2, X 3, Y 4,
// B 5, the structure itself without an engine field (the base finds each
// number's engine field from the definitions).
class NestedDataSet : public TableDataSet {
 public:
  using TableDataSet::TableDataSet;

 protected:
  data::FieldDef* AddFieldDesc(data::FieldDefs*& ADefs, TKavrelFieldQM* AField, int& AFieldNo) override {
    if (AField->Name() == u"X") {
      // When X arrives, a structure def S takes the next field number, and the following defs go
      // into its children. AFieldNo is passed by reference, so S uses 2 and X, Y and B get 3, 4
      // and 5.
      data::FieldDef* structure = ADefs->Add("S", AFieldNo++, data::ftADT);
      ADefs = &structure->ChildDefs();
    }
    data::FieldDef* def = TableDataSet::AddFieldDesc(ADefs, AField, AFieldNo);
    // After Y, adding goes back to the parent collection, so B is again a top-level field.
    if (AField->Name() == u"Y") ADefs = ADefs->ParentDef()->Collection();
    return def;
  }
};

TEST(NestedTableModel, StructureComponentsAreColumnsNamedAfterTheStructure) {
  test::UseLibraryPath(test::StandInDir());
  KavrelInitialize();
  {
    auto table = TKavrelTableQM::CreateStandalone(nullptr);
    table->SetName(u"NESTED");
    for (const char16_t* name : {u"A", u"X", u"Y", u"B"}) {
      TKavrelFieldQM* field = table->Fields().AddField();
      field->SetName(name);
      field->SetDataSize(8);
    }
    NestedDataSet dataSet(table.get());
    dataSet.Open();
    dataSet.AppendRecord({"a", "x", "y", "b"});
    DataSetModel model;
    model.SetDataSet(&dataSet);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c) headers << model.headerData(c, Qt::Horizontal).toString();
    // Structure components become columns named with the structure's name in front. The structure
    // itself has no column, although Fields() holds its three top-level fields A, S and B.
    EXPECT_EQ(headers, (QStringList{"A", "S.X", "S.Y", "B"}));
    EXPECT_EQ(model.index(0, 2).data().toString(), "y");
    EXPECT_EQ(dataSet.Fields().size(), 3u);
    EXPECT_TRUE(model.setData(model.index(0, 1), "x2"));
    EXPECT_EQ(dataSet.FieldByName("S.X")->AsString(), "x2");
  }
  KavrelFinalize();
}

TEST(LongTextModel, LongTextsAreEditedInADialog) {
  test::UseLibraryPath(test::StandInDir());
  KavrelInitialize();
  {
    auto table = TKavrelTableQM::CreateStandalone(nullptr);
    table->SetName(u"MEMOS");
    TKavrelFieldQM* memo = table->Fields().AddField();
    memo->SetName(u"MEMO");
    memo->SetDataSize(20000);
    TableDataSet dataSet(table.get());
    dataSet.Open();
    dataSet.AppendRecord({"line one\nline two"});
    DataSetModel model;
    model.SetDataSet(&dataSet);
    // The cell text shows only the first line of the long text, followed by an ellipsis.
    EXPECT_EQ(model.index(0, 0).data().toString(), "line one …");
    QTableView view;
    view.setModel(&model);
    DataSetDelegate delegate;
    QString shown;
    // The callback gets the full text; returning true with a changed text writes that text back to
    // the field when the view starts an edit.
    delegate.SetLongTextEditor([&shown](QWidget*, const QString&, QString& text) {
      shown = text;
      text = "replaced";
      return true;
    });
    view.setItemDelegate(&delegate);
    view.edit(model.index(0, 0));
    EXPECT_EQ(shown, "line one\nline two");
    EXPECT_EQ(dataSet.FieldByName("MEMO")->AsString(), "replaced");
  }
  KavrelFinalize();
}

}  // namespace
}  // namespace kavrel
