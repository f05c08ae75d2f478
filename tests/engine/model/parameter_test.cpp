// Parameters: their RFC_PARAMETER records, value buffers made through the
// library's own allocation entry points, and structure parameters with
// sub-fields in the parameter's value buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kavrel/core/library_calls.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/errors.h"
#include "library_fixture.h"

namespace kavrel {
namespace {

using test::MessageOf;

// Stands in for the structure cache: remembers what was asked and answers
// with fixed handles.
class FakeStructureCache : public IKavrelStructureProviderQM {
 public:
  // Records each name it is asked for and answers only for ZADDR. For ZADDR it appends CITY (20
  // bytes at offset 0) and an integer ZIP at offset 20 to the given list, and hands back handle 41
  // with a record of 24 bytes, the values CachedStructureFillsTheSubFields checks.
  bool FindStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields, TKavrelStructureRefQM& ARef) override {
    found.push_back(AName);
    if (AName != u"ZADDR") return false;
    TKavrelFieldQM* city = AFields.AddField();
    city->SetName(u"CITY");
    city->SetDataSize(20);
    city->SetOffset(0);
    TKavrelFieldQM* zip = AFields.AddField();
    zip->SetName(u"ZIP");
    zip->SetDataType(dtIntQM);
    zip->SetOffset(20);
    ARef = {41, 24};
    return true;
  }
  // Records the name and answers handle 42 with a size of 0; the tests expect this path never to
  // be taken, by checking that looked stays empty.
  TKavrelStructureRefQM LookupStructure(const std::u16string& AName, TKavrelCustomConnectionQM&,
                                        TKavrelFieldsListQM&) override {
    looked.push_back(AName);
    return {42, 0};
  }
  // The record size comes from the fields themselves, so for KIND, QTY and PRICE the parameter
  // ends up 16 bytes long under handle 43.
  TKavrelStructureRefQM DefineStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields) override {
    defined.push_back(AName);
    return {43, AFields.FieldsRfcDataSize()};
  }
  // The names each entry received, in call order; the tests compare them to see which way a
  // parameter resolved its structure.
  std::vector<std::u16string> found, looked, defined;
};

// A function as its parameters see it.
class FakeFunction : public TKavrelObjectQM, public IKavrelParametersOwnerQM {
 public:
  // This name appears in every error place as "function Z_ORDER" and as the prefix of a structure
  // defined from sub-fields, "Z_ORDER_$_ITEM".
  std::u16string GetParametersOwnerName() const override { return u"Z_ORDER"; }
  // With no connection, an unknown structure cannot be looked up, which gives the "function has no
  // connection" failure.
  TKavrelCustomConnectionQM* GetParametersOwnerConnection() const override { return nullptr; }
};

// Each test installs its own cache as the structure provider and removes it in TearDown, so no
// later test reaches the cache of a fixture already destroyed.
class Parameters : public test::LibraryTest {
 protected:
  void SetUp() override { KavrelSetStructureProvider(&cache); }
  void TearDown() override { KavrelSetStructureProvider(nullptr); }

  // A size of 0 leaves the type's own size, so Add(u"COUNT", dtIntQM) gives a value of 4 bytes.
  TKavrelParameterQM* Add(const std::u16string& name, TKavrelDataTypeQM type, std::uint32_t size = 0) {
    TKavrelParameterQM* param = list.AddParameter();
    param->SetName(name);
    if (size != 0) param->SetDataSize(size);
    param->SetDataType(type);
    return param;
  }

  FakeStructureCache cache;
  FakeFunction function;
  // Declared after function because it is built with &function, and members are initialized in
  // declaration order.
  TKavrelParametersListQM list{&function};
};

// A default-constructed parameter, outside any list, has no type, no size and no value buffer.
TEST_F(Parameters, ANewParameterHoldsNothing) {
  TKavrelParameterQM param;
  EXPECT_EQ(param.DataType(), dtNullQM);
  EXPECT_EQ(param.TypeHandle(), 14u);
  EXPECT_EQ(param.DataSize(), 0u);
  EXPECT_EQ(param.DataPtr(), nullptr);
  EXPECT_TRUE(param.IsNull());
}

// Both settings of NilBuffAsNULL must give a STRING parameter a library cell as soon as its type
// is set: an empty string that still counts as null.
TEST_F(Parameters, StringCellsComeFromTheLibraryInEveryList) {
  for (bool nilBuffAsNull : {false, true}) {
    SCOPED_TRACE(nilBuffAsNull ? "NilBuffAsNULL" : "function list");
    TKavrelParametersListQM params(&function);
    params.SetNilBuffAsNULL(nilBuffAsNull);
    TKavrelParameterQM* text = params.AddParameter();
    text->SetName(u"TEXT");
    text->SetDataType(dtStringQM);
    ASSERT_NE(text->DataPtr(), nullptr);
    EXPECT_EQ(text->DataLength(), 0u);
    EXPECT_TRUE(text->IsNull());

    text->SetAsVarString(u"h\u00e9llo");  // 6 bytes of UTF-8
    EXPECT_EQ(text->DataLength(), 6u);
    // The value buffer holds the RFC_STRING cell itself, not the characters, so the test
    // dereferences it to reach the UTF-8 bytes.
    const RFC_STRING held = *static_cast<RFC_STRING*>(text->DataPtr());
    EXPECT_EQ(std::string(held), "h\xc3\xa9llo");
    EXPECT_EQ(text->AsVarString(), u"h\u00e9llo");

    text->Erase();
    ASSERT_NE(text->DataPtr(), nullptr);  // an empty library string, still a cell
    EXPECT_EQ(text->DataLength(), 0u);
  }
}

// An XSTRING cell carries its own length, so the zero byte in the middle is kept: 3 bytes are
// written and 3 are read back.
TEST_F(Parameters, XStringBytesAreResizedByTheLibrary) {
  TKavrelParameterQM* raw = Add(u"RAW", dtXStringQM);
  ASSERT_NE(raw->DataPtr(), nullptr);
  raw->SetAsVarBytes(std::string("\x01\x00\x02", 3));
  EXPECT_EQ(raw->DataLength(), 3u);
  const auto* cell = static_cast<RFC_XSTRING*>(raw->DataPtr());
  EXPECT_EQ(cell->length, 3u);
  EXPECT_EQ(raw->AsBytes(), std::string("\x01\x00\x02", 3));
  // Switching the type away from XSTRING gives the bytes back to the
  // library and leaves no cell behind.
  raw->SetDataType(dtIntQM);
  // After the switch the value is an ordinary 4-byte block.
  raw->SetAsInteger(5);
  EXPECT_EQ(raw->DataLength(), 4u);
  EXPECT_EQ(raw->AsInteger(), 5);
}

TEST_F(Parameters, FixedSizeValuesAreOwnedBlocksOrNothing) {
  TKavrelParameterQM* count = Add(u"COUNT", dtIntQM);
  count->SetAsInteger(1234);
  EXPECT_EQ(count->DataLength(), 4u);
  EXPECT_EQ(count->AsInteger(), 1234);
  // Setting a null block of length 0 leaves a fixed-size value with no buffer at all, rather than
  // a zeroed block.
  count->ValueAdapter().DoSetData(dtIntQM, RFCTYPE_INT, nullptr, 0);
  EXPECT_EQ(count->DataPtr(), nullptr);
  EXPECT_EQ(count->DataLength(), 0u);

  // Four characters of the library's width.
  TKavrelParameterQM* name = Add(u"NAME", dtCharQM, 4 * KAVREL_SAP_UC_SIZE);
  // "AB" fills four characters padded with blanks, so the buffer must equal the library text of
  // "AB  ".
  name->SetAsString(u"AB");
  EXPECT_EQ(name->DataLength(), 4u * KAVREL_SAP_UC_SIZE);
  EXPECT_EQ(std::memcmp(name->DataPtr(), KavrelToApiText(u"AB  ", u"Value").data(), 4 * KAVREL_SAP_UC_SIZE), 0);
}

TEST_F(Parameters, RecordArrayCarriesEveryRecordAndFollowsRenames) {
  TKavrelParameterQM* a = Add(u"A", dtIntQM);
  a->SetAsInteger(7);
  Add(u"TEXT", dtStringQM);
  // Two parameters give three records: the last one, with null name and address, ends the array.
  ASSERT_EQ(list.RfcDataSize(), 3 * sizeof(RFC_PARAMETER));
  auto* records = static_cast<RFC_PARAMETER*>(list.RfcData());
  EXPECT_EQ(records[0].nlen, 1u);
  EXPECT_EQ(records[0].type, RFCTYPE_INT);
  EXPECT_EQ(records[0].leng, 4u);
  // The record points at the parameter's own value buffer, so whatever the library writes through
  // it lands in the parameter.
  EXPECT_EQ(records[0].addr, a->DataPtr());
  EXPECT_EQ(records[1].type, RFCTYPE_STRING);
  EXPECT_EQ(records[2].name, nullptr);
  EXPECT_EQ(records[2].addr, nullptr);

  // RfcData is fetched again after the rename so that the array read is the one built with the new
  // name and its length of 6.
  a->SetName(u"AMOUNT");
  records = static_cast<RFC_PARAMETER*>(list.RfcData());
  EXPECT_EQ(records[0].nlen, 6u);
  EXPECT_EQ(KavrelFromApiText(static_cast<const SAP_UC*>(records[0].name), 6), u"AMOUNT");
}

// Mimics an export parameter: the library frees the old string and puts a new one of 6 bytes in
// the same cell. Refresh must then take the new string's length and contents from the cell.
TEST_F(Parameters, RefreshTakesOverAStringTheLibraryReplaced) {
  TKavrelParameterQM* text = Add(u"TEXT", dtStringQM);
  text->SetAsVarString(u"old");
  auto* records = static_cast<RFC_PARAMETER*>(list.RfcData());
  // What the library does for an export parameter: a new string in the cell.
  auto* cell = static_cast<RFC_STRING*>(records[0].addr);
  TKavrelLibraryCallsQM::RfcFreeString(*cell);
  *cell = TKavrelLibraryCallsQM::RfcAllocString(6);
  std::memcpy(*cell, "world!", 6);
  list.Refresh();
  EXPECT_EQ(text->DataLength(), 6u);
  EXPECT_EQ(text->AsVarString(), u"world!");
}

// FindParameter and ParameterByName both ignore case; only ParameterByName raises when nothing
// matches.
TEST_F(Parameters, LookupByNameIgnoresCase) {
  TKavrelParameterQM* p = Add(u"MATNR", dtCharQM, 36);
  EXPECT_EQ(list.FindParameter(u"matnr"), p);
  EXPECT_EQ(list.ParameterByName(u"Matnr"), p);
  EXPECT_EQ(MessageOf([&] { list.ParameterByName(u"plant"); }), u"Parameter with name 'plant' was not found.");
}

// Assign carries the name across as well, so the list then holds two parameters named SRC.
TEST_F(Parameters, AssignCopiesNameAndValue) {
  TKavrelParameterQM* source = Add(u"SRC", dtCharQM, 8);
  source->SetAsString(u"XY");
  TKavrelParameterQM* target = Add(u"DST", dtCharQM, 8);
  target->Assign(source);
  EXPECT_EQ(target->Name(), u"SRC");
  EXPECT_EQ(target->AsString(), u"XY");
}

// A different structure name drops the type back to dtNullQM and empties the sub-fields. Setting
// the same name again keeps both.
TEST_F(Parameters, StructNameChangeResetsTheType) {
  TKavrelParameterQM* item = Add(u"ITEM", dtStructureQM, 10);
  item->SetStructName(u"ZITEM");
  EXPECT_EQ(item->DataType(), dtNullQM);
  item->SetDataType(dtStructureQM);
  item->SubFields().AddField()->SetName(u"F");
  item->SetStructName(u"ZITEM");  // same text: nothing changes
  EXPECT_EQ(item->DataType(), dtStructureQM);
  EXPECT_EQ(item->SubFields().Count(), 1);
  item->SetStructName(u"ZOTHER");
  EXPECT_EQ(item->DataType(), dtNullQM);
  EXPECT_EQ(item->SubFields().Count(), 0);
}

TEST_F(Parameters, StructureFromSubFieldsIsDefinedUnderTheFunctionsNameAndHoldsTheFields) {
  TKavrelParameterQM* item = list.AddParameter();
  item->SetName(u"ITEM");
  TKavrelFieldsListQM& fields = item->SubFields();
  TKavrelFieldQM* kind = fields.AddField();
  kind->SetName(u"KIND");
  kind->SetDataSize(2);
  TKavrelFieldQM* qty = fields.AddField();
  qty->SetName(u"QTY");
  qty->SetDataType(dtIntQM);
  TKavrelFieldQM* price = fields.AddField();
  price->SetName(u"PRICE");
  price->SetDataType(dtFloatQM);

  item->CheckDefinition();
  ASSERT_EQ(cache.defined, std::vector<std::u16string>{u"Z_ORDER_$_ITEM"});
  EXPECT_EQ(item->TypeHandle(), 43u);
  EXPECT_EQ(item->DataType(), dtStructureQM);
  EXPECT_EQ(qty->Offset(), 4u);    // aligned after the 2-byte KIND
  EXPECT_EQ(price->Offset(), 8u);
  ASSERT_EQ(item->DataSize(), 16u);
  ASSERT_NE(item->DataPtr(), nullptr);
  EXPECT_EQ(item->DataLength(), 16u);

  // The sub-fields write into the parameter's own value buffer.
  kind->SetAsString(u"A");
  qty->SetAsInteger(3);
  price->SetAsDouble(2.5);
  const auto* bytes = static_cast<const unsigned char*>(item->DataPtr());
  EXPECT_EQ(bytes[0], 'A');
  std::int32_t q = 0;
  std::memcpy(&q, bytes + 4, 4);
  EXPECT_EQ(q, 3);
  double d = 0;
  std::memcpy(&d, bytes + 8, 8);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(item->AsStruct().size(), 16u);

  // A sub-field that reaches past the value buffer is refused.
  TKavrelFieldQM* tail = fields.AddField();
  tail->SetName(u"TAIL");
  tail->SetOffset(12);
  EXPECT_EQ(MessageOf([&] { tail->SetAsString(u"X"); }),
            u"Field 'TAIL' (offset 12, size 40) does not fit into its record of 16 bytes."
            u" [function Z_ORDER, parameter ITEM, field TAIL, type dtCharQM]");
}

// A conversion the type cannot make is refused, and the message gets a suffix naming function,
// parameter and type.
TEST_F(Parameters, ConversionErrorsSayWhereTheValueIs) {
  TKavrelParameterQM* count = Add(u"COUNT", dtIntQM);
  EXPECT_EQ(MessageOf([&] { count->SetAsStruct("x"); }),
            u"Cannot convert value to type dtStructureQM. [function Z_ORDER, parameter COUNT, type dtIntQM]");
  TKavrelParameterQM* when = Add(u"WHEN", dtDateQM);
  try {
    when->SetAsString(u"not a date");
    ADD_FAILURE() << "no conversion error";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"'not a date' is not a valid date: it takes YYYY-MM-DD or MM/DD/YYYY. [function Z_ORDER, parameter WHEN, type dtDateQM]");
    // The same as fields, beside the message.
    const auto* failure = dynamic_cast<const TKavrelValueFailureQM*>(&e);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Place().Function, u"Z_ORDER");
    EXPECT_EQ(failure->Place().Parameter, u"WHEN");
    EXPECT_FALSE(failure->Place().Table);
    EXPECT_FALSE(failure->Place().Field);
    EXPECT_EQ(failure->DataType(), dtDateQM);
    EXPECT_EQ(failure->Reason(), u"'not a date' is not a valid date: it takes YYYY-MM-DD or MM/DD/YYYY.");
  }
  // Without a function the parameter alone names the place.
  TKavrelParameterQM loose;
  loose.SetName(u"LOOSE");
  loose.SetDataType(dtIntQM);
  EXPECT_EQ(MessageOf([&] { loose.SetAsStruct("x"); }),
            u"Cannot convert value to type dtStructureQM. [parameter LOOSE, type dtIntQM]");
}

// The unsigned accessor refuses -5 and names the parameter, but the stored value is unchanged and
// the signed accessors still read it.
TEST_F(Parameters, NegativePackedNumberThroughTheUnsignedAccessorNamesTheParameter) {
  TKavrelParameterQM* amount = Add(u"AMOUNT", dtBCDQM, 10);  // P(10,0)
  amount->SetAsInteger(-5);
  try {
    (void)amount->AsNumber();
    ADD_FAILURE() << "no conversion error";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"Value -5 is negative and cannot be read as an unsigned number."
                           u" [function Z_ORDER, parameter AMOUNT, type dtBCDQM]");
  }
  EXPECT_EQ(amount->AsInteger(), -5);
  EXPECT_EQ(amount->AsBCD(), -50000);
}

// With ZADDR known to the cache, CheckDefinition takes handle, size and sub-fields from
// FindStructure. It neither looks the structure up nor defines it, as the empty looked and defined
// lists show.
TEST_F(Parameters, CachedStructureFillsTheSubFields) {
  TKavrelParameterQM* addr = list.AddParameter();
  addr->SetName(u"ADDR");
  addr->SetStructName(u"ZADDR");
  // A sub-field finds no value buffer yet and completes the parameter.
  addr->CheckDefinition();
  EXPECT_EQ(addr->TypeHandle(), 41u);
  EXPECT_EQ(addr->DataSize(), 24u);
  ASSERT_EQ(addr->SubFields().Count(), 2);
  // The lower-case name shows that FieldByName ignores case.
  addr->SubFields().FieldByName(u"zip")->SetAsInteger(4711);
  EXPECT_EQ(addr->SubFields().FieldByName(u"ZIP")->AsInteger(), 4711);
  EXPECT_TRUE(cache.looked.empty());
  EXPECT_TRUE(cache.defined.empty());
}

// An unknown structure on a function without connection fails before any lookup, and the parameter
// keeps no type.
TEST_F(Parameters, UnknownStructureOfAFunctionWithoutConnectionIsAClearError) {
  TKavrelParameterQM* item = list.AddParameter();
  item->SetName(u"ITEM");
  item->SetStructName(u"ZUNKNOWN");
  EXPECT_EQ(MessageOf([&] { item->CheckDefinition(); }),
            u"Structure 'ZUNKNOWN' of parameter 'ITEM' is not known yet and cannot be described: the "
            u"function has no connection.");
  EXPECT_TRUE(cache.looked.empty());
  EXPECT_EQ(item->DataType(), dtNullQM);

  // Without any provider, resolution fails earlier, with its own message.
  KavrelSetStructureProvider(nullptr);
  EXPECT_EQ(MessageOf([&] { item->CheckDefinition(); }),
            u"Structure of parameter 'ITEM' cannot be resolved: no structure cache is available.");
}

// The handle is set but the size is left at 0, so no value buffer exists. A 4-byte sub-field then
// fails against a record of 0 bytes instead of writing through a null pointer.
TEST_F(Parameters, SubFieldsOfAStructureWithoutValueBufferRaise) {
  TKavrelParameterQM* item = list.AddParameter();
  item->SetName(u"ITEM");
  item->SetTypeHandle(43);  // installed, but its size never set
  TKavrelFieldQM* f = item->SubFields().AddField();
  f->SetName(u"F");
  f->SetDataSize(4);
  EXPECT_EQ(item->DataPtr(), nullptr);
  EXPECT_EQ(MessageOf([&] { f->SetAsString(u"AB"); }),
            u"Field 'F' (offset 0, size 4) does not fit into its record of 0 bytes."
            u" [function Z_ORDER, parameter ITEM, field F, type dtCharQM]");
}

}  // namespace
}  // namespace kavrel
