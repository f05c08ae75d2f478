// The vocabulary of the dataset layer: states, field types, record buffers,
// bookmarks, blob streams and the dataset's errors.
//
// The dataset layer (dataset.h) is Qt Core only: it presents rows that live
// elsewhere (an engine internal table) as records, one record at a time,
// with fields that convert between the rows' bytes and QVariant values.
#ifndef KAVREL_COMPONENTS_DATASET_TYPES_H
#define KAVREL_COMPONENTS_DATASET_TYPES_H

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/types/data_types.h"

class QObject;

namespace kavrel::data {

class DataSet;
class Field;

// dsBrowse: a record is shown; dsEdit / dsInsert: the active record is being
// changed / is new. The others are temporary states a dataset takes while it
// works on a buffer that is not the active record: dsCalcFields while the
// calculated fields of a buffer are computed (also a lookup's found row).
// dsSetKey, dsFilter, dsNewValue, dsOldValue and dsInternalCalc are never
// entered by these datasets; the field checks still name them.
enum DataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsInternalCalc,
};

// Field types, with the QVariant each carries: ftWideString, ftWideMemo,
// ftString and ftMemo QString, ftDate QDate, ftTime QTime, ftFloat double,
// ftSmallint and ftInteger int, ftLargeint qlonglong, ftVarBytes, ftBlob and
// ftADT QByteArray (an ftADT field with child fields has no value of its
// own). ftString and ftMemo hold 8-bit text, code page 1252: a character the
// code page cannot hold is refused when written. A memo's blob stream holds
// UTF-16 code units for ftWideMemo and code page 1252 bytes for ftMemo.
enum FieldType {
  ftUnknown,
  ftWideString,
  ftWideMemo,
  ftDate,
  ftTime,
  ftFloat,
  ftVarBytes,
  ftBlob,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftADT,
  ftString,
  ftMemo,
};
QString FieldTypeName(FieldType type);
// ftWideString or ftString: a short text shown in a cell.
constexpr bool IsStringType(FieldType type) { return type == ftWideString || type == ftString; }
// ftWideMemo or ftMemo: a long text, through a blob stream.
constexpr bool IsMemoType(FieldType type) { return type == ftWideMemo || type == ftMemo; }
// ftString or ftMemo: 8-bit text (code page 1252), one byte a character in
// its record and its blob stream.
constexpr bool IsAnsiTextType(FieldType type) { return type == ftString || type == ftMemo; }
// A memo or ftBlob: read and written through a blob stream.
constexpr bool IsBlobType(FieldType type) { return IsMemoType(type) || type == ftBlob; }

// fkData: a column of the rows; fkCalculated: computed by OnCalcFields;
// fkLookup: taken from another dataset by key.
enum FieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum GetMode { gmCurrent, gmNext, gmPrior };
enum GetResult { grOK, grBOF, grEOF, grError };
enum UpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum BookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum BlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// What a handler of OnPostError, OnEditError and OnDeleteError decides:
// daFail lets the error propagate, daAbort ends the operation silently,
// daRetry runs the operation again.
enum DataAction { daFail, daAbort, daRetry };

// A bookmark: the dataset's own bytes naming one record (empty: none).
using Bookmark = QByteArray;

// The record info that every record buffer carries.
struct RecordInfo {
  std::int32_t RecNo = 0;  // 0 for a record that is being inserted
  UpdateStatus Status = usUnmodified;
  BookmarkFlag Flag = bfCurrent;
};

// One buffered record: the row image (the bytes of one row in the layout of
// the rows it comes from; sizes are size_t, so wide rows need no special
// case), the values of the calculated and lookup fields (invalid QVariant:
// no value) and the record info. Allocated zero-filled, once per buffered
// record, and reused.
class RecordBuffer {
 public:
  RecordBuffer(std::size_t imageSize, std::size_t calcCount);
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  unsigned char* Image() { return image_.get(); }
  const unsigned char* Image() const { return image_.get(); }
  std::size_t ImageSize() const { return imageSize_; }
  std::vector<QVariant>& Calc() { return calc_; }
  const std::vector<QVariant>& Calc() const { return calc_; }
  RecordInfo Info;
  // Changes whenever the buffer is filled with another record, so that an
  // open blob stream notices that its record went away.
  std::uint64_t Generation = 0;

  void ClearCalc();

 private:
  std::unique_ptr<unsigned char[]> image_;
  std::size_t imageSize_;
  std::vector<QVariant> calc_;
};

// Why a field refused a value, besides the message: a program that shows
// refusals to people words them from these parts, never from the message.
struct ValueRefusal {
  enum Kind {
    NotRefused,  // the error is no value's refusal
    NotValid,    // no value of the field's kind: no number, no date, a sign in a NUMC
    DoesNotFit,  // a value of the field's kind beyond what the field holds
    TwoReadings, // typed text that reads as two numbers (readings holds both)
  };
  Kind kind = NotRefused;
  QString dataSet;  // the dataset's objectName; empty when it has none
  QString field;    // the field's DisplayName
  // The value as it was given: the text as typed, or a number as the caller
  // gave it (40000.4, not the 40000 it rounds to).
  QString given;
  bool givenAsText = false;  // given is typed text, which a message quotes
  QString forms;             // the forms a text may take ("1234.5 or 1.5E3"); empty when none are named
  // The type of the value the field writes, where the dataset refused it
  // for that type (a NUMC's digits, an INT1's range); dtNullQM otherwise.
  // Data size in bytes, as the engine holds it.
  TKavrelDataTypeQM dataType = dtNullQM;
  std::uint32_t dataSize = 0;
  std::int32_t decimals = 0;
  // TwoReadings: the number with the point as decimal point, and the one
  // with the point grouping digits, each as the locale writes it.
  std::pair<QString, QString> readings{};
  // DoesNotFit for its length: the most characters (a text) or bytes the
  // field holds, where its type does not say (a STRING's cell); 0 otherwise.
  int limit = 0;
};

// An error of the dataset layer. Raised through DatabaseError, which puts
// the dataset's name in front of the message when the dataset has one, or
// RefuseValue, which also carries the refusal's parts.
class EDatabaseError : public PlainError {
 public:
  using PlainError::PlainError;
  EDatabaseError(std::u16string message, ValueRefusal refusal);
  ~EDatabaseError() override;
  // The refusal's parts; kind NotRefused for any other error.
  const ValueRefusal& Refusal() const noexcept { return refusal_; }

 private:
  ValueRefusal refusal_;
};

// Throws EDatabaseError with "<name>: <message>" when component has an
// objectName, else with the message alone.
[[noreturn]] void DatabaseError(const QString& message, const QObject* component = nullptr);
// The same for a value that a field refuses; the refusal's dataSet is the
// component's objectName.
[[noreturn]] void RefuseValue(const QString& message, ValueRefusal refusal, const QObject* component = nullptr);
// The error RefuseValue throws, for a caller that shows it without raising.
EDatabaseError ValueRefusalError(const QString& message, ValueRefusal refusal, const QObject* component = nullptr);

// A caller's name or value as a message quotes it (kavrel::QuotedText): in
// single quotes, a long one by its first characters and its length.
inline QString QuotedQText(const QString& text) {
  return QString::fromStdU16String(kavrel::QuotedText(text.toStdU16String()));
}

// The dataset layer's fixed messages. A %1 without quotes around it takes
// QuotedQText of a caller's text.
namespace msg {
inline constexpr char kNotEditing[] = "Dataset is not in edit or insert mode.";
inline constexpr char kFieldReadOnly[] = "Field '%1' cannot be modified.";
inline constexpr char kDataSetClosed[] = "Cannot perform this operation on a closed dataset.";
inline constexpr char kDataSetOpen[] = "Cannot perform this operation on an open dataset.";
inline constexpr char kDataSetEmpty[] = "Cannot perform this operation on an empty dataset.";
inline constexpr char kDataSetReadOnly[] = "Cannot modify a read-only dataset.";
inline constexpr char kFieldNotFound[] = "Field %1 not found.";
inline constexpr char kNotBrowsing[] = "Dataset is not in browse mode.";
inline constexpr char kBlobStreamType[] = "Cannot access to field '%1' using TKavrelvBlobStreamQM.";
inline constexpr char kFieldConvert[] = "Value %1 cannot be converted for field '%2' (%3).";
inline constexpr char kFieldNumber[] =
    "Value %1 cannot be converted for field '%2' (%3): it takes a number written as %4.";
inline constexpr char kFieldDateTime[] =
    "Value %1 cannot be converted for field '%2' (%3): it takes a %4 written as %5.";
// Text that is no valid UTF-16, bytes given as text that are no valid UTF-8:
// the code unit or byte (hexadecimal) and its place, never the character.
inline constexpr char kFieldNotUtf16[] =
    "Value of field '%1' holds the lone surrogate U+%2 at character %3: it is no valid UTF-16 text.";
inline constexpr char kFieldNotUtf8[] =
    "Value of field '%1' holds the byte 0x%2 at byte %3: it is no valid UTF-8 text.";
// The field's lowest and highest value close the refusal, as the engine's
// own refusal of a number out of its type's range does.
inline constexpr char kFieldRange[] = "Value %1 is out of the range of field '%2' (%3 to %4).";
inline constexpr char kFieldTooLong[] = "Value of field '%1' is too long: %2 %3, at most %4.";
inline constexpr char kFieldDecimals[] =
    "Value %1 does not fit field '%2': it takes a number of at most %3 digits before the decimal point and %4 "
    "after it.";
inline constexpr char kFieldTwoReadings[] =
    "Value %1 of field '%2' reads as two numbers: %3 with the point as decimal point, or %4 with the point "
    "grouping digits. Type %3 or %4.";
inline constexpr char kBlobRecordGone[] =
    "The record of field '%1' was left before its value was written back; the value is lost.";
inline constexpr char kNoFieldsDefined[] = "Dataset has no fields.";
inline constexpr char kNoKeyFields[] = "No key field is given to search by.";
inline constexpr char kBlobOddText[] =
    "Field '%1' holds text of two bytes a character: %2 bytes cannot be written to it.";
}  // namespace msg

// A stream over the value of one blob field (long text, long byte string),
// in memory while it is open. Read-only streams never write back. A stream
// opened for writing writes its content back into the record by Commit(),
// which raises on failure; a stream that is destroyed uncommitted commits
// then and shows a failure instead of raising.
class BlobStream {
 public:
  virtual ~BlobStream();
  BlobStream(const BlobStream&) = delete;
  BlobStream& operator=(const BlobStream&) = delete;

  qint64 Read(char* data, qint64 count);
  QByteArray ReadAll();
  // Raises when the stream is read-only.
  qint64 Write(const char* data, qint64 count);
  void Write(const QByteArray& data) { Write(data.constData(), data.size()); }
  void Truncate();
  qint64 Size() const { return data_.size(); }
  qint64 Position() const { return pos_; }
  void Seek(qint64 pos);
  bool Modified() const { return modified_; }
  // Writes a modified content back; nothing for an unmodified stream.
  virtual void Commit() = 0;

 protected:
  BlobStream() = default;
  // Raises when writing is not allowed.
  virtual void CheckNotRO() const = 0;
  QByteArray& Data() { return data_; }
  void SetModified(bool value) { modified_ = value; }

 private:
  QByteArray data_;
  qint64 pos_ = 0;
  bool modified_ = false;
};

}  // namespace kavrel::data

#endif  // KAVREL_COMPONENTS_DATASET_TYPES_H
