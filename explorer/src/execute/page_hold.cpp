#include "execute/page_hold.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include "kavrel/components/dataset_grid.h"

namespace kavrel::explorer {

PageHold::PageHold(QTabWidget* APages, GridsOfPage AGridsOf)
    : QObject(APages), FPages(APages), FBar(APages->tabBar()), FGridsOf(std::move(AGridsOf)) {
  FBar->installEventFilter(this);
}

bool PageHold::PageMayChange() {
  QWidget* page = FPages->currentWidget();
  if (page == nullptr) return true;
  for (data::DataSetGrid* grid : FGridsOf(page)) {
    if (grid != nullptr && !grid->EditAccepted()) return false;
  }
  return true;
}

int PageHold::RequestedPage(QEvent* AEvent) const {
  const QTabBar* bar = FBar;
  switch (AEvent->type()) {
    case QEvent::Shortcut: {
      // The tab bar's mnemonics: Alt+I, Alt+X, Alt+T.
      const QKeySequence key = static_cast<QShortcutEvent*>(AEvent)->key();
      for (int i = 0; i < bar->count(); ++i) {
        if (QKeySequence::mnemonic(bar->tabText(i)) == key) return i;
      }
      return -1;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(AEvent);
      return mouse->button() == Qt::LeftButton ? bar->tabAt(mouse->position().toPoint()) : -1;
    }
    case QEvent::Wheel: {
      // The tab bar turns its pages with the wheel; which one it lands on
      // is its own business: any other than the current one.
      for (int i = 0; i < bar->count(); ++i) {
        if (i != bar->currentIndex() && bar->isTabEnabled(i) && bar->isTabVisible(i)) return i;
      }
      return -1;
    }
    default:
      return -1;
  }
}

bool PageHold::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // The tab bar is compared by the pointer kept at the start: while the tab
  // widget is destroyed its bar still sends events, and the tab widget is no
  // QTabWidget any more. Only the events that ask for a page reach further.
  if (AWatched == FBar) {
    const int page = RequestedPage(AEvent);
    const QTabBar* bar = FBar;
    if (page >= 0 && page != bar->currentIndex() && bar->isTabEnabled(page) && !PageMayChange()) {
      AEvent->accept();
      return true;
    }
  }
  return QObject::eventFilter(AWatched, AEvent);
}

}  // namespace kavrel::explorer
