// The alias page without a connection: what LoadData shows and SaveData
// stores, name checks, the destination list and the hint icons.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QStackedWidget>
#include <functional>
#include <map>
#include <string>

#include "../explorer_test_env.h"
#include "kavrel/client/alias.h"
#include "kavrel/client/alias_list.h"
#include "kavrel/platform/errors.h"
#include "nodes/alias_node.h"
#include "nodes/alias_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "scripted_gui.h"
#include "test_env.h"

namespace kavrel {
namespace {

using test::ExplorerTestEnv;

// Selects the item with exactly this text; a missing item fails the assertion, which returns only
// from Choose, so the calling test goes on with the previous selection.
void Choose(QComboBox* combo, const char* text) {
  const int index = combo->findText(QString::fromUtf8(text));
  ASSERT_GE(index, 0) << text;
  combo->setCurrentIndex(index);
}

class AliasPageTest : public ::testing::Test {
 protected:
  // Opens a storage over the file text and makes the page of alias "X".
  void Open(const std::string& text) {
    // Each call writes the file anew and replaces the root, node and page, so one test can open
    // several times.
    file_ = QString::fromStdString(env_.WriteFile("aliases.ini", text).string());
    root_ = std::make_unique<TKavrelRootNodeQM>(&options_);
    root_->SetFileName(file_);
    root_->SetActive(true);
    // Node 0 is the file's first section; a test whose alias X is not the first section picks its
    // node itself.
    node_ = static_cast<TKavrelAliasNodeQM*>(root_->GetNode(0));
    page_ = std::make_unique<TfrmKavrelAliasNodeQM>(node_);
    page_->LoadData();
  }
  // What a fresh storage reads from the file for the alias.
  std::u16string Stored(const std::u16string& alias, const std::u16string& key) {
    // A second storage opened on the same file shows what reached the disk, apart from the node's
    // alias in memory.
    TKavrelFileAliasListQM storage;
    storage.SetFileName(file_.toStdU16String());
    storage.Open();
    TKavrelAliasQM* a = storage.FindAlias(alias);
    // "<no alias>" cannot equal a stored value, so a missing section fails the comparison instead
    // of passing as an empty value.
    return a ? a->Value(key) : u"<no alias>";
  }
  ExplorerTestEnv env_;
  TKavrelExplorerOptionsQM options_;
  QString file_;
  std::unique_ptr<TKavrelRootNodeQM> root_;
  TKavrelAliasNodeQM* node_ = nullptr;
  std::unique_ptr<TfrmKavrelAliasNodeQM> page_;
};

// One section body, what the page shows of it, an optional edit, and the values the alias holds
// after saving.
struct RoundTrip {
  const char* name;
  const char* stored;       // the alias's section body
  const char* shownType;    // cbType after LoadData
  const char* shownPage;    // the connection-type sub-page shown
  std::function<void(TfrmKavrelAliasNodeQM&)> edit;
  std::map<std::u16string, std::u16string> expected;  // alias values after SaveData ("" = absent)
};

class AliasPageRoundTrip : public AliasPageTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(AliasPageRoundTrip, SaveDataStoresWhatThePageShows) {
  const RoundTrip& c = GetParam();
  Open(std::string("[X]\n") + c.stored);
  EXPECT_FALSE(page_->Modified());
  EXPECT_EQ(page_->cbType->currentText(), QString::fromUtf8(c.shownType));
  // Maps the cases' short page codes to the page's sub-pages; at() throws on a code that is not
  // listed.
  const std::map<std::string, QWidget*> pages = {{"LB", page_->tsLoadBalance},
                                                 {"AS", page_->tsAppServer},
                                                 {"EX", page_->tsExternalServer}};
  EXPECT_EQ(page_->pcConnectionTypes->currentWidget(), pages.at(c.shownPage));
  // A case without an edit saves the page as loaded, which checks that loading alone is stored
  // faithfully.
  if (c.edit) c.edit(*page_);
  page_->OnChangeControl();  // the main window saves a page with edits only
  page_->SaveData();
  // SaveData marks the node modified; Save then writes it to the file.
  EXPECT_TRUE(node_->Modified());
  node_->Save();
  // Only the listed keys are checked; other keys may hold anything.
  for (const auto& [key, value] : c.expected) {
    EXPECT_EQ(node_->Alias()->Value(key), value) << QString::fromStdU16String(key).toStdString();
  }
  // The type read back from the file must match the one in memory, so TYPE reached the disk.
  EXPECT_EQ(Stored(u"X", u"TYPE"), node_->Alias()->Value(u"TYPE"));
}

// A missing TYPE and TYPE R both show as the R/3 server type and are stored as 3.
const RoundTrip kRoundTrips[] = {
    {"TypeMissingShowsR3AndStoresIt", "ASHOST=h\nSYSNR=01\n", "3 - R/3 Server", "AS", nullptr,
     {{u"TYPE", u"3"}, {u"ASHOST", u"h"}, {u"SYSNR", u"01"}}},
    {"RegisteredServerShowsR3", "TYPE=R\nGWHOST=g\n", "3 - R/3 Server", "AS", nullptr,
     {{u"TYPE", u"3"}, {u"GWHOST", u"g"}}},
    {"AppServerToLoadBalancingKeepsTheServerFields", "TYPE=A\nASHOST=h\nSYSNR=01\n", "A - Application Server", "AS",
     [](TfrmKavrelAliasNodeQM& p) {
       // After switching to load balancing, ASHOST and SYSNR from the application-server fields
       // stay in the alias, as the expected map shows.
       Choose(p.cbType, "B - Load Balancing");
       // Blanks around the host are dropped on saving: " ms " is stored as "ms".
       p.edtMSHost->setText(QStringLiteral(" ms "));
       p.edtR3Name->setText(QStringLiteral("R3"));
       p.edtGroup->setText(QStringLiteral("SPACE"));
     },
     {{u"TYPE", u"B"}, {u"MSHOST", u"ms"}, {u"R3NAME", u"R3"}, {u"GROUP", u"SPACE"}, {u"ASHOST", u"h"},
      {u"SYSNR", u"01"}}},
    {"ExternalProgramLoadsItsOwnGatewayFields", "TYPE=E\nGWHOST=gw\nGWSERV=sapgw00\nTPNAME=prog\n",
     "E - External RFC Program", "EX", [](TfrmKavrelAliasNodeQM& p) { p.edtTPName->setText(QStringLiteral("other")); },
     {{u"TYPE", u"E"}, {u"GWHOST", u"gw"}, {u"GWSERV", u"sapgw00"}, {u"TPNAME", u"other"}}},
    // The items are listed Off, Invisible, On; the values are Off 0, On 1,
    // Invisible 2.
    {"UseSapGuiInvisibleIsStoredAsTwo", "TYPE=3\nUSE_SAPGUI=1\n", "3 - R/3 Server", "AS",
     [](TfrmKavrelAliasNodeQM& p) {
       // USE_SAPGUI=1 loads as "On"; choosing "Invisible", the second item, must store 2, its
       // value, and not the item's position 1.
       EXPECT_EQ(p.cbUseSAPGUI->currentText(), QStringLiteral("On"));
       Choose(p.cbUseSAPGUI, "Invisible");
     },
     {{u"USE_SAPGUI", u"2"}}},
    {"SncOffShowsBackendQualityAndKeepsTheSncValues",
     "TYPE=3\nSNC_MODE=0\nSNC_QOP=1\nSNC_MYNAME=me\n", "3 - R/3 Server", "AS",
     [](TfrmKavrelAliasNodeQM& p) {
       // With SNC off, the quality shows the backend item and the panel is disabled, whatever
       // SNC_QOP holds.
       EXPECT_EQ(p.cbSNCQop->currentText(), QStringLiteral("8 - Defined By Backend System"));
       EXPECT_FALSE(p.pnlSNCContent->isEnabled());
       // An edit inside the disabled panel is not stored: SNC_MYNAME keeps "me" and SNC_QOP keeps
       // 1.
       p.edtSNCMyName->setText(QStringLiteral("ignored"));
     },
     {{u"SNC_MODE", u"0"}, {u"SNC_QOP", u"1"}, {u"SNC_MYNAME", u"me"}}},
    {"SncOnStoresTheChosenQuality", "TYPE=3\n", "3 - R/3 Server", "AS",
     [](TfrmKavrelAliasNodeQM& p) {
       // Checking the box enables the SNC panel; its values are then stored along with SNC_MODE 1.
       p.cbxSNCEnabled->setChecked(true);
       EXPECT_TRUE(p.pnlSNCContent->isEnabled());
       Choose(p.cbSNCQop, "8 - Defined By Backend System");
       p.edtSNCPartnerName->setText(QStringLiteral("p:CN=KVD"));
       p.edtSNCLib->setText(QStringLiteral("/usr/lib/libgss.so"));
     },
     {{u"SNC_MODE", u"1"}, {u"SNC_QOP", u"8"}, {u"SNC_PARTNERNAME", u"p:CN=KVD"}, {u"SNC_LIB", u"/usr/lib/libgss.so"}}},
    {"SncQualityLoadsByValue", "TYPE=3\nSNC_MODE=1\nSNC_QOP=2\n", "3 - R/3 Server", "AS",
     [](TfrmKavrelAliasNodeQM& p) { EXPECT_EQ(p.cbSNCQop->currentText(), QStringLiteral("2 - Sign+Encrypt")); },
     {{u"SNC_QOP", u"2"}}},
    {"LogonAdvancedAndDataFormat", "TYPE=3\nCLIENT=001\nRFC_TRACE=1\nIntType=2\n", "3 - R/3 Server", "AS",
     [](TfrmKavrelAliasNodeQM& p) {
       // RFC_TRACE=1 loads as "On", and choosing "Off" below stores 0.
       EXPECT_EQ(p.cbTracing->currentText(), QStringLiteral("On"));
       EXPECT_EQ(p.cbIntegerType->currentText(), QStringLiteral("Big Endian"));
       // The destination is typed into the combo's edit field and stored trimmed as "KVD"; CLIENT
       // was not edited and keeps 001 from the file.
       p.cbDestination->setEditText(QStringLiteral(" KVD "));
       p.edtUser->setText(QStringLiteral("DEMO"));
       p.cbLanguage->setEditText(QStringLiteral("DE"));
       Choose(p.cbTracing, "Off");
       p.edtCodepage->setText(QStringLiteral("4110"));
       // The expected map stores this check as ABAP_DEBUG 1 and the no-compression check as
       // WAN_CONN 1.
       p.cbxABAPDebug->setChecked(true);
       p.cbxNoCompression->setChecked(true);
       // These two combos have no key in the expected map; DataFormatCombosStoreTheirValues checks
       // the data format instead.
       Choose(p.cbMapBCD, "Currency");
       Choose(p.cbBytesPerChar, "Two");
     },
     {{u"DEST", u"KVD"}, {u"CLIENT", u"001"}, {u"USER", u"DEMO"}, {u"LANG", u"DE"}, {u"RFC_TRACE", u"0"},
      {u"CODEPAGE", u"4110"}, {u"ABAP_DEBUG", u"1"}, {u"WAN_CONN", u"1"}}},
};
// The case name becomes the instance name, so a failing case is reported by name.
INSTANTIATE_TEST_SUITE_P(Cases, AliasPageRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AliasPageTest, DataFormatCombosStoreTheirValues) {
  // The stored MapBCDToType is shown as "String" and comes back as bmString after saving.
  Open("[X]\nTYPE=3\nMapBCDToType=5\n");
  EXPECT_EQ(page_->cbMapBCD->currentText(), QStringLiteral("String"));
  Choose(page_->cbFloatType, "IBM370");
  Choose(page_->cbBytesPerChar, "Four");
  // Here SaveData runs without OnChangeControl, and the combo values still reach the alias's data
  // format.
  page_->SaveData();
  node_->Save();
  const TKavrelDataFormatQM* f = node_->Alias()->DataFormat();
  EXPECT_EQ(f->FloatType(), ftIBM370);
  EXPECT_EQ(f->BytesPerChar(), bcFour);
  EXPECT_EQ(f->MapBCDToType(), bmString);
  // TYPE keeps 3 on disk after the format changes.
  EXPECT_EQ(Stored(u"X", u"TYPE"), u"3");
}

// A new name typed over alias X, the exact refusal on saving, a section the file must hold on
// success, and the reason shown while typing.
struct NameCase {
  const char* name;
  const char* newName;
  const char* error;     // "" = accepted
  const char* fileHas;   // a section the file holds afterwards
  const char* typed = "";  // the reason shown below the name as it is typed ("" = none)
};

class AliasPageNames : public AliasPageTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AliasPageNames, SaveDataChecksTheNameFirst) {
  const NameCase& c = GetParam();
  // Two sections, so that another alias exists whose name differs from a typed one only in letter
  // case.
  Open("[Other]\nTYPE=3\n[X]\nTYPE=3\n");
  // Alias X is the second node, so the page that Open made for node 0 is replaced.
  node_ = static_cast<TKavrelAliasNodeQM*>(root_->GetNode(1));
  page_ = std::make_unique<TfrmKavrelAliasNodeQM>(node_);
  page_->LoadData();
  EXPECT_TRUE(page_->lblNameError->isHidden());
  // Ctrl+A selects the whole name so the typed text replaces it; for the empty name, Delete clears
  // the selection, since typing an empty string sends no key.
  QTest::keyClick(page_->edtName, Qt::Key_A, Qt::ControlModifier);
  if (*c.newName == '\0') {
    QTest::keyClick(page_->edtName, Qt::Key_Delete);
  } else {
    QTest::keyClicks(page_->edtName, QString::fromUtf8(c.newName));
  }
  ASSERT_EQ(page_->edtName->text(), QString::fromUtf8(c.newName));
  // The reason shows below the name while typing, before any save, and the label is hidden exactly
  // when the case has no reason.
  EXPECT_EQ(page_->lblNameError->isHidden(), *c.typed == '\0');
  EXPECT_EQ(page_->lblNameError->text(), QString::fromUtf8(c.typed));
  // A second edit that must not reach the alias when the name is refused.
  page_->edtClient->setText(QStringLiteral("123"));
  if (*c.error != '\0') {
    // The refusal comes as a PlainError whose text is compared exactly.
    try {
      page_->SaveData();
      ADD_FAILURE() << "no error";
    } catch (const PlainError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    // Nothing else of the page reached the alias; the edits stay.
    EXPECT_TRUE(node_->Alias()->CLIENT().empty());
    EXPECT_TRUE(page_->Modified());
    EXPECT_EQ(node_->Name(), QStringLiteral("X"));
    return;
  }
  page_->SaveData();
  root_->Save();
  EXPECT_EQ(node_->Name(), QString::fromUtf8(c.newName));
  // The client edit reached the file under the new name.
  EXPECT_EQ(Stored(node_->Name().toStdU16String(), u"CLIENT"), u"123");
  const std::string text = ExplorerTestEnv::ReadOrEmpty(file_.toStdString());
  EXPECT_NE(text.find(c.fileHas), std::string::npos) << text;
  // A renamed alias leaves no [X] section behind; the search is case-sensitive, so "[x]" does not
  // match it.
  if (std::string(c.newName) != "X") {
    EXPECT_EQ(text.find("[X]"), std::string::npos) << text;
  }
}

// A clash in other letter case is found only on saving, so nothing shows while typing; a leading
// blank is reported before a trailing one, so "  " gets the leading reason; "[" is allowed inside
// a name, so "[Prod 1" is stored as the section "[[Prod 1]".
const NameCase kNameCases[] = {
    {"Empty", "", "Name of Connection cannot be empty.", "",
     "The alias file cannot hold the name \"\": it is empty."},
    {"OtherAliasInOtherCase", "other",
     "Connection alias other already exists as 'Other': letter case does not count in alias names.", ""},
    {"OwnNameInOtherCaseRenames", "x", "", "[x]"},
    {"NewName", "Y", "", "[Y]"},
    {"Unchanged", "X", "", "[X]"},
    {"LeadingBlank", " New", "The alias file cannot hold the name \" New\": it begins with a blank.", "",
     "The alias file cannot hold the name \" New\": it begins with a blank."},
    {"TrailingBlank", "Prod ", "The alias file cannot hold the name \"Prod \": it ends with a blank.", "",
     "The alias file cannot hold the name \"Prod \": it ends with a blank."},
    {"OnlyBlanks", "  ", "The alias file cannot hold the name \"  \": it begins with a blank.", "",
     "The alias file cannot hold the name \"  \": it begins with a blank."},
    {"ClosingBracket", "Prod]1", "The alias file cannot hold the name \"Prod]1\": it holds \"]\".", "",
     "The alias file cannot hold the name \"Prod]1\": it holds \"]\"."},
    {"BracketsAndBlanksInside", "[Prod 1", "", "[[Prod 1]"},
};
INSTANTIATE_TEST_SUITE_P(Cases, AliasPageNames, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AliasPageTest, DestinationsComeFromTheRfcIniFileSorted) {
  // Keys match regardless of case and surrounding blanks ("dest", "  DEST = A1 "), while DESTX and
  // TYPE lines are not destinations; the list comes out sorted as A1, B1.
  const std::filesystem::path ini = env_.WriteFile("saprfc.ini", "dest=B1\nTYPE=A\n  DEST = A1 \nDESTX=C1\n");
  {
    // RFC_INI is set only for this block and restored when rfcIni goes out of scope.
    test::ScopedEnv rfcIni("RFC_INI", ini.string());
    Open("[X]\nTYPE=3\nDEST=Z9\n");
    QStringList items;
    for (int i = 0; i < page_->cbDestination->count(); ++i) items << page_->cbDestination->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("A1"), QStringLiteral("B1")}));
    // The stored Z9 stays as the combo's text even though no list entry holds it.
    EXPECT_EQ(page_->cbDestination->currentText(), QStringLiteral("Z9"));
    EXPECT_TRUE(page_->imgDestination->toolTip().contains(QStringLiteral("SAPRFC.INI")));
  }
  // A file that does not exist gives an empty list on the next LoadData, replacing the earlier
  // entries.
  test::ScopedEnv noIni("RFC_INI", (env_ / "missing.ini").string());
  page_->LoadData();
  EXPECT_EQ(page_->cbDestination->count(), 0);
}

// What is no regular file of at most 1 MiB lists no destination, at once:
// a FIFO must not stall the window waiting for a writer, nor a device fill
// the memory.
TEST_F(AliasPageTest, AnRfcIniThatIsNoBoundedRegularFileListsNoDestination) {
  const std::filesystem::path fifo = env_ / "fifo.ini";
  // If the FIFO cannot be made, the test stops at once.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One line plus 1 MiB of filler goes over the limit by that line's length, so DEST=L1 must not
  // be listed.
  const std::filesystem::path large = env_.WriteFile("large.ini", "DEST=L1\n" + std::string(1024 * 1024, '#'));
  const std::filesystem::path folder = env_ / "folder.ini";
  std::filesystem::create_directory(folder);
  // A FIFO, a device, a directory and an oversized file each must list nothing and keep Z9 shown.
  for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero"), folder, large}) {
    SCOPED_TRACE(file.string());
    test::ScopedEnv rfcIni("RFC_INI", file.string());
    Open("[X]\nTYPE=3\nDEST=Z9\n");
    EXPECT_EQ(page_->cbDestination->count(), 0);
    EXPECT_EQ(page_->cbDestination->currentText(), QStringLiteral("Z9"));
  }
}

TEST_F(AliasPageTest, HintIconsFollowTheOptionAtAnyDepth) {
  Open("[X]\nTYPE=3\n");
  // Counts shown and hidden hint icons among all the page's labels; findChildren searches
  // recursively, so labels inside nested panels count too.
  auto hintsShown = [this] {
    int shown = 0, hidden = 0;
    for (QLabel* label : page_->findChildren<QLabel*>()) {
      if (!TfrmKavrelAliasNodeQM::IsHintImage(label)) continue;
      (label->isHidden() ? hidden : shown) += 1;
    }
    return std::make_pair(shown, hidden);
  };
  EXPECT_EQ(hintsShown().second, 0);
  // With hints on, more than 20 hint icons show and none is hidden.
  EXPECT_GT(hintsShown().first, 20);
  options_.SetShowHints(false);
  // The option takes effect on the page when UpdateControls runs.
  page_->UpdateControls();
  EXPECT_EQ(hintsShown().first, 0);
  options_.SetShowHints(true);
  page_->UpdateControls();
  EXPECT_EQ(hintsShown().second, 0);
}

TEST_F(AliasPageTest, ClosedPageIsEditableWithoutInfoTabAndOffersTheConnectionMenu) {
  // A load-balancing alias on a closed page: its message-server field and the destination can be
  // edited.
  Open("[X]\nTYPE=B\n");
  EXPECT_TRUE(page_->edtMSHost->isEnabled());
  EXPECT_TRUE(page_->cbDestination->isEnabled());
  // Tab 2 is the Info tab, which is hidden without a connection.
  EXPECT_FALSE(page_->pcMainPages->isTabVisible(2));
  QStringList captions;
  for (QAction* action : page_->GetPopup()->actions()) captions << action->text();
  // The empty string is the separator's text between the connection actions and the node actions.
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Connect"), QStringLiteral("Disconnect"), QString(),
                                   QStringLiteral("Delete"), QStringLiteral("Rename")}));
  EXPECT_TRUE(page_->actConnectionOpen->isEnabled());
  EXPECT_FALSE(page_->actConnectionClose->isEnabled());
}

// A code page is a number: text that is none is refused when the page is
// saved, naming the field, and the page keeps it while the alias keeps its
// value. An alias that an older file stored with such a code page is not
// connected (the library would connect with a code page of its own).
TEST_F(AliasPageTest, ACodePageThatIsNoNumberIsRefused) {
  // Collects the errors shown while this test runs.
  test::ScopedGui gui;
  Open("[X]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nCODEPAGE=12x\n");
  EXPECT_EQ(page_->edtCodepage->text(), QStringLiteral("12x"));
  // Connecting with the stored "12x" is refused with one error that names the alias and the field,
  // and the node stays closed.
  page_->actConnectionOpen->trigger();
  EXPECT_EQ(gui->errors, QStringList{QStringLiteral(
                             "Connection alias X is not opened: The Code Page '12x' is no code-page number: give the "
                             "number of the code page, up to four digits (such as 1100), or leave the field empty.")});
  EXPECT_FALSE(node_->Active());

  struct Case {
    const char* typed;
    const char16_t* stored;  // nullptr: refused
  };
  // Refused: a letter among digits, five digits, a sign, and characters outside ASCII; accepted: "
  // 1100 " trimmed to 1100, 8000, and an empty field stored as empty.
  const Case cases[] = {
      {"4x10", nullptr}, {"12345", nullptr}, {"-100", nullptr}, {"\u0661\u0661\u0660\u0660", nullptr},
      {" 1100 ", u"1100"}, {"8000", u"8000"}, {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Kept to show that a refused save leaves the alias's code page as it was.
    const std::u16string before = node_->Alias()->CODEPAGE();
    page_->edtCodepage->selectAll();
    QTest::keyClick(page_->edtCodepage, Qt::Key_Delete);
    // Each character is sent as key text with Key_unknown, so characters without a Qt key code are
    // typed too.
    for (const QChar ch : QString::fromUtf8(c.typed))
      QTest::sendKeyEvent(QTest::Click, page_->edtCodepage, Qt::Key_unknown, QString(ch), {});
    // Typing must mark the page modified before the save is tried.
    ASSERT_TRUE(page_->Modified());
    if (c.stored == nullptr) {
      try {
        page_->SaveData();
        ADD_FAILURE() << "taken";
      } catch (const PlainError& e) {
        // Only the start of the message is compared; it quotes exactly what was typed.
        EXPECT_TRUE(QString::fromStdU16String(e.Message()).startsWith(QStringLiteral("The Code Page '") +
                                                                      QString::fromUtf8(c.typed) + QStringLiteral("' is no")))
            << e.what();
      }
      // The refused text stays in the field so it can be corrected.
      EXPECT_EQ(page_->edtCodepage->text(), QString::fromUtf8(c.typed));
      EXPECT_EQ(node_->Alias()->CODEPAGE(), before);
    } else {
      page_->SaveData();
      node_->Save();
      EXPECT_EQ(node_->Alias()->CODEPAGE(), c.stored);
      // A fresh storage reads the same value back from the file.
      EXPECT_EQ(Stored(u"X", u"CODEPAGE"), c.stored);
    }
  }
}

}  // namespace
}  // namespace kavrel
