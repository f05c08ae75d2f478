// Keeps a tab widget on its page while a grid of that page holds a cell
// text its field refused: a page asked for by its mnemonic (Alt+X), a click
// on its tab or the wheel over the tab bar stays where it is, the refusal's
// message shows again, and the cell keeps its editor, its text and the
// keys. A text not handed over yet goes to its field first; taken, the page
// changes as asked.
#ifndef KAVREL_EXPLORER_EXECUTE_PAGE_HOLD_H
#define KAVREL_EXPLORER_EXECUTE_PAGE_HOLD_H

#include <QObject>
#include <functional>
#include <vector>

class QTabBar;
class QTabWidget;
class QWidget;

namespace kavrel::data {
class DataSetGrid;
}

namespace kavrel::explorer {

class PageHold : public QObject {
  Q_OBJECT

 public:
  // The grids a page shows; a page without grids is never held.
  using GridsOfPage = std::function<std::vector<data::DataSetGrid*>(QWidget* APage)>;

  // Watches APages' tab bar; parented to APages.
  PageHold(QTabWidget* APages, GridsOfPage AGridsOf);

  // Whether the current page may be left: every open cell editor of its
  // grids handed its text to its field. False when one was refused (its
  // message shown).
  bool PageMayChange();

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  // The page an event on the tab bar asks for; -1 for none.
  int RequestedPage(QEvent* AEvent) const;

  QTabWidget* FPages;
  QTabBar* FBar;
  GridsOfPage FGridsOf;
};

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_EXECUTE_PAGE_HOLD_H
