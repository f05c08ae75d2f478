// A client connection component logged on to the demo system and a
// function component on it, for the dataset tests of this folder.
#ifndef KAVREL_TESTS_COMPONENTS_DATASETS_FIXTURE_H
#define KAVREL_TESTS_COMPONENTS_DATASETS_FIXTURE_H

#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "component_fixture.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"

namespace kavrel::test {

class DataSetsTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    owner_ = std::make_unique<QObject>();
    connection_ = new TKavrelvClientConnectionQM(owner_.get());
    connection_->setObjectName("Connection1");
    connection_->ParamsProperties()->SetConnectionString(DemoParams());
    connection_->SetActive(true);
    function_ = new TKavrelvFunctionQM(owner_.get());
    function_->setObjectName("Function1");
    function_->SetConnection(connection_);
  }
  void TearDown() override {
    owner_.reset();
    ComponentTest::TearDown();
  }

  // A dataset of class T on the function, owned by the test's owner.
  template <class T>
  T* On(TKavrelvFunctionQM* AFunction) {
    auto* dataSet = new T(owner_.get());
    dataSet->SetFunc(AFunction);
    return dataSet;
  }

  ScopedGui gui_;
  std::unique_ptr<QObject> owner_;
  TKavrelvClientConnectionQM* connection_ = nullptr;
  TKavrelvFunctionQM* function_ = nullptr;
};

// The imports of Z_KV_ECHO_ALL_TYPES (one of every data type) as a params
// dataset shown in a grid's model: the fixture of the tests that set text
// on every path a value is written by.
class EchoImportsTest : public DataSetsTest {
 protected:
  void SetUp() override {
    DataSetsTest::SetUp();
    function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
    function_->SetPrepared(true);
    params_ = On<TKavrelvParamsQM>(function_);
    params_->SetParamKinds(TKavrelvParamsQM::ipIn);
    params_->Open();
    model_.SetDataSet(params_);
  }
  void TearDown() override {
    model_.SetDataSet(nullptr);
    DataSetsTest::TearDown();
  }

  // The grid's cell of an import.
  QModelIndex Cell(const QString& AName) {
    for (int column = 0; column < model_.columnCount(); ++column) {
      if (model_.FieldAt(column)->FullName() == AName) return model_.index(0, column);
    }
    ADD_FAILURE() << "no column " << AName.toStdString();
    return {};
  }
  // The grid's setData: nothing when taken, else the message it showed.
  std::optional<std::string> CellRefusal(const QModelIndex& ACell, const QVariant& AValue) {
    gui_->errors.clear();
    const bool taken = model_.setData(ACell, AValue, Qt::EditRole);
    const QString errors = gui_->errors.join(QLatin1Char('\n'));
    gui_->errors.clear();
    if (taken) return std::nullopt;
    return errors.isEmpty() ? std::string("refused without a message") : errors.toStdString();
  }

  TKavrelvParamsQM* params_ = nullptr;
  data::DataSetModel model_;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_COMPONENTS_DATASETS_FIXTURE_H
