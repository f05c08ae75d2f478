#include "kavrel/components/login_dialog.h"

#include <QApplication>
#include <algorithm>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include "kavrel/client/client_connection.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {

TfrmKavrelLoginQM* frmKavrelLoginQM = nullptr;

namespace {

QFrame* Line(QWidget* parent, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, QLineEdit* buddy) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);  // the accelerator focuses the edit control
  return label;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMinimumWidth(121);
  return edit;
}

// Overwrites the password field's text (the buffer text() shares with the
// field) before the field lets it go.
void WipeEdit(QLineEdit* edit) {
  QString text = edit->text();
  // The whole block: characters removed from the front of the text stay
  // before where the text now begins.
  const QString::DataPointer& d = text.data_ptr();
  SecureWipe(const_cast<QChar*>(text.constData()) - d.freeSpaceAtBegin(),
             static_cast<std::size_t>(d.constAllocatedCapacity()) * sizeof(QChar));
  text = QString();
  edit->clear();
}

// Installed when the library is loaded, as every program that holds the
// components gets the dialog for missing credentials.
const bool g_installed = [] {
  FKavrelLoginCallBack.store(&KavrelLoginDialog);
  return true;
}();

}  // namespace

TfrmKavrelLoginQM::TfrmKavrelLoginQM(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmKavrelLoginQM"));
  setWindowTitle(QStringLiteral("SAP R/3 Login"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(3, 3, 3, 3);
  outer->setSpacing(0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  outer->addWidget(Panel1, 1);
  auto* panel1 = new QVBoxLayout(Panel1);
  panel1->setContentsMargins(0, 0, 0, 0);

  // A one-pixel grey frame around the title band and the white options.
  pnlGray = new QWidget(Panel1);
  pnlGray->setObjectName(QStringLiteral("pnlGray"));
  pnlGray->setStyleSheet(QStringLiteral("#pnlGray { background: gray; }"));
  pnlGray->setAttribute(Qt::WA_StyledBackground);
  panel1->addWidget(pnlGray);
  auto* gray = new QVBoxLayout(pnlGray);
  gray->setContentsMargins(1, 1, 1, 1);
  gray->setSpacing(0);

  pnlTitle = new QLabel(QStringLiteral("User credentials"), pnlGray);
  pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
  pnlTitle->setFixedHeight(20);
  pnlTitle->setContentsMargins(5, 0, 5, 0);
  pnlTitle->setStyleSheet(QStringLiteral("background: rgb(0, 128, 192); color: white; font-weight: bold;"));
  gray->addWidget(pnlTitle);

  pnlOptions = new QWidget(pnlGray);
  pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
  pnlOptions->setStyleSheet(QStringLiteral("#pnlOptions { background: white; }"));
  pnlOptions->setAttribute(Qt::WA_StyledBackground);
  gray->addWidget(pnlOptions, 1);
  auto* grid = new QGridLayout(pnlOptions);
  grid->setContentsMargins(3, 3, 3, 3);

  Image1 = new QLabel(pnlOptions);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
  Image1->setFixedSize(32, 32);
  grid->addWidget(Image1, 0, 0, 6, 1, Qt::AlignTop);

  edtMandant = Edit(pnlOptions, "edtMandant");
  edtUserName = Edit(pnlOptions, "edtUserName");
  edtPassword = Edit(pnlOptions, "edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  edtLanguage = Edit(pnlOptions, "edtLanguage");
  lblMandant = Label(pnlOptions, "lblMandant", QStringLiteral("&Mandant"), edtMandant);
  lblUserName = Label(pnlOptions, "lblUserName", QStringLiteral("&User Name"), edtUserName);
  lblPassword = Label(pnlOptions, "lblPassword", QStringLiteral("&Password"), edtPassword);
  lblLanguage = Label(pnlOptions, "lblLanguage", QStringLiteral("&Language"), edtLanguage);
  bvlTop = Line(pnlOptions, "bvlTop");
  bvlBotton = Line(pnlOptions, "bvlBotton");
  grid->addWidget(lblMandant, 0, 1);
  grid->addWidget(edtMandant, 0, 2);
  grid->addWidget(bvlTop, 1, 1, 1, 2);
  grid->addWidget(lblUserName, 2, 1);
  grid->addWidget(edtUserName, 2, 2);
  grid->addWidget(lblPassword, 3, 1);
  grid->addWidget(edtPassword, 3, 2);
  grid->addWidget(bvlBotton, 4, 1, 1, 2);
  grid->addWidget(lblLanguage, 5, 1);
  grid->addWidget(edtLanguage, 5, 2);

  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(32);
  outer->addWidget(pnlButtons);
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("&OK"), pnlButtons);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlButtons);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(edtMandant, edtUserName);
  setTabOrder(edtUserName, edtPassword);
  setTabOrder(edtPassword, edtLanguage);
  setTabOrder(edtLanguage, btnOk);
  setTabOrder(btnOk, btnCancel);
  // 242 x 203 at the least, and as much as the labels and edit fields need
  // with the system's font: a fixed minimum below that would clip them.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(242, 203)));
  gui::FitWindowTitle(this);
  resize(minimumSize());
}

bool KavrelLoginDialog(std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd,
                       std::u16string& ALang) {
  // Widgets exist only on the GUI thread: a connection opened elsewhere
  // gets a refused login at once instead of a dialog or a wait.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return false;

  TfrmKavrelLoginQM form;
  form.edtMandant->setText(QString::fromStdU16String(AMandant));
  form.edtUserName->setText(QString::fromStdU16String(AUser));
  {
    // Room for what is typed: the field's text grows in place instead of
    // leaving copies of the password behind in freed memory.
    QString password;
    password.reserve(std::max<qsizetype>(256, static_cast<qsizetype>(APwd.size())));
    password.append(QStringView(APwd));
    form.edtPassword->setText(password);
  }
  form.edtLanguage->setText(QString::fromStdU16String(ALang));
  QWidget* focus = AMandant.empty() ? static_cast<QWidget*>(form.edtMandant)
                   : AUser.empty()  ? form.edtUserName
                   : APwd.empty()   ? form.edtPassword
                   : !ALang.empty() ? static_cast<QWidget*>(form.btnOk)
                                    : form.edtLanguage;
  focus->setFocus(Qt::OtherFocusReason);

  const bool confirmed = form.exec() == QDialog::Accepted;
  gui::Gui().ProcessEvents();
  if (confirmed) {
    AMandant = form.edtMandant->text().toStdU16String();
    AUser = form.edtUserName->text().toStdU16String();
    SecureWipe(APwd);  // the password given before: its buffer goes now
    APwd = form.edtPassword->text().toStdU16String();
    ALang = form.edtLanguage->text().toStdU16String();
  }
  // The password goes back to the caller only.
  WipeEdit(form.edtPassword);
  return confirmed;
}

}  // namespace kavrel
