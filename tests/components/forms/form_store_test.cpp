// The form store: what a written form holds (defaults absent, no PASSWD),
// round trips of every kind of property, reading in document order
// ("Connected" and Active), references in any order, connection
// components loaded first, and forms that cannot be read.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <climits>
#include <memory>

#include "component_fixture.h"
#include "hostile_connection_strings.h"
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/qmKavrelvClient.h"

namespace kavrel {
namespace {

// A component that stands in for the function components: a reference to
// its connection, a Prepared value applied in loaded() that needs the
// connection open, and one property of each kind the form store handles.
class TTestFunctionQM : public Component {
  Q_OBJECT
 public:
  enum Kind { kdIn = 1, kdOut = 2 };
  Q_DECLARE_FLAGS(Kinds, Kind)
  Q_FLAG(Kinds)
  // A fixed underlying type: a test may hold a number no key names.
  enum Mode : int { mdFirst, mdSecond };
  Q_ENUM(Mode)

  Q_PROPERTY(QString ObjName MEMBER obj_name)
  Q_PROPERTY(bool Prepared READ Prepared WRITE SetPrepared)
  Q_PROPERTY(kavrel::TKavrelvClientConnectionQM* Connection MEMBER connection)
  Q_PROPERTY(Kinds ParamKinds READ ParamKinds WRITE SetParamKinds)
  Q_PROPERTY(Mode Mode MEMBER mode)
  Q_PROPERTY(int RowCount MEMBER row_count)
  Q_PROPERTY(QStringList Select MEMBER select)
  Q_PROPERTY(kavrel::DataFormatProperties* DataFormat READ DataFormat)
  Q_CLASSINFO("Kavrel.Default.ParamKinds", "[\"kdIn\",\"kdOut\"]")
  Q_CLASSINFO("Kavrel.Default.Mode", "\"mdFirst\"")

  explicit TTestFunctionQM(QObject* owner = nullptr) : Component(owner), format_props_(new DataFormatProperties(this)) {
    format_props_->SetFormat(&format_);
  }

  Kinds ParamKinds() const { return kinds; }
  void SetParamKinds(Kinds value) { kinds = value; }
  bool Prepared() const { return prepared_; }
  void SetPrepared(bool value) {
    if (IsReading()) {
      streamed_prepared_ = value;
      return;
    }
    if (value && !(connection && connection->Active()))
      throw EKavrelExceptionQM(u"The connection of the test function is not open.");
    prepared_ = value;
  }
  DataFormatProperties* DataFormat() const { return format_props_; }
  void loaded() override {
    Component::loaded();
    loaded_order().append(objectName());
    SetPrepared(streamed_prepared_);
  }
  static QStringList& loaded_order() {
    static QStringList order;
    return order;
  }

  QString obj_name;
  TKavrelvClientConnectionQM* connection = nullptr;
  Kinds kinds = Kinds(kdIn | kdOut);
  enum Mode mode = mdFirst;
  int row_count = 0;
  QStringList select;

 private:
  bool prepared_ = false;
  bool streamed_prepared_ = false;
  TKavrelDataFormatQM format_;
  DataFormatProperties* format_props_;
};

KAVREL_REGISTER_COMPONENT(TTestFunctionQM);

QJsonObject PropertiesOf(const QByteArray& form, int index) {
  return QJsonDocument::fromJson(form)[QStringLiteral("components")][index][QStringLiteral("properties")].toObject();
}

QByteArray Form(const QString& components) {
  return QStringLiteral(R"({"format": "Kavrel form", "version": 1, "components": [%1]})").arg(components).toUtf8();
}

QString Connection(const QString& name, const QString& properties) {
  return QStringLiteral(R"({"class": "TKavrelvClientConnectionQM", "name": "%1", "properties": {%2}})")
      .arg(name, properties);
}

QString Function(const QString& name, const QString& properties) {
  return QStringLiteral(R"({"class": "TTestFunctionQM", "name": "%1", "properties": {%2}})").arg(name, properties);
}

// The message a refused form is refused with ("loaded" when it is not),
// checking that the refusal leaves no component behind.
QString Refusal(const QByteArray& form) {
  QObject owner;
  forms::FormStore store(&owner);
  QString message = QStringLiteral("loaded");
  try {
    store.load(form);
  } catch (const EKavrelExceptionQM& e) {
    message = QString::fromStdU16String(e.Message());
  }
  EXPECT_TRUE(owner.children().isEmpty());
  return message;
}

class FormStoreTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    test::ComponentTest::SetUp();
    TTestFunctionQM::loaded_order().clear();
  }
  QList<Component*> Load(const QByteArray& form) {
    forms::FormStore store(&owner_);
    QList<Component*> loaded = store.load(form);
    store.finishLoading();
    return loaded;
  }
  template <class T>
  T* Find(const char* name) {
    return owner_.findChild<T*>(QLatin1String(name));
  }

  QObject owner_;
};

TEST_F(FormStoreTest, FreshComponentsWriteNoPropertyAtAll) {
  TKavrelvClientConnectionQM connection(&owner_);
  TTestFunctionQM function(&owner_);
  const QByteArray form = forms::FormStore::write({&connection, &function});
  EXPECT_TRUE(PropertiesOf(form, 0).isEmpty()) << form.toStdString();
  // Prepared has no default and is always written, as every Boolean.
  EXPECT_EQ(PropertiesOf(form, 1), (QJsonObject{{"Prepared", false}, {"RowCount", 0}})) << form.toStdString();
}

TEST_F(FormStoreTest, EveryKindOfPropertyRoundTrips) {
  struct Case {
    const char* what;
    std::function<void(TKavrelvClientConnectionQM&, TTestFunctionQM&)> set;
    QJsonObject connection_props, function_props;
  };
  const Case cases[] = {
      {"texts and Booleans",
       [](auto& c, auto& f) {
         c.SetAliasName("Demo");
         c.SetLoginPrompt(false);
         f.obj_name = "Z_KV_ECHO";
       },
       {{"AliasName", "Demo"}, {"LoginPrompt", false}},
       {{"ObjName", "Z_KV_ECHO"}, {"Prepared", false}, {"RowCount", 0}}},
      {"enumerations, sets, numbers and text lists",
       [](auto& c, auto& f) {
         c.SetWaitCursor(Qt::BusyCursor);
         f.kinds = TTestFunctionQM::kdOut;
         f.mode = TTestFunctionQM::mdSecond;
         f.row_count = 7;
         f.select = QStringList{"MANDT", "NAME"};
       },
       {{"WaitCursor", "BusyCursor"}},
       {{"Prepared", false},
        {"ParamKinds", QJsonArray{"kdOut"}},
        {"Mode", "mdSecond"},
        {"RowCount", 7},
        {"Select", QJsonArray{"MANDT", "NAME"}}}},
      {"nested objects hold only what is set",
       [](auto& c, auto& f) {
         c.Params()->SetConnectionString(u"ASHOST=sapdemo SYSNR=00");
         c.Params()->DataFormat()->SetBytesPerChar(bcTwo);
         f.DataFormat()->SetIntType(DataFormatProperties::itBigEndian);
       },
       {{"Params", QJsonObject{{"ConnectionString", "ASHOST=sapdemo SYSNR=00"},
                              {"DataFormat", QJsonObject{{"BytesPerChar", "bcTwo"}}}}}},
       {{"Prepared", false}, {"RowCount", 0}, {"DataFormat", QJsonObject{{"IntType", "itBigEndian"}}}}},
      {"an alias file other than the default one",
       [this](auto& c, auto&) { c.SetAliasFileName(QString::fromStdString((dir_ / "other.ini").string())); },
       {{"AliasFileName", QString::fromStdString((dir_ / "other.ini").string())}},
       {{"Prepared", false}, {"RowCount", 0}}},
      {"texts that start with U+FEFF, which is no byte order mark there",
       [](auto&, auto& f) {
         f.obj_name = QStringLiteral(u"\uFEFFZ_KV_ECHO");
         f.select = QStringList{QStringLiteral(u"\uFEFF"), QStringLiteral(u"A\uFEFF")};
       },
       {},
       {{"ObjName", QStringLiteral(u"\uFEFFZ_KV_ECHO")},
        {"Prepared", false},
        {"RowCount", 0},
        {"Select", QJsonArray{QStringLiteral(u"\uFEFF"), QStringLiteral(u"A\uFEFF")}}}},
      {"a reference by name",
       [](auto& c, auto& f) { f.connection = &c; },
       {},
       {{"Prepared", false}, {"RowCount", 0}, {"Connection", "Conn"}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    QByteArray form;
    {
      QObject source;
      auto* c = new TKavrelvClientConnectionQM(&source);
      c->setObjectName("Conn");
      auto* f = new TTestFunctionQM(&source);
      f->setObjectName("Func");
      tc.set(*c, *f);
      form = forms::FormStore::writeChildren(&source);
    }
    EXPECT_EQ(PropertiesOf(form, 0), tc.connection_props) << form.toStdString();
    EXPECT_EQ(PropertiesOf(form, 1), tc.function_props) << form.toStdString();
    QObject target;
    forms::FormStore store(&target);
    store.load(form);
    store.finishLoading();
    EXPECT_EQ(forms::FormStore::writeChildren(&target), form);
  }
}

TEST_F(FormStoreTest, APasswordIsNeverWrittenButOneReadFromAFormApplies) {
  TKavrelvClientConnectionQM connection(&owner_);
  connection.setObjectName("Conn");
  connection.ParamsProperties()->SetConnectionString(test::DemoParams());
  // A second password pair is refused, never kept beside the first.
  EXPECT_THROW(connection.ParamsProperties()->SetConnectionString(test::DemoParams() + " passwd=SECOND"),
               EKavrelExceptionQM);
  const QByteArray form = forms::FormStore::write({&connection});
  EXPECT_FALSE(form.contains("PASSWD")) << form.toStdString();
  EXPECT_FALSE(form.contains("SECOND")) << form.toStdString();
  EXPECT_FALSE(form.contains(QString::fromUtf16(RFCSIM_DEMO_PASSWORD).toUtf8()));
  EXPECT_TRUE(form.contains("USER=DEMO"));
  // The component itself keeps it.
  EXPECT_EQ(connection.Params()->PASSWD(), RFCSIM_DEMO_PASSWORD);

  QObject other;
  forms::FormStore store(&other);
  store.load(Form(Connection("Old", QStringLiteral(R"("Params": {"ConnectionString": "%1"}, "Active": true)")
                                        .arg(test::DemoParams()))));
  store.finishLoading();
  auto* old = other.findChild<TKavrelvClientConnectionQM*>("Old");
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->Active());
}

// A double quote never closed would carry the PASSWD pair into another
// value, past the writer that leaves PASSWD out: such a string is refused,
// whether it comes from a form or is set on the component, and the form
// written afterwards holds no password.
// The same holds for a PASSWD key that quotes put inside another item.
TEST_F(FormStoreTest, AConnectionStringWithAnUnclosedQuoteIsRefused) {
  const QByteArray password = QString::fromUtf16(test::kHostilePassword.data(), test::kHostilePassword.size()).toUtf8();
  std::vector<std::u16string_view> texts(std::begin(test::kUnclosedQuoteConnectionStrings),
                                         std::end(test::kUnclosedQuoteConnectionStrings));
  texts.insert(texts.end(), std::begin(test::kPasswordInsideConnectionStrings),
               std::end(test::kPasswordInsideConnectionStrings));
  for (const std::u16string_view text : texts) {
    const QString connection_string = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    SCOPED_TRACE(connection_string.toStdString());
    const QJsonObject entry{{"class", "TKavrelvClientConnectionQM"},
                            {"name", "C"},
                            {"properties", QJsonObject{{"Params", QJsonObject{{"ConnectionString", connection_string}}}}}};
    QObject owner;
    forms::FormStore store(&owner);
    try {
      store.load(QJsonDocument(QJsonObject{{"version", 1}, {"components", QJsonArray{entry}}}).toJson());
      ADD_FAILURE() << "loaded";
    } catch (const EKavrelExceptionQM& e) {
      const QString message = QString::fromStdU16String(e.Message());
      EXPECT_TRUE(message.startsWith("C.Params.ConnectionString: ")) << message.toStdString();
      EXPECT_FALSE(message.toUtf8().contains(password)) << message.toStdString();
    }
    EXPECT_TRUE(owner.children().isEmpty());

    TKavrelvClientConnectionQM set(&owner_);
    set.setObjectName("Set");
    set.ParamsProperties()->SetConnectionString(test::DemoParams());
    EXPECT_THROW(set.ParamsProperties()->SetConnectionString(connection_string), EKavrelExceptionQM);
    const QByteArray form = forms::FormStore::write({&set});
    EXPECT_FALSE(form.contains(password)) << form.toStdString();
    EXPECT_TRUE(form.contains("USER=DEMO")) << "the parameters stay as they were";
  }
}

// A key the connection parameters do not take would be dropped from the
// connection and from every form written afterwards, and of a key given
// twice the alias keeps the first value: a form that holds either is
// refused, naming the key, and so is setting it on the component.
TEST_F(FormStoreTest, AConnectionStringWithAKeyTheConnectionDoesNotTakeIsRefused) {
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {"ASHOST=sapdemo SYSNR=00 SAPROUTER=/H/r/S/3299",
       "C.Params.ConnectionString: The connection string is not taken: the connection parameters do not take the "
       "key SAPROUTER."},
      {"ASHOST=sapdemo SYSNR=00 Ashost=other",
       "C.Params.ConnectionString: The connection string is not taken: the key ASHOST is given more than once. Each "
       "key is given once."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const QString connection_string = QString::fromUtf8(c.params);
    const QJsonObject entry{
        {"class", "TKavrelvClientConnectionQM"},
        {"name", "C"},
        {"properties", QJsonObject{{"Params", QJsonObject{{"ConnectionString", connection_string}}}}}};
    QObject owner;
    forms::FormStore store(&owner);
    try {
      store.load(QJsonDocument(QJsonObject{{"version", 1}, {"components", QJsonArray{entry}}}).toJson());
      ADD_FAILURE() << "loaded";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(QString::fromStdU16String(e.Message()), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(owner.children().isEmpty());

    TKavrelvClientConnectionQM set(&owner_);
    set.ParamsProperties()->SetConnectionString(test::DemoParams());
    EXPECT_THROW(set.ParamsProperties()->SetConnectionString(connection_string), EKavrelExceptionQM);
    EXPECT_EQ(set.Params()->ASHOST(), u"sapdemo");
    EXPECT_TRUE(forms::FormStore::write({&set}).contains("USER=DEMO")) << "the parameters stay as they were";
  }
}

// A connection string of thousands of keys the connection does not take is
// refused in a message that names the first ones and counts the others.
TEST_F(FormStoreTest, ThousandsOfKeysTheConnectionDoesNotTakeAreNamedShort) {
  QString connection_string = QStringLiteral("ASHOST=sapdemo");
  for (int i = 0; i < 5000; ++i) connection_string += QStringLiteral(" K%1=1").arg(i);
  TKavrelvClientConnectionQM set(&owner_);
  try {
    set.ParamsProperties()->SetConnectionString(connection_string);
    ADD_FAILURE() << "taken";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(QString::fromStdU16String(e.Message()),
              QStringLiteral("The connection string is not taken: the connection parameters do not take the keys "
                             "K0, K1, K2, K3, K4, K5, K6, K7, K8, K9 and 4990 more."));
  }
}

// The older "Connected" and Active: applied once loading has finished, the
// value read last wins.
TEST_F(FormStoreTest, ConnectedAndActiveInEitherOrderEndWithTheLastOne) {
  struct Case {
    const char* properties;
    bool active;
  } cases[] = {
      {R"("Connected": true)", true},
      {R"("Connected": true, "Active": false)", false},
      {R"("Active": false, "Connected": true)", true},
      {R"("Active": true, "Connected": false)", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.properties);
    QObject owner;
    forms::FormStore store(&owner);
    const QString params = QStringLiteral(R"("Params": {"ConnectionString": "%1"}, )").arg(test::DemoParams());
    auto* c = qobject_cast<TKavrelvClientConnectionQM*>(
        store.load(Form(Connection("Conn", params + QLatin1String(tc.properties)))).at(0));
    EXPECT_FALSE(c->Active()) << "opened while loading";
    store.finishLoading();
    EXPECT_EQ(c->Active(), tc.active);
    // Written again, the form holds Active only, never "Connected".
    EXPECT_FALSE(forms::FormStore::write({c}).contains("Connected"));
  }
}

// A function stored before its connection still prepares: connections are
// loaded first, and references point forwards as well as backwards.
TEST_F(FormStoreTest, ReferencesInAnyOrderAndConnectionsLoadedFirst) {
  const QString conn =
      Connection("Conn", QStringLiteral(R"("Params": {"ConnectionString": "%1"}, "Active": true)").arg(test::DemoParams()));
  const QString func = Function("Func", R"("Connection": "conn", "Prepared": true)");
  for (const QString& components : {func + "," + conn, conn + "," + func}) {
    SCOPED_TRACE(components.toStdString());
    QObject owner;
    TTestFunctionQM::loaded_order().clear();
    forms::FormStore store(&owner);
    const QList<Component*> loaded = store.load(Form(components));
    auto* f = owner.findChild<TTestFunctionQM*>("Func");
    auto* c = owner.findChild<TKavrelvClientConnectionQM*>("Conn");
    ASSERT_TRUE(f && c);
    EXPECT_EQ(f->connection, c);
    EXPECT_TRUE(f->IsLoading() && c->IsLoading());
    store.finishLoading();
    EXPECT_TRUE(c->Active());
    EXPECT_TRUE(f->Prepared());
    EXPECT_EQ(TTestFunctionQM::loaded_order(), QStringList{"Func"});
    EXPECT_FALSE(f->IsLoading() || c->IsLoading());
  }
}

// Handlers connected between the two phases are in place when loaded()
// opens the connection.
TEST_F(FormStoreTest, HandlersConnectedBetweenThePhasesSeeTheOpening) {
  forms::FormStore store(&owner_);
  store.load(Form(
      Connection("Conn", QStringLiteral(R"("Params": {"ConnectionString": "%1"}, "Active": true)").arg(test::DemoParams()))));
  int connects = 0;
  Find<TKavrelvClientConnectionQM>("Conn")->SetAfterConnect([&](QObject*) { ++connects; });
  store.finishLoading();
  EXPECT_EQ(connects, 1);
}

TEST_F(FormStoreTest, AFormThatCannotBeReadLeavesNothingBehind) {
  struct Case {
    QByteArray form;
    const char* message;
  } cases[] = {
      {"{\"components\": [", "The form is not valid JSON"},
      {Form(R"({"class": "TNoSuchQM", "name": "X"})"), "X: the class TNoSuchQM is unknown."},
      {Form(Function("F", R"("NoSuchProperty": 1)")), "F.NoSuchProperty: there is no such property."},
      {Form(Function("F", R"("RowCount": "seven")")), "F.RowCount: a whole number expected."},
      {Form(Function("F", R"("Mode": "mdThird")")), "F.Mode: 'mdThird' is no value of Mode."},
      {Form(Function("F", R"("Connection": "Nobody")")), "F.Connection: there is no component named 'Nobody'."},
      {Form(Function("F", "") + "," + Function("G", R"("Connection": "F")")), "G.Connection: 'F' is no"},
      {Form(Function("F", "") + "," + Function("f", "")), "f: a component of this name exists already."},
      {Form(Connection("C", R"("Params": {"DataFormat": {"IntType": "itMiddleEndian"}})")),
       "C.Params.DataFormat.IntType: 'itMiddleEndian' is no value of IntType."},
      {Form(Function("F", R"("Mode": 250)")), "F.Mode: '250' is no value of Mode."},
      {Form(Function("F", R"("Mode": 1.5)")), "F.Mode: '1.5' is no value of Mode."},
      {Form(Function("F", R"("Mode": 1e300)")), "F.Mode: '1e300' is no value of Mode."},
      {Form(Function("F", R"("ParamKinds": 8)")), "F.ParamKinds: '8' is no value of Kinds."},
      {Form(Function("F", R"("ParamKinds": ["kdIn", 4])")), "F.ParamKinds: '4' is no value of Kinds."},
      {Form(Connection("C", R"("Params": {"DataFormat": {"MapBCDToType": 250}})")),
       "C.Params.DataFormat.MapBCDToType: '250' is no value of MapBCDToType."},
      {Form(Function("F", R"("RowCount": 1e300)")), "F.RowCount: 1e300 is out of the range of int."},
      {Form(Function("F", R"("RowCount": 4294967297)")), "F.RowCount: 4294967297 is out of the range of int."},
      {Form(Function("F", R"("RowCount": -2147483649)")), "F.RowCount: -2147483649 is out of the range of int."},
      {Form(Function("F", R"("RowCount": 2147483648)")), "F.RowCount: 2147483648 is out of the range of int."},
      {R"({"version": 2, "components": []})", "The form was written by a newer version (2)."},
      {R"({"version": 1e10, "components": []})", "The form was written by a newer version (1e10)."},
      {R"({"version": "2", "components": []})", "The form's version \"2\" is not valid."},
      {R"({"version": 2.5, "components": []})", "The form's version 2.5 is not valid."},
      {R"({"version": -1, "components": []})", "The form's version -1 is not valid."},
      {R"({"version": [1], "components": []})", "The form's version (not a number) is not valid."},
      {R"({"format": "Other form", "version": 1, "components": []})",
       "The form's format \"Other form\" is not \"Kavrel form\": this is no Kavrel form."},
      {R"({"format": 7, "version": 1, "components": []})",
       "The form's format (not a text) is not \"Kavrel form\": this is no Kavrel form."},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.form.toStdString());
    const QString message = Refusal(tc.form);
    EXPECT_TRUE(message.contains(QLatin1String(tc.message))) << message.toStdString();
  }
}

// What Qt's JSON reader takes without a word: a key given twice in one
// object (Qt keeps one of them, so "class" given twice made another
// component than the one read last) and control characters in keys and
// names (a U+0000 cuts a property name, an enumeration key or a message
// short). Each is refused with its offset in the form, counted in bytes
// from the form's start, and the key or name.
TEST_F(FormStoreTest, AKeyGivenTwiceOrANameWithAControlCharacterIsRefused) {
  const QByteArray bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    QByteArray form;
    // The message; %1 and %2 are the offsets of the first and the second
    // `marker` in the form, found without regard to case (a name: %1 only).
    const char* message;
    QByteArray marker;
  } cases[] = {
      {"a key twice at the top", R"({"version": 1, "components": [], "version": 2})",
       R"(The form gives the key "version" twice in one object (at offsets %1 and %2).)", R"("version")"},
      {"class twice in a component", Form(R"({"class":"TTestFunctionQM","class":"TKavrelvClientConnectionQM","name":"F"})"),
       R"(The form gives the key "class" twice in one object (at offsets %1 and %2).)", R"("class")"},
      {"a property twice", Form(Function("F", R"("RowCount": 1, "RowCount": 2)")),
       R"(The form gives the key "RowCount" twice in one object (at offsets %1 and %2).)", R"("RowCount")"},
      {"a key twice in a nested object",
       Form(Connection("C", R"("Params": {"DataFormat": {"IntType": "itBigEndian", "IntType": "itLittleEndian"}})")),
       R"(The form gives the key "IntType" twice in one object (at offsets %1 and %2).)", R"("IntType")"},
      {"a key twice, once written with an escape", Form(R"({"class":"TTestFunctionQM","name":"F","n\u0061me":"G"})"),
       R"(The form gives the key "name" twice in one object (at offsets %1 and %2).)", R"("n)"},
      {"offsets count a byte order mark", bom + R"({"components": [], "components": []})",
       R"(The form gives the key "components" twice in one object (at offsets %1 and %2).)", R"("components")"},
      // Names are read without regard to case: a key in another case is
      // the same key again (the message names it as given the second time).
      {"a key in another case at the top", R"({"components": [], "Components": []})",
       R"(The form gives the key "Components" twice in one object (at offsets %1 and %2).)", R"("components")"},
      {"class and CLASS", Form(R"({"class":"TTestFunctionQM","CLASS":"TKavrelvClientConnectionQM","name":"F"})"),
       R"(The form gives the key "CLASS" twice in one object (at offsets %1 and %2).)", R"("class")"},
      {"name and NAME", Form(R"({"class":"TTestFunctionQM","name":"F","NAME":"G"})"),
       R"(The form gives the key "NAME" twice in one object (at offsets %1 and %2).)", R"("name")"},
      {"properties and Properties",
       Form(R"({"class":"TTestFunctionQM","name":"F","properties":{"RowCount":1},"Properties":{"RowCount":2}})"),
       R"(The form gives the key "Properties" twice in one object (at offsets %1 and %2).)", R"("properties")"},
      {"a property in another case", Form(Function("F", R"("ObjName": "X", "objname": "Y")")),
       R"(The form gives the key "objname" twice in one object (at offsets %1 and %2).)", R"("objname")"},
      {"a key in another case in a nested object",
       Form(Connection("C", R"("Params": {"DataFormat": {"IntType": "itBigEndian", "INTTYPE": "itLittleEndian"}})")),
       R"(The form gives the key "INTTYPE" twice in one object (at offsets %1 and %2).)", R"("inttype")"},
      {"U+0000 in a property key", Form(Function("F", R"("RowCount\u0000x": 5)")),
       R"(The form's key "RowCount\x00x" at offset %1 holds a control character (U+0000).)", R"("RowCount)"},
      {"U+0000 in a name", Form(Function(R"(A\u0000B)", "")),
       R"(Component 1: the name "A\x00B" at offset %1 holds a control character (U+0000).)", R"("A\u)"},
      {"U+0001 in a name", Form(Function("F", "") + "," + Function(R"(\u0001)", "")),
       R"(Component 2: the name "\x01" at offset %1 holds a control character (U+0001).)", R"("\u0001")"},
      {"U+001F in a name", Form(Function(R"(F\u001f)", "")),
       R"(Component 1: the name "F\x1f" at offset %1 holds a control character (U+001F).)", R"("F\u)"},
      {"U+007F (DEL, as written) in a name", Form(Function("F\x7f", "")),
       R"(Component 1: the name "F\x7f" at offset %1 holds a control character (U+007F).)", "\"F\x7f"},
      {"U+0085 (a C1 control) in a name", Form(Function(R"(F\u0085)", "")),
       R"(Component 1: the name "F\u0085" at offset %1 holds a control character (U+0085).)", R"("F\u)"},
      {"an enumeration key followed by U+0000", Form(Function("F", R"("Mode": "mdSecond\u0000x")")),
       R"(F.Mode: 'mdSecond\x00x' is no value of Mode.)", {}},
      {"a long enumeration key with U+0000, quoted once by its first characters and its length",
       Form(Function("F", R"("Mode": "mdSecond\u0000xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")")),
       R"(F.Mode: 'mdSecond\x00xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (59 characters) is no value of Mode.)", {}},
      {"a reference with a control character", Form(Function("F", R"("Connection": "C\u0000")")),
       R"(F.Connection: there is no component named 'C\x00'.)", {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    QString expected = QString::fromUtf8(tc.message);
    if (!tc.marker.isEmpty()) {
      const QByteArray form = tc.form.toLower();
      const qsizetype first = form.indexOf(tc.marker.toLower());
      const qsizetype second = form.indexOf(tc.marker.toLower(), first + 1);
      ASSERT_GE(first, 0);
      expected = expected.contains(QLatin1String("%2")) ? expected.arg(first).arg(second) : expected.arg(first);
    }
    EXPECT_EQ(Refusal(tc.form), expected);
  }

  // The same keys in different objects, and names with characters that
  // are no control characters, load.
  const QList<Component*> loaded = Load(
      Form(Connection("C", R"("Params": {"DataFormat": {"IntType": "itBigEndian"}}, "LoginPrompt": false)") + "," +
           Function("F", R"("RowCount": 1, "DataFormat": {"IntType": "itBigEndian"})") + "," +
           Function(QStringLiteral(u"G\u00a0\u00e4\U0001F600"), R"("RowCount": 2)")));
  ASSERT_EQ(loaded.size(), 3);
  EXPECT_EQ(Find<TTestFunctionQM>("F")->row_count, 1);
  EXPECT_EQ(loaded[2]->objectName(), QStringLiteral(u"G\u00a0\u00e4\U0001F600"));
}

// Values at the edges of their types, and a form that starts with a byte
// order mark, load.
TEST_F(FormStoreTest, BoundaryNumbersAndAByteOrderMarkLoad) {
  const QList<Component*> loaded =
      Load("\xEF\xBB\xBF" + Form(Function("F", R"("RowCount": -2147483648, "Mode": 1, "ParamKinds": 3)") + "," +
                                 Function("G", R"("RowCount": 2147483647, "ParamKinds": ["kdOut"])") + "," +
                                 // Inside the form, U+FEFF is a character of a name.
                                 Function(QStringLiteral(u"\uFEFFH"), {})));
  ASSERT_EQ(loaded.size(), 3);
  EXPECT_EQ(loaded[2]->objectName(), QStringLiteral(u"\uFEFFH"));
  EXPECT_EQ(Find<TTestFunctionQM>("F")->row_count, INT_MIN);
  EXPECT_EQ(Find<TTestFunctionQM>("F")->mode, TTestFunctionQM::mdSecond);
  EXPECT_EQ(Find<TTestFunctionQM>("G")->row_count, INT_MAX);
  EXPECT_EQ(Find<TTestFunctionQM>("G")->kinds, TTestFunctionQM::Kinds(TTestFunctionQM::kdOut));
}

// A value no key names is refused when writing, naming the component and
// the property: the store never writes a form it cannot read back.
TEST_F(FormStoreTest, AValueAFormCannotHoldIsRefusedWhenWriting) {
  struct Case {
    const char* property;
    int value;
    const char* message;
  } cases[] = {
      {"Mode", 250, "F.Mode: '250' is no value of Mode."},
      {"ParamKinds", 9, "F.ParamKinds: '9' is no value of Kinds."},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.property);
    TTestFunctionQM subject(&owner_);
    subject.setObjectName("F");
    ASSERT_TRUE(subject.setProperty(tc.property, tc.value));
    try {
      forms::FormStore::write({&subject});
      ADD_FAILURE() << "written";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(QString::fromStdU16String(e.Message()), QLatin1String(tc.message));
    }
  }
}

// Loading refuses a second component of a name in any letter case, so
// writing refuses it too (naming both) instead of writing a form that
// cannot be read back. Nameless components may be many.
TEST_F(FormStoreTest, NamesThatLoadingWouldTakeForOneAreRefusedWhenWriting) {
  struct Case {
    QStringList names;
    const char* message;  // null: written, and the form loads
  } cases[] = {
      {{"Conn", "conn"}, "The components Conn and conn have the same name (letter case aside); a form holds "
                         "one component of a name."},
      {{"F", "G", "F"}, "The components F and F have the same name"},
      {{"\u00c4rger", "\u00e4RGER"}, "have the same name"},
      {{"A", QStringLiteral(u"B\u0000C")},
       "The component name \"B\\x00C\" holds a control character (U+0000); a form holds no such name."},
      {{QStringLiteral(u"\u007f")}, "The component name \"\\x7f\" holds a control character (U+007F)"},
      {{"Conn", "Conn2", "", ""}, nullptr},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.names.join(',').toStdString());
    QObject owner;
    QList<Component*> components;
    for (const QString& name : tc.names) {
      auto* f = new TTestFunctionQM(&owner);
      f->setObjectName(name);
      components << f;
    }
    if (!tc.message) {
      QObject target;
      forms::FormStore store(&target);
      EXPECT_EQ(store.load(forms::FormStore::write(components)).size(), components.size());
      continue;
    }
    for (const bool children : {false, true}) {
      try {
        if (children) {
          forms::FormStore::writeChildren(&owner);
        } else {
          forms::FormStore::write(components);
        }
        ADD_FAILURE() << "written";
      } catch (const EKavrelExceptionQM& e) {
        EXPECT_TRUE(QString::fromStdU16String(e.Message()).contains(QLatin1String(tc.message)))
            << QString::fromStdU16String(e.Message()).toStdString();
      }
    }
  }
}

// A loaded() that fails does not keep the others loading; the first
// failure is raised, named after its component, once every component has
// run its step.
TEST_F(FormStoreTest, FinishLoadingRunsEveryStepAndRaisesTheFirstFailure) {
  forms::FormStore store(&owner_);
  store.load(Form(Function("A", R"("Prepared": true)") + "," + Function("B", "")));
  try {
    store.finishLoading();
    ADD_FAILURE() << "no failure";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"A: The connection of the test function is not open.");
  }
  EXPECT_EQ(TTestFunctionQM::loaded_order(), (QStringList{"A", "B"}));
  EXPECT_FALSE(Find<TTestFunctionQM>("A")->IsLoading());
}

}  // namespace
}  // namespace kavrel

#include "form_store_test.moc"
