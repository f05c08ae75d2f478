// Structure elements and the structure cache: derived layouts, structures
// described by the demo system (all layouts, nested, line types, old
// partners) and checked against the layouts the partner reports.
#include <string>
#include <vector>

#include "func_test_support.h"

namespace kavrel::test {
namespace {

using StructureCache = FuncTest;

struct ElementDef {
  TKavrelDataTypeQM type;
  std::uint32_t size;  // 0: the size the type implies
};

TEST_F(StructureCache, ElementsDeriveMissingLengthsAndAlignedOffsets) {
  struct Case {
    std::vector<ElementDef> elements;
    std::vector<std::uint32_t> offset, offset1, offset4, size1, size4;
    std::uint32_t dataSize;
  } cases[] = {
      {{{dtCharQM, 20}, {dtIntQM, 0}, {dtCharQM, 2}}, {0, 20, 24}, {0, 12, 16}, {0, 40, 44}, {10, 4, 1}, {40, 4, 4}, 26},
      {{{dtByteQM, 3}, {dtFloatQM, 0}}, {0, 8}, {0, 8}, {0, 8}, {3, 8}, {3, 8}, 16},
      {{{dtCharQM, 2}, {dtInt2QM, 0}, {dtDateQM, 0}}, {0, 2, 4}, {0, 2, 4}, {0, 4, 6}, {1, 2, 8}, {4, 2, 32},
       4 + 8 * KAVREL_SAP_UC_SIZE},
  };
  for (const Case& c : cases) {
    TKavrelStructureCacheItemQM item;
    for (const ElementDef& e : c.elements) {
      TKavrelTypeElementQM* element = item.Elements().AddElement();
      element->SetDataType(e.type);
      if (e.size != 0) element->SetDataSize(e.size);
    }
    EXPECT_EQ(item.DataSize(), c.dataSize);
    for (std::size_t i = 0; i < c.elements.size(); ++i) {
      SCOPED_TRACE(i);
      const TKavrelTypeElementQM* e = item.Elements().GetElement(static_cast<int>(i));
      EXPECT_EQ(e->Offset(), c.offset[i]);
#if KAVREL_SAP_UC_SIZE == 2
      // The 8-bit build's elements have the one layout only.
      EXPECT_EQ(e->Offset1(), c.offset1[i]);
      EXPECT_EQ(e->Offset4(), c.offset4[i]);
      EXPECT_EQ(e->DataSize1(), c.size1[i]);
      EXPECT_EQ(e->DataSize4(), c.size4[i]);
#endif
    }
  }
}

// The layout a structure has in the three character widths.
struct Layout {
  std::vector<std::u16string> names;
  std::vector<std::uint32_t> offset1, size1, offset, size, offset4, size4;
};

Layout LayoutOf(const TKavrelStructureCacheItemQM& AItem) {
  Layout l;
  for (int i = 0; i < AItem.Elements().Count(); ++i) {
    const TKavrelTypeElementQM* e = AItem.Elements().GetElement(i);
    l.names.push_back(e->Name());
    l.offset.push_back(e->Offset());
    l.size.push_back(e->DataSize());
#if KAVREL_SAP_UC_SIZE == 2
    l.offset1.push_back(e->Offset1());
    l.size1.push_back(e->DataSize1());
    l.offset4.push_back(e->Offset4());
    l.size4.push_back(e->DataSize4());
#endif
  }
  return l;
}

#if KAVREL_SAP_UC_SIZE == 2
// The layouts of all three widths, as RFC_GET_UNICODE_STRUCTURE reports
// them; the 8-bit build never asks for them (its round trip through the
// stand-in checks its one layout).

// What the partner's description of all layouts reports.
Layout ReportedLayout(TKavrelClientConnectionQM& AConnection, const std::u16string& AName) {
  TKavrelGetUnicodeStructureQM f;
  f.SetConnection(&AConnection);
  f.InParameterByName(u"TABNAME")->SetAsString(AName);
  EXPECT_TRUE(f.ExecFunction());
  Layout l;
  TKavrelTableQM& rows = *f.TableByName(u"FIELDS");
  const auto at = [&rows](const char16_t* n) { return static_cast<std::uint32_t>(rows.FieldByName(n)->AsInteger()); };
  for (rows.First(); !rows.Eof(); rows.Next()) {
    l.names.push_back(rows.FieldByName(u"FIELDNAME")->AsString());
    l.offset1.push_back(at(u"OFFSET_B1"));
    l.size1.push_back(at(u"LENGTH_B1"));
    l.offset.push_back(at(u"OFFSET_B2"));
    l.size.push_back(at(u"LENGTH_B2"));
    l.offset4.push_back(at(u"OFFSET_B4"));
    l.size4.push_back(at(u"LENGTH_B4"));
  }
  return l;
}

TEST_F(StructureCache, DescribedLayoutsMatchThePartners) {
  struct Case {
    const char16_t* name;
    const char16_t* layoutOf;  // the structure whose reported layout it must have
    bool oldPartner;            // described with the one-byte description only
  } cases[] = {
      {u"ZKV_ALLTYPES", u"ZKV_ALLTYPES", false},
      {u"ZKV_PERSON", u"ZKV_PERSON", false},     // nested ZKV_ADDRESS
      {u"ZKV_PERSONS", u"ZKV_PERSON", false},    // table type: its line type
      {u"ZKV_C1IC2", u"ZKV_C1IC2", false},
      {u"ZKV_ALLTYPES", u"ZKV_ALLTYPES", true},
      {u"ZKV_ORDER", u"ZKV_ORDER", true},
      {u"ZKV_C1IC2", u"ZKV_C1IC2", true},
      {u"ZKV_CNI", u"ZKV_CNI", true},
      {u"ZKV_X3F", u"ZKV_X3F", true},
      {u"ZKV_PERSON", u"ZKV_PERSON", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name) + (c.oldPartner ? " (old partner)" : ""));
    TearDown();
    RfcSimReset();
    if (c.oldPartner) {
      RfcSimSetPartnerAttribute(u"partner_type", u"3");
      RfcSimSetPartnerAttribute(u"partner_rel", u"46C");
    }
    KavrelInitialize();
    FConnection = std::make_unique<TKavrelClientConnectionQM>();
    Logon(*FConnection);
    ASSERT_EQ(FConnection->Attributes().IsPartnerOlder46D(), c.oldPartner);

    TKavrelStructureCacheItemQM* item = Cache().LookupStructure(c.name, FConnection.get());
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->TypeHandle(), 0u);
    EXPECT_EQ(LoggedCalls(u"RFC_GET_UNICODE_STRUCTURE") > 0, !c.oldPartner);
    const Layout ours = LayoutOf(*item);
    const Layout reported = ReportedLayout(*FConnection, c.layoutOf);
    EXPECT_EQ(ours.names, reported.names);
    EXPECT_EQ(ours.offset, reported.offset);
    EXPECT_EQ(ours.size, reported.size);
    if (!c.oldPartner) {
      EXPECT_EQ(ours.offset1, reported.offset1);
      EXPECT_EQ(ours.size1, reported.size1);
      EXPECT_EQ(ours.offset4, reported.offset4);
      EXPECT_EQ(ours.size4, reported.size4);
    }
  }
}

#endif

TEST_F(StructureCache, OneByteDescriptionKeepsComponentsApart) {
  RfcSimSetPartnerAttribute(u"partner_type", u"3");
  RfcSimSetPartnerAttribute(u"partner_rel", u"46C");
  TearDown();
  KavrelInitialize();
  FConnection = std::make_unique<TKavrelClientConnectionQM>();
  Logon(*FConnection);
  struct Case {
    const char16_t* name;
    std::vector<std::uint32_t> offset, size;
  } cases[] = {
#if KAVREL_SAP_UC_SIZE == 2
      {u"ZKV_C1IC2", {0, 4, 8}, {2, 4, 4}},
      {u"ZKV_CNI", {0, 8, 16}, {8, 6, 4}},
      {u"ZKV_X3F", {0, 8}, {3, 8}},
#else
      // One byte per character: the character lengths shrink to the
      // characters; the offsets (none given here) must keep every
      // component apart and F, I and s aligned.
      {u"ZKV_C1IC2", {}, {1, 4, 2}},
      {u"ZKV_CNI", {}, {4, 3, 4}},
      {u"ZKV_X3F", {}, {3, 8}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    const Layout l = LayoutOf(*Cache().LookupStructure(c.name, FConnection.get()));
    EXPECT_EQ(l.size, c.size);
    if (!c.offset.empty()) {
      EXPECT_EQ(l.offset, c.offset);
      continue;
    }
    for (std::size_t i = 1; i < l.offset.size(); ++i) EXPECT_GE(l.offset[i], l.offset[i - 1] + l.size[i - 1]) << i;
    EXPECT_EQ(l.offset[1] % 4, 0u);
  }
}

TEST_F(StructureCache, EachStructureIsDescribedOnce) {
  const auto descriptions = [] { return LoggedCalls(u"RFC_GET_UNICODE_STRUCTURE") + LoggedCalls(u"RFC_GET_STRUCTURE_DEFINITION"); };
  TKavrelStructureCacheItemQM* persons = Cache().LookupStructure(u"ZKV_PERSONS", FConnection.get());
  EXPECT_EQ(persons->StructName(), u"ZKV_PERSONS");
  // ZKV_PERSONS (twice: all layouts, then one byte; the 8-bit build asks
  // for the one-byte description only), ZKV_PERSON, ZKV_ADDRESS.
  const int first = descriptions();
  EXPECT_EQ(first, KAVREL_SAP_UC_SIZE == 2 ? 4 : 3);
  TKavrelStructureCacheItemQM* person = Cache().LookupStructure(u"ZKV_PERSON", FConnection.get());
  EXPECT_EQ(person->StructName(), u"ZKV_PERSON");
  EXPECT_EQ(person->TypeHandle(), persons->TypeHandle());
  // A second table type of the same line, and the names in other cases.
  Cache().LookupStructure(u"ZKV_PERSONS2", FConnection.get());
  const int second = descriptions();
  EXPECT_EQ(second, first + (KAVREL_SAP_UC_SIZE == 2 ? 2 : 1));
  for (const char16_t* name : {u"zkv_persons", u"ZKV_PERSON", u"Zkv_Persons2", u"zkv_address"}) {
    Cache().LookupStructure(name, FConnection.get());
  }
  EXPECT_EQ(descriptions(), second);
  for (const char16_t* name : {u"ZKV_PERSONS", u"ZKV_PERSON", u"ZKV_PERSONS2", u"ZKV_ADDRESS"}) {
    EXPECT_NE(Cache().FindStructure(std::u16string(name)), nullptr);
  }

  // Parameters and tables of functions use the cached items.
  auto f = Function(u"Z_KV_ECHO_NESTED");
  f->SetPrepared(true);
  EXPECT_EQ(descriptions(), second);
  TKavrelFieldsListQM fields(nullptr);
  person->Elements().InitializeFieldList(fields);
  ASSERT_EQ(fields.Count(), 4);
  EXPECT_EQ(fields.Fields(2)->Name(), u"ADDRESS");
  EXPECT_EQ(fields.Fields(2)->Offset(), person->Elements().GetElement(2)->Offset());
}

TEST_F(StructureCache, FailuresAddNothing) {
  // A normal structure whose description of all layouts fails with
  // TABLE_NOT_ACTIVE is no table type. The 8-bit build has only the one
  // description and no second try: the ABAP exception stands.
  RfcSimFailNext(u"RfcCallReceive", RFC_EXCEPTION, u"TABLE_NOT_ACTIVE");
  EXPECT_EQ(MessageOf([&] { Cache().LookupStructure(u"ZKV_ROW", FConnection.get()); }),
            KAVREL_SAP_UC_SIZE == 2 ? u"Cannot get description for structure type ZKV_ROW."
                                    : u"RFC custom exception 'TABLE_NOT_ACTIVE'.");
  EXPECT_EQ(MessageOf([&] { Cache().LookupStructure(u"ZKV_NOTHING", FConnection.get()); }),
            u"RFC custom exception 'NOT_FOUND'.");
  // A silenced description failure is not cached as an empty structure.
  FConnection->OnErrorEvent().Add(TKavrelMethodKeyQM::Of(FConnection.get(), nullptr),
                                  [](void*, const std::exception&, TKavrelErrorActionQM& action) { action = eaSilence; });
  RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"network hiccup");
  EXPECT_EQ(MessageOf([&] { Cache().LookupStructure(u"ZKV_ROW", FConnection.get()); }),
            u"Cannot get description for structure type ZKV_ROW.");
  EXPECT_EQ(Cache().FindStructure(std::u16string(u"ZKV_ROW")), nullptr);
  EXPECT_EQ(Cache().FindStructure(std::u16string(u"ZKV_NOTHING")), nullptr);
  // Without a connection nothing can be described.
  EXPECT_EQ(MessageOf([&] { Cache().LookupStructure(u"ZKV_ROW", nullptr); }),
            KAVREL_SAP_UC_SIZE == 2 ? u"The structure description function cannot be chosen: no connection is given."
                                    : u"Structure 'ZKV_ROW' cannot be described: no connection is given.");
}

TEST_F(StructureCache, FactoryChoosesTheDescriptionByPartnerRelease) {
  struct Case {
    const char16_t* release;
    bool unicodeIn;
    bool unicodeOut;
    const char16_t* module;
  } cases[] = {
      {u"46C", true, false, u"RFC_GET_STRUCTURE_DEFINITION"},
#if KAVREL_SAP_UC_SIZE == 2
      {u"700", true, true, u"RFC_GET_UNICODE_STRUCTURE"},
#else
      // The 8-bit build describes structures in one layout only.
      {u"700", true, false, u"RFC_GET_STRUCTURE_DEFINITION"},
#endif
      {u"700", false, false, u"RFC_GET_STRUCTURE_DEFINITION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.release));
    FConnection->SetActive(false);
    RfcSimSetPartnerAttribute(u"partner_type", u"3");
    RfcSimSetPartnerAttribute(u"partner_rel", c.release);
    FConnection->SetActive(true);
    bool unicode = c.unicodeIn;
    auto f = TKavrelFunctionFactoryQM::CreateGetStructureFunction(FConnection.get(), unicode);
    EXPECT_EQ(f->Name(), c.module);
    EXPECT_EQ(unicode, c.unicodeOut);
  }
  bool unicode = false;
  EXPECT_EQ(TKavrelFunctionFactoryQM::CreateGetStructureFunction(nullptr, unicode)->Name(),
            u"RFC_GET_STRUCTURE_DEFINITION");
  unicode = true;
  EXPECT_EQ(MessageOf([&] { TKavrelFunctionFactoryQM::CreateGetStructureFunction(nullptr, unicode); }),
            KAVREL_SAP_UC_SIZE == 2 ? u"The structure description function cannot be chosen: no connection is given."
                                    : u"(nothing raised)");
}

// Their character fields take the library's width: one byte per character
// in the 8-bit build.
TEST_F(StructureCache, FixedDefinitionsHaveTheirRecordSizes) {
  const struct {
    std::uint32_t params, position, unicodeFields, data, rfcsi;
  } sizes = KAVREL_SAP_UC_SIZE == 2 ? decltype(sizes){400, 184, 156, 1024, 336}
                                    : decltype(sizes){208, 92, 96, 512, 168};
  TKavrelGetFunctionInterfaceUSQM interface;
  EXPECT_EQ(interface.TableByName(u"PARAMS")->RecordSize(), sizes.params);
  EXPECT_EQ(interface.TableByName(u"PARAMS")->FieldByName(u"POSITION")->Offset(), sizes.position);
  TKavrelGetUnicodeStructureQM unicode;
  EXPECT_EQ(unicode.TableByName(u"FIELDS")->RecordSize(), sizes.unicodeFields);
  TKavrelReadTableQM read;
  EXPECT_EQ(read.TableByName(u"DATA")->RecordSize(), sizes.data);
  EXPECT_EQ(read.TableByName(u"FIELDS")->FieldByName(u"OFFSET")->DataType(), dtNumQM);

  // RFCSI is installed once per environment lifetime (the connection's
  // format detection has installed it already).
  TKavrelSystemInfoQM first;
  const int before = Cache().Count();
  TKavrelSystemInfoQM second;
  EXPECT_EQ(Cache().Count(), before);
  TKavrelStructureCacheItemQM* rfcsi = Cache().FindStructure(std::u16string(u"rfcsi"));
  ASSERT_NE(rfcsi, nullptr);
  EXPECT_EQ(rfcsi->DataSize(), sizes.rfcsi);
  first.SetConnection(FConnection.get());
  ASSERT_TRUE(first.ExecFunction());
  EXPECT_FALSE(first.OutParameterByName(u"RFCSI_EXPORT")->SubFields().FieldByName(u"RFCSYSID")->AsString().empty());
}

// A standalone table without a name (the parameter dataset's) installs
// its own layout every time: nothing is cached under the empty name, so a
// second nameless table of another layout keeps its own row length.
TEST_F(StructureCache, NamelessTablesAreNeverCached) {
  const int before = Cache().Count();
  const std::vector<std::vector<std::uint32_t>> layouts = {{10, 4}, {20}, {10, 4}};
  for (const std::vector<std::uint32_t>& sizes : layouts) {
    auto table = TKavrelTableQM::CreateStandalone(nullptr);
    std::uint32_t expected = 0;
    for (std::uint32_t size : sizes) {
      TKavrelFieldQM* field = table->Fields().AddField();
      field->SetName(u"F" + std::u16string(1, char16_t(u'0' + table->Fields().Count())));
      field->SetDataSize(size);
      expected += size;
    }
    table->Open();
    EXPECT_EQ(table->RecordSize(), expected);
    table->Append();
    table->Fields().Fields(table->Fields().Count() - 1)->SetAsString(u"X");
    table->Post();
    EXPECT_EQ(table->RecordCount(), 1);
  }
  EXPECT_EQ(Cache().Count(), before);
  EXPECT_EQ(Cache().FindStructure(std::u16string()), nullptr);
}

}  // namespace
}  // namespace kavrel::test
