// The table reader's prepare and unprepare: describing the selected fields
// and laying DATA out from the description.
#include "kavrel/core/exceptions.h"
#include "kavrel/datamove/easy_data_move.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

namespace {

std::u16string TrimRight(std::u16string s) {
  while (!s.empty() && s.back() == u' ') s.pop_back();
  return s;
}

}  // namespace

bool TKavrelEasyDataMoveQM::HasGenericLayout() const {
  const TKavrelFieldsListQM& fields = Table().Fields();
  return fields.Count() > 0 && fields.Fields(0)->GetName() == u"WA";
}

void TKavrelEasyDataMoveQM::InternalPrepare() {
  if (DefinitionState() == dsUncheckedQM) {
    SetDefinitionState(Table().Fields().Count() == 0 || HasGenericLayout() ? dsCheckedDynamicQM
                                                                            : dsCheckedStaticQM);
  }
  SetPreparedState(true);
  if (DefinitionState() != dsCheckedDynamicQM) return;
  try {
    Describe();
  } catch (...) {
    try {
      Unprepare();
    } catch (...) {
      // The failure that brought us here is the one to report.
    }
    SetDefinitionState(dsUncheckedQM);
    throw;
  }
}

void TKavrelEasyDataMoveQM::Describe() {
  FReadTable->SetConnection(Connection());
  FReadTable->SetAsync(false);
  SetImports(u"X");
  FillLines(u"FIELDS", u"FIELDNAME", FSelect);
  // A failure silenced by an error handler leaves FIELDS as it was sent:
  // names without offsets, lengths or types. DATA then keeps its generic
  // layout, which still shows whole rows.
  if (!FReadTable->ExecFunction(true)) return;
  BuildLayout(*FReadTable->TableByName(u"FIELDS"), Table());
}

void TKavrelEasyDataMoveQM::BuildLayout(TKavrelTableQM& AFields, TKavrelTableQM& AData) {
  // RFC_READ_TABLE always answers with text rows. Laying binary fields over
  // them would read characters as numbers, so the binary format is refused
  // rather than giving wrong values.
  const TKavrelReadTableFormatQM format = FReadTable->GetDataFormat()->ActualReadTable();
  if (format != rtText) {
    KavrelRaiseException(Format(u"Table %s cannot be read in the binary read-table format: "
                                u"its rows arrive as text.",
                                QuotedText(Name())));
  }
  AData.SetActive(false);
  AData.Fields().Clear();
  AData.SetRecordSize(0);
  AData.SetStructName(Name());
  // Text rows: the library hands them over as characters.
  AData.SetTableType(dtCharQM);
  AData.SetTableFormat(format);

  const TKavrelConnectionAttributesQM* attributes =
      FReadTable->Connection() != nullptr ? &FReadTable->Connection()->Attributes() : nullptr;
  for (AFields.First(); !AFields.Eof(); AFields.Next()) {
    const std::u16string name = TrimRight(AFields.FieldByName(u"FIELDNAME")->AsString());
    const std::u16string letter = AFields.FieldByName(u"TYPE")->AsString();
    const TKavrelDataTypeQM type = KavrelExID2TypeHandle(letter, attributes, true);
    if (type == dtNullQM || type == dtStructureQM) {
      KavrelRaiseException(Format(u"Field %s of table %s has the type %s, which cannot be read as text.",
                                  QuotedText(name), QuotedText(Name()), QuotedText(letter)));
    }
    // OFFSET and LENGTH count characters of the text row, which take the
    // library's width in DATA's record.
    const std::int32_t offset = AFields.FieldByName(u"OFFSET")->AsInteger();
    const std::int32_t length = AFields.FieldByName(u"LENGTH")->AsInteger();
    TKavrelFieldQM* field = AData.Fields().AddField();
    field->SetName(name);
    field->SetDataType(type);
    field->SetDataSize(static_cast<std::uint32_t>(length) * KAVREL_SAP_UC_SIZE);
    field->SetOffset(static_cast<std::uint32_t>(offset) * KAVREL_SAP_UC_SIZE);
  }

  // A row of exactly the limit still fits; the message says so.
  if (AData.Fields().FieldsRfcDataSize() > KavrelMaxRowBytes) {
    KavrelRaiseException(Format(u"The total field length for table %s must not exceed %d bytes.", QuotedText(Name()),
                                static_cast<int>(KavrelMaxRowBytes)));
  }
  AData.Open();
}

void TKavrelEasyDataMoveQM::InternalUnprepare() {
  SetActive(false);
  FReadTable->SetPrepared(false);
  if (DefinitionState() == dsCheckedDynamicQM && !HasGenericLayout()) RestoreGenericLayout();
  SetPreparedState(false);
}

void TKavrelEasyDataMoveQM::RestoreGenericLayout() {
  TKavrelTableQM& data = Table();
  data.SetActive(false);
  data.Fields().Clear();
  data.SetRecordSize(0);
  data.SetStructName(u"TAB512");
  // As the read function built it: a binary structure of one text field.
  data.SetTableFormat(rtBinary);
  TKavrelFieldQM* wa = data.Fields().AddField();
  wa->SetName(u"WA");
  wa->SetDataType(dtCharQM);
  wa->SetDataSize(KavrelMaxRowBytes);
  data.Open();
}

}  // namespace kavrel
