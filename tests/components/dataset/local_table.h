// A dataset over a table defined here (not in the demo system), for the
// search, blob and calculated-field tests.
#ifndef KAVREL_TESTS_COMPONENTS_DATASET_LOCAL_TABLE_H
#define KAVREL_TESTS_COMPONENTS_DATASET_LOCAL_TABLE_H

#include <memory>
#include <tuple>
#include <vector>

#include "demo_datasets.h"
#include "library_fixture.h"

namespace kavrel::test {

struct LocalField {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t size;  // 0: the type's own
  std::int32_t decimals = 0;
};

class LocalTableTest : public LibraryTest {
 protected:
  void Define(const std::vector<LocalField>& AFields) {
    FTable = TKavrelTableQM::CreateStandalone(nullptr);
    FTable->SetName(u"LOCAL");
    for (const LocalField& wanted : AFields) {
      TKavrelFieldQM* field = FTable->Fields().AddField();
      field->SetName(QString::fromLatin1(wanted.name).toStdU16String());
      field->SetDataType(wanted.type);
      if (wanted.size != 0) field->SetDataSize(wanted.size);
      if (wanted.decimals != 0) field->SetDecimals(wanted.decimals);
    }
    FDataSet = std::make_unique<TableDataSet>(FTable.get());
    FDataSet->setObjectName("Local");
  }
  // Appends one record per row, values in field order.
  void Fill(const std::vector<QVariantList>& ARows) {
    for (const QVariantList& row : ARows) FDataSet->AppendRecord(row);
  }
  void TearDown() override {
    FDataSet.reset();
    FTable.reset();
  }

  std::unique_ptr<TKavrelTableQM> FTable;
  std::unique_ptr<TableDataSet> FDataSet;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_COMPONENTS_DATASET_LOCAL_TABLE_H
