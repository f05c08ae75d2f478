// Fields over their record: offsets, sizes, the three kinds of record
// memory and the definition checks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kavrel/core/exceptions.h"
#include "kavrel/model/field.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"

namespace kavrel {
namespace {

// Adds the field through the list, then names and types it. A size of 0 leaves the size the data
// type implies, so the offset cases can pass (dtIntQM, 0) and keep the integer's own width.
TKavrelFieldQM* AddField(TKavrelFieldsListQM& list, const std::u16string& name, TKavrelDataTypeQM type,
                         std::uint32_t size = 0) {
  TKavrelFieldQM* field = list.AddField();
  field->SetName(name);
  field->SetDataType(type);
  if (size != 0) field->SetDataSize(size);
  return field;
}

using test::MessageOf;
using Fields = test::LibraryTest;

TEST_F(Fields, ComputedOffsetsFollowThePreviousFieldAndAlignMachineNumbers) {
  struct Case {
    const char* what;
    std::vector<std::pair<TKavrelDataTypeQM, std::uint32_t>> fields;
    std::vector<std::uint32_t> offsets;
    std::uint32_t recordSize;
  };
  // The record size is not padded after a trailing character field. In "aligned already", 20
  // characters end on a multiple of 4, so the integer sits at 20 and two characters at 24; the
  // record is 26, not 28.
  const std::vector<Case> cases = {
      {"characters only", {{dtCharQM, 10}, {dtCharQM, 4}, {dtCharQM, 8}}, {0, 10, 14}, 22},
      // F, I and s lie where an installed structure puts them.
      {"I after 3 bytes", {{dtByteQM, 3}, {dtIntQM, 0}}, {0, 4}, 8},
      {"F after 3 bytes", {{dtByteQM, 3}, {dtFloatQM, 0}}, {0, 8}, 16},
      {"s after 1 byte", {{dtByteQM, 1}, {dtInt2QM, 0}}, {0, 2}, 4},
      {"b is never aligned", {{dtByteQM, 3}, {dtInt1QM, 0}}, {0, 3}, 4},
      {"aligned already", {{dtCharQM, 20}, {dtIntQM, 0}, {dtCharQM, 2}}, {0, 20, 24}, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKavrelFieldsListQM list(nullptr);
    int n = 0;
    // Names are F0, F1, …, built from one digit, which is enough for the three fields at most that
    // these cases hold.
    for (const auto& [type, size] : c.fields) AddField(list, u"F" + std::u16string(1, char16_t(u'0' + n++)), type, size);
    // Only the offsets a case lists are checked, in field order.
    for (std::size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(list.Fields(static_cast<int>(i))->Offset(), c.offsets[i]);
    EXPECT_EQ(list.RfcDataSize(), c.recordSize);
  }
}

// An explicit offset or size on one field shifts every field after it.
TEST_F(Fields, ExplicitOffsetAndSizeChangesMoveTheFieldsBehind) {
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* a = AddField(list, u"A", dtCharQM, 10);
  TKavrelFieldQM* b = AddField(list, u"B", dtCharQM, 4);
  EXPECT_EQ(b->Offset(), 10u);
  // A now covers 100 to 109, so B follows at 110.
  a->SetOffset(100);
  EXPECT_EQ(b->Offset(), 110u);
  // Growing A to 20 bytes ends it at 120, where B moves, and the fields now cover 120 + 4 = 124
  // bytes.
  a->SetDataSize(20);
  EXPECT_EQ(b->Offset(), 120u);
  EXPECT_EQ(list.FieldsRfcDataSize(), 124u);
}

// A new field is dtCharQM with 40 bytes. Date and time types set a size, while dtCharQM keeps
// whatever size it finds.
TEST_F(Fields, DataTypeSetsTheSizeItImpliesAndKeepsItForOthers) {
  TKavrelFieldQM field;
  EXPECT_EQ(field.DataType(), dtCharQM);
  EXPECT_EQ(field.DataSize(), 40u);
  // Dates and times are characters of the library's width.
  field.SetDataType(dtDateQM);
  EXPECT_EQ(field.DataSize(), 8u * KAVREL_SAP_UC_SIZE);
  field.SetDataType(dtCharQM);
  EXPECT_EQ(field.DataSize(), 8u * KAVREL_SAP_UC_SIZE);
  field.SetDataType(dtStringQM);
  EXPECT_EQ(field.DataSize(), 1024u);
  // A type handle picks the matching data type, and with it the size that type implies.
  field.SetTypeHandle(RFCTYPE_TIME);
  EXPECT_EQ(field.DataType(), dtTimeQM);
  EXPECT_EQ(field.DataSize(), 6u * KAVREL_SAP_UC_SIZE);
  // SetCharacterSize counts characters: 5 becomes 5 × KAVREL_SAP_UC_SIZE bytes.
  field.SetCharacterSize(5);
  EXPECT_EQ(field.DataSize(), 5u * KAVREL_SAP_UC_SIZE);
}

// A size set on the list overrides what the fields cover. It is stored only when it differs from
// what is in force at that moment.
TEST_F(Fields, RecordSizeSetOnTheListWinsUntilItEqualsTheFields) {
  TKavrelFieldsListQM list(nullptr);
  AddField(list, u"A", dtCharQM, 10);
  list.SetRfcDataSize(50);
  EXPECT_EQ(list.RfcDataSize(), 50u);
  // Since 50 was in force, 10 is kept as an explicit size, and it still wins after B grows the
  // fields to 14.
  list.SetRfcDataSize(10);  // stored: 50 was in force
  AddField(list, u"B", dtCharQM, 4);
  EXPECT_EQ(list.RfcDataSize(), 10u);

  TKavrelFieldsListQM following(nullptr);
  AddField(following, u"A", dtCharQM, 10);
  // Here 10 equals what A covers, so nothing is stored and the size follows the fields to 10 + 4 =
  // 14.
  following.SetRfcDataSize(10);  // what the fields cover: nothing stored
  AddField(following, u"B", dtCharQM, 4);
  EXPECT_EQ(following.RfcDataSize(), 14u);
}

// Values are written into the list's own record at each field's offset, in the library's formats.
TEST_F(Fields, ValuesLiveInTheOwnRecordUntilTheLayoutChanges) {
  TKavrelFieldsListQM list(nullptr);
  // Four characters, then an integer.
  TKavrelFieldQM* name = AddField(list, u"NAME", dtCharQM, 4 * KAVREL_SAP_UC_SIZE);
  TKavrelFieldQM* count = AddField(list, u"COUNT", dtIntQM);
  name->SetAsString(u"AB");
  count->SetAsInteger(-7);
  const auto* record = static_cast<const unsigned char*>(list.RfcData());
  // The character field is stored blank-padded to its four characters, in the library's text form.
  EXPECT_EQ(std::memcmp(record, KavrelToApiText(u"AB  ", u"Value").data(), 4 * KAVREL_SAP_UC_SIZE), 0);
  std::int32_t stored = 0;
  // The integer sits right after the four characters, as a native 4-byte value.
  std::memcpy(&stored, record + 4 * KAVREL_SAP_UC_SIZE, 4);
  EXPECT_EQ(stored, -7);
  EXPECT_EQ(name->AsString(), u"AB");

  // A 10-byte name puts COUNT at 12, the next multiple of 4. The record is rebuilt, so COUNT reads
  // 0 and NAME is null again.
  name->SetDataSize(10);  // a new layout: the record and its values go
  EXPECT_EQ(count->Offset(), 12u);
  EXPECT_EQ(count->AsInteger(), 0);
  EXPECT_TRUE(name->IsNull());
}

// The external buffer holds exactly the four characters that A and B cover. Reads and writes go to
// it while it is set.
TEST_F(Fields, ExternalRecordBufferIsUsedWhileSetAndTheOwnOneStaysUntouched) {
  TKavrelFieldsListQM list(nullptr);
  // Two fields of two characters each.
  TKavrelFieldQM* a = AddField(list, u"A", dtCharQM, 2 * KAVREL_SAP_UC_SIZE);
  TKavrelFieldQM* b = AddField(list, u"B", dtCharQM, 2 * KAVREL_SAP_UC_SIZE);
  a->SetAsString(u"OW");

  // Filling the buffer with 'x' shows that A now reads the external bytes rather than its own
  // "OW".
  std::vector<SAP_UC> row(4, 'x');
  list.SetExternalRecordBuffer(row.data());
  EXPECT_EQ(a->AsString(), u"xx");
  b->SetAsString(u"EX");
  EXPECT_EQ(row[2], 'E');
  EXPECT_EQ(row[3], 'X');

  // With the buffer cleared, the own record is back unchanged. A still holds "OW" there, and B was
  // never written in it.
  list.SetExternalRecordBuffer(nullptr);
  EXPECT_EQ(a->AsString(), u"OW");
  EXPECT_TRUE(b->IsNull());
}

// A STRING field is 1024 bytes by default, as the data-type test shows. Its raw length is counted
// up to the first zero byte, but never past the field's end.
TEST_F(Fields, StringLengthIsMeasuredWithinTheFieldOnly) {
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* text = AddField(list, u"TEXT", dtStringQM);
  // DoGetData reports the raw length the library would be given, and the STRING type handle.
  auto rawLength = [](TKavrelFieldQM* field) {
    TKavrelDataTypeQM type = dtNullQM;
    RFC_TYPEHANDLE handle = 0;
    const void* data = nullptr;
    std::uint32_t len = 0;
    field->ValueAdapter().DoGetData(type, handle, data, len);
    EXPECT_EQ(handle, RFCTYPE_STRING);
    return len;
  };
  auto* record = static_cast<unsigned char*>(list.RfcData());
  // Four bytes are copied so that the terminating zero lands after "abc", which gives a length of
  // 3.
  std::memcpy(record, "abc", 4);
  EXPECT_EQ(rawLength(text), 3u);
  EXPECT_EQ(text->AsVarString(), u"abc");
  // With no zero byte in the field, the length stops at the field's 1024 bytes.
  std::memset(record, 'z', 1024);
  EXPECT_EQ(rawLength(text), 1024u);

  // A short STRING field followed by more data: the length stops at the
  // field's end, never in the neighbour's bytes.
  TKavrelFieldsListQM tight(nullptr);
  // S has 4 bytes, and N follows it with non-zero text. "wxyz" fills S without a terminator, so
  // the length must stop at 4 and not read on into N.
  TKavrelFieldQM* shortText = AddField(tight, u"S", dtStringQM, 4);
  TKavrelFieldQM* next = AddField(tight, u"N", dtCharQM, 8);
  next->SetAsString(u"ZZZZ");
  std::memcpy(tight.RfcData(), "wxyz", 4);
  EXPECT_EQ(rawLength(shortText), 4u);
  EXPECT_EQ(shortText->AsVarString(), u"wxyz");
}

// A STRING, XMLDATA or XSTRING field of a list of the program's own keeps
// what it was given, or refuses it and keeps its value: the library ends a
// STRING at U+0000, and a lone surrogate has no UTF-8 form.
TEST_F(Fields, AStringOrXStringOfAnOwnListKeepsWhatItIsGivenOrRefusesIt) {
  // An XSTRING of default size takes 1020 bytes at most: the rows below expect 1020 to be kept and
  // 1021 to be refused.
  const std::string bytes1020(1020, '\x7F');
  const struct Row {
    const char* what;
    TKavrelDataTypeQM type;
    std::function<void(TKavrelFieldQM&)> set;
    std::string read;      // AsBytes afterwards (STRING: its UTF-8)
    std::string refusal;   // part of the message; empty: taken
  } rows[] = {
      {"XSTRING of three bytes", dtXStringQM, [](auto& f) { f.SetAsBytes("\x01\x02\x03"); }, "\x01\x02\x03", ""},
      {"XSTRING ending in zero bytes", dtXStringQM, [](auto& f) { f.SetAsVarBytes(std::string("\x01\0\0", 3)); },
       std::string("\x01\0\0", 3), ""},
      {"XSTRING of zero bytes only", dtXStringQM, [](auto& f) { f.SetAsBytes(std::string(2, '\0')); },
       std::string(2, '\0'), ""},
      {"XSTRING filling its slot", dtXStringQM, [&](auto& f) { f.SetAsBytes(bytes1020); }, bytes1020, ""},
      {"XSTRING beyond its slot", dtXStringQM, [&](auto& f) { f.SetAsBytes(bytes1020 + "x"); }, "",
       "Byte string is too long. Value length = 1021. Maximum allowed = 1020."},
      {"XSTRING from a text variant", dtXStringQM, [](auto& f) { f.SetAsVariant(Variant(u"AB")); },
       KAVREL_SAP_UC_SIZE == 1 ? "AB" : std::string("A\0B\0", 4), ""},
      {"STRING with U+0000", dtStringQM, [](auto& f) { f.SetAsString(std::u16string(u"a\0b  ", 5)); }, "",
       "The text holds U+0000 at character 2"},
      {"STRING with U+0000 as a variant", dtStringQM,
       [](auto& f) { f.SetAsVariant(Variant(std::u16string(u"ab\0", 3))); }, "", "U+0000 at character 3"},
      {"STRING with a zero byte", dtStringQM, [](auto& f) { f.SetAsBytes(std::string("ab\0c", 4)); }, "",
       "U+0000 at byte 3"},
      {"STRING with a lone high surrogate", dtStringQM, [](auto& f) { f.SetAsString(u"a\xD800z"); }, "",
       "The text holds the lone surrogate U+D800 at character 2: it is no valid UTF-16 text."},
      {"STRING ending in a high surrogate", dtStringQM, [](auto& f) { f.SetAsVarString(u"az\xD83D"); }, "",
       "lone surrogate U+D83D at character 3"},
      {"XMLDATA with a lone low surrogate", dtXMLDataQM, [](auto& f) { f.SetAsXMLString(u"\xDC00"); }, "",
       "lone surrogate U+DC00 at character 1"},
      {"XMLDATA with U+0000", dtXMLDataQM, [](auto& f) { f.SetAsXMLString(std::u16string(u"<a>\0</a>", 8)); }, "",
       "U+0000 at character 4"},
      {"STRING with a pair of surrogates", dtStringQM, [](auto& f) { f.SetAsString(u"a\xD83D\xDE00"); },
       "a\xF0\x9F\x98\x80", ""},
      {"STRING with trailing blanks", dtStringQM, [](auto& f) { f.SetAsString(u"a b  "); }, "a b  ", ""},
  };
  // Each row gets a fresh one-field list. The field first holds a known value ("\x05" for XSTRING,
  // "old" for text), so a refused setter can be shown to leave the field unchanged.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TKavrelFieldsListQM list(nullptr);
    TKavrelFieldQM* field = AddField(list, u"F", row.type);
    const std::string before = row.type == dtXStringQM ? "\x05" : "old";
    if (row.type == dtXStringQM) field->SetAsBytes(before); else field->SetAsVarString(u"old");
    std::string refusal;
    try {
      row.set(*field);
    } catch (const std::exception& e) {
      refusal = e.what();
    }
    // XSTRING is read as raw bytes, text types as UTF-8. This is why the surrogate-pair row
    // expects a four-byte UTF-8 sequence.
    const std::string read = row.type == dtXStringQM ? field->AsBytes() : ToUtf8(field->AsVarString());
    if (row.refusal.empty()) {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(read, row.read);
    } else {
      EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
      // Every refusal also names the field and its type, as in "[field F, type …".
      EXPECT_NE(refusal.find("[field F, type "), std::string::npos) << refusal;
      EXPECT_EQ(read, before);
    }
  }
}

// A is 40 bytes in a record forced down to 10. The write is refused with the offset, size and
// record size, instead of going past the record.
TEST_F(Fields, AFieldOutsideItsRecordRaisesInsteadOfTouchingOtherBytes) {
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* a = AddField(list, u"A", dtCharQM, 40);
  list.SetRfcDataSize(10);
  EXPECT_EQ(MessageOf([&] { a->SetAsString(u"X"); }),
            u"Field 'A' (offset 0, size 40) does not fit into its record of 10 bytes. [field A, type dtCharQM]");

  // A field outside any list has no record at all, and any access to it is refused.
  TKavrelFieldQM loose;
  EXPECT_EQ(MessageOf([&] { loose.SetAsString(u"X"); }), u"To get RFC data, field must be in list. [field without name, type dtCharQM]");

  // A field that fitted when it was last read is checked again once the
  // record shrinks or the field grows (also through its adapter alone).
  TKavrelFieldsListQM shrinking(nullptr);
  TKavrelFieldQM* b = AddField(shrinking, u"B", dtCharQM, 8);
  b->SetAsString(u"ab");
  EXPECT_EQ(b->AsString(), u"ab");
  // Shrinking the record to 4 bytes makes the earlier read no guarantee: the next read is checked
  // again and refused.
  shrinking.SetRfcDataSize(4);
  EXPECT_EQ(MessageOf([&] { (void)b->AsString(); }),
            u"Field 'B' (offset 0, size 8) does not fit into its record of 4 bytes. [field B, type dtCharQM]");
  // Back at 8 bytes, B fits again but reads empty, so "ab" did not last through the record
  // changes.
  shrinking.SetRfcDataSize(8);
  EXPECT_EQ(b->AsString(), u"");
  // Growing the size through the adapter alone is checked too: 12 bytes do not fit into 8.
  b->ValueAdapter().SetDataSize(12);
  EXPECT_EQ(MessageOf([&] { (void)b->AsString(); }),
            u"Field 'B' (offset 0, size 12) does not fit into its record of 8 bytes. [field B, type dtCharQM]");
}

// SetDataSize is called even with 0 here, unlike in AddField, so the zero-size char and packed
// cases test a size that was explicitly set.
TEST_F(Fields, DefinitionChecks) {
  struct Case {
    const char* what;
    std::u16string name;
    TKavrelDataTypeQM type;
    std::uint32_t size;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"unknown type", u"A", dtNullQM, 4, u"Field 'A' is of an unsupported or unknown data type."},
      {"no name", u"", dtIntQM, 0, u"Field '' is not completely defined."},
      {"structure", u"S", dtStructureQM, 10, u"Field 'S' is not completely defined."},
      {"char of size 0", u"C", dtCharQM, 0, u"Field 'C' is not completely defined."},
      {"packed of size 0", u"P", dtBCDQM, 0, u"Field 'P' is not completely defined."},
      {"valid", u"I", dtIntQM, 4, u"<no exception>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKavrelFieldsListQM list(nullptr);
    TKavrelFieldQM* field = list.AddField();
    field->SetName(c.name);
    field->SetDataType(c.type);
    field->SetDataSize(c.size);
    EXPECT_EQ(MessageOf([&] { list.CheckDefinition(); }), c.message);
  }
  // A list with no fields fails the check by itself, before any field is looked at.
  TKavrelFieldsListQM empty(nullptr);
  EXPECT_EQ(MessageOf([&] { empty.CheckDefinition(); }), u"Field list is empty.");
}

// Both lookups ignore case. On a miss, FindField returns nullptr and FieldByName throws, quoting
// the name as it was asked.
TEST_F(Fields, LookupByNameIgnoresCase) {
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* matnr = AddField(list, u"MATNR", dtCharQM, 36);
  EXPECT_EQ(list.FieldByName(u"matnr"), matnr);
  EXPECT_EQ(list.FindField(u"MAKTX"), nullptr);
  EXPECT_EQ(MessageOf([&] { list.FieldByName(u"maktx"); }), u"Field with name 'maktx' was not found.");
}

// Read-only is set on the list, shows on each field and refuses writes with the field's suffix.
TEST_F(Fields, ReadOnlyListPassesItsStateToEveryField) {
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* a = AddField(list, u"A", dtCharQM, 4);
  list.SetReadOnly(true);
  EXPECT_TRUE(a->ReadOnly());
  EXPECT_EQ(MessageOf([&] { a->SetAsString(u"X"); }), u"Object is read only. [field A, type dtCharQM]");
}

// Assign copies the value only, so B keeps its own name.
TEST_F(Fields, AssignCopiesTheValueNotTheName) {
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* a = AddField(list, u"A", dtCharQM, 10);
  TKavrelFieldQM* b = AddField(list, u"B", dtCharQM, 10);
  a->SetAsString(u"HELLO");
  b->Assign(a);
  EXPECT_EQ(b->AsString(), u"HELLO");
  EXPECT_EQ(b->Name(), u"B");
}

// A table that owns its fields: locked while active, maybe read as text.
class TTableLikeQM : public TKavrelObjectQM, public IKavrelFieldsOwnerQM {
 public:
  // The layout is locked while the table is active, and the record is read as text while text is
  // set. The last test drives both flags.
  bool IsFieldsLayoutLocked() const override { return active; }
  bool IsTextRecord() const override { return text; }
  bool active = false;
  bool text = false;
};

// While the table is active, a type change is refused and the old type kept, and AddField is
// refused with the count left at 1.
TEST_F(Fields, AnActiveTableRefusesLayoutChangesAndTextTablesHoldNumbersAsText) {
  TTableLikeQM table;
  TKavrelFieldsListQM list(&table);
  TKavrelFieldQM* a = AddField(list, u"A", dtIntQM);
  table.active = true;
  EXPECT_EQ(MessageOf([&] { a->SetDataType(dtFloatQM); }), u"Table must be inactive to perform operation.");
  EXPECT_EQ(a->DataType(), dtIntQM);
  EXPECT_EQ(MessageOf([&] { list.AddField(); }), u"Table must be inactive to perform operation.");
  EXPECT_EQ(list.Count(), 1);

  table.active = false;
  // With the table inactive and text set, CheckDefinition switches even the integer field to the
  // text value format.
  table.text = true;
  list.CheckDefinition();
  EXPECT_EQ(a->ValueAdapter().ValueFormat(), vtTextQM);
}

}  // namespace
}  // namespace kavrel
