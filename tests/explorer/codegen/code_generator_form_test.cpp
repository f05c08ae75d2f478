// The code generator dialog offscreen: the type grid from the module's
// interface, Refresh, and Generate writing units into the output folder,
// with the GUI services scripted.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codegen/code_generator_form.h"
#include "kavrel/components/client_connection_component.h"
#include "codegen_test_support.h"
#include "library_fixture.h"
#include "scripted_gui.h"

namespace kavrel::test {
namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

std::vector<Row> Grid(const QTableWidget& AGrid) {
  std::vector<Row> rows;
  for (int r = 0; r < AGrid.rowCount(); ++r) {
    Row row;
    for (int c = 0; c < AGrid.columnCount(); ++c) row.push_back(AGrid.item(r, c)->text().toStdString());
    rows.push_back(row);
  }
  return rows;
}

void WriteText(const fs::path& AFile, const std::string& AText) {
  std::FILE* f = std::fopen(AFile.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(AText.data(), 1, AText.size(), f);
  std::fclose(f);
}

// Runs the event loop until ADone, at most a few rounds: queued work runs
// in the first rounds, so more rounds mean it never came.
template <typename F>
bool PumpUntil(F&& ADone) {
  for (int i = 0; i < 20 && !ADone(); ++i) QCoreApplication::processEvents();
  return ADone();
}

class CodeGeneratorForm : public CodegenTest {
 protected:
  void SetUp() override {
    CodegenTest::SetUp();
    FTemp = std::make_unique<ScopedEnv>("TEMP", FDir.path().string());
  }
  void TearDown() override {
    FTemp.reset();
    CodegenTest::TearDown();
  }

  // A dialog for AFunction on the open connection, its interface read.
  std::unique_ptr<TfrmKavrelFunctionCodeGeneratorQM> Activated(const std::u16string& AFunction,
                                                               bool AConfirm = true) {
    auto form = std::make_unique<TfrmKavrelFunctionCodeGeneratorQM>();
    form->Setup(FConnection.get(), AFunction, [this] { ++FBegins; }, [this] { ++FEnds; }, AConfirm);
    form->FormActivate();
    return form;
  }

  TempDir FDir;
  std::unique_ptr<ScopedEnv> FTemp;
  ScopedGui FGui;
  int FBegins = 0;
  int FEnds = 0;
};

TEST_F(CodeGeneratorForm, FirstActivationListsTheModuleAndItsStructuredTypes) {
  struct Case {
    std::u16string Function;
    std::vector<Row> Rows;
  } cases[] = {
      {u"STFC_CONNECTION",
       {{"STFC_CONNECTION", "Fnc", "TKavrelSTFC_CONNECTIONFunctionQM", "TKavrelFunctionQM", "qmKavrelSTFC_CONNECTION",
         "Y"}}},
      // A structure used by two parameters is listed once; one used by a
      // parameter and as a table line twice.
      {u"Z_KV_ECHO_NESTED",
       {{"ZKV_PERSON", "Str", "TKavrelZKV_PERSONStructureQM", "TKavrelParameterQM", "qmKavrelZ_KV_ECHO_NESTED", "Y"},
        {"ZKV_PERSON", "Tab", "TKavrelZKV_PERSONTableQM", "TKavrelTableQM", "qmKavrelZ_KV_ECHO_NESTED", "Y"},
        {"Z_KV_ECHO_NESTED", "Fnc", "TKavrelZ_KV_ECHO_NESTEDFunctionQM", "TKavrelFunctionQM",
         "qmKavrelZ_KV_ECHO_NESTED", "Y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.Function));
    auto form = Activated(c.Function);
    EXPECT_TRUE(form->Initialized());
    EXPECT_EQ(Grid(*form->grdStructuredType), c.Rows);
    EXPECT_EQ(form->edtOutputDir->text().toStdString(), FDir.path().string());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Generate Source Code - ") + QString::fromStdU16String(c.Function));
  }
  EXPECT_EQ(FBegins, 2);
  EXPECT_EQ(FEnds, 2);
}

TEST_F(CodeGeneratorForm, RefreshTakesTheTemplatesAgainAndDropsEdits) {
  auto form = Activated(u"Z_KV_ECHO_STRUCT");
  form->grdStructuredType->item(0, 5)->setText(QStringLiteral("N"));
  form->edtStructureName->setText(QStringLiteral("TMy%sStruct"));
  form->btnReloadMap->click();
  const std::vector<Row> rows = Grid(*form->grdStructuredType);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{"ZKV_ALLTYPES", "Str", "TMyZKV_ALLTYPESStruct", "TKavrelParameterQM",
                          "qmKavrelZ_KV_ECHO_STRUCT", "Y"}));
  EXPECT_TRUE(FGui->errors.isEmpty());

  // A template is user text: anything but %s after a percent sign is
  // refused with a message, never handed to a printf.
  form->edtStructureName->setText(QStringLiteral("T%n%s"));
  form->btnReloadMap->click();
  ASSERT_EQ(FGui->errors.size(), 1);
  EXPECT_TRUE(FGui->errors[0].contains(QStringLiteral("T%n%s")));
}

// Generate takes the templates and base classes as the fields show them,
// without Refresh: the grid's names follow the fields as they are typed,
// except names edited in the grid. A field that makes no C++ class name is
// refused, naming it, and nothing is written.
TEST_F(CodeGeneratorForm, GenerateUsesTheTemplatesTheFieldsShow) {
  auto form = Activated(u"Z_KV_ECHO_STRUCT", false);
  const fs::path folder = FDir / "typed";
  form->edtOutputDir->setText(QString::fromStdString(folder.string()));
  auto type = [](QLineEdit* AEdit, const char* AText) {
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClick(AEdit, Qt::Key_Delete);
    // Each character as the key that gives it (also those beyond ASCII).
    for (const QChar ch : QString::fromUtf8(AText)) {
      QTest::sendKeyEvent(QTest::Click, AEdit, Qt::Key_unknown, QString(ch), {});
    }
  };
  struct Refused {
    QLineEdit* Field;
    const char* Text;
    const char* Message;  // its start
  } refused[] = {
      {form->edtFunctionName, "T%s-Q", "The Function name template 'T%s-Q' does not make a C++ class name"},
      {form->edtStructureName, "9%s", "The Structure name template '9%s' does not make a C++ class name"},
      // A letter outside ASCII is no letter of a C++ name.
      {form->edtFunctionName, "T\u03C0%sQ",
       "The Function name template 'T\u03C0%sQ' does not make a C++ class name: with an object's name for %s, it "
       "must give ASCII letters, digits and \"_\" only"},
      {form->edtTableName, "", "The Table name template '' does not make a C++ class name"},
      {form->edtTableClass, "kavrel::Table QM", "The Table base class 'kavrel::Table QM' is no C++ class name"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.Text);
    const QString kept = c.Field->text();
    FGui->errors.clear();
    type(c.Field, c.Text);
    form->btnGenerate->click();
    ASSERT_EQ(FGui->errors.size(), 1);
    EXPECT_TRUE(FGui->errors[0].startsWith(QString::fromUtf8(c.Message))) << FGui->errors[0].toStdString();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_NE(form->result(), QDialog::Accepted);
    c.Field->setText(kept);
  }

  FGui->errors.clear();
  form->grdStructuredType->item(0, 2)->setText(QStringLiteral("TOwnStructure"));  // edited in the grid
  type(form->edtFunctionName, "T%sQ");
  type(form->edtStructureName, "TS%s");
  type(form->edtTableClass, "kavrel::TKavrelTableQM");
  const std::vector<Row> rows = Grid(*form->grdStructuredType);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][2], "TOwnStructure");
  EXPECT_EQ(rows[1][2], "TKavrelZKV_ALLTYPESTableQM");
  EXPECT_EQ(rows[1][3], "kavrel::TKavrelTableQM");
  EXPECT_EQ(rows[2][2], "TZ_KV_ECHO_STRUCTQ");
  form->btnGenerate->click();
  EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  const std::string unit = ReadFile(folder / "qmKavrelZ_KV_ECHO_STRUCT.h");
  EXPECT_NE(unit.find("class TZ_KV_ECHO_STRUCTQ : public kavrel::TKavrelFunctionQM {"), std::string::npos) << unit;
  EXPECT_NE(unit.find("class TOwnStructure : public kavrel::TKavrelParameterQM {"), std::string::npos);
  EXPECT_NE(unit.find("class TKavrelZKV_ALLTYPESTableQM : public kavrel::TKavrelTableQM {"), std::string::npos);
}

TEST_F(CodeGeneratorForm, AFailedInterfaceReadIsShownAndTriedAgainOnTheNextActivation) {
  TfrmKavrelFunctionCodeGeneratorQM form;
  form.Setup(FConnection.get(), u"Z_KV_NO_SUCH_FUNCTION", [this] { ++FBegins; }, [this] { ++FEnds; });
  form.show();
  ASSERT_TRUE(PumpUntil([&] { return !FGui->errors.isEmpty(); }));
  EXPECT_FALSE(form.Initialized());
  EXPECT_EQ(form.grdStructuredType->rowCount(), 0);
  EXPECT_EQ(FBegins, FEnds);
  // The next activation reads the interface again (and fails again: the
  // module is still unknown).
  EXPECT_THROW(form.FormActivate(), EKavrelCustomExceptionQM);
  EXPECT_EQ(FBegins, 2);
  EXPECT_EQ(FEnds, 2);
}

TEST_F(CodeGeneratorForm, GenerateWritesTheUnitsIntoTheOutputFolder) {
  auto form = Activated(u"/KAV/NS_FUNC");
  const fs::path folder = FDir / "units";
  form->edtOutputDir->setText(QString::fromStdString(folder.string()));
  form->btnGenerate->click();
  EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // Names that had to be changed carry their suffix (file, namespace and
  // classes).
  ASSERT_TRUE(fs::exists(folder / "qmKavrel_KAV_NS_FUNC_461e7d9e.h"));
  const std::string unit = ReadFile(folder / "qmKavrel_KAV_NS_FUNC_461e7d9e.h");
  EXPECT_NE(unit.find("class TKavrel_KAV_NS_FUNCFunctionQM_85fac398 : public kavrel::TKavrelFunctionQM {"),
            std::string::npos);
  EXPECT_NE(unit.find("class TKavrel_KAV_NS_STRUCTTableQM_923f3b3d : public kavrel::TKavrelTableQM {"),
            std::string::npos);
  EXPECT_EQ(FBegins, 2);
  EXPECT_EQ(FEnds, 2);
}

// A nested structure field comes out as bytes (a documented limit): the
// generation says so, naming the field, and writes the units all the same.
TEST_F(CodeGeneratorForm, ANestedStructureFieldIsWarnedOfAtGeneration) {
  auto form = Activated(u"Z_KV_ECHO_NESTED");
  const fs::path folder = FDir / "nested";
  form->edtOutputDir->setText(QString::fromStdString(folder.string()));
  FGui->questions.clear();
  FGui->answers = {gui::Answer::Ok};
  form->btnGenerate->click();
  EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(fs::exists(folder / "qmKavrelZ_KV_ECHO_NESTED.h"));
  ASSERT_EQ(FGui->questions.size(), 1);
  EXPECT_TRUE(FGui->questions[0].contains(QStringLiteral(
      "Field ADDRESS of structure ZKV_PERSON is a nested structure: its accessors give and take it as bytes, and "
      "the engine refuses the class when it is used (\"Field 'ADDRESS' is not completely defined.\").")))
      << FGui->questions[0].toStdString();
}

TEST_F(CodeGeneratorForm, ExistingUnitsAreReplacedOnlyWhenTheUserAgrees) {
  const fs::path file = FDir / "qmKavrelSTFC_CONNECTION.h";
  struct Case {
    const char* Name;
    bool Confirm;
    std::deque<gui::Answer> Answers;
    bool Replaced;
  } cases[] = {
      {"answered no", true, {gui::Answer::No}, false},
      {"answered yes", true, {gui::Answer::Yes}, true},
      {"confirmations off", false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteText(file, "earlier unit");
    FGui->questions.clear();
    FGui->answers = c.Answers;
    auto form = Activated(u"STFC_CONNECTION", c.Confirm);
    form->btnGenerate->click();
    EXPECT_EQ(FGui->questions.size(), c.Confirm ? 1 : 0);
    EXPECT_TRUE(FGui->errors.isEmpty());
    EXPECT_EQ(ReadFile(file) != "earlier unit", c.Replaced);
    EXPECT_EQ(form->result() == QDialog::Accepted, c.Replaced);
  }
}

TEST_F(CodeGeneratorForm, AFailingGenerationKeepsTheEarlierUnitAndTheDialogOpen) {
  const fs::path file = FDir / "qmKavrelZ_KV_ECHO_STRUCT.h";
  WriteText(file, "earlier unit");
  auto form = Activated(u"Z_KV_ECHO_STRUCT", false);
  // The structure's row typed as a function: the SAP system knows no such
  // function module.
  form->grdStructuredType->item(0, 1)->setText(QStringLiteral("Fnc"));
  form->btnGenerate->click();
  ASSERT_EQ(FGui->errors.size(), 1);
  EXPECT_EQ(ReadFile(file), "earlier unit");
  EXPECT_NE(form->result(), QDialog::Accepted);
}

// Units whose names differ only in letter case would share one file, and
// the second row's class would be written nowhere: both rows are named and
// nothing is generated until the user changes one.
TEST_F(CodeGeneratorForm, UnitsDifferingOnlyInCaseAreRefusedNamingBothRows) {
  auto form = Activated(u"Z_KV_ECHO_STRUCT", false);
  form->grdStructuredType->item(1, 4)->setText(QStringLiteral("qmkavrelz_kv_echo_struct"));
  form->btnGenerate->click();
  ASSERT_EQ(FGui->errors.size(), 1);
  EXPECT_EQ(FGui->errors[0].toStdString(),
            "The units \"qmKavrelZ_KV_ECHO_STRUCT\" of row 1 (ZKV_ALLTYPES Str) and \"qmkavrelz_kv_echo_struct\" of "
            "row 2 (ZKV_ALLTYPES Tab) would share one file or namespace. Give both rows the same unit name or "
            "clearly different ones.");
  EXPECT_TRUE(fs::is_empty(FDir.path()));
  EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(CodeGeneratorForm, ExecuteOverAConnectionComponentWritesTheUnits) {
  // As the function page opens it: over the alias node's component.
  TKavrelvClientConnectionQM component;
  component.SetLoginPrompt(false);
  component.Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=" +
                                          std::u16string(RFCSIM_DEMO_PASSWORD));
  component.SetActive(true);
  const fs::path folder = FDir / "execute";
  int rounds = 0;
  std::function<void()> drive = [&] {
    auto* form = qobject_cast<TfrmKavrelFunctionCodeGeneratorQM*>(QApplication::activeModalWidget());
    // The dialog reads the interface once it is shown: wait for that.
    if ((form == nullptr || !form->Initialized()) && ++rounds < 50) {
      QTimer::singleShot(0, drive);
      return;
    }
    if (form == nullptr) return;
    form->edtOutputDir->setText(QString::fromStdString(folder.string()));
    form->btnGenerate->click();
    if (form->isVisible()) form->reject();
  };
  QTimer::singleShot(0, drive);
  EXPECT_TRUE(TfrmKavrelFunctionCodeGeneratorQM::Execute(&component, u"Z_KV_ECHO_TEXT", nullptr, nullptr));
  EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_NE(ReadFile(folder / "qmKavrelZ_KV_ECHO_TEXT.h").find("GetECHO() const"), std::string::npos);
}

}  // namespace
}  // namespace kavrel::test
