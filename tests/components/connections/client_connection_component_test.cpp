// The client connection component against the demo system: opening from
// an alias, events with the component as Sender, the login dialog asked
// for what is missing, the wait cursor, the alias storage, and the
// attached components told before a closing connection frees its
// functions' parameters, on every road that closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "component_fixture.h"
#include "kavrel/client/alias.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/registry.h"
#include "kavrel/qmKavrelvClient.h"
#include "kavrel/qmfKavrelLogin.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

class ClientConnectionComponent : public test::ComponentTest {
 protected:
  // An alias file with the section [Demo] holding the given lines.
  QString WriteAliasFile(const std::string& lines) const {
    const auto file = dir_ / "aliases.ini";
    std::ofstream(file, std::ios::binary) << "[Demo]\n" << lines;
    return QString::fromStdString(file.string());
  }
  // Registers the handler that stands for an attached component; it notes
  // each notification and whether the function was still prepared then.
  void Attach(TKavrelvClientConnectionQM& c, TKavrelFunctionQM* function = nullptr) {
    c.RegisterActiveChangeHandler(TKavrelMethodKeyQM::Of(this, &tag_), [this, &c, function](QObject* sender, bool a) {
      EXPECT_EQ(sender, &c);
      notes_.push_back(std::string(a ? "active" : "inactive") +
                       (function && function->Prepared() ? " (prepared)" : ""));
    });
  }

  test::ScopedGui gui_;
  std::vector<std::string> notes_;
  char tag_ = 0;
};

TEST_F(ClientConnectionComponent, OpensFromAnAliasAndFiresItsEventsWithTheComponent) {
  TKavrelvClientConnectionQM c;
  c.SetAliasFileName(WriteAliasFile("TYPE=3\nASHOST=sapdemo\nSYSNR=00\nCLIENT=001\nLANG=EN\n"));
  c.SetAliasName("Demo");
  c.Params()->SetUSER(RFCSIM_DEMO_USER);
  c.Params()->SetPASSWD(RFCSIM_DEMO_PASSWORD);
  std::vector<std::string> events;
  auto note = [&](const char* what) {
    return [&events, what, &c](QObject* sender) {
      EXPECT_EQ(sender, &c);
      events.push_back(what);
    };
  };
  c.SetBeforeConnect(note("before connect"));
  c.SetAfterConnect(note("after connect"));
  c.SetBeforeDisconnect(note("before disconnect"));
  c.SetAfterDisconnect(note("after disconnect"));
  c.SetOnEnterBusy(note("enter busy"));
  c.SetOnExitBusy(note("exit busy"));
  Attach(c);

  c.SetActive(true);
  ASSERT_TRUE(c.Active());
  EXPECT_EQ(c.RfcConnection()->Attributes().SystemID(), u"KVD");
  c.SetActive(true);  // unchanged: nothing runs
  c.SetActive(false);
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(events, (std::vector<std::string>{"before connect", "enter busy", "after connect", "exit busy",
                                              "enter busy", "before disconnect", "after disconnect", "exit busy"}));
  EXPECT_EQ(notes_, (std::vector<std::string>{"active", "inactive"}));
  EXPECT_EQ(gui_->cursor_depth, 0);
  EXPECT_EQ(gui_->max_cursor_depth, 1);
}

// The dialog is installed as the engine's callback when the library loads;
// it is asked for what the parameters miss, focused on the first gap.
TEST_F(ClientConnectionComponent, AsksTheLoginDialogForMissingLogonValues) {
  ASSERT_EQ(FKavrelLoginCallBack.load(), &KavrelLoginDialog);
  TKavrelvClientConnectionQM c;
  c.Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 LANG=EN");
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    QString focused;
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TfrmKavrelLoginQM*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      focused = form->focusWidget()->objectName();
      form->edtUserName->setText(QString::fromUtf16(RFCSIM_DEMO_USER));
      form->edtPassword->setText(QString::fromUtf16(RFCSIM_DEMO_PASSWORD));
      (confirm ? form->btnOk : form->btnCancel)->click();
    });
    if (confirm) {
      c.SetActive(true);
    } else {
      // A refusal ends the opening silently.
      EXPECT_THROW(c.SetActive(true), EKavrelAbortQM);
      EXPECT_TRUE(gui::ExceptionMessage(std::make_exception_ptr(EKavrelAbortQM())).isEmpty());
    }
    EXPECT_EQ(focused, "edtUserName");
    EXPECT_EQ(c.Active(), confirm);
  }
  // The password typed in is used, not kept.
  EXPECT_TRUE(c.Params()->PASSWD().empty());
}

TEST_F(ClientConnectionComponent, AFailedOpeningRaisesAtRunTimeAndIsSwallowedWhileDesigning) {
  for (bool designing : {false, true}) {
    SCOPED_TRACE(designing);
    std::unique_ptr<TKavrelvClientConnectionQM> c;
    {
      std::optional<Component::DesigningScope> scope;
      if (designing) scope.emplace();
      c = std::make_unique<TKavrelvClientConnectionQM>();
    }
    EXPECT_EQ(c->IsDesigning(), designing);
    c->SetLoginPrompt(false);
    c->Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 USER=DEMO PASSWD=wrong");
    Attach(*c);
    if (designing) {
      c->SetActive(true);
    } else {
      EXPECT_THROW(c->SetActive(true), EKavrelNativeExceptionQM);
    }
    EXPECT_FALSE(c->Active());
    EXPECT_TRUE(notes_.empty());
    c->UnregisterActiveChangeHandler(TKavrelMethodKeyQM::Of(this, &tag_));
  }
}

// Every road that closes the connection tells the attached components while
// the engine's functions are still prepared (their datasets close before
// the parameters and tables go).
TEST_F(ClientConnectionComponent, AttachedComponentsHearOfEveryClosingBeforeTheFunctionsAreUnprepared) {
  struct Case {
    const char* road;
    std::function<void(std::unique_ptr<TKavrelvClientConnectionQM>&, TKavrelFunctionQM&)> close;
  } cases[] = {
      {"Active false", [](auto& c, auto&) { c->SetActive(false); }},
      {"alias changed", [](auto& c, auto&) { c->SetAliasName("Other"); }},
      {"alias file changed", [](auto& c, auto&) { c->SetAliasFileName("/nowhere/aliases.ini"); }},
      {"component destroyed", [](auto& c, auto&) { c.reset(); }},
      {"system failure",
       [](auto&, auto& f) {
         f.SetName(u"Z_KV_SYSTEM_FAILURE");
         EXPECT_THROW(f.ExecFunction(), EKavrelNativeExceptionQM);
       }},
      {"system failure silenced",
       [](auto& c, auto& f) {
         c->SetOnError([](QObject*, const std::exception&, TKavrelErrorActionQM& action) { action = eaSilence; });
         f.SetName(u"Z_KV_SYSTEM_FAILURE");
         EXPECT_FALSE(f.ExecFunction());
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.road);
    notes_.clear();
    auto c = std::make_unique<TKavrelvClientConnectionQM>();
    c->ParamsProperties()->SetConnectionString(test::DemoParams());
    c->SetActive(true);
    TKavrelFunctionQM function;
    function.SetConnection(c->RfcConnection());
    function.SetName(u"Z_KV_ECHO_TEXT");
    function.SetPrepared(true);
    Attach(*c, &function);
    tc.close(c, function);
    if (c) {
      EXPECT_FALSE(c->Active());
    }
    ASSERT_FALSE(notes_.empty());
    EXPECT_EQ(notes_.front(), "inactive (prepared)");
    EXPECT_FALSE(function.Prepared());
  }
}

// A failed transaction step is raised in every case; only a system failure,
// which loses the connection, tells the attached components first.
TEST_F(ClientConnectionComponent, TransactionsOnALostConnectionTellTheAttachedComponentsFirst) {
  const struct {
    RFC_RC code;
    bool told;
  } cases[] = {
      {RFC_SYS_EXCEPTION, true},
      {RFC_FAILURE, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.code);
    TKavrelvClientConnectionQM c;
    c.ParamsProperties()->SetConnectionString(test::DemoParams());
    c.SetActive(true);
    Attach(c);
    notes_.clear();
    RfcSimFailNext(u"RfcCreateTransID", tc.code, u"gone");
    EXPECT_THROW(c.StartTransaction(), EKavrelNativeExceptionQM);
    EXPECT_EQ(notes_.empty() ? "" : notes_.front(), tc.told ? "inactive" : "");
    EXPECT_EQ(c.Active(), !tc.told);
    c.UnregisterActiveChangeHandler(TKavrelMethodKeyQM::Of(this, &tag_));
  }
}

// Each busy connection pushes its cursor and pops it again, so the cursor
// shown before comes back; Qt::ArrowCursor (the default) pushes nothing.
TEST_F(ClientConnectionComponent, WaitCursorIsPushedAndPoppedPerBusySection) {
  TKavrelvClientConnectionQM a, b;
  b.SetWaitCursor(Qt::BusyCursor);
  a.RfcConnection()->EnterBusyState();
  b.RfcConnection()->EnterBusyState();
  EXPECT_EQ(gui_->cursors, (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::BusyCursor}));
  b.RfcConnection()->ExitBusyState();
  EXPECT_EQ(gui_->cursors, QList<Qt::CursorShape>{Qt::WaitCursor});
  a.SetWaitCursor(Qt::ArrowCursor);  // changed while busy: still pops its push
  a.RfcConnection()->ExitBusyState();
  EXPECT_TRUE(gui_->cursors.isEmpty());
  a.RfcConnection()->EnterBusyState();
  a.RfcConnection()->ExitBusyState();
  EXPECT_EQ(gui_->max_cursor_depth, 2);
  EXPECT_EQ(gui_->cursor_depth, 0);
}

TEST_F(ClientConnectionComponent, AliasListAndStoredAliasFileFollowTheDefaultAliasFile) {
  const QString file = WriteAliasFile("TYPE=3\nASHOST=sapdemo\n");
  TKavrelvClientConnectionQM c;
  // No default alias file registered: the empty name is the default.
  EXPECT_FALSE(c.IsAFNS());
  c.SetAliasFileName(file);
  EXPECT_TRUE(c.IsAFNS());
  std::unique_ptr<TKavrelCustomAliasListQM> list = c.GetAliasList();
  EXPECT_EQ(QString::fromStdU16String(list->FileName()), file);
  EXPECT_FALSE(list->Active());
  list->Open();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Names(0), u"Demo");

  TKavrelEnvironmentQM::WriteCfgFileName(file.toStdU16String());
  EXPECT_FALSE(c.IsAFNS());
}

}  // namespace
}  // namespace kavrel
