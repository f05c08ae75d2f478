// The hosts in Qt Designer itself (its form window, property sheets and
// property editor, with the built plugin): enumerations and sets are lists
// and check boxes and keep their values through a saved form; texts typed
// into the property editor are checked once their editing is finished.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QDesignerFormWindowCursorInterface>
#include <QMetaProperty>
#include <QUiLoader>
#include <memory>

#include "../designer_session.h"
#include "../designer_support.h"
#include "component_fixture.h"
#include "kavrel/components/persistents.h"
#include "kavrel/qmKavrelvClient.h"
#include "kavrel/qmKavrelvServer.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

class DesignerEditorsTest : public test::ComponentTest {
 protected:
  template <class C>
  static C* ComponentOf(QWidget* host) {
    C* component = host ? host->findChild<C*>() : nullptr;
    EXPECT_NE(component, nullptr);
    return component;
  }

  test::ScopedGui gui_;
  test::DesignerSession designer_;
};

// A form of every host with an enumeration or a set, as a form written
// while they were texts keeps them (and a data format).
QString TextForm() {
  QFile file(QStringLiteral(KAVREL_SOURCE_DIR "/tests/designer/forms/texts_form.ui"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

struct EnumCase {
  const char* host;
  const char* property;
  const char* enumeration;
  bool set;
  const char* saved;  // the element Designer saves the form's value as
};
const EnumCase kEnums[] = {
    {"Connection1", "ParamsPasswordMode", "PasswordMode", false,
     "<enum>kavrel::AliasProperties::pmSaveQM</enum>"},
    {"Connection1", "WaitCursor", "CursorShape", false, "<enum>Qt::BusyCursor</enum>"},
    {"Function1", "CallType", "CallType", false, "<enum>kavrel::TKavrelvFunctionQM::ftTransactionalQM</enum>"},
    {"Params1", "ParamKinds", "TKavrelvParamKindsQM", true, "<set>kavrel::TKavrelvParamsQM::ipOut</set>"},
    {"Server1", "WaitCursor", "CursorShape", false, "<enum>Qt::CrossCursor</enum>"},
};

// Designer offers a list for an enumeration and check boxes for a set: its
// property sheet holds them as such when the host's property has the type.
TEST_F(DesignerEditorsTest, EnumerationsAndSetsAreListsAndCheckBoxes) {
  designer_.Open(TextForm());
  for (const EnumCase& c : kEnums) {
    SCOPED_TRACE(std::string(c.host) + "." + c.property);
    QWidget* host = designer_.Host(QLatin1String(c.host));
    ASSERT_NE(host, nullptr);
    const QMetaObject* meta = host->metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(c.property));
    EXPECT_TRUE(p.isEnumType());
    EXPECT_EQ(p.isFlagType(), c.set);
    EXPECT_STREQ(p.enumerator().name(), c.enumeration);
    EXPECT_STREQ(designer_.SheetValue(host, QLatin1String(c.property)).typeName(),
                 c.set ? "qdesigner_internal::PropertySheetFlagValue" : "qdesigner_internal::PropertySheetEnumValue");
  }
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// The values of a form that keeps them as texts reach the components, are
// saved as Designer's keys, and read back from the saved form: by Designer
// again and by QUiLoader at run time.
TEST_F(DesignerEditorsTest, ValuesRoundTripThroughTheSavedForm) {
  designer_.Open(TextForm());
  {
    SCOPED_TRACE("text form in Designer");
    test::ExpectEnumerationFormValues(designer_.Form()->mainContainer());
  }

  const QString saved = designer_.Saved();
  for (const EnumCase& c : kEnums)
    EXPECT_TRUE(saved.contains(QLatin1String(c.saved))) << c.saved << " in\n" << saved.toStdString();
  EXPECT_TRUE(saved.contains(QStringLiteral("<string>{&quot;IntType&quot;:&quot;itBigEndian&quot;}</string>")));

  test::DesignerSession again;
  again.Open(saved);
  {
    SCOPED_TRACE("saved form in Designer");
    test::ExpectEnumerationFormValues(again.Form()->mainContainer());
  }
  // The same form again (the custom widgets' list after it depends on how
  // often Designer started in this process).
  const auto widgets = [](const QString& ui) {
    return ui.section(QStringLiteral("<customwidgets>"), 0, 0).toStdString();
  };
  EXPECT_EQ(widgets(again.Saved()), widgets(saved));

  QUiLoader loader;
  loader.clearPluginPaths();
  loader.addPluginPath(QStringLiteral(KAVREL_DESIGNER_PLUGIN_DIR));
  QByteArray bytes = saved.toUtf8();
  QBuffer buffer(&bytes);
  std::unique_ptr<QWidget> form(loader.load(&buffer));
  ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
  {
    SCOPED_TRACE("saved form at run time");
    test::ExpectEnumerationFormValues(form.get());
  }
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// The form of examples/consumer (every host, enumerations and a set) is
// the form as Designer saves it, and opens without a message.
TEST_F(DesignerEditorsTest, TheConsumerExampleFormIsAsDesignerSavesIt) {
  QFile file(QStringLiteral(KAVREL_SOURCE_DIR "/examples/consumer/designer_form.ui"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString example = QString::fromUtf8(file.readAll());
  designer_.Open(example);
  const auto widgets = [](const QString& ui) {
    return ui.section(QStringLiteral("<customwidgets>"), 0, 0).toStdString();
  };
  EXPECT_EQ(widgets(designer_.Saved()), widgets(example));
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// A set changed in Designer (what its check boxes write) reaches the
// component and the saved form.
TEST_F(DesignerEditorsTest, ASetChangedInDesignerIsSaved) {
  designer_.Open(TextForm());
  QWidget* host = designer_.Host(QStringLiteral("Params1"));
  designer_.Form()->cursor()->setWidgetProperty(host, QStringLiteral("ParamKinds"),
                                                int(TKavrelvParamsQM::ipIn | TKavrelvParamsQM::ipOut));
  EXPECT_EQ(ComponentOf<TKavrelvParamsQM>(host)->ParamKinds(), TKavrelvParamsQM::ipIn | TKavrelvParamsQM::ipOut);
  EXPECT_TRUE(designer_.Saved().contains(
      QStringLiteral("<set>kavrel::TKavrelvParamsQM::ipIn|kavrel::TKavrelvParamsQM::ipOut</set>")));
}

// The ways an editing in the property editor is finished.
struct Finish {
  const char* how;
  void (*run)(QLineEdit* edit);
};
const Finish kFinishes[] = {
    {"Return", [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }},
    {"focus leaves", [](QLineEdit* edit) { edit->clearFocus(); }},
};

// The property editor sets a text at every key typed: a data format is
// kept as typed until the editing is finished, then refused with the
// reason unless it is valid; the component and the saved form keep the
// valid value.
TEST_F(DesignerEditorsTest, ADataFormatIsTypedWholeAndRefusedWhenFinished) {
  const QString valid = QStringLiteral("{\"IntType\":\"itBigEndian\"}");
  for (const Finish& finish : kFinishes) {
    SCOPED_TRACE(finish.how);
    designer_.Open(TextForm());
    gui_->errors.clear();
    QWidget* host = designer_.Host(QStringLiteral("Function1"));
    auto* function = ComponentOf<TKavrelvFunctionQM>(host);
    ASSERT_NE(function, nullptr);
    auto* format = function->property("DataFormat").value<DataFormatProperties*>();
    QLineEdit* edit = designer_.EditText(host, QStringLiteral("DataFormat"));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), valid);

    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("{bad json"));
    EXPECT_EQ(edit->text(), QStringLiteral("{bad json"));
    EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
    EXPECT_EQ(format->GetIntType(), DataFormatProperties::itBigEndian);

    finish.run(edit);
    QCoreApplication::processEvents();
    ASSERT_EQ(gui_->errors.size(), 1);
    EXPECT_EQ(gui_->errors[0],
              QStringLiteral("Function1.DataFormat: '{bad json' is no valid JSON: unterminated object at "
                             "character 3."));
    EXPECT_EQ(host->property("DataFormat").toString(), valid);
    EXPECT_EQ(format->GetIntType(), DataFormatProperties::itBigEndian);
    EXPECT_FALSE(designer_.Saved().contains(QStringLiteral("bad json")));

    // Text that is valid when finished is taken, whatever it was on the way.
    edit = designer_.EditText(host, QStringLiteral("DataFormat"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), valid);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("{\"IntType\":\"itLittleEndian\"}"));
    finish.run(edit);
    QCoreApplication::processEvents();
    EXPECT_EQ(gui_->errors.size(), 1);
    EXPECT_EQ(format->GetIntType(), DataFormatProperties::itLittleEndian);
    EXPECT_TRUE(designer_.Saved().contains(QStringLiteral("itLittleEndian")));
  }
}

// Params are set at every key typed as well: a double quote opened for a
// value with blanks is kept as typed, without a message, until the editing
// is finished; a quote still open then is refused once, and the component
// and the saved form keep the Params they had.
TEST_F(DesignerEditorsTest, AQuotedParamsValueIsTypedKeyByKeyAndAnUnclosedOneRefusedOnce) {
  const QString quoted = QStringLiteral("ASHOST=\"sap demo\" SYSNR=00");
  const QString unclosed = QStringLiteral("ASHOST=\"other host");
  for (const Finish& finish : kFinishes) {
    SCOPED_TRACE(finish.how);
    designer_.Open(TextForm());
    gui_->errors.clear();
    QWidget* host = designer_.Host(QStringLiteral("Connection1"));
    auto* connection = ComponentOf<TKavrelvClientConnectionQM>(host);
    ASSERT_NE(connection, nullptr);
    auto type_key_by_key = [this](QLineEdit* edit, const QString& text) {
      edit->selectAll();
      for (qsizetype i = 0; i < text.size(); ++i) {
        QTest::keyClick(edit, text[i].toLatin1());
        ASSERT_EQ(edit->text(), text.left(i + 1));
        ASSERT_TRUE(gui_->errors.isEmpty()) << "at " << edit->text().toStdString() << ": "
                                            << gui_->errors.join('\n').toStdString();
      }
    };

    QLineEdit* edit = designer_.EditText(host, QStringLiteral("Params"));
    ASSERT_NE(edit, nullptr);
    type_key_by_key(edit, quoted);
    finish.run(edit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
    EXPECT_EQ(connection->Params()->Value(u"ASHOST"), u"sap demo");
    EXPECT_EQ(connection->Params()->Value(u"SYSNR"), u"00");
    const QString taken = host->property("Params").toString();
    EXPECT_TRUE(designer_.Saved().contains(QStringLiteral("sap demo")));

    edit = designer_.EditText(host, QStringLiteral("Params"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), taken);
    type_key_by_key(edit, unclosed);
    EXPECT_EQ(connection->Params()->Value(u"ASHOST"), u"sap demo");
    finish.run(edit);
    QCoreApplication::processEvents();
    ASSERT_EQ(gui_->errors.size(), 1);
    EXPECT_TRUE(gui_->errors[0].contains(QStringLiteral("double quote that is not closed")))
        << gui_->errors[0].toStdString();
    // The field shows the Params again: the message keeps what was typed.
    EXPECT_TRUE(gui_->errors[0].endsWith(QStringLiteral("The text that was not taken: 'ASHOST=\"other host'")))
        << gui_->errors[0].toStdString();
    EXPECT_EQ(host->property("Params").toString(), taken);
    EXPECT_EQ(connection->Params()->Value(u"ASHOST"), u"sap demo");
    EXPECT_FALSE(designer_.Saved().contains(QStringLiteral("other host")));
    EXPECT_EQ(designer_.EditText(host, QStringLiteral("Params"))->text(), taken);
  }

  // A form that holds such Params opens with one message, without them.
  QFile file(QStringLiteral(KAVREL_SOURCE_DIR "/tests/designer/forms/unclosed_quote_form.ui"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  gui_->errors.clear();
  designer_.Open(QString::fromUtf8(file.readAll()));
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_TRUE(gui_->errors[0].contains(QStringLiteral("double quote that is not closed")))
      << gui_->errors[0].toStdString();
  EXPECT_EQ(designer_.Host(QStringLiteral("Connection1"))->property("Params").toString(), QString());
}

// Keys that the connection parameters do not take would be dropped from
// the component and the saved form: typed key by key, the whole text is
// refused once the editing is finished, with one message that names them
// all and quotes what was typed; keys they take are kept.
TEST_F(DesignerEditorsTest, ParamsWithKeysTheConnectionDoesNotTakeAreRefusedNamingThem) {
  const QString before = QStringLiteral("ASHOST=sapdemo SYSNR=00");
  const QString typed = QString::fromUtf8(
      "ASHOST=x GWHOST=\"a\\b\" FOO=bar LANG=DE TRACE=1 SAPROUTER=\"/H/a b/S/3299\" SNC_QOP=9 X=\u65e5\u672c");
  const QString taken = QStringLiteral("ASHOST=x GWHOST=\"a\\b\" LANG=DE RFC_TRACE=1 TRACE=1 SNC_QOP=9");
  designer_.Open(TextForm());
  gui_->errors.clear();
  QWidget* host = designer_.Host(QStringLiteral("Connection1"));
  auto* connection = ComponentOf<TKavrelvClientConnectionQM>(host);
  ASSERT_NE(connection, nullptr);
  auto type = [this, host](const QString& text) {
    QLineEdit* edit = designer_.EditText(host, QStringLiteral("Params"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), {});
    ASSERT_EQ(edit->text(), text);
    ASSERT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
  };

  type(before);
  ASSERT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
  const QString shown = host->property("Params").toString();

  type(typed);
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_EQ(gui_->errors[0],
            QStringLiteral("Connection1.Params: The connection string is not taken: the connection parameters do not "
                           "take the keys FOO, TRACE, SAPROUTER, X. A trace is asked for with RFC_TRACE=1, which also "
                           "gives TRACE. The text that was not taken: '") +
                typed + QLatin1Char('\''));
  EXPECT_EQ(host->property("Params").toString(), shown);
  EXPECT_EQ(designer_.EditText(host, QStringLiteral("Params"))->text(), shown);
  EXPECT_EQ(connection->Params()->Value(u"ASHOST"), u"sapdemo");
  EXPECT_EQ(connection->Params()->Value(u"LANG"), u"");
  EXPECT_FALSE(designer_.Saved().contains(QStringLiteral("LANG=DE")));

  // The same pairs without the keys the parameters do not take, TRACE as
  // the copy of RFC_TRACE that a built connection string carries.
  gui_->errors.clear();
  type(taken);
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
  EXPECT_EQ(connection->Params()->Value(u"GWHOST"), u"a\\b");
  EXPECT_EQ(connection->Params()->Value(u"SNC_QOP"), u"9");
  EXPECT_TRUE(connection->Params()->RFC_TRACE());
  EXPECT_TRUE(designer_.Saved().contains(QStringLiteral("LANG=DE ASHOST=x GWHOST=a\\b SNC_QOP=9 RFC_TRACE=1 TRACE=1")))
      << designer_.Saved().toStdString();
}

// A reference to a component that is not on the form, or not of the kind
// the property needs, is taken but warned about, once its typing is
// finished.
TEST_F(DesignerEditorsTest, AReferenceThatFitsNoComponentIsWarnedAbout) {
  const QString form = test::UiText(QStringLiteral(
      "<widget class=\"kavrel::designer::TableHost\" name=\"Table1\">"
      " <property name=\"Func\"><string>Function1</string></property></widget>"
      "<widget class=\"kavrel::designer::ClientConnectionHost\" name=\"Connection1\"/>"
      "<widget class=\"kavrel::designer::FunctionHost\" name=\"Function1\"/>"));
  struct Case {
    const char* typed;
    const char* warning;  // "" when none
  };
  const Case cases[] = {
      {"NoSuchFunction", "Table1.Func: there is no component named 'NoSuchFunction' on this form."},
      {"Connection1", "Table1.Func: 'Connection1' is a TKavrelvClientConnectionQM, not a TKavrelvFunctionQM."},
      {"Function1", ""},
  };
  // The form names Function1 before it is made: opening it warns of
  // nothing.
  designer_.Open(form);
  EXPECT_TRUE(gui_->questions.isEmpty()) << gui_->questions.join('\n').toStdString();
  QWidget* table = designer_.Host(QStringLiteral("Table1"));
  auto* dataset = ComponentOf<TKavrelvTableQM>(table);
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(dataset->Func(), ComponentOf<TKavrelvFunctionQM>(designer_.Host(QStringLiteral("Function1"))));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gui_->questions.clear();
    gui_->answers = {gui::Answer::Ok};
    QLineEdit* edit = designer_.EditText(table, QStringLiteral("Func"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QLatin1String(c.typed));
    EXPECT_TRUE(gui_->questions.isEmpty()) << gui_->questions.join('\n').toStdString();
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    const QStringList expected =
        *c.warning ? QStringList{QStringLiteral("Func|") + QLatin1String(c.warning)} : QStringList{};
    EXPECT_EQ(gui_->questions, expected);
    EXPECT_EQ(table->property("Func").toString(), QLatin1String(c.typed));  // taken all the same
  }

  // Set otherwise (a paste, an undo): warned at once.
  gui_->questions.clear();
  gui_->answers = {gui::Answer::Ok};
  designer_.Form()->cursor()->setWidgetProperty(table, QStringLiteral("Func"), QStringLiteral("Gone1"));
  EXPECT_EQ(gui_->questions,
            QStringList{QStringLiteral("Func|Table1.Func: there is no component named 'Gone1' on this form.")});
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kavrel
