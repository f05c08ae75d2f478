// The typed value accessors that a field and a parameter share.
//
// Both own no value of their own kind: every AsXxx / SetAsXxx forwards to
// the object's value adapter, which converts from and to the bytes in the
// record. TOwner supplies the adapter through its public ValueAdapter().
//
// AsNumber and AsBCD are not here: a field reads numbers as signed 64-bit
// values and retries a failing BCD conversion once, a parameter does
// neither, so each declares its own.
#ifndef KAVREL_MODEL_TYPED_VALUE_H
#define KAVREL_MODEL_TYPED_VALUE_H

#include <cstdint>
#include <string>

#include "kavrel/model/value_adapter.h"

namespace kavrel {

template <class TOwner>
class TKavrelTypedValueQM {
 public:
  std::u16string AsString() const { return Adapter().AsString(); }
  void SetAsString(const std::u16string& v) { Adapter().SetAsString(v); }
  std::u16string AsVarString() const { return Adapter().AsVarString(); }
  void SetAsVarString(const std::u16string& v) { Adapter().SetAsVarString(v); }
  // XML text reads as the variable-length string it is stored as.
  std::u16string AsXMLString() const { return Adapter().AsVarString(); }
  void SetAsXMLString(const std::u16string& v) { Adapter().SetAsXMLString(v); }
  std::string AsBytes() const { return Adapter().AsBytes(); }
  void SetAsBytes(const std::string& v) { Adapter().SetAsBytes(v); }
  // Variable-length bytes read as the plain bytes.
  std::string AsVarBytes() const { return Adapter().AsBytes(); }
  void SetAsVarBytes(const std::string& v) { Adapter().SetAsVarBytes(v); }
  std::string AsStruct() const { return Adapter().AsStruct(); }
  void SetAsStruct(const std::string& v) { Adapter().SetAsStruct(v); }
  std::int32_t AsInteger() const { return Adapter().AsInteger(); }
  void SetAsInteger(std::int32_t v) { Adapter().SetAsInteger(v); }
  std::int8_t AsByte() const { return Adapter().AsByte(); }
  void SetAsByte(std::int8_t v) { Adapter().SetAsByte(v); }
  std::int16_t AsWord() const { return Adapter().AsWord(); }
  void SetAsWord(std::int16_t v) { Adapter().SetAsWord(v); }
  double AsDouble() const { return Adapter().AsDouble(); }
  void SetAsDouble(double v) { Adapter().SetAsDouble(v); }
  void SetAsBCD(std::int64_t v) { Adapter().SetAsBCD(v); }
  double AsDate() const { return Adapter().AsDate(); }
  void SetAsDate(double v) { Adapter().SetAsDate(v); }
  double AsTime() const { return Adapter().AsTime(); }
  void SetAsTime(double v) { Adapter().SetAsTime(v); }
  Variant AsVariant() const { return Adapter().AsVariant(); }
  void SetAsVariant(const Variant& v) { Adapter().SetAsVariant(v); }

 protected:
  TKavrelTypedValueQM() = default;
  ~TKavrelTypedValueQM() = default;

 private:
  TKavrelValueAdapterQM& Adapter() const { return static_cast<const TOwner&>(*this).ValueAdapter(); }
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_TYPED_VALUE_H
