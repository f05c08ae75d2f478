// Small building blocks shared by the explorer's windows and pages.
#ifndef KAVREL_EXPLORER_SHELL_UI_HELPERS_H
#define KAVREL_EXPLORER_SHELL_UI_HELPERS_H

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace kavrel::explorer {

// A bold section title with a thin line beside it.
QWidget* SectionTitle(const QString& title, QWidget* parent = nullptr);
// A one-pixel horizontal line.
QFrame* HorizontalLine(QWidget* parent = nullptr);
// Makes a label's text bold.
void MakeBold(QLabel* label);
// Paints a widget's background white (dialogs and page areas).
void MakeWhite(QWidget* widget);

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_SHELL_UI_HELPERS_H
