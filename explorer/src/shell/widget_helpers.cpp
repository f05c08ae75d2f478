/*
 * Builds small Qt pieces: a sunken horizontal line, bold label text, a section title row whose
 * line takes all the spare width, and a white auto-filled background. Each widget made here gets
 * the given parent or the title box as parent, so Qt frees it with that parent.
 */
#include "shell/widget_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

namespace kavrel::explorer {

QFrame* HorizontalLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

void MakeBold(QLabel* label) {
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
}

QWidget* SectionTitle(const QString& title, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 4, 0, 2);
  auto* label = new QLabel(title, box);
  MakeBold(label);
  layout->addWidget(label);
  layout->addWidget(HorizontalLine(box), 1);
  return box;
}

void MakeWhite(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Qt::white);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace kavrel::explorer
