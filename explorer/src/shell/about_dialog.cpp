/*
 * Lays out the about dialog from the values ReadProgramVersion returns. A white upper panel holds
 * a logo with the centred product name, version and legal text; a grey rule follows, then a lower
 * panel with the comments text styled as a link beside OK. A QLabel has no click signal, so the
 * dialog installs itself as the label's event filter and turns a mouse release into
 * lblInternetLinkClick. Execute builds a fresh dialog on the stack, can centre it over a widget
 * and runs it modally.
 */
#include "shell/about_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kavrel/components/gui_services.h"
#include "shell/images.h"
#include "shell/modal.h"
#include "shell/widget_helpers.h"
#include "shell/version_info.h"

namespace kavrel {

TfrmKavrelAboutQM::TfrmKavrelAboutQM(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  const explorer::ProgramVersion info = explorer::ReadProgramVersion();
  setWindowTitle(QStringLiteral("About ") + info.description);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(0);

  auto* upper = new QWidget(this);
  explorer::MakeWhite(upper);
  auto* upperLayout = new QHBoxLayout(upper);
  imgLogo = new QLabel(upper);
  // The logo is painted at 164 pixels, the same as the label's fixed size, so it is drawn without
  // scaling.
  imgLogo->setPixmap(explorer::Logo(164));
  imgLogo->setFixedSize(164, 164);
  upperLayout->addWidget(imgLogo);
  auto* texts = new QVBoxLayout();
  lblProductName = new QLabel(info.description, upper);
  QFont font = lblProductName->font();
  font.setBold(true);
  font.setPixelSize(16);
  lblProductName->setFont(font);
  lblVersion = new QLabel(info.versionText, upper);
  lblCopyright = new QLabel(info.legal, upper);
  for (QLabel* label : {lblProductName, lblVersion, lblCopyright}) {
    label->setAlignment(Qt::AlignCenter);
    texts->addWidget(label);
  }
  upperLayout->addLayout(texts, 1);
  layout->addWidget(upper, 1);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: grey"));
  layout->addWidget(line);

  auto* lower = new QWidget(this);
  explorer::MakeWhite(lower);
  auto* lowerLayout = new QHBoxLayout(lower);
  lblInternetLink = new QLabel(info.comments, lower);
  lblInternetLink->setStyleSheet(QStringLiteral("color: blue"));
  lblInternetLink->setCursor(Qt::PointingHandCursor);
  lblInternetLink->installEventFilter(this);
  lowerLayout->addWidget(lblInternetLink, 1);
  btnOk = new QPushButton(QStringLiteral("OK"), lower);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  lowerLayout->addWidget(btnOk);
  layout->addWidget(lower);

  // The content size plus the 3-pixel layout margins on both sides: 505 + 6 by 274 + 6.
  resize(505 + 6, 274 + 6);
}

void TfrmKavrelAboutQM::lblInternetLinkClick() {
  // Trimming makes text of only spaces count as empty, so nothing opens.
  const QString link = lblInternetLink->text().trimmed();
  if (link.isEmpty()) return;
  // QUrl::fromUserInput guesses a scheme for text that has none, such as a bare host name.
  gui::Gui().OpenUrl(QUrl::fromUserInput(link));
}

bool TfrmKavrelAboutQM::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblInternetLink && event->type() == QEvent::MouseButtonRelease) {
    // A release of any mouse button on the label counts as a click; returning true keeps the label
    // from handling it further.
    gui::Guarded([this] { lblInternetLinkClick(); });
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmKavrelAboutQM::Execute(QWidget* centreOn) {
  TfrmKavrelAboutQM dialog;
  // The dialog has not been shown yet, so rect() is the 511 by 280 size set in the constructor and
  // the offset is half of that.
  if (centreOn != nullptr) dialog.move(centreOn->geometry().center() - dialog.rect().center());
  explorer::RunModal(dialog);
}

}  // namespace kavrel
