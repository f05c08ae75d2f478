// DataSetDelegate: cell editors by field type.
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "kavrel/components/dataset_model.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"

namespace kavrel::data {

namespace {

const Field* FieldOf(const QModelIndex& index) {
  const auto* model = qobject_cast<const DataSetModel*>(index.model());
  return model != nullptr ? model->FieldAt(index.column()) : nullptr;
}

bool ShowLongTextDialog(QWidget* parent, const QString& title, QString& text) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QPlainTextEdit(text, &dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(560, 360);
  if (dialog.exec() != QDialog::Accepted) return false;
  text = edit->toPlainText();
  return true;
}

QValidator* ValidatorFor(FieldType type, QObject* parent) {
  const QChar separator(CurrentFormatSettings()->DecimalSeparator);
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), parent);
    case ftFloat:
      return new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("-?[0-9]*(%1[0-9]*)?([eE][-+]?[0-9]*)?")
                                 .arg(QRegularExpression::escape(QString(separator)))),
          parent);
    case ftVarBytes:
    case ftBlob:
    case ftADT:
      return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([0-9A-Fa-f]{2})*[0-9A-Fa-f]?")),
                                             parent);
    default:
      return nullptr;
  }
}

}  // namespace

DataSetDelegate::DataSetDelegate(QObject* parent) : QStyledItemDelegate(parent), longText_(ShowLongTextDialog) {}

QWidget* DataSetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const Field* field = FieldOf(index);
  if (field == nullptr) return QStyledItemDelegate::createEditor(parent, option, index);
  switch (field->DataType()) {
    case ftDate: {
      auto* editor = new QDateEdit(parent);
      editor->setCalendarPopup(true);
      return editor;
    }
    case ftTime: {
      auto* editor = new QTimeEdit(parent);
      editor->setDisplayFormat(QStringLiteral("HH:mm:ss"));
      return editor;
    }
    case ftWideMemo:
    case ftMemo: {
      // A long text does not fit a cell: it is edited in a dialog, and the
      // cell gets no editor of its own.
      QString text = index.data(Qt::EditRole).toString();
      auto* model = const_cast<QAbstractItemModel*>(index.model());
      if (longText_ && longText_(parent, field->DisplayName(), text)) model->setData(index, text, Qt::EditRole);
      return nullptr;
    }
    default: {
      auto* editor = new QLineEdit(parent);
      editor->setFrame(false);
      if (QValidator* validator = ValidatorFor(field->DataType(), editor)) editor->setValidator(validator);
      if (IsStringType(field->DataType()) && field->Size() > 0) editor->setMaxLength(field->Size());
      return editor;
    }
  }
}

void DataSetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const Field* field = FieldOf(index);
  const QVariant value = index.data(Qt::EditRole);
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    date->setDate(value.isValid() ? value.toDate() : QDate::currentDate());
  } else if (auto* time = qobject_cast<QTimeEdit*>(editor)) {
    time->setTime(value.isValid() ? value.toTime() : QTime(0, 0));
  } else if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && field != nullptr) {
    line->setText(DataSetModel::DisplayText(*field, value));
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
}

void DataSetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const Field* field = FieldOf(index);
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    model->setData(index, date->date(), Qt::EditRole);
  } else if (auto* time = qobject_cast<QTimeEdit*>(editor)) {
    model->setData(index, time->time(), Qt::EditRole);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && field != nullptr) {
    const QString text = line->text().trimmed();
    QVariant value;
    if (text.isEmpty()) {
      value = QVariant();
    } else if (field->DataType() == ftVarBytes || field->DataType() == ftBlob || field->DataType() == ftADT) {
      value = QByteArray::fromHex(text.toLatin1());
    } else if (IsStringType(field->DataType())) {
      value = line->text();
    } else {
      // Numbers, dates and times as text: the field parses them with the
      // process-wide formats and names itself when they do not convert.
      value = text;
    }
    model->setData(index, value, Qt::EditRole);
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

}  // namespace kavrel::data
