// The explorer options against registry contents, their change notices and
// the dialog's retry when applying fails.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "../explorer_test_env.h"
#include "kavrel/platform/errors.h"
#include "options/explorer_options.h"
#include "options/options_dialog.h"
#include "scripted_gui.h"
#include "shell/modal.h"

namespace kavrel {
namespace {

using test::ExplorerTestEnv;
using test::kExplorerKey;

// A snapshot of the seven option values in standard types, so that cases can be compared field by
// field.
struct Settings {
  std::string group, function;
  bool groups, confirmations, hints, tracing;
  std::string traceFile;
};

Settings Read(const TKavrelExplorerOptionsQM& o) {
  return {o.GroupFilter().toStdString(), o.FunctionFilter().toStdString(), o.AllowFunctionGroups(),
          o.ShowConfirmations(), o.ShowHints(), o.Tracing(), o.TraceFileName().toStdString()};
}

// Each field is checked on its own, so a failure names the value that differs.
void ExpectSettings(const Settings& actual, const Settings& expected) {
  EXPECT_EQ(actual.group, expected.group);
  EXPECT_EQ(actual.function, expected.function);
  EXPECT_EQ(actual.groups, expected.groups);
  EXPECT_EQ(actual.confirmations, expected.confirmations);
  EXPECT_EQ(actual.hints, expected.hints);
  EXPECT_EQ(actual.tracing, expected.tracing);
  EXPECT_EQ(actual.traceFile, expected.traceFile);
}

// Empty group filter, function filter RFC*, function groups off, confirmations and hints on,
// tracing off, and no trace file.
const Settings kDefaults{"", "RFC*", false, true, true, false, ""};

struct LoadCase {
  const char* name;
  // A null user or machine value leaves that registry key absent.
  const char* user;     // values under the user's key; null: no key
  const char* machine;  // values under the machine's key; null: no key
  Settings expected;
};

// These cases show that a user key hides the machine key entirely: its GrpMask wins and the
// machine's ShowHints 0 is not read. They also show that TreeMode 0 turns function groups on,
// TreeMode 1 leaves them off, and an explicit AllowFunctionGroups 0 overrides TreeMode 0.
const LoadCase kLoadCases[] = {
    {"NoKeyAnywhere", nullptr, nullptr, kDefaults},
    {"UserKeyOnlyGrpMask", "\"GrpMask\"=\"SRFC\"\n", "\"GrpMask\"=\"MACHINE\"\n\"ShowHints\"=dword:00000000\n",
     {"SRFC", "RFC*", false, true, true, false, ""}},
    {"MachineKeyOnly", nullptr,
     "\"GrpMask\"=\"Z*\"\n\"FuncMask\"=\"Z_*\"\n\"AllowFunctionGroups\"=dword:00000001\n"
     "\"Confirmations\"=dword:00000000\n\"ShowHints\"=dword:00000000\n\"Tracing\"=dword:00000001\n"
     "\"TraceFileName\"=\"/tmp/x.trc\"\n",
     {"Z*", "Z_*", true, false, false, true, "/tmp/x.trc"}},
    {"TreeModeZeroMeansGroups", "\"TreeMode\"=dword:00000000\n", nullptr, {"", "RFC*", true, true, true, false, ""}},
    {"TreeModeOneMeansFunctions", "\"TreeMode\"=dword:00000001\n", nullptr, kDefaults},
    {"AllowFunctionGroupsBeatsTreeMode", "\"TreeMode\"=dword:00000000\n\"AllowFunctionGroups\"=dword:00000000\n",
     nullptr, kDefaults},
    // A text where a flag belongs and a number where a text belongs: only
    // those two are skipped, the rest loads.
    {"WrongTypesAreSkipped",
     "\"GrpMask\"=dword:00000005\n\"FuncMask\"=\"BAPI*\"\n\"ShowHints\"=\"0\"\n\"Confirmations\"=dword:00000000\n",
     nullptr, {"", "BAPI*", false, false, true, false, ""}},
};

class OptionsLoad : public ::testing::TestWithParam<LoadCase> {};

// Load must give the expected values with at most one notice. Save must write them to the user key
// so that a fresh load gives the same values. TreeMode must never be written, and the machine's
// registry must stay unchanged.
TEST_P(OptionsLoad, ReadsTheRegistryAndWritesAllSevenBackToTheUser) {
  ExplorerTestEnv env;
  const LoadCase& c = GetParam();
  if (c.user) env.UserKey(kExplorerKey, c.user);
  if (c.machine) env.MachineKey(kExplorerKey, c.machine);
  const std::string machineBefore = env.MachineRegistry();

  TKavrelExplorerOptionsQM options;
  int notices = 0;
  // The listener is keyed by the counter's address and only counts notices.
  options.OnChangeEvent().Add(TKavrelMethodKeyQM::Of(&notices, nullptr), [&](void*) { ++notices; });
  ASSERT_NO_THROW(options.Load());
  ExpectSettings(Read(options), c.expected);
  EXPECT_LE(notices, 1);  // loading is one bracket

  options.Save();
  TKavrelExplorerOptionsQM again;
  again.Load();
  ExpectSettings(Read(again), c.expected);
  const std::string user = env.UserRegistry();
  EXPECT_NE(user.find("\"GrpMask\"=\"" + c.expected.group + "\""), std::string::npos) << user;
  EXPECT_NE(user.find("\"AllowFunctionGroups\"=dword:"), std::string::npos) << user;
  // TreeMode may appear in the user registry only when the case put it there before loading.
  const bool hadTreeMode = c.user != nullptr && std::string(c.user).find("TreeMode") != std::string::npos;
  EXPECT_EQ(user.find("TreeMode") != std::string::npos, hadTreeMode);  // never written
  EXPECT_EQ(env.MachineRegistry(), machineBefore);  // the machine's key is never written
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three changes inside one bracket give one notice, sent with the options as sender. A bracket
// that sets an equal value gives none. A setter outside any bracket notifies at once, and a change
// of letter case alone counts. Assign from fresh options copies the defaults with one notice.
TEST(OptionsNotice, ABracketFiresOnceAndOnlyForEffectiveChanges) {
  TKavrelExplorerOptionsQM options;
  int notices = 0;
  void* sender = nullptr;
  options.OnChangeEvent().Add(TKavrelMethodKeyQM::Of(&notices, nullptr), [&](void* s) {
    ++notices;
    sender = s;
  });

  options.BeginUpdate();
  options.SetGroupFilter(QStringLiteral("S*"));
  options.SetShowHints(false);
  options.SetTracing(true);
  EXPECT_EQ(notices, 0);
  options.EndUpdate();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(sender, &options);

  options.BeginUpdate();
  options.SetGroupFilter(QStringLiteral("S*"));
  options.EndUpdate();
  EXPECT_EQ(notices, 1);  // nothing changed

  options.SetFunctionFilter(QStringLiteral("rfc*"));  // another letter case is a change
  EXPECT_EQ(notices, 2);

  TKavrelExplorerOptionsQM other;
  options.Assign(other);
  EXPECT_EQ(notices, 3);
  ExpectSettings(Read(options), kDefaults);
}

TEST(OptionsDialog, AcceptingWithoutChangesFiresNothing) {
  test::ScopedGui gui;
  TKavrelExplorerOptionsQM options;
  int notices = 0;
  options.OnChangeEvent().Add(TKavrelMethodKeyQM::Of(&notices, nullptr), [&](void*) { ++notices; });
  // The lambda plays the user: it gets the shown dialog and returns its result without touching
  // anything.
  explorer::ScopedModalRunner runner([](QDialog&) { return QDialog::Accepted; });
  EXPECT_TRUE(TfrmKavrelExplorerOptionsQM::Execute(options));
  EXPECT_EQ(notices, 0);

  // Rejecting after unchecking hints must leave the options as they were.
  explorer::ScopedModalRunner cancel([](QDialog& d) {
    static_cast<TfrmKavrelExplorerOptionsQM&>(d).chkShowHints->setChecked(false);
    return QDialog::Rejected;
  });
  EXPECT_FALSE(TfrmKavrelExplorerOptionsQM::Execute(options));
  EXPECT_TRUE(options.ShowHints());
}

// The handler throws whenever tracing is on. The first run asks for tracing to a bad file, the
// error is shown, and the dialog comes back with tracing unchecked and its file field disabled.
// The second accept then succeeds, keeping hints off and the file name but not tracing.
TEST(OptionsDialog, AFailedApplyIsShownAndTheDialogComesBackWithoutTracing) {
  test::ScopedGui gui;
  TKavrelExplorerOptionsQM options;
  // Stands for the main window's handler, which switches tracing on.
  options.OnChangeEvent().Add(TKavrelMethodKeyQM::Of(&options, nullptr), [&](void*) {
    if (options.Tracing()) throw PlainError(u"Cannot create file '/nope/x.trc'.");
  });
  int runs = 0;
  bool traceCheckedOnSecondRun = true;
  bool traceEditEnabledOnSecondRun = true;
  explorer::ScopedModalRunner runner([&](QDialog& d) {
    auto& dialog = static_cast<TfrmKavrelExplorerOptionsQM&>(d);
    // Only the first run edits the controls. Later runs just record what the reopened dialog
    // shows.
    if (++runs == 1) {
      dialog.chkTraceEnabled->setChecked(true);
      dialog.edtTraceFileName->setText(QStringLiteral("/nope/x.trc"));
      dialog.chkShowHints->setChecked(false);
    } else {
      traceCheckedOnSecondRun = dialog.chkTraceEnabled->isChecked();
      traceEditEnabledOnSecondRun = dialog.edtTraceFileName->isEnabled();
    }
    return QDialog::Accepted;
  });
  EXPECT_TRUE(TfrmKavrelExplorerOptionsQM::Execute(options));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(gui->errors, QStringList{QStringLiteral("Cannot create file '/nope/x.trc'.")});
  EXPECT_FALSE(traceCheckedOnSecondRun);
  EXPECT_FALSE(traceEditEnabledOnSecondRun);
  EXPECT_FALSE(options.Tracing());
  EXPECT_FALSE(options.ShowHints());
  EXPECT_EQ(options.TraceFileName(), QStringLiteral("/nope/x.trc"));
}

}  // namespace
}  // namespace kavrel
