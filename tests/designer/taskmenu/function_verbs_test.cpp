// "Table Name..." and "Execute" over a function component. A stand-in
// function component (published ObjName, Prepared, Connection, as the real
// one) on a client connection to the demo system shows what the editors do
// with the form's state: listing the tables never changes the stored
// Prepared, and Execute asks before it calls.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesignerTaskMenuExtension>

#include "../designer_support.h"
#include "collection/component_table.h"
#include "collection/custom_widgets.h"
#include "component_fixture.h"
#include "kavrel/components/form_store.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"
#include "taskmenu/editors.h"

namespace kavrel {

// FakeFunction publishes ObjName, Prepared and Connection as Qt properties, so the designer hosts
// can set it like the real component. Its public counters and lists record what the editors did
// with it. SetUp registers it under TKavrelvFunctionQM's meta-object, so a FunctionHost builds
// this class.
class FakeFunction : public Component {
  Q_OBJECT
  Q_PROPERTY(QString ObjName READ ObjName WRITE SetObjName)
  Q_PROPERTY(bool Prepared READ Prepared WRITE SetPrepared)
  Q_PROPERTY(kavrel::TKavrelvClientConnectionQM* Connection READ Connection WRITE SetConnection)
 public:
  // Each construction overwrites `last`, so the fixture can reach the instance that the host built
  // through the class registry. If several are built, only the newest one is kept.
  explicit FakeFunction(QObject* owner) : Component(owner) { last = this; }

  QString ObjName() const { return name_; }
  void SetObjName(const QString& v) { name_ = v; }
  bool Prepared() const { return prepared_; }
  // As the engine: preparing needs an open connection and never opens one.
  void SetPrepared(bool v) {
    // While the form loads, the setter returns before touching prepared_. A form stored with
    // Prepared set therefore never checks the connection at load time.
    if (IsLoading()) return;
    // Only a change from false to true checks the connection and counts a prepare. Setting true
    // again, or setting false, just stores the value.
    if (v && !prepared_) {
      // When this throws, prepared_ keeps its old value (false).
      // AnInactiveConnectionIsNotOpenedForTheList expects exactly this message as the only error.
      if (!connection_ || !connection_->Active()) throw EKavrelExceptionQM(u"RFC connection is not active.");
      ++prepares;
    }
    prepared_ = v;
  }
  TKavrelvClientConnectionQM* Connection() const { return connection_; }
  void SetConnection(TKavrelvClientConnectionQM* v) { connection_ = v; }

  // Counts false-to-true changes made outside loading.
  // WithoutFunctionOrConnectionTheListIsEmptyAndNothingIsContacted expects 0.
  int prepares = 0;
  // Incremented by the second operation in kFakeOperations, once per call the editor makes.
  int executions = 0;
  bool outcome = true;     // what the call returns
  QStringList returned;    // what it tells of its results
  // Holds one entry per call of the listing operation: the value of Prepared() at that moment.
  QList<bool> prepared_while_listing;
  static inline FakeFunction* last = nullptr;

 private:
  QString name_;
  bool prepared_ = false;
  // QPointer reads as null once the connection object is deleted, so SetPrepared(true) then throws
  // instead of using a dangling pointer.
  QPointer<TKavrelvClientConnectionQM> connection_;
};

namespace {

// The three entries are, in order: list table names, execute, and describe results. Each one
// static_casts the Component to FakeFunction. That cast relies on SetUp having swapped the
// registry entry before any host is built.
const designer::FunctionOperations kFakeOperations = {
    [](Component* f) {
      auto* fake = static_cast<FakeFunction*>(f);
      // Recording Prepared here lets a test prove that the editor prepared the function before
      // listing. TableNamesArePreparedForAndPreparedIsRestored expects {true}.
      fake->prepared_while_listing << fake->Prepared();
      return QStringList{QStringLiteral("ROWS"), QStringLiteral("ITEMS")};
    },
    [](Component* f) {
      auto* fake = static_cast<FakeFunction*>(f);
      // The call is counted before outcome is returned. Setting outcome to false drives the
      // "returned false" box in ExecuteTellsWhatTheCallReturned.
      ++fake->executions;
      return fake->outcome;
    },
    [](Component* f) { return static_cast<FakeFunction*>(f)->returned; },
};

class FunctionVerbsTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // The hosts make their components through the class registry.
    previous_ = forms::FindComponentClass(QStringLiteral("TKavrelvFunctionQM"));
    // This must precede AddFunctionForm, because the hosts create their components through this
    // registry while the form is built.
    forms::RegisterComponentClass(TKavrelvFunctionQM::staticMetaObject,
                                  [](QObject* owner) -> Component* { return new FakeFunction(owner); });
    // Routes the editors' list, execute and result calls to kFakeOperations. TearDown resets this
    // with nullptr.
    designer::SetFunctionOps(&kFakeOperations);
    designer::RegisterTaskMenus(&core_);
    const test::FunctionForm made = test::AddFunctionForm(&form_, QStringLiteral("Z_KV_PRODUCE_ROWS"));
    connection_ = made.connection;
    function_ = made.function;
    table_ = made.table;
    // Read right after the form is built, while `last` still points at the FunctionHost's
    // component.
    fake_ = FakeFunction::last;
  }
  void TearDown() override {
    // TearDown undoes SetUp's two replacements before the base class tears down.
    designer::SetFunctionOps(nullptr);
    forms::RegisterComponentClass(TKavrelvFunctionQM::staticMetaObject, previous_);
    ComponentTest::TearDown();
  }

  void Run(QWidget* host, const QString& text) {
    test::RunTaskAction(core_, host, text);
  }
  // Tests that need an inactive connection simply leave this out, as
  // AnInactiveConnectionIsNotOpenedForTheList does.
  void Connect() { connection_->setActive(true); }

  forms::ComponentFactory previous_ = nullptr;
  test::FormEditorCore core_;
  QWidget form_;
  designer::ClientConnectionHost* connection_ = nullptr;
  designer::FunctionHost* function_ = nullptr;
  designer::TableHost* table_ = nullptr;
  FakeFunction* fake_ = nullptr;
  test::ScopedGui gui_;
  test::ScopedChooser chooser_;
};

TEST_F(FunctionVerbsTest, TableNamesArePreparedForAndPreparedIsRestored) {
  ASSERT_NE(fake_, nullptr);
  ASSERT_EQ(fake_->Connection(), connection_->Component());
  Connect();
  chooser_->answers = {QStringLiteral("ITEMS")};
  Run(table_, QStringLiteral("Table Name..."));
  EXPECT_EQ(chooser_->offered, QList<QStringList>{(QStringList{QStringLiteral("ROWS"), QStringLiteral("ITEMS")})});
  EXPECT_EQ(table_->TableName(), QStringLiteral("ITEMS"));
  // Listing saw Prepared as true, yet afterwards both the component and the host read false. The
  // editor prepares only for the listing and then restores the stored value.
  EXPECT_EQ(fake_->prepared_while_listing, QList<bool>{true});
  EXPECT_FALSE(fake_->Prepared());  // the saved form is unchanged
  EXPECT_FALSE(function_->Prepared());

  // A function that was prepared stays so.
  function_->setPrepared(true);
  // When the function is already prepared, listing still yields both names, and Prepared stays
  // true afterwards.
  EXPECT_EQ(designer::TableNames(table_).size(), 2);
  EXPECT_TRUE(fake_->Prepared());
  EXPECT_TRUE(gui_->errors.isEmpty());
}

TEST_F(FunctionVerbsTest, WithoutFunctionOrConnectionTheListIsEmptyAndNothingIsContacted) {
  // An empty Connection, and next an empty Func, each give an empty list without preparing
  // anything.
  function_->setConnection(QString());
  EXPECT_TRUE(designer::TableNames(table_).isEmpty());
  function_->setConnection(QStringLiteral("Connection1"));
  table_->setFunc(QString());
  EXPECT_TRUE(designer::TableNames(table_).isEmpty());
  // The first Ok dismisses the warning raised by setFunc with an unknown name (the "Func|" box).
  // The second dismisses the "nothing to choose from" box.
  gui_->answers = {gui::Answer::Ok, gui::Answer::Ok};
  table_->setFunc(QStringLiteral("NoSuchFunction"));  // warned: not on the form
  Run(table_, QStringLiteral("Table Name..."));
  ASSERT_EQ(gui_->questions.size(), 2);
  EXPECT_TRUE(gui_->questions[0].startsWith(QStringLiteral("Func|"))) << gui_->questions[0].toStdString();
  EXPECT_EQ(gui_->questions[1], QStringLiteral("Table Name|There is nothing to choose from."));
  EXPECT_TRUE(chooser_->offered.isEmpty());
  // No prepare was counted and the connection stayed inactive, so nothing reached the system.
  EXPECT_EQ(fake_->prepares, 0);
  EXPECT_FALSE(qobject_cast<TKavrelvClientConnectionQM*>(connection_->Component())->Active());
}

TEST_F(FunctionVerbsTest, AnInactiveConnectionIsNotOpenedForTheList) {
  // Connect() is not called, so preparing throws. The error is shown, and neither Prepared nor
  // TableName is set.
  Run(table_, QStringLiteral("Table Name..."));
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_EQ(gui_->errors[0], QStringLiteral("RFC connection is not active."));
  EXPECT_FALSE(qobject_cast<TKavrelvClientConnectionQM*>(connection_->Component())->Active());
  EXPECT_FALSE(fake_->Prepared());
  EXPECT_TRUE(table_->TableName().isEmpty());
}

TEST_F(FunctionVerbsTest, ExecuteAsksNamingFunctionAndConnectionFirst) {
  Connect();
  // The first run consumes No at its confirmation and stops. The second run consumes Yes to
  // confirm, then Ok to close the result box.
  gui_->answers = {gui::Answer::No, gui::Answer::Yes, gui::Answer::Ok};
  Run(function_, QStringLiteral("Execute"));
  EXPECT_EQ(fake_->executions, 0);
  EXPECT_EQ(gui_->questions.size(), 1);  // nothing more after No
  Run(function_, QStringLiteral("Execute"));
  EXPECT_EQ(fake_->executions, 1);
  // Three questions in all: the first run's confirmation, then the second run's confirmation and
  // its result box.
  ASSERT_EQ(gui_->questions.size(), 3);
  EXPECT_TRUE(gui_->questions[0].startsWith(QStringLiteral("Execute|")));
  EXPECT_TRUE(gui_->questions[0].contains(QStringLiteral("Z_KV_PRODUCE_ROWS")));
  EXPECT_TRUE(gui_->questions[0].contains(QStringLiteral("Connection1")));
}

// A call that returned says so in a short box, with what it returned; a
// failure is the engine's message (see the demo system's tests).
TEST_F(FunctionVerbsTest, ExecuteTellsWhatTheCallReturned) {
  QStringList many;
  // Twelve lines, E_1 = 1 through E_12 = 12. The box is expected to show the first ten, then "...
  // and 2 more".
  for (int i = 1; i <= 12; ++i) many << QStringLiteral("E_%1 = %1").arg(i);
  // "E_TEXT = " is 9 UTF-16 units, and 67 'x' bring it to 76. The emoji then fills units 76 and
  // 77. The expected box keeps exactly 76 units plus "...", so the pair is dropped whole, never
  // split.
  const QString wide = QStringLiteral("E_TEXT = ") + QString(67, QLatin1Char('x')) + QStringLiteral("\U0001F600 tail");
  struct Case {
    const char* what;
    bool outcome;
    QStringList returned;
    QString box;  // the text after "Execute|"
  };
  const Case cases[] = {
      {"exports and tables", true, {QStringLiteral("E_COUNT = 3"), QStringLiteral("ROWS: 2 rows")},
       QStringLiteral("The function module Z_KV_PRODUCE_ROWS ran.\nIt returned:\nE_COUNT = 3\nROWS: 2 rows")},
      {"nothing", true, {},
       QStringLiteral("The function module Z_KV_PRODUCE_ROWS ran.\nIt returned no export parameters and no tables.")},
      {"more than ten lines", true, many,
       QStringLiteral("The function module Z_KV_PRODUCE_ROWS ran.\nIt returned:\n") + many.mid(0, 10).join('\n') +
           QStringLiteral("\n... and 2 more")},
      // Cut at 80 characters, never inside a surrogate pair.
      {"a long value", true, {wide},
       QStringLiteral("The function module Z_KV_PRODUCE_ROWS ran.\nIt returned:\nE_TEXT = ") +
           QString(67, QLatin1Char('x')) + QStringLiteral("...")},
      {"false", false, {QStringLiteral("E_COUNT = 3")},
       QStringLiteral("The call of the function module Z_KV_PRODUCE_ROWS returned false: it did not run, or an error "
                      "handler silenced its failure.")},
  };
  Connect();
  // Each case clears the questions, so index 1 is always this round's result box. Index 0 is its
  // confirmation.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_->outcome = c.outcome;
    fake_->returned = c.returned;
    gui_->questions.clear();
    gui_->answers = {gui::Answer::Yes, gui::Answer::Ok};
    Run(function_, QStringLiteral("Execute"));
    ASSERT_EQ(gui_->questions.size(), 2);
    EXPECT_EQ(gui_->questions[1], QStringLiteral("Execute|") + c.box);
  }
  // A false outcome is reported in a box, not as an error, so no case adds an error.
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kavrel

#include "function_verbs_test.moc"
