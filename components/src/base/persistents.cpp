/*
 * Published Qt faces of engine objects: each getter and setter forwards to the engine alias or
 * data format object when one is attached, and falls back to a zero or empty value when none is.
 * IsStored and StoredValue decide what a form writes. The connection string is written only from a
 * copy with the password cleared.
 */
#include "kavrel/components/persistents.h"

#include <QMetaProperty>
#include <cstring>

#include "connections/connection_parameters.h"
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {

// --- DataFormatProperties --------------------------------------------------------

#define KAVREL_FORMAT_OPTION(Prop, Engine)                                                 \
  enum DataFormatProperties::Prop DataFormatProperties::Get##Prop() const {                \
    return format_ ? static_cast<enum Prop>(format_->Prop()) : static_cast<enum Prop>(0); \
  }                                                                                        \
  void DataFormatProperties::Set##Prop(enum Prop value) {                                  \
    if (check_) check_();                                                                  \
    if (format_) format_->Set##Prop(static_cast<Engine>(value));                          \
  }

// Each expansion defines two methods. The getter reads the engine option cast to the face's
// enumeration, or gives the value 0 when no format is attached. The setter runs the check_
// callback, if one is set, before it writes the cast value to the engine.
KAVREL_FORMAT_OPTION(MapBCDToType, TKavrelMapBCDToTypeQM)
KAVREL_FORMAT_OPTION(IntType, TKavrelIntTypeQM)
KAVREL_FORMAT_OPTION(FloatType, TKavrelFloatTypeQM)
KAVREL_FORMAT_OPTION(BytesPerChar, TKavrelBytesPerCharQM)
KAVREL_FORMAT_OPTION(ReadTable, TKavrelReadTableFormatQM)

#undef KAVREL_FORMAT_OPTION

bool DataFormatProperties::IsStored(const QMetaProperty& property) const {
  if (!format_) return false;
  const char* name = property.name();
  // Each option is written to a form only when the engine object reports it as stored; any other
  // property is always written.
  if (std::strcmp(name, "MapBCDToType") == 0) return format_->ISMBS();
  if (std::strcmp(name, "IntType") == 0) return format_->IsITS();
  if (std::strcmp(name, "FloatType") == 0) return format_->IsFTS();
  if (std::strcmp(name, "BytesPerChar") == 0) return format_->IsBPCS();
  if (std::strcmp(name, "ReadTable") == 0) return format_->IsRTS();
  return true;
}

// --- AliasProperties -------------------------------------------------------------------

AliasProperties::AliasProperties(QObject* parent)
    : Persistent(parent), data_format_(new DataFormatProperties(this)) {}

// Also repoints the nested data-format face, so both faces follow the same alias; a null alias
// detaches both.
void AliasProperties::SetAlias(TKavrelAliasQM* alias) {
  alias_ = alias;
  data_format_->SetFormat(alias ? alias->DataFormat() : nullptr);
}

QString AliasProperties::GetName() const { return alias_ ? QString::fromStdU16String(alias_->Name()) : QString(); }

void AliasProperties::SetName(const QString& value) {
  if (alias_) alias_->SetName(value.toStdU16String());
}

QString AliasProperties::GetConnectionString() const {
  return alias_ ? QString::fromStdU16String(alias_->GetConnectionString()) : QString();
}

void AliasProperties::SetConnectionString(const QString& value) {
  if (!alias_) return;
  // Refused whole, the alias keeps its lines: a key the connection does
  // not take would otherwise be dropped without a word.
  connections::CheckConnectionParameters(value);
  alias_->SetConnectionString(value.toStdU16String());
}

enum AliasProperties::PasswordMode AliasProperties::GetPasswordMode() const {
  // Without an alias, the mode reads as pmNotSaveQM.
  return alias_ ? static_cast<enum PasswordMode>(alias_->PasswordMode()) : pmNotSaveQM;
}

void AliasProperties::SetPasswordMode(enum PasswordMode value) {
  if (alias_) alias_->SetPasswordMode(static_cast<TKavrelAliasPasswordModeQM>(value));
}

QVariant AliasProperties::StoredValue(const QMetaProperty& property) const {
  if (alias_ && std::strcmp(property.name(), "ConnectionString") == 0) {
    // A form is a file anyone may read: it never receives the password.
    TKavrelAliasQM copy;
    // A copy with its password cleared, so the live alias keeps its password while the text for
    // the form is built.
    copy.Assign(alias_);
    copy.SetPASSWD(u"");
    const std::u16string text = copy.GetConnectionString();
    // The key inside another value (an alias set by a program, past the
    // check of the property) would carry what follows it, the password,
    // into the form.
    if (connections::PasswordKeyEnd(text) != std::u16string::npos) {
      KavrelRaiseException(
          u"The connection string holds the key PASSWD inside another value; a form never holds a password, so "
          u"it is not written.");
    }
    return QString::fromStdU16String(text);
  }
  // Every other property is written as read through its Qt property.
  return Persistent::StoredValue(property);
}

}  // namespace kavrel
