// The about dialog: product name, version, copyright and the product's web
// address from the program's version section.
#ifndef KAVREL_EXPLORER_SHELL_ABOUT_DIALOG_H
#define KAVREL_EXPLORER_SHELL_ABOUT_DIALOG_H

#include <QDialog>

class QLabel;
class QPushButton;

namespace kavrel {

class TfrmKavrelAboutQM : public QDialog {
  Q_OBJECT

 public:
  // Shows the dialog modally.
  static void Execute(QWidget* centreOn = nullptr);

  explicit TfrmKavrelAboutQM(QWidget* parent = nullptr);

  // Opens the link (http and https only); nothing for an empty link.
  void lblInternetLinkClick();

  QLabel* imgLogo = nullptr;
  QLabel* lblProductName = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblCopyright = nullptr;
  QLabel* lblInternetLink = nullptr;
  QPushButton* btnOk = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_SHELL_ABOUT_DIALOG_H
