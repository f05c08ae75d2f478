// The login dialog: asks for the logon values that a client connection is
// missing. Loading qmKavrelRt installs KavrelLoginDialog as the engine's
// FKavrelLoginCallBack; an application may replace it afterwards.
#ifndef KAVREL_COMPONENTS_LOGIN_DIALOG_H
#define KAVREL_COMPONENTS_LOGIN_DIALOG_H

#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kavrel {

// The form: client ("Mandant"), user, password (shown as '*') and
// language, OK (the default button) and Cancel. Escape and closing the
// window cancel.
class TfrmKavrelLoginQM : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmKavrelLoginQM(QWidget* parent = nullptr);

  QWidget* Panel1;
  QWidget* pnlGray;
  QLabel* pnlTitle;
  QWidget* pnlOptions;
  QLabel* Image1;
  QLabel* lblMandant;
  QLineEdit* edtMandant;
  QFrame* bvlTop;
  QLabel* lblUserName;
  QLineEdit* edtUserName;
  QLabel* lblPassword;
  QLineEdit* edtPassword;
  QFrame* bvlBotton;
  QLabel* lblLanguage;
  QLineEdit* edtLanguage;
  QWidget* pnlButtons;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

// Not used by the dialog function, which makes a form of its own each time.
extern TfrmKavrelLoginQM* frmKavrelLoginQM;

// The dialog function (the signature of TKavrelLoginCallBackQM): shows the
// values, focused on the first one missing, and returns true when the user
// confirmed; then the four values hold what the user entered (empty ones
// included). False leaves them as they were. Called on a thread other
// than the GUI thread, or without a QApplication, it returns false at once
// (a refused login) instead of making widgets there or blocking.
bool KavrelLoginDialog(std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd,
                       std::u16string& ALang);

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_LOGIN_DIALOG_H
