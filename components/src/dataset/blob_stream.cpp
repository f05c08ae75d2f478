// TKavrelvBlobStreamQM: the long fields of a TKavrelvCustomTableQM through
// memory, written back by an explicit commit.
#include <QString>

#include "kavrel/components/custom_table.h"
#include "kavrel/components/gui_services.h"

namespace kavrel {

using namespace data;

namespace {

enum class Content { Text, VarText, Bytes, Struct, None };

Content ContentOf(const TKavrelFieldQM* AField) {
  if (AField == nullptr) return Content::None;
  switch (AField->DataType()) {
    case dtCharQM:
      return Content::Text;
    case dtStringQM:
    case dtXMLDataQM:
      return Content::VarText;
    case dtByteQM:
    case dtXStringQM:
      return Content::Bytes;
    case dtStructureQM:
      return Content::Struct;
    default:
      return Content::None;
  }
}

QByteArray BytesOf(const std::string& ABytes) {
  return QByteArray(ABytes.data(), static_cast<qsizetype>(ABytes.size()));
}

}  // namespace

TKavrelvBlobStreamQM::TKavrelvBlobStreamQM(data::Field* AField, BlobStreamMode AMode)
    : FMode(AMode), FField(AField), FFieldName(AField->DisplayName()) {
  auto* dataSet = qobject_cast<TKavrelvCustomTableQM*>(AField->Owner());
  FDataSet = dataSet;
  if (dataSet == nullptr) DatabaseError(QString::fromLatin1(msg::kBlobStreamType).arg(AField->DisplayName()));
  FSAPField = dataSet->FieldIdToField(AField->FieldNo());
  const Content content = ContentOf(FSAPField);
  if (content == Content::None) DatabaseError(QString::fromLatin1(msg::kBlobStreamType).arg(AField->DisplayName()));
  FBuffer = dataSet->GetActiveRecBuf();
  FState = dataSet->State();
  if (FBuffer != nullptr) {
    FGeneration = FBuffer->Generation;
    TKavrelvCustomTableQM::ScopedRecordBuffer scope(dataSet->FTable, FBuffer, dataSet->FComponents.get());
    switch (content) {
      case Content::Text:
        Data() = AField->TextToStream(QString::fromStdU16String(FSAPField->AsString()));
        break;
      case Content::VarText:
        Data() = AField->TextToStream(QString::fromStdU16String(FSAPField->AsVarString()));
        break;
      case Content::Bytes:
        Data() = BytesOf(FSAPField->AsBytes());
        break;
      case Content::Struct:
        Data() = BytesOf(FSAPField->AsStruct());
        break;
      case Content::None:
        break;
    }
  }
  Seek(0);
  if (AMode != bmRead) {
    if (AField->ReadOnly()) {
      DatabaseError(QString::fromLatin1(msg::kFieldReadOnly).arg(AField->DisplayName()), dataSet);
    }
    if (FState != dsEdit && FState != dsInsert) DatabaseError(QString::fromLatin1(msg::kNotEditing), dataSet);
  }
  FOpened = true;
  if (AMode == bmWrite) Truncate();
}

TKavrelvBlobStreamQM::~TKavrelvBlobStreamQM() {
  // A caller that committed has seen any failure already.
  if (!FOpened || !Modified() || FCommitCalled) return;
  try {
    Commit();
  } catch (...) {
    gui::ShowException(std::current_exception());
  }
}

void TKavrelvBlobStreamQM::CheckNotRO() const {
  if (!FOpened || FMode == bmRead) {
    DatabaseError(QString::fromLatin1(msg::kFieldReadOnly).arg(FFieldName), FDataSet.data());
  }
}

void TKavrelvBlobStreamQM::CheckRecord() const {
  // The stream writes into the record it was opened on, and only while that
  // record is still being edited: after a scroll, post, cancel or close the
  // buffer holds another record, or none.
  TKavrelvCustomTableQM* dataSet = FDataSet.data();
  const bool same = dataSet != nullptr && FBuffer != nullptr && dataSet->State() == FState &&
                    (FState == dsEdit || FState == dsInsert) && dataSet->GetActiveRecBuf() == FBuffer &&
                    FBuffer->Generation == FGeneration;
  // The field itself goes when the dataset closes: only its name is used
  // until the record is known to be the same.
  if (!same) DatabaseError(QString::fromLatin1(msg::kBlobRecordGone).arg(FFieldName), dataSet);
}

void TKavrelvBlobStreamQM::Commit() {
  FCommitCalled = true;
  if (!FOpened || !Modified()) return;
  CheckRecord();
  TKavrelvCustomTableQM* dataSet = FDataSet.data();
  const Content content = ContentOf(FSAPField);
  // Half a character would be dropped without a word: a wide text's stream
  // holds two bytes a character (an 8-bit text's one).
  const bool wideText =
      (content == Content::Text || content == Content::VarText) && !IsAnsiTextType(FField->DataType());
  if (wideText && Data().size() % 2 != 0) {
    DatabaseError(QString::fromLatin1(msg::kBlobOddText).arg(FFieldName).arg(Data().size()), dataSet);
  }
  {
    TKavrelvCustomTableQM::ScopedRecordBuffer scope(dataSet->FTable, FBuffer, dataSet->FComponents.get());
    const QByteArray& bytes = Data();
    switch (content) {
      case Content::Text:
        FSAPField->SetAsString(FField->StreamToText(bytes).toStdU16String());
        break;
      case Content::VarText:
        FSAPField->SetAsVarString(FField->StreamToText(bytes).toStdU16String());
        break;
      case Content::Bytes:
        FSAPField->SetAsBytes(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        break;
      case Content::Struct:
        FSAPField->SetAsStruct(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        break;
      case Content::None:
        break;
    }
  }
  SetModified(false);
  FField->SetModified(true);
  dataSet->DataEventFieldChange(*FField);
}

}  // namespace kavrel
