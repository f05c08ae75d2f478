// Record buffers, the dataset's errors and the blob stream's memory.
#include "kavrel/components/dataset_types.h"

#include <QObject>
#include <algorithm>
#include <cstring>
#include <utility>

namespace kavrel::data {

// Entry n names enum value n, so the list follows the enumerators' order. Values past its 14
// entries give ftUnknown too.
QString FieldTypeName(FieldType type) {
  static const char* const names[] = {"ftUnknown", "ftWideString", "ftWideMemo", "ftDate",     "ftTime",
                                      "ftFloat",   "ftVarBytes",   "ftBlob",     "ftSmallint", "ftInteger",
                                      "ftLargeint", "ftADT",       "ftString",   "ftMemo"};
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(names) ? QString::fromLatin1(names[index]) : QStringLiteral("ftUnknown");
}

// At least one byte is allocated, zero-filled, so an image size of 0 still has a buffer.
// imageSize_ keeps the requested size.
RecordBuffer::RecordBuffer(std::size_t imageSize, std::size_t calcCount)
    : image_(new unsigned char[std::max<std::size_t>(imageSize, 1)]()),
      imageSize_(imageSize),
      calc_(calcCount) {}

// Every calculated value becomes an invalid QVariant; the count stays.
void RecordBuffer::ClearCalc() { std::fill(calc_.begin(), calc_.end(), QVariant()); }

EDatabaseError::EDatabaseError(std::u16string message, ValueRefusal refusal)
    : PlainError(std::move(message)), refusal_(std::move(refusal)) {}

EDatabaseError::~EDatabaseError() = default;

// The component's object name, when it has one, prefixes the message as "name: message". The
// function always throws.
void DatabaseError(const QString& message, const QObject* component) {
  QString text = message;
  if (component != nullptr && !component->objectName().isEmpty()) {
    text = component->objectName() + QStringLiteral(": ") + message;
  }
  throw EDatabaseError(text.toStdU16String());
}

// Builds the error without throwing it. Only a named component also stamps refusal.dataSet.
EDatabaseError ValueRefusalError(const QString& message, ValueRefusal refusal, const QObject* component) {
  QString text = message;
  if (component != nullptr && !component->objectName().isEmpty()) {
    text = component->objectName() + QStringLiteral(": ") + message;
    refusal.dataSet = component->objectName();
  }
  return EDatabaseError(text.toStdU16String(), std::move(refusal));
}

void RefuseValue(const QString& message, ValueRefusal refusal, const QObject* component) {
  throw ValueRefusalError(message, std::move(refusal), component);
}

BlobStream::~BlobStream() = default;

qint64 BlobStream::Read(char* data, qint64 count) {
  // Takes at most the bytes left after pos_, and never a negative count. Example: size 10, pos 8,
  // count 5 copies 2 and leaves pos at 10. Further reads return 0.
  const qint64 n = std::clamp<qint64>(data_.size() - pos_, 0, std::max<qint64>(count, 0));
  if (n > 0) std::memcpy(data, data_.constData() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

QByteArray BlobStream::ReadAll() {
  QByteArray all = data_.mid(pos_);
  pos_ = data_.size();
  return all;
}

// Writes overwrite in place and grow the array past its end. Example: size 4, pos 2, count 5 gives
// end 7 and resizes to 7.
qint64 BlobStream::Write(const char* data, qint64 count) {
  CheckNotRO();
  if (count <= 0) return 0;
  const qint64 end = pos_ + count;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, data, static_cast<std::size_t>(count));
  pos_ = end;
  modified_ = true;
  return count;
}

void BlobStream::Truncate() {
  CheckNotRO();
  data_.clear();
  pos_ = 0;
  modified_ = true;
}

// Clamped to 0 through size, so pos_ never passes the data. Example: -3 becomes 0. Read's
// remaining count then stays non-negative, and Write leaves no gap.
void BlobStream::Seek(qint64 pos) { pos_ = std::clamp<qint64>(pos, 0, data_.size()); }

}  // namespace kavrel::data
