// The page of a connection alias: name with Connect and Disconnect, the
// destination, the General tab (logon data, connection type and the server
// fields of that type), the Advanced tab (SAPGUI, code page, tracing, debug
// and WAN flags, data format, SNC) and, while connected, the Info tab with
// the connection's report.
//
// LoadData copies the alias into the controls, SaveData the controls into
// the alias (the node's name first: a refused name saves nothing else). A
// name the alias file cannot hold is refused as it is typed: the reason
// shows below it, and saving refuses it with that reason.
// Combo items carry their values: the order of the items is not the order
// of the alias's values. While the node is connected the parameters are
// read only and the hint icons are hidden; they also follow the explorer's
// hint option. Connect saves the page and the node before connecting, so
// that the connection uses what the page shows.
//
// Throws from SaveData what the node's SetName throws (PlainError), and
// PlainError for a Code Page that is no code-page number (nothing taken).
#ifndef KAVREL_EXPLORER_NODES_ALIAS_PAGE_H
#define KAVREL_EXPLORER_NODES_ALIAS_PAGE_H

#include "nodes/base_page.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;

namespace kavrel {

class TKavrelAliasNodeQM;

class TfrmKavrelAliasNodeQM : public TfrmKavrelBaseNodeQM {
  Q_OBJECT

 public:
  // CreateForNode: the controls and their value lists.
  explicit TfrmKavrelAliasNodeQM(TKavrelAliasNodeQM* ANode, QWidget* parent = nullptr);

  // The node as an alias node (null without one).
  TKavrelAliasNodeQM* ObjectNode() const;

  void LoadData() override;
  void SaveData() override;
  void UpdateControls() override;
  QMenu* GetPopup() override { return pmConnectionMenu; }
  void UpdateActions() override;

  // Fills the report when the Info tab became the current tab.
  void pcMainPageChange(int index);

  // Saves edits of the page and the node first, then connects.
  void actConnectionOpenExecute();
  void actConnectionCloseExecute();
  // Asks (when confirmations are on), deletes the alias and frees the node.
  void actConnectionDeleteExecute();
  void actConnectionRenameExecute();

  // Shows or hides every hint icon inside AControl, at any depth.
  static void SetHintImagesVisible(QWidget* AControl, bool AVisible);
  static bool IsHintImage(const QWidget* control);

  // The DEST= values of the RFC library's ini file, sorted without regard
  // to case; empty when there is no such file.
  static QStringList ReadDestinations();

  QWidget* pnlConnection = nullptr;
  QLineEdit* edtName = nullptr;
  // Below the name while the typed name is one the alias file cannot hold:
  // the reason (TKavrelAliasNodeQM::NameError).
  QLabel* lblNameError = nullptr;
  QPushButton* btnConnectionOpen = nullptr;
  QPushButton* btnConnectionClose = nullptr;
  QWidget* pnlDestination = nullptr;
  QComboBox* cbDestination = nullptr;
  QLabel* imgDestination = nullptr;
  QTabWidget* pcMainPages = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsAdvanced = nullptr;
  QWidget* tsConnectionInfo = nullptr;

  // General tab.
  QWidget* sbxGeneral = nullptr;
  QLineEdit* edtClient = nullptr;
  QLabel* imgClient = nullptr;
  QLineEdit* edtUser = nullptr;
  QComboBox* cbLanguage = nullptr;
  QComboBox* cbType = nullptr;
  QStackedWidget* pcConnectionTypes = nullptr;
  QWidget* tsLoadBalance = nullptr;
  QLineEdit* edtMSHost = nullptr;
  QLineEdit* edtR3Name = nullptr;
  QLineEdit* edtGroup = nullptr;
  QWidget* tsAppServer = nullptr;
  QLineEdit* edtASHost = nullptr;
  QLineEdit* edtSysNr = nullptr;
  QLineEdit* edtASGWHost = nullptr;
  QLineEdit* edtASGWService = nullptr;
  QWidget* tsExternalServer = nullptr;
  QLineEdit* edtGWHost = nullptr;
  QLineEdit* edtGWService = nullptr;
  QLineEdit* edtTPName = nullptr;

  // Advanced tab.
  QWidget* sbxAdvanced = nullptr;
  QComboBox* cbUseSAPGUI = nullptr;
  QLineEdit* edtCodepage = nullptr;
  QComboBox* cbTracing = nullptr;
  QCheckBox* cbxABAPDebug = nullptr;
  QCheckBox* cbxNoCompression = nullptr;
  QComboBox* cbIntegerType = nullptr;
  QComboBox* cbFloatType = nullptr;
  QComboBox* cbBytesPerChar = nullptr;
  QComboBox* cbMapBCD = nullptr;
  QCheckBox* cbxSNCEnabled = nullptr;
  QWidget* pnlSNCContent = nullptr;
  QComboBox* cbSNCQop = nullptr;
  QLineEdit* edtSNCMyName = nullptr;
  QLineEdit* edtSNCPartnerName = nullptr;
  QLineEdit* edtSNCLib = nullptr;

  // Info tab.
  QPlainTextEdit* mmConnectionInfo = nullptr;

  QMenu* pmConnectionMenu = nullptr;
  QAction* actConnectionOpen = nullptr;
  QAction* actConnectionClose = nullptr;
  QAction* actConnectionDelete = nullptr;
  QAction* actConnectionRename = nullptr;

 private:
  void CreateActions();
  QWidget* CreateGeneralTab();
  QWidget* CreateAdvancedTab();
  void FillValueLists();
  void ShowNameError();
  // Change handlers: every edit and combo marks the page modified.
  void Watch(QLineEdit* edit);
  void Watch(QComboBox* combo, bool AUpdate = false);
  void Watch(QCheckBox* check, bool AUpdate = false);
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ALIAS_PAGE_H
