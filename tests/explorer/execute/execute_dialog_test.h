// The fixture of the execution dialog's tests: the process-wide formats of
// the C locale, and a GUI that records each message as a box shown over the
// cell would (it takes the focus while it is up).
#ifndef KAVREL_TESTS_EXPLORER_EXECUTE_EXECUTE_DIALOG_TEST_H
#define KAVREL_TESTS_EXPLORER_EXECUTE_EXECUTE_DIALOG_TEST_H

#include <gtest/gtest.h>

#include <QString>

#include "../functions/function_test_support.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/platform/format_settings.h"

namespace kavrel::test {

class ExecuteDialogTest : public FunctionNodesTest {
 protected:
  void SetUp() override {
    FunctionNodesTest::SetUp();
    SetCurrentFormatSettings(FormatSettings());
    gui::SetGui(&messages_);
  }
  void TearDown() override {
    gui::SetGui(&*gui_);
    ResetCurrentFormatSettings();
    FunctionNodesTest::TearDown();
  }

  // The grid's column of the field AName (a structure's component as
  // "STRUCT.FIELD").
  static int Column(const data::DataSetGrid& AGrid, const QString& AName) {
    const data::DataSetModel* model = AGrid.GridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
      if (model->FieldAt(c)->FullName() == AName) return c;
    }
    ADD_FAILURE() << "no column " << AName.toStdString();
    return 0;
  }

  FocusTakingGui messages_;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_EXPLORER_EXECUTE_EXECUTE_DIALOG_TEST_H
