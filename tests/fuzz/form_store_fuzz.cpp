// The form store on arbitrary bytes, over a component of the target's own
// with a property of every kind the store handles (the Qt component
// classes are not part of the fuzz build; the nested Params and DataFormat
// are the real ones, over engine objects). Two readings of each input:
//   - as a form: a load either fails with the store's error, leaving
//     nothing behind, or its components write a form that loads again and
//     is written the same;
//   - as the values of a few components made in code (names, texts,
//     numbers, enumeration values also outside their keys, references,
//     connection strings): writing them either is refused with the store's
//     error or gives a form that loads and is written the same.
// So the store never writes a form it cannot read back, and never writes a
// password.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <fuzzer/FuzzedDataProvider.h>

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
  TKavrelAliasQM& Alias() const { return *alias_; }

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

QString SomeText(FuzzedDataProvider& input, std::size_t most) {
  return QString::fromUtf8(input.ConsumeRandomLengthString(most));
}

std::u16string SomeText16(FuzzedDataProvider& input, std::size_t most) {
  return SomeText(input, most).toStdU16String();
}

// Components made in code from the input, the way an application or the
// designer sets them up, as children of owner.
void MakeComponents(FuzzedDataProvider& input, QObject& owner) {
  const int count = input.ConsumeIntegralInRange(1, 4);
  QList<TFuzzComponentQM*> made;
  for (int i = 0; i < count; ++i) made << new TFuzzComponentQM(&owner);
  for (TFuzzComponentQM* c : made) {
    c->setObjectName(SomeText(input, 12));
    c->active = input.ConsumeBool();
    c->row_count = input.ConsumeIntegral<int>();
    c->limit = input.ConsumeIntegral<uint>();
    c->width = input.ConsumeIntegral<short>();
    c->text = SomeText(input, 24);
    for (int n = input.ConsumeIntegralInRange(0, 2); n > 0; --n) c->select << SomeText(input, 8);
    // Past the setters: a number that no key names (3, within the
    // enumeration's bits), which writing refuses.
    c->mode = static_cast<enum TFuzzComponentQM::Mode>(input.ConsumeIntegralInRange(0, 3));
    c->kinds = TFuzzComponentQM::Kinds::fromInt(input.ConsumeIntegralInRange(0, 15));
    const int partner = input.ConsumeIntegralInRange(-1, count - 1);
    c->partner = partner < 0 ? nullptr : made[partner];
    TKavrelAliasQM& alias = c->Alias();
    alias.SetName(SomeText16(input, 8));
    alias.SetPasswordMode(static_cast<TKavrelAliasPasswordModeQM>(input.ConsumeIntegralInRange(0, 2)));
    try {
      alias.SetConnectionString(SomeText16(input, 48));
    } catch (const EKavrelExceptionQM&) {
      // refused (a quote never closed): the alias stays as it was
    }
    if (input.ConsumeBool()) {
      static const char16_t* const kKeys[] = {u"USER", u"PASSWD", u"ASHOST", u"CLIENT", u"LANG"};
      alias.SetValue(kKeys[input.ConsumeIntegralInRange(0, 4)], SomeText16(input, 16));
    }
    TKavrelDataFormatQM& format = *alias.DataFormat();
    if (input.ConsumeBool()) format.SetIntType(static_cast<TKavrelIntTypeQM>(input.ConsumeIntegralInRange(0, 2)));
    if (input.ConsumeBool()) format.SetBytesPerChar(static_cast<TKavrelBytesPerCharQM>(input.ConsumeIntegralInRange(0, 3)));
  }
}

// The written form of components made in code; empty when writing refused.
QByteArray MakeAndWrite(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  QObject owner;
  MakeComponents(input, owner);
  try {
    return forms::FormStore::writeChildren(&owner);
  } catch (const EKavrelExceptionQM&) {
    return {};
  }
}

}  // namespace
}  // namespace kavrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_form_store";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  using kavrel::LoadAndWrite;
  const QByteArray forms[] = {
      LoadAndWrite(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))),
      kavrel::MakeAndWrite(data, size)};
  for (const QByteArray& written : forms) {
    if (written.isEmpty()) continue;
    KAVREL_FUZZ_CHECK(!kavrel::ConnectionStringHoldsPassword(QJsonDocument::fromJson(written).object()));
    // What the store writes it reads back, to the same form.
    KAVREL_FUZZ_CHECK(LoadAndWrite(written) == written);
  }
  return 0;
}

#include "form_store_fuzz.moc"
