// The alias page's controls, value lists, hint icons and actions.
#include "nodes/alias_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kavrel/client/alias.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/types/data_format.h"
#include "nodes/alias_node.h"
#include "shell/images.h"
#include "shell/widget_helpers.h"

namespace kavrel {

using explorer::ExplorerIcon;
using explorer::Image;

namespace {

// Name of the dynamic property that marks a label as a hint icon. HintImage sets it, IsHintImage
// reads it, and SetHintImagesVisible uses it to find every icon under a control without a separate
// list of them.
constexpr char kHintImage[] = "kavrelHintImage";

// Placeholder only: it shows in an empty edit made with ARequired true, but it is never the edit's
// text. A required field left empty still reads as an empty string, and nothing on this page
// refuses it.
const QString kRequired = QStringLiteral("<Required parameter>");

// The page reads the RFC library's ini file as the environment finds it
// ($RFC_INI, else SAPRFC.INI in the current folder): the hint names that.
const char kDestinationHint[] =
    "The destination parameter points to an entry in the SAPRFC.INI file.\n\n"
    "The SAPRFC.INI file must be in the current directory of the RFC client/server program,\n"
    "or you can define it with full path and file name by the environment variable RFC_INI.";

// An information icon, 16 by 16 pixels, whose tooltip holds the hint text. The parent owns the
// label through Qt's object tree. The property marks the label so that SetHintImagesVisible can
// show or hide all icons at once.
QLabel* HintImage(QWidget* parent, const QString& tooltip) {
  auto* image = new QLabel(parent);
  image->setPixmap(ExplorerIcon(Image::Information).pixmap(16, 16));
  image->setToolTip(tooltip);
  image->setProperty(kHintImage, true);
  return image;
}

// setBuddy ties the caption's mnemonic to the field. For example, "&Client:" lets Alt+C move the
// focus into edtClient.
QLabel* BuddyLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setBuddy(buddy);
  return label;
}

// One row of a grid: label, field, hint icon (when a hint is given).
QLabel* AddRow(QGridLayout* grid, const QString& caption, QWidget* field, const char* hint = nullptr) {
  // The new row goes below the rows already in the grid, so rows appear in the order of the AddRow
  // calls.
  const int row = grid->rowCount();
  // Labels and icons take the grid's widget as their parent. NewGrid installs each grid on a
  // widget, so for those grids this is that widget.
  QWidget* parent = grid->parentWidget();
  grid->addWidget(BuddyLabel(caption, field, parent), row, 0);
  grid->addWidget(field, row, 1);
  // Without a hint there is no icon and the result is null. Most callers ignore the result;
  // imgClient keeps it.
  if (hint == nullptr) return nullptr;
  QLabel* image = HintImage(parent, QString::fromUtf8(hint));
  grid->addWidget(image, row, 2);
  return image;
}

// Column 1, the fields, takes all spare width. Column 0 is at least 130 px wide, the same width
// the Destination label gets, so labels line up across the page. The margins are zero because the
// enclosing layouts already space things out.
QGridLayout* NewGrid(QWidget* parent) {
  auto* grid = new QGridLayout(parent);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(0, 130);
  grid->setContentsMargins(0, 0, 0, 0);
  return grid;
}

// ARequired only adds the kRequired placeholder; otherwise the edit is plain.
QLineEdit* NewEdit(QWidget* parent, bool ARequired = false) {
  auto* edit = new QLineEdit(parent);
  if (ARequired) edit->setPlaceholderText(kRequired);
  return edit;
}

// With NoInsert, typed text stays as the combo's edit text and is not added to the list. This is
// how a one-character language code can be entered without growing cbLanguage.
QComboBox* NewCombo(QWidget* parent, bool AEditable) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(AEditable);
  if (AEditable) combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

// A scroll area around a content widget: the content is what gets enabled
// and disabled, so that the scroll bars keep working on a read-only page.
QWidget* ScrollBox(QWidget* tab, QWidget*& content) {
  // The content is returned and also stored through the reference, so callers keep it in a member
  // (sbxGeneral, sbxAdvanced). setWidgetResizable lets the content follow the area's width, so
  // grid fields stretch. Scroll bars appear only when the content needs more room than the area
  // has.
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(tab);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  content = new QWidget(area);
  area->setWidget(content);
  layout->addWidget(area);
  return content;
}

// Each item stores its value as an int in the item's data; for example, "On" in cbTracing carries
// 1. List order is the order of the items given, not the enum's order. Signals are blocked so that
// refilling does not reach the Watch handlers and mark the page changed.
template <class T>
void Fill(QComboBox* combo, std::initializer_list<std::pair<const char*, T>> items) {
  combo->blockSignals(true);
  combo->clear();
  for (const auto& [text, value] : items) combo->addItem(QString::fromUtf8(text), static_cast<int>(value));
  combo->blockSignals(false);
}

}  // namespace

// CreateActions must run first, because BindAction and the popup menu below use the actions.
// FillValueLists runs after every Watch connection has been made; it blocks signals, so filling
// does not count as a change.
TfrmKavrelAliasNodeQM::TfrmKavrelAliasNodeQM(TKavrelAliasNodeQM* ANode, QWidget* parent)
    : TfrmKavrelBaseNodeQM(ANode, parent) {
  CreateActions();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);

  pnlConnection = new QWidget(this);
  auto* connection = new QHBoxLayout(pnlConnection);
  connection->setContentsMargins(0, 0, 0, 0);
  edtName = NewEdit(pnlConnection);
  // The name edit has two handlers: Watch marks the page changed, and the textChanged connection
  // below refreshes the name error.
  Watch(edtName);
  btnConnectionOpen = new QPushButton(pnlConnection);
  btnConnectionClose = new QPushButton(pnlConnection);
  BindAction(btnConnectionOpen, actConnectionOpen);
  BindAction(btnConnectionClose, actConnectionClose);
  connection->addWidget(BuddyLabel(QStringLiteral("Alias &Name:"), edtName, pnlConnection));
  connection->addWidget(edtName, 1);
  connection->addWidget(btnConnectionOpen);
  connection->addWidget(btnConnectionClose);
  layout->addWidget(pnlConnection);
  lblNameError = new QLabel(this);
  lblNameError->setWordWrap(true);
  // Error text in red. The label stays hidden while the name is accepted, so it takes no room in
  // the layout.
  lblNameError->setStyleSheet(QStringLiteral("color: #b71c1c;"));
  lblNameError->hide();
  layout->addWidget(lblNameError);
  // Only the alias file's naming rule is checked as the user types. NameError does not look for
  // duplicates; that is left to the node's ValidateName.
  connect(edtName, &QLineEdit::textChanged, this, [this] { ShowNameError(); });

  pnlDestination = new QWidget(this);
  auto* destination = new QVBoxLayout(pnlDestination);
  destination->setContentsMargins(0, 8, 0, 0);
  destination->addWidget(explorer::SectionTitle(QStringLiteral("Parameters"), pnlDestination));
  auto* destRow = new QHBoxLayout();
  cbDestination = NewCombo(pnlDestination, true);
  Watch(cbDestination);
  // Kept in a member because this row is not built by AddRow. It carries the hint property, so
  // SetHintImagesVisible reaches it too.
  imgDestination = HintImage(pnlDestination, QString::fromUtf8(kDestinationHint));
  auto* destLabel = BuddyLabel(QStringLiteral("&Destination:"), cbDestination, pnlDestination);
  // 130 px is the same minimum width NewGrid gives column 0, so "Destination" lines up with the
  // grid labels in the tabs.
  destLabel->setMinimumWidth(130);
  destRow->addWidget(destLabel);
  destRow->addWidget(cbDestination, 1);
  destRow->addWidget(imgDestination);
  destination->addLayout(destRow);
  layout->addWidget(pnlDestination);

  pcMainPages = new QTabWidget(this);
  // Every tab is at least 100 px wide, so short captions such as "Info" do not make narrow tabs.
  pcMainPages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; }"));
  tsGeneral = CreateGeneralTab();
  tsAdvanced = CreateAdvancedTab();
  // The Info tab holds one read-only memo and no scroll box; the memo scrolls by itself.
  tsConnectionInfo = new QWidget(pcMainPages);
  auto* info = new QVBoxLayout(tsConnectionInfo);
  mmConnectionInfo = new QPlainTextEdit(tsConnectionInfo);
  mmConnectionInfo->setReadOnly(true);
  mmConnectionInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmConnectionInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The TypeWriter style hint asks for a monospace face when Courier New is missing, so columns of
  // text in the memo still line up.
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setPixelSize(13);
  mmConnectionInfo->setFont(fixed);
  info->addWidget(mmConnectionInfo);
  pcMainPages->addTab(tsGeneral, QStringLiteral("General"));
  pcMainPages->addTab(tsAdvanced, QStringLiteral("Advanced"));
  pcMainPages->addTab(tsConnectionInfo, QStringLiteral("Info"));
  // The tab index goes to pcMainPageChange through gui::Guarded, as the action slots do through
  // gui::GuardedSlot.
  connect(pcMainPages, &QTabWidget::currentChanged, this,
          [this](int index) { gui::Guarded([this, index] { pcMainPageChange(index); }); });
  layout->addWidget(pcMainPages, 1);

  // The menu shows the same QAction objects the two buttons are bound to, so a caption or enabled
  // state set on an action applies everywhere that action appears.
  pmConnectionMenu = new QMenu(this);
  pmConnectionMenu->addAction(actConnectionOpen);
  pmConnectionMenu->addAction(actConnectionClose);
  pmConnectionMenu->addSeparator();
  pmConnectionMenu->addAction(actConnectionDelete);
  pmConnectionMenu->addAction(actConnectionRename);

  FillValueLists();
  // Minimum width and starting size of the page; layouts take over after that.
  setMinimumWidth(470);
  resize(515, 627);
}

// make turns a member-function pointer into a QAction. The slot calls (this->*handler)() inside
// gui::GuardedSlot, and the tooltip is reused as the status tip.
void TfrmKavrelAliasNodeQM::CreateActions() {
  auto make = [this](Image image, const char* caption, const char* hint, auto handler) {
    auto* action = new QAction(ExplorerIcon(image), QString::fromUtf8(caption), this);
    action->setToolTip(QString::fromUtf8(hint));
    action->setStatusTip(action->toolTip());
    // The lambda captures this and the handler pointer by value, so the connection stays valid
    // after make returns.
    connect(action, &QAction::triggered, this, gui::GuardedSlot([this, handler] { (this->*handler)(); }));
    return action;
  };
  actConnectionOpen = make(Image::Connect, "Connect", "Open the connection",
                           &TfrmKavrelAliasNodeQM::actConnectionOpenExecute);
  actConnectionClose = make(Image::Disconnect, "Disconnect", "Close the connection",
                            &TfrmKavrelAliasNodeQM::actConnectionCloseExecute);
  actConnectionDelete = make(Image::Delete, "Delete", "Delete selected connection alias",
                             &TfrmKavrelAliasNodeQM::actConnectionDeleteExecute);
  // With Qt::WidgetShortcut, the Delete and F2 keys fire only while a widget that holds the action
  // has focus. Pressing Delete while typing in an edit field therefore does not delete the alias.
  actConnectionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  actConnectionDelete->setShortcutContext(Qt::WidgetShortcut);
  actConnectionRename = make(Image::Rename, "Rename", "Rename selected connection alias",
                             &TfrmKavrelAliasNodeQM::actConnectionRenameExecute);
  actConnectionRename->setShortcut(QKeySequence(Qt::Key_F2));
  actConnectionRename->setShortcutContext(Qt::WidgetShortcut);
}

// The top grid holds the fields every alias has. Below it a stacked widget holds one page of
// fields per kind of server: index 0 is load balancing, 1 is application server and 2 is external
// program. cbType lists five types, so the choice of page is made elsewhere, not by a one-to-one
// index here.
QWidget* TfrmKavrelAliasNodeQM::CreateGeneralTab() {
  auto* tab = new QWidget(this);
  ScrollBox(tab, sbxGeneral);
  auto* outer = new QVBoxLayout(sbxGeneral);
  auto* top = new QWidget(sbxGeneral);
  QGridLayout* grid = NewGrid(top);
  edtClient = NewEdit(top, true);
  edtUser = NewEdit(top, true);
  cbLanguage = NewCombo(top, true);
  cbType = NewCombo(top, false);
  // imgClient is the only grid icon of this tab kept in a member.
  imgClient = AddRow(grid, QStringLiteral("&Client:"), edtClient, "Client number (or mandant) to which to logon");
  AddRow(grid, QStringLiteral("&User Name:"), edtUser);
  AddRow(grid, QStringLiteral("&Language:"), cbLanguage,
         "Logon Language\nEither specify the two-character ISO code fron the list \n"
         "(like 'EN' for English, 'KO' for Korean) or type the one-character SAP-specific code (like 'E' for "
         "English, '3' for Korean)");
  AddRow(grid, QStringLiteral("Connection &Type:"), cbType,
         "The connection type defines which parameters are required to open the connection.\n"
         "Usually, to connect to an R/3 server, the type is set to \"3 - R/3 Server\".");
  outer->addWidget(top);

  pcConnectionTypes = new QStackedWidget(sbxGeneral);
  tsLoadBalance = new QWidget(pcConnectionTypes);
  grid = NewGrid(tsLoadBalance);
  edtMSHost = NewEdit(tsLoadBalance, true);
  edtR3Name = NewEdit(tsLoadBalance);
  edtGroup = NewEdit(tsLoadBalance);
  AddRow(grid, QStringLiteral("&Message Server:"), edtMSHost, "Host name of the message server");
  AddRow(grid, QStringLiteral("&R/3 Name:"), edtR3Name, "Name of SAP system\nOptional\nDefault: destination");
  AddRow(grid, QStringLiteral("&Group:"), edtGroup, "Group name of the application servers\nOptional\nDefault: PUBLIC");
  // An empty row one past the last real row takes the leftover height, which keeps the fields at
  // the top of this stacked page.
  grid->setRowStretch(grid->rowCount(), 1);

  tsAppServer = new QWidget(pcConnectionTypes);
  grid = NewGrid(tsAppServer);
  edtASHost = NewEdit(tsAppServer, true);
  edtSysNr = NewEdit(tsAppServer, true);
  edtASGWHost = NewEdit(tsAppServer);
  edtASGWService = NewEdit(tsAppServer);
  AddRow(grid, QStringLiteral("&Application Server:"), edtASHost, "Host name of a specific SAP application server");
  AddRow(grid, QStringLiteral("&System Number:"), edtSysNr, "SAP system number");
  AddRow(grid, QStringLiteral("&Gateway Host:"), edtASGWHost, "Optional\nDefault: gateway on application server");
  AddRow(grid, QStringLiteral("Gat&eway Service:"), edtASGWService,
         "Optional\nDefault: gateway service on application server");
  grid->setRowStretch(grid->rowCount(), 1);

  tsExternalServer = new QWidget(pcConnectionTypes);
  grid = NewGrid(tsExternalServer);
  edtGWHost = NewEdit(tsExternalServer, true);
  edtGWService = NewEdit(tsExternalServer, true);
  edtTPName = NewEdit(tsExternalServer);
  AddRow(grid, QStringLiteral("&Gateway Host:"), edtGWHost,
         "Host name of the Gateway\nIn an SAP system, the program ID and the Gateway must be specified in the "
         "Destination entry defined with transaction SM59: use connection type T and register mode");
  AddRow(grid, QStringLiteral("&Gateway Service:"), edtGWService, "Service name of the Gateway");
  AddRow(grid, QStringLiteral("&Program ID:"), edtTPName,
         "In an SAP system, the program ID and the Gateway must be specified in the Destination entry defined "
         "with transaction SM59: use connection type T and register mode.\nOptional.\nDefault: destination");
  grid->setRowStretch(grid->rowCount(), 1);

  pcConnectionTypes->addWidget(tsLoadBalance);
  pcConnectionTypes->addWidget(tsAppServer);
  pcConnectionTypes->addWidget(tsExternalServer);
  outer->addWidget(pcConnectionTypes);
  outer->addStretch(1);

  // Watch runs only after every edit exists, so each of the twelve edits gets its textChanged
  // handler.
  for (QLineEdit* edit : {edtClient, edtUser, edtMSHost, edtR3Name, edtGroup, edtASHost, edtSysNr, edtASGWHost,
                          edtASGWService, edtGWHost, edtGWService, edtTPName}) {
    Watch(edit);
  }
  Watch(cbLanguage);
  // AUpdate is true, so changing the connection type also runs OnChangeAndUpdateControl instead of
  // only marking the page changed.
  Watch(cbType, true);
  return tab;
}

// Same structure as the General tab: a scroll box, then grids for general options, data format and
// SNC. Section titles sit between the grids.
QWidget* TfrmKavrelAliasNodeQM::CreateAdvancedTab() {
  auto* tab = new QWidget(this);
  ScrollBox(tab, sbxAdvanced);
  auto* outer = new QVBoxLayout(sbxAdvanced);

  auto* general = new QWidget(sbxAdvanced);
  QGridLayout* grid = NewGrid(general);
  cbUseSAPGUI = NewCombo(general, false);
  edtCodepage = NewEdit(general);
  // The tooltip is set on the edit itself; the longer explanation goes into the row's hint icon.
  edtCodepage->setToolTip(QStringLiteral("The use cases for this parameter are not very frequent"));
  cbTracing = NewCombo(general, false);
  cbxABAPDebug = new QCheckBox(general);
  cbxNoCompression = new QCheckBox(general);
  AddRow(grid, QStringLiteral("Use SAP&GUI:"), cbUseSAPGUI,
         "Specifies whether a SAPGUI should be attached to the connection. Some (old) BAPIs need this, because "
         "they try to send screen output to the client while executing");
  AddRow(grid, QStringLiteral("C&ode Page:"), edtCodepage,
         "During the initial handshake the RFC library obtains the correct value from the backend and uses it "
         "from then on.\nOne rare use case: \nyou know that the backend is Unicode and want to use a "
         "non-ISO-Latin-1 user name or password for the initial logon");
  AddRow(grid, QStringLiteral("T&racing:"), cbTracing);
  AddRow(grid, QStringLiteral("ABAP deb&ug:"), cbxABAPDebug,
         "Can be used for SAP systems with release < 6.20, where external breakpoints are not yet availble.\n"
         "The connection is opened in debug mode and the invoked function module can be stepped through in the "
         "debugger");
  AddRow(grid, QStringLiteral("&WAN connection:"), cbxNoCompression,
         "Defines if RFC uses Wide Area Network to enable better compression of large tables.");
  outer->addWidget(general);

  outer->addWidget(explorer::SectionTitle(QStringLiteral("Data Format"), sbxAdvanced));
  auto* format = new QWidget(sbxAdvanced);
  grid = NewGrid(format);
  cbIntegerType = NewCombo(format, false);
  cbFloatType = NewCombo(format, false);
  cbBytesPerChar = NewCombo(format, false);
  cbMapBCD = NewCombo(format, false);
  AddRow(grid, QStringLiteral("&Integer As:"), cbIntegerType,
         "Defines what format is used by server to represent integer data types");
  AddRow(grid, QStringLiteral("&Float As:"), cbFloatType,
         "Defines what format is used by server to represent float point data types");
  AddRow(grid, QStringLiteral("&Bytes per Char:"), cbBytesPerChar,
         "Defines how many bytes a server uses for one character");
  AddRow(grid, QStringLiteral("Map &BCD To:"), cbMapBCD,
         "Defines which host type represents values of the packed number (BCD) data type");
  outer->addWidget(format);

  outer->addWidget(explorer::SectionTitle(QStringLiteral("SNC"), sbxAdvanced));
  auto* sncRow = new QHBoxLayout();
  // cbxSNCEnabled sits in its own row with its hint icon at the far right, outside the grid below.
  cbxSNCEnabled = new QCheckBox(QStringLiteral("&Enable SNC mode"), sbxAdvanced);
  sncRow->addWidget(cbxSNCEnabled);
  sncRow->addStretch(1);
  sncRow->addWidget(HintImage(sbxAdvanced, QStringLiteral("Activates Security Network Communications mode")));
  outer->addLayout(sncRow);
  // The SNC fields share one widget so they can be handled as a group. cbxSNCEnabled is the only
  // control on this tab watched with AUpdate.
  pnlSNCContent = new QWidget(sbxAdvanced);
  grid = NewGrid(pnlSNCContent);
  cbSNCQop = NewCombo(pnlSNCContent, false);
  edtSNCMyName = NewEdit(pnlSNCContent);
  edtSNCPartnerName = NewEdit(pnlSNCContent, true);
  edtSNCLib = NewEdit(pnlSNCContent, true);
  AddRow(grid, QStringLiteral("&Quality of Service:"), cbSNCQop, "Quality of protection (protection level)");
  AddRow(grid, QStringLiteral("&My Name:"), edtSNCMyName, "SNC name of the user sending the RFC");
  AddRow(grid, QStringLiteral("&Partner Name:"), edtSNCPartnerName,
         "SNC name of the communication partner (application server)");
  AddRow(grid, QStringLiteral("&Library:"), edtSNCLib, "Full path and file name of the gssapi cryptographic library");
  outer->addWidget(pnlSNCContent);
  outer->addStretch(1);

  // Every edit and combo box of the tab is watched, including cbSNCQop, which is inside
  // pnlSNCContent.
  for (QLineEdit* edit : {edtCodepage, edtSNCMyName, edtSNCPartnerName, edtSNCLib}) Watch(edit);
  for (QComboBox* combo : {cbUseSAPGUI, cbTracing, cbIntegerType, cbFloatType, cbBytesPerChar, cbMapBCD, cbSNCQop}) {
    Watch(combo);
  }
  Watch(cbxABAPDebug);
  Watch(cbxNoCompression);
  Watch(cbxSNCEnabled, true);
  return tab;
}

// Language holds two-letter codes only. The combo is editable, so the one-character codes
// described in its hint can still be typed. Signals are blocked, as Fill does, so filling is not a
// change.
void TfrmKavrelAliasNodeQM::FillValueLists() {
  cbLanguage->blockSignals(true);
  cbLanguage->clear();
  cbLanguage->addItems({"CS", "DE", "DA", "EL", "EN", "ES", "ET", "FI", "FR", "HE", "HR",
                        "HU", "IT", "JA", "KO", "LT", "LV", "MS", "NL", "NO", "PL", "PT",
                        "RO", "RU", "SK", "SL", "SV", "TH", "TR", "UK", "Z1", "ZF", "ZH"});
  cbLanguage->blockSignals(false);
  // Items appear in the order given, so "B - Load Balancing" is index 0; the value stored with
  // each item is the enum value.
  Fill<TKavrelSapTypeQM>(cbType, {{"B - Load Balancing", stLoadBalancing_BQM},
                                  {"A - Application Server", stExplicitAppServer_AQM},
                                  {"E - External RFC Program", stExternalRFCProgram_EQM},
                                  {"2 - R/2 Server", stR2_2QM},
                                  {"3 - R/3 Server", stR3_3QM}});
  Fill<TKavrelUseSapGUIQM>(cbUseSAPGUI, {{"Off", usgOffQM}, {"Invisible", usgInvisibleQM}, {"On", usgOnQM}});
  Fill<int>(cbTracing, {{"Off", 0}, {"On", 1}});
  Fill<TKavrelIntTypeQM>(cbIntegerType,
                         {{"Auto Detect", itAutoDetect}, {"Little Endian", itLittleEndian}, {"Big Endian", itBigEndian}});
  Fill<TKavrelFloatTypeQM>(cbFloatType, {{"Auto Detect", ftAutoDetect}, {"IEEE", ftIEEE}, {"IBM370", ftIBM370}});
  Fill<TKavrelBytesPerCharQM>(cbBytesPerChar,
                              {{"Auto Detect", bcAutoDetect}, {"One", bcOne}, {"Two", bcTwo}, {"Four", bcFour}});
  Fill<TKavrelMapBCDToTypeQM>(cbMapBCD, {{"Default", bmDefault},
                                         {"Integer", bmInteger},
                                         {"Int64", bmInt64},
                                         {"Currency", bmCurrency},
                                         {"Double", bmDouble},
                                         {"String", bmString}});
  // The digit at the start of each label is display text only. The stored item data is the enum
  // value, and nothing here ties the two together.
  Fill<TKavrelSncQopQM>(cbSNCQop, {{"0 - None", qopInvalidQM},
                                   {"1 - Sign", qopOpenQM},
                                   {"2 - Sign+Encrypt", qopIntegrityQM},
                                   {"3 - Sign+Encryption+Authenticate", qopPrivacyQM},
                                   {"8 - Defined By Backend System", qopDefaultQM}});
}

// Runs on every keystroke in the name field. An empty result hides the label, so its layout row
// collapses.
void TfrmKavrelAliasNodeQM::ShowNameError() {
  const QString error = TKavrelAliasNodeQM::NameError(edtName->text());
  lblNameError->setText(error);
  lblNameError->setVisible(!error.isEmpty());
}

void TfrmKavrelAliasNodeQM::Watch(QLineEdit* edit) {
  // Also programmatic changes: LoadData clears the flag after filling.
  connect(edit, &QLineEdit::textChanged, this, [this] { OnChangeControl(); });
}

// Typing into an editable combo changes only its edit text, not its index, so both signals are
// connected. Picking from the list can fire both, and then the handler runs twice for one pick.
void TfrmKavrelAliasNodeQM::Watch(QComboBox* combo, bool AUpdate) {
  auto handler = [this, AUpdate] { AUpdate ? OnChangeAndUpdateControl() : OnChangeControl(); };
  connect(combo, &QComboBox::currentIndexChanged, this, handler);
  if (combo->isEditable()) connect(combo, &QComboBox::editTextChanged, this, handler);
}

// toggled fires for clicks and for setChecked alike. AUpdate chooses OnChangeAndUpdateControl over
// OnChangeControl, just as for combos.
void TfrmKavrelAliasNodeQM::Watch(QCheckBox* check, bool AUpdate) {
  connect(check, &QCheckBox::toggled, this, [this, AUpdate] { AUpdate ? OnChangeAndUpdateControl() : OnChangeControl(); });
}

// A widget without the property yields an invalid QVariant, and toBool makes that false.
bool TfrmKavrelAliasNodeQM::IsHintImage(const QWidget* control) { return control->property(kHintImage).toBool(); }

// A recursive walk over the child widgets of AControl; AControl itself is not tested. Windows are
// skipped, such as pmConnectionMenu, which is a QMenu and a window. The walk does not go into a
// hint icon's own children. A null control returns at once.
void TfrmKavrelAliasNodeQM::SetHintImagesVisible(QWidget* AControl, bool AVisible) {
  if (AControl == nullptr) return;
  for (QObject* child : AControl->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow()) continue;
    if (IsHintImage(widget)) {
      widget->setVisible(AVisible);
    } else {
      // Any other widget may contain icons further down, as the scroll-box content and the grid
      // widgets do, so the search descends into it.
      SetHintImagesVisible(widget, AVisible);
    }
  }
}

}  // namespace kavrel
