// The form store on arbitrary bytes, over a component of the target's own
// with a property of every kind the store handles (the Qt component
// classes are not part of the fuzz build; the nested Params and DataFormat
// are the real ones, over engine objects). A load either fails with the
// store's error, leaving nothing behind, or its components write a form
// that loads again and is written the same: the store never writes a form
// it cannot read back, and never writes a password.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "kavrel/client/alias.h"
#include "kavrel/components/form_store.h"
#include "kavrel/components/persistents.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/types/data_format.h"

namespace kavrel {

class TFuzzComponentQM : public Component {
  Q_OBJECT
 public:
  enum Kind { kdIn = 1, kdOut = 2, kdTables = 4 };
  Q_DECLARE_FLAGS(Kinds, Kind)
  Q_FLAG(Kinds)
  enum Mode { mdFirst, mdSecond, mdThird };
  Q_ENUM(Mode)

  Q_PROPERTY(bool Active MEMBER active)
  Q_PROPERTY(int RowCount MEMBER row_count)
  Q_PROPERTY(uint Limit MEMBER limit)
  Q_PROPERTY(short Width MEMBER width)
  Q_PROPERTY(QString Text MEMBER text)
  Q_PROPERTY(QStringList Select MEMBER select)
  Q_PROPERTY(Mode Mode READ GetMode WRITE SetMode)
  Q_PROPERTY(Kinds ParamKinds READ GetKinds WRITE SetKinds)
  Q_PROPERTY(kavrel::TFuzzComponentQM* Partner MEMBER partner)
  Q_PROPERTY(kavrel::AliasProperties* Params READ Params)
  Q_CLASSINFO("Kavrel.Default.Mode", "\"mdFirst\"")

  explicit TFuzzComponentQM(QObject* owner = nullptr)
      : Component(owner), alias_(std::make_unique<TKavrelAliasQM>()), params_(new AliasProperties(this)) {
    params_->SetAlias(alias_.get());
  }

  // The setters check what they get: a value outside the enumeration
  // reaching them is a fault of the store.
  enum Mode GetMode() const { return mode; }
  void SetMode(enum Mode value) {
    KAVREL_FUZZ_CHECK(value >= mdFirst && value <= mdThird);
    mode = value;
  }
  Kinds GetKinds() const { return kinds; }
  void SetKinds(Kinds value) {
    KAVREL_FUZZ_CHECK((value.toInt() & ~7) == 0);
    kinds = value;
  }
  AliasProperties* Params() const { return params_; }

  bool active = false;
  int row_count = 0;
  uint limit = 0;
  short width = 0;
  QString text;
  QStringList select;
  enum Mode mode = mdFirst;
  Kinds kinds;
  TFuzzComponentQM* partner = nullptr;

 private:
  std::unique_ptr<TKavrelAliasQM> alias_;
  AliasProperties* params_;
};

KAVREL_REGISTER_COMPONENT(TFuzzComponentQM);

namespace {

// The written form of what a load created; an empty array when the store
// refused the form.
QByteArray LoadAndWrite(const QByteArray& form) {
  QObject owner;
  forms::FormStore store(&owner);
  try {
    store.load(form);
  } catch (const EKavrelExceptionQM&) {
    KAVREL_FUZZ_CHECK(owner.children().isEmpty());
    return {};
  }
  try {
    return forms::FormStore::writeChildren(&owner);
  } catch (const EKavrelExceptionQM&) {
    return {};  // refused (a connection string it cannot carry): nothing written
  }
}

// Whether a connection string anywhere in the written form holds a password.
// Other texts (an alias's name, say) are the user's own and written as given.
bool ConnectionStringHoldsPassword(const QJsonValue& AValue) {
  if (AValue.isArray()) {
    for (const QJsonValue& item : AValue.toArray())
      if (ConnectionStringHoldsPassword(item)) return true;
  } else if (AValue.isObject()) {
    const QJsonObject object = AValue.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.key() == QLatin1String("ConnectionString")) {
        // Read as the connection reads it: a PASSWD key, not the letters
        // inside another key's value.
        TKavrelAliasQM alias;
        alias.SetConnectionString(it.value().toString().toStdU16String());
        if (!alias.Value(u"PASSWD").empty()) return true;
      }
      if (ConnectionStringHoldsPassword(it.value())) return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace kavrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_form_store";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  using kavrel::LoadAndWrite;
  const QByteArray written = LoadAndWrite(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (written.isEmpty()) return 0;
  KAVREL_FUZZ_CHECK(!kavrel::ConnectionStringHoldsPassword(QJsonDocument::fromJson(written).object()));
  // What the store writes it reads back, to the same form.
  KAVREL_FUZZ_CHECK(LoadAndWrite(written) == written);
  return 0;
}

#include "form_store_fuzz.moc"
