// A client connection component logged on to the demo system and a
// function component on it, for the dataset tests of this folder.
#ifndef KAVREL_TESTS_COMPONENTS_DATASETS_FIXTURE_H
#define KAVREL_TESTS_COMPONENTS_DATASETS_FIXTURE_H

#include <QObject>
#include <memory>

#include "component_fixture.h"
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

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_COMPONENTS_DATASETS_FIXTURE_H
