// DataSetDelegate: cell editors by field type.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "kavrel/components/dataset_model.h"
#include "kavrel/components/dataset_types.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "dataset/engine_field_values.h"
#include "models/date_time_text.h"
#include "models/editor_input_gate.h"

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

// Bytes typed as hexadecimal digits, two for each byte, upper or lower
// case; nothing else (no "0x", no blanks between the digits, no odd count,
// which would leave a half byte to guess). No editor has a validator: one
// that drops a key the text does not take would turn "1,5" into 15 or
// "0g1" into 01. The text stays as typed and is read here, or by the field,
// or refused naming the forms it takes.
std::optional<QByteArray> HexBytes(const QString& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  for (const QChar c : text) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return std::nullopt;
  }
  return QByteArray::fromHex(text.toLatin1());
}

// A cell editor whose text goes to the field when the user leaves it, so
// that a text the editor or the field cannot take stays there to be
// corrected.
class CheckedEdit : public QLineEdit {
 public:
  explicit CheckedEdit(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

  // The value for the model: null for a blank text.
  virtual QVariant Value() const = 0;
  // Why the text cannot go into the field; empty when it can.
  virtual QString Refusal() const = 0;
  // The parts of that refusal (its kind, the text, the forms it takes).
  virtual ValueRefusal RefusalParts() const = 0;
  bool Valid() const { return Refusal().isEmpty(); }
  // The cell the editor writes to.
  QPersistentModelIndex cell;
  // The text last refused, so that one attempt to leave gives one message.
  std::optional<QString> refused;
  // The text the model took last: it is not handed over a second time.
  std::optional<QString> taken;
  // Holds the window's other input while the text is not taken; it goes
  // before the line edit does.
  std::unique_ptr<EditorInputGate> gate;
};

// A date or time cell's editor: typed text in the process-wide formats.
class DateTimeEdit : public CheckedEdit {
 public:
  DateTimeEdit(const Field& field, QWidget* parent)
      : CheckedEdit(parent), isDate_(field.DataType() == ftDate), fieldName_(field.DisplayName()) {
    if (field.Owner() != nullptr) dataSet_ = field.Owner()->objectName();
    const FormatSettings formats = detail::GridFormats();
    setPlaceholderText(
        QString::fromStdU16String(FormatAsWritten(isDate_ ? formats.ShortDateFormat : formats.LongTimeFormat)));
  }

  QVariant Value() const override {
    QDate date;
    QTime time;
    if (text().trimmed().isEmpty()) return {};
    if (isDate_ && detail::TextToGridDate(text(), date)) return date;
    if (!isDate_ && detail::TextToGridTime(text(), time)) return time;
    return text();
  }
  // Blank (the initial value) or a valid date or time.
  QString Refusal() const override {
    QDate date;
    QTime time;
    if (text().trimmed().isEmpty() ||
        (isDate_ ? detail::TextToGridDate(text(), date) : detail::TextToGridTime(text(), time))) {
      return {};
    }
    return QStringLiteral("%1 is not a valid %2 for field '%3': it takes %4.")
        .arg(QuotedQText(text().trimmed()), isDate_ ? QStringLiteral("date") : QStringLiteral("time"), fieldName_,
             isDate_ ? detail::GridDateForms() : detail::GridTimeForms());
  }
  ValueRefusal RefusalParts() const override {
    return ValueRefusal{ValueRefusal::NotValid, dataSet_, fieldName_, text().trimmed(), true,
                        isDate_ ? detail::GridDateForms() : detail::GridTimeForms()};
  }

 private:
  bool isDate_;
  QString fieldName_;
  QString dataSet_;
};

// Any other cell: texts, numbers, hexadecimal bytes. A text or byte string
// longer than the field is refused whole, with the field's message: the
// editor itself never cuts it (half a character, half a byte string).
class ValueEdit : public CheckedEdit {
 public:
  ValueEdit(const Field& field, QWidget* parent)
      : CheckedEdit(parent), type_(field.DataType()), fieldName_(field.DisplayName()), size_(field.Size()) {
    DataSet* owner = field.Owner();
    if (owner != nullptr) dataSet_ = owner->objectName();
    switch (type_) {
      case ftSmallint:
      case ftInteger:
      case ftLargeint:
        number_ = NumberForm::Whole;
        break;
      case ftFloat:
        number_ = owner != nullptr && owner->TakesPackedText(field) ? NumberForm::Packed : NumberForm::WithExponent;
        break;
      default:
        break;
    }
  }

  bool Hexadecimal() const { return type_ == ftVarBytes || type_ == ftBlob || type_ == ftADT; }
  QVariant Value() const override {
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty()) return {};
    if (Hexadecimal()) return HexBytes(trimmed).value_or(QByteArray());
    // Texts as typed; numbers as text: the field parses them with the
    // process-wide formats and names itself when they do not convert.
    return IsStringType(type_) ? QVariant(text()) : QVariant(trimmed);
  }
  QString Refusal() const override {
    const QString trimmed = text().trimmed();
    if (Hexadecimal() && !trimmed.isEmpty() && !HexBytes(trimmed)) {
      return QStringLiteral("%1 is not a valid byte string for field '%2': it takes hexadecimal digits, "
                            "two for each byte (as 0A1BFF).")
          .arg(QuotedQText(trimmed), fieldName_);
    }
    // Typed 1.500 under a decimal comma that groups with the point: either
    // number may be meant, so neither is guessed.
    if (const auto readings = TwoReadings()) {
      return QString::fromLatin1(msg::kFieldTwoReadings)
          .arg(QuotedQText(trimmed), fieldName_, readings->first, readings->second);
    }
    return LengthRefusal(type_, size_, fieldName_, Value());
  }
  ValueRefusal RefusalParts() const override {
    const QString trimmed = text().trimmed();
    if (Hexadecimal() && !trimmed.isEmpty() && !HexBytes(trimmed)) {
      return ValueRefusal{ValueRefusal::NotValid, dataSet_, fieldName_, trimmed, true, QStringLiteral("0A1BFF")};
    }
    if (const auto readings = TwoReadings()) {
      ValueRefusal parts{ValueRefusal::TwoReadings, dataSet_, fieldName_, trimmed, true, QString()};
      parts.readings = *readings;
      return parts;
    }
    // Too long: the text as typed, bytes as their digits.
    ValueRefusal parts = LengthRefusalOf(fieldName_, Hexadecimal() ? QVariant(trimmed) : Value(), size_);
    parts.dataSet = dataSet_;
    return parts;
  }

 private:
  std::optional<std::pair<QString, QString>> TwoReadings() const {
    if (!number_) return std::nullopt;
    return detail::TwoReadings(text().trimmed(), *number_);
  }

  FieldType type_;
  QString fieldName_;
  QString dataSet_;
  int size_;
  std::optional<NumberForm> number_;  // a number field: the form its text is read in
};

}  // namespace

DataSetDelegate::DataSetDelegate(QObject* parent) : QStyledItemDelegate(parent), longText_(ShowLongTextDialog) {}

QWidget* DataSetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const Field* field = FieldOf(index);
  if (field == nullptr) return QStyledItemDelegate::createEditor(parent, option, index);
  switch (field->DataType()) {
    case ftDate:
    case ftTime: {
      auto* editor = new DateTimeEdit(*field, parent);
      editor->cell = index;
      editor->gate = std::make_unique<EditorInputGate>(editor, const_cast<DataSetDelegate*>(this));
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
      auto* editor = new ValueEdit(*field, parent);
      editor->cell = index;
      editor->gate = std::make_unique<EditorInputGate>(editor, const_cast<DataSetDelegate*>(this));
      return editor;
    }
  }
}

void DataSetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The record changes as the text is handed over (posted, or cancelled
  // when refused): the editor keeps what the user typed.
  if (refusing_ && dynamic_cast<CheckedEdit*>(editor) != nullptr) return;
  const Field* field = FieldOf(index);
  const QVariant value = index.data(Qt::EditRole);
  if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && field != nullptr) {
    // A number's text as the cell shows it: a packed number's every digit.
    line->setText(field->DataType() == ftFloat ? index.data(Qt::DisplayRole).toString()
                                               : DataSetModel::DisplayText(*field, value));
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
}

void DataSetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* checked = dynamic_cast<CheckedEdit*>(editor)) {
    // The way out (Accepts) handed the text over already; one the editor
    // refuses never reaches the field.
    if (checked->taken != checked->text() && checked->Valid()) {
      model->setData(index, checked->Value(), DataSetModel::TypedRole);
    }
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

bool DataSetDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* edit = dynamic_cast<CheckedEdit*>(object);
  // While a refusal's message shows, the focus it takes is no exit: the
  // editor must neither hand its text on nor close.
  if (edit != nullptr && refusing_ && event->type() == QEvent::FocusOut) return true;
  if (edit == nullptr || refusing_) return QStyledItemDelegate::eventFilter(object, event);
  // The text goes to the field only on the way out of the editor, not for
  // every event it gets.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !Accepts(edit)) {
      return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }
  if (event->type() == QEvent::FocusOut) {
    // Another window took the focus (a message, the window switcher): a
    // text refused already, or one the editor refuses, stays as it is
    // until the focus comes back, without a message each time.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool away = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !edit->isVisible();
    if ((away && !edit->Valid()) || !Accepts(edit, !away)) return true;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

bool DataSetDelegate::Pending(QWidget* editor) const {
  const auto* edit = dynamic_cast<CheckedEdit*>(editor);
  return edit != nullptr && edit->taken != edit->text();
}

bool DataSetDelegate::Accepts(QWidget* editor, bool remindAgain) {
  auto* edit = dynamic_cast<CheckedEdit*>(editor);
  if (edit == nullptr || edit->taken == edit->text()) return true;
  if (!remindAgain && edit->refused == edit->text()) return false;
  // One path for every refusal, the editor's own (no date, too long) and
  // the field's (out of range, no place in the code page): one message,
  // and the editor keeps the text and, once the message is gone, the focus.
  QPointer<QWidget> guard(edit);
  const QString refusal = edit->Refusal();
  bool taken = false;
  refusing_ = true;
  if (!refusal.isEmpty()) {
    // Shown as the field's refusals are, so that a window that words
    // refusals for people words this one too.
    gui::ShowException(std::make_exception_ptr(EDatabaseError(refusal.toStdU16String(), edit->RefusalParts())));
  } else {
    // The model shows why the field does not take the value.
    auto* model = const_cast<QAbstractItemModel*>(edit->cell.model());
    taken = model == nullptr || !(model->flags(edit->cell) & Qt::ItemIsEditable) ||
            model->setData(edit->cell, edit->Value(), DataSetModel::TypedRole);
  }
  refusing_ = false;
  if (!guard) return false;
  if (taken) {
    edit->taken = edit->text();
    return true;
  }
  edit->refused = edit->text();
  // Back to the text, after the focus change that brought us here is over.
  QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
  return false;
}

}  // namespace kavrel::data
