// TKavrelvEasyDataMoveQM and TKavrelvServerTableQM: the rows of an SAP
// table read through the engine's table reader.
#include "kavrel/components/server_table.h"

#include "kavrel/components/form_store.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {

KAVREL_REGISTER_COMPONENT(TKavrelvServerTableQM);

// --- the reader component --------------------------------------------------------

TKavrelvEasyDataMoveQM::TKavrelvEasyDataMoveQM(QObject* AOwner)
    : TKavrelvRemoteObjectQM(AOwner, GetRemoteObjectClass()) {}

TKavrelRemoteObjectClassQM TKavrelvEasyDataMoveQM::GetRemoteObjectClass() {
  return []() -> std::unique_ptr<TKavrelRemoteObjectQM> { return TKavrelEasyDataMoveQM::Create(); };
}

TKavrelEasyDataMoveQM* TKavrelvEasyDataMoveQM::RFCEasyDataMove() const {
  return static_cast<TKavrelEasyDataMoveQM*>(RFCRemoteObject());
}

// --- the dataset ----------------------------------------------------------------

TKavrelvServerTableQM::TKavrelvServerTableQM(QObject* AOwner) : TKavrelvCustomTableQM(AOwner) {
  if (IsDesigning()) {
    // In a designer the dataset stays, without reader, so that it can still
    // be inspected, deleted and saved.
    try {
      FDataMoveFunc = std::make_unique<TKavrelvEasyDataMoveQM>();
    } catch (...) {
      gui::ShowExceptionOnce(std::current_exception());
    }
  } else {
    FDataMoveFunc = std::make_unique<TKavrelvEasyDataMoveQM>();
  }
  if (FDataMoveFunc) {
    // A whole table may take long: waiting asynchronously lets the
    // connection keep the window painted meanwhile.
    FDataMoveFunc->SetAsync(true);
    SetRemoteObject(FDataMoveFunc.get());
  }
}

TKavrelvServerTableQM::~TKavrelvServerTableQM() {
  BeginDestroy();
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
  SetRemoteObject(nullptr);
  FDataMoveFunc.reset();
}

TKavrelEasyDataMoveQM* TKavrelvServerTableQM::RFCEasyDataMove() const {
  return FDataMoveFunc ? FDataMoveFunc->RFCEasyDataMove() : nullptr;
}

bool TKavrelvServerTableQM::BeforeChange() {
  if (!IsReading()) Close();
  return RFCEasyDataMove() != nullptr;
}

// --- properties -------------------------------------------------------------------

TKavrelvClientConnectionQM* TKavrelvServerTableQM::Connection() const {
  return FDataMoveFunc ? FDataMoveFunc->Connection() : nullptr;
}

void TKavrelvServerTableQM::SetConnection(TKavrelvClientConnectionQM* AValue) {
  if (AValue == Connection()) return;
  if (!IsReading()) Close();
  if (FDataMoveFunc) FDataMoveFunc->SetConnection(AValue);
}

QString TKavrelvServerTableQM::TableName() const { return FDataMoveFunc ? FDataMoveFunc->ObjName() : QString(); }

void TKavrelvServerTableQM::SetTableName(const QString& AValue) {
  if (AValue == TableName()) return;
  // A new name unprepares the reader.
  if (BeforeChange()) FDataMoveFunc->SetObjName(AValue);
}

int TKavrelvServerTableQM::RowCount() const { return RFCEasyDataMove() ? RFCEasyDataMove()->RowCount() : 0; }

namespace {

// A count below 0 reads no sensible rows, and a form would keep it.
void RefuseNegative(const QObject& table, const char* property, int value, const char* zero) {
  if (value >= 0) return;
  throw EKavrelExceptionQM(QStringLiteral("%1.%2: %3 is refused; it takes 0 (%4) or a number above it.")
                               .arg(table.objectName(), QLatin1String(property), QString::number(value),
                                    QLatin1String(zero))
                               .toStdU16String());
}

}  // namespace

void TKavrelvServerTableQM::SetRowCount(int AValue) {
  RefuseNegative(*this, "RowCount", AValue, "every row");
  if (AValue == RowCount()) return;
  if (BeforeChange()) RFCEasyDataMove()->SetRowCount(AValue);
}

int TKavrelvServerTableQM::RowSkips() const { return RFCEasyDataMove() ? RFCEasyDataMove()->RowSkips() : 0; }

void TKavrelvServerTableQM::SetRowSkips(int AValue) {
  RefuseNegative(*this, "RowSkips", AValue, "none skipped");
  if (AValue == RowSkips()) return;
  if (BeforeChange()) RFCEasyDataMove()->SetRowSkips(AValue);
}

namespace {

QStringList LinesOf(const std::vector<std::u16string>& ALines) {
  QStringList lines;
  for (const std::u16string& line : ALines) lines << QString::fromStdU16String(line);
  return lines;
}

void AssignLines(std::vector<std::u16string>& ADest, const QStringList& ASource) {
  ADest.clear();
  for (const QString& line : ASource) ADest.push_back(line.toStdU16String());
}

}  // namespace

QStringList TKavrelvServerTableQM::Select() const {
  return RFCEasyDataMove() ? LinesOf(RFCEasyDataMove()->Select()) : QStringList();
}

void TKavrelvServerTableQM::SetSelect(const QStringList& AValue) {
  if (AValue == Select()) return;
  if (!BeforeChange()) return;
  AssignLines(RFCEasyDataMove()->Select(), AValue);
  // The result table is laid out from the selection when the reader
  // prepares.
  if (!IsReading()) FDataMoveFunc->SetPrepared(false);
}

QStringList TKavrelvServerTableQM::Where() const {
  return RFCEasyDataMove() ? LinesOf(RFCEasyDataMove()->Where()) : QStringList();
}

void TKavrelvServerTableQM::SetWhere(const QStringList& AValue) {
  if (AValue == Where()) return;
  if (BeforeChange()) AssignLines(RFCEasyDataMove()->Where(), AValue);
}

TKavrelDataFormatQM* TKavrelvServerTableQM::DataFormat() const {
  return FDataMoveFunc ? FDataMoveFunc->DataFormat() : nullptr;
}

void TKavrelvServerTableQM::SetDataFormat(const TKavrelDataFormatQM* AValue) {
  if (BeforeChange()) FDataMoveFunc->SetDataFormat(AValue);
}

kavrel::DataFormatProperties* TKavrelvServerTableQM::DataFormatProperties() const {
  return FDataMoveFunc ? FDataMoveFunc->DataFormatProperties() : nullptr;
}

// --- opening ----------------------------------------------------------------------

void TKavrelvServerTableQM::OpenCursor(bool InfoQuery) {
  TKavrelEasyDataMoveQM* reader = RFCEasyDataMove();
  if (!InfoQuery || reader == nullptr || reader->Active()) {
    TKavrelvCustomTableQM::OpenCursor(InfoQuery);
    return;
  }
  FGetFields = true;
  try {
    TKavrelvCustomTableQM::OpenCursor(InfoQuery);
  } catch (...) {
    FGetFields = false;
    throw;
  }
  FGetFields = false;
}

TKavrelTableQM* TKavrelvServerTableQM::AllocateTable() {
  TKavrelEasyDataMoveQM* reader = RFCEasyDataMove();
  if (reader == nullptr) data::DatabaseError(QStringLiteral("The table reader is not available."), this);
  gui::WaitCursor wait;
  if (TKavrelvClientConnectionQM* connection = Connection()) connection->SetActive(true);
  if (FGetFields) {
    // The system describes the fields; no row is read.
    FDataMoveFunc->SetPrepared(true);
  } else {
    try {
      reader->SetActive(true);
    } catch (...) {
      // The reader counts as active from the start of a read: a failed one
      // must not leave it so, or the next opening would show no rows.
      try {
        reader->SetActive(false);
      } catch (...) {
      }
      throw;
    }
  }
  return &reader->Table();
}

void TKavrelvServerTableQM::FreeTable(TKavrelTableQM*) {
  if (TKavrelEasyDataMoveQM* reader = RFCEasyDataMove()) reader->SetActive(false);
}

}  // namespace kavrel
