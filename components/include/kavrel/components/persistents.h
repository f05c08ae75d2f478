// Published faces of engine objects that components publish as nested
// properties (Params, DataFormat): each is a Persistent that reads and
// writes an engine object it does not own, so that the form store writes
// into the engine's own object and never replaces it. A face over no
// object (its component has no engine object) answers defaults and ignores
// what is set.
#ifndef KAVREL_COMPONENTS_PERSISTENTS_H
#define KAVREL_COMPONENTS_PERSISTENTS_H

#include <functional>

#include "kavrel/components/component.h"

namespace kavrel {

class TKavrelAliasQM;
class TKavrelDataFormatQM;

// The five data-format options; an option is stored only when it is set on
// this format (not inherited).
class DataFormatProperties : public Persistent {
  Q_OBJECT
 public:
  enum MapBCDToType { bmDefault, bmInteger, bmInt64, bmCurrency, bmDouble, bmString };
  Q_ENUM(MapBCDToType)
  enum IntType { itAutoDetect, itLittleEndian, itBigEndian };
  Q_ENUM(IntType)
  enum FloatType { ftAutoDetect, ftIEEE, ftIBM370 };
  Q_ENUM(FloatType)
  enum BytesPerChar { bcAutoDetect, bcOne, bcTwo, bcFour };
  Q_ENUM(BytesPerChar)
  enum ReadTable { rtAutoDetect, rtBinary, rtText };
  Q_ENUM(ReadTable)

  Q_PROPERTY(MapBCDToType MapBCDToType READ GetMapBCDToType WRITE SetMapBCDToType)
  Q_PROPERTY(IntType IntType READ GetIntType WRITE SetIntType)
  Q_PROPERTY(FloatType FloatType READ GetFloatType WRITE SetFloatType)
  Q_PROPERTY(BytesPerChar BytesPerChar READ GetBytesPerChar WRITE SetBytesPerChar)
  Q_PROPERTY(ReadTable ReadTable READ GetReadTable WRITE SetReadTable)

  explicit DataFormatProperties(QObject* parent = nullptr) : Persistent(parent) {}

  TKavrelDataFormatQM* Format() const { return format_; }
  void SetFormat(TKavrelDataFormatQM* format) { format_ = format; }
  // Called before every setter writes; what it raises stops the write (a
  // running server function's format).
  void SetChangeCheck(std::function<void()> check) { check_ = std::move(check); }

  enum MapBCDToType GetMapBCDToType() const;
  void SetMapBCDToType(enum MapBCDToType value);
  enum IntType GetIntType() const;
  void SetIntType(enum IntType value);
  enum FloatType GetFloatType() const;
  void SetFloatType(enum FloatType value);
  enum BytesPerChar GetBytesPerChar() const;
  void SetBytesPerChar(enum BytesPerChar value);
  enum ReadTable GetReadTable() const;
  void SetReadTable(enum ReadTable value);

  bool IsStored(const QMetaProperty& property) const override;

 private:
  TKavrelDataFormatQM* format_ = nullptr;
  std::function<void()> check_;
};

// An alias as a component publishes it (Params): Name, ConnectionString,
// PasswordMode and DataFormat are stored. The stored connection string
// never holds the PASSWD pair; one read from a form still applies.
class AliasProperties : public Persistent {
  Q_OBJECT
 public:
  enum PasswordMode { pmNotSaveQM, pmSaveQM, pmSaveEncryptedQM };
  Q_ENUM(PasswordMode)

  Q_PROPERTY(QString Name READ GetName WRITE SetName)
  Q_PROPERTY(QString ConnectionString READ GetConnectionString WRITE SetConnectionString)
  Q_PROPERTY(PasswordMode PasswordMode READ GetPasswordMode WRITE SetPasswordMode)
  Q_PROPERTY(kavrel::DataFormatProperties* DataFormat READ DataFormat)
  Q_CLASSINFO("Kavrel.Default.PasswordMode", "\"pmNotSaveQM\"")

  explicit AliasProperties(QObject* parent = nullptr);

  TKavrelAliasQM* Alias() const { return alias_; }
  void SetAlias(TKavrelAliasQM* alias);

  QString GetName() const;
  void SetName(const QString& value);
  // Throw EKavrelExceptionQM for a value the connection string cannot
  // carry, and for a string with a double quote never closed (see the
  // engine's alias). Setting also refuses a string with a key that is none
  // of the alias keys (TRACE only as the copy of RFC_TRACE) or an item that
  // is no KEY=value pair, naming the keys; the alias then keeps its lines.
  QString GetConnectionString() const;
  void SetConnectionString(const QString& value);
  enum PasswordMode GetPasswordMode() const;
  void SetPasswordMode(enum PasswordMode value);
  DataFormatProperties* DataFormat() const { return data_format_; }

  QVariant StoredValue(const QMetaProperty& property) const override;

 private:
  TKavrelAliasQM* alias_ = nullptr;
  DataFormatProperties* data_format_;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_PERSISTENTS_H
