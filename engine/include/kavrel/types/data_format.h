// How an SAP system lays out numbers and characters, and how packed numbers
// are presented: five options inherited along a chain of owners.
//
// A format belongs to an owner (a connected object, a connection, the
// server application, an alias) that names the parent format. An option not
// assigned on a format is read from the parent; a format without a parent
// answers its own values (0 until set). No locks: one thread at a time.
#ifndef KAVREL_TYPES_DATA_FORMAT_H
#define KAVREL_TYPES_DATA_FORMAT_H

#include <cstdint>
#include <functional>

#include "kavrel/types/data_types.h"

namespace kavrel {

// Each option is one byte; 0 is the default mapping or automatic detection.
enum TKavrelMapBCDToTypeQM : std::uint8_t {
  bmDefault,
  bmInteger,
  bmInt64,
  bmCurrency,
  bmDouble,
  bmString,
};
enum TKavrelIntTypeQM : std::uint8_t { itAutoDetect, itLittleEndian, itBigEndian };
enum TKavrelFloatTypeQM : std::uint8_t { ftAutoDetect, ftIEEE, ftIBM370 };
enum TKavrelBytesPerCharQM : std::uint8_t { bcAutoDetect, bcOne, bcTwo, bcFour };
enum TKavrelReadTableFormatQM : std::uint8_t { rtAutoDetect, rtBinary, rtText };

enum TKavrelDataFormatValueQM : std::uint8_t {
  fvMapBCD,
  fvIntType,
  fvFloatType,
  fvBytesPerChar,
  fvReadTable,
};

// Set of TKavrelDataFormatValueQM: bit n = value n.
class TKavrelDataFormatValuesQM {
 public:
  constexpr TKavrelDataFormatValuesQM() = default;
  constexpr explicit TKavrelDataFormatValuesQM(std::uint8_t bits) : bits_(bits) {}
  constexpr bool Contains(TKavrelDataFormatValueQM v) const { return (bits_ >> v) & 1u; }
  constexpr void Include(TKavrelDataFormatValueQM v) { bits_ |= static_cast<std::uint8_t>(1u << v); }
  constexpr void Exclude(TKavrelDataFormatValueQM v) { bits_ &= static_cast<std::uint8_t>(~(1u << v)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  friend constexpr bool operator==(TKavrelDataFormatValuesQM, TKavrelDataFormatValuesQM) = default;

 private:
  std::uint8_t bits_ = 0;
};

class TKavrelDataFormatQM;

// What a connection detected of its partner (the connection class
// implements it); the resolved ("Actual") options fall back to it.
class IKavrelFormatConnectionQM {
 public:
  virtual TKavrelIntTypeQM DetectedIntType() const = 0;
  virtual TKavrelFloatTypeQM DetectedFloatType() const = 0;
  virtual TKavrelBytesPerCharQM DetectedBytesPerChar() const = 0;

 protected:
  ~IKavrelFormatConnectionQM() = default;
};

// The owner of a data format: the engine's object base implements it.
class IKavrelDataFormatOwnerQM {
 public:
  // The format this owner's format inherits from, or null.
  virtual TKavrelDataFormatQM* GetParentDataFormat() const = 0;
  // The connection this owner is (a TKavrelCustomConnectionQM), or null for
  // every other kind of owner.
  virtual IKavrelFormatConnectionQM* AsFormatConnection() { return nullptr; }

 protected:
  ~IKavrelDataFormatOwnerQM() = default;
};

class TKavrelDataFormatQM {
 public:
  // Sender: the format itself.
  using TNotifyEventQM = std::function<void(void* sender)>;

  explicit TKavrelDataFormatQM(IKavrelDataFormatOwnerQM* owner = nullptr);
  TKavrelDataFormatQM(const TKavrelDataFormatQM&) = delete;
  TKavrelDataFormatQM& operator=(const TKavrelDataFormatQM&) = delete;
  virtual ~TKavrelDataFormatQM();

  IKavrelDataFormatOwnerQM* Owner() const { return owner_; }

  // Nothing assigned, all own values 0; no change events.
  void RestoreDefaults();
  // Copies the options assigned on source through the setters; the others
  // stay. Assigning a format to itself does nothing.
  virtual void Assign(const TKavrelDataFormatQM& source);
  void OverrideBy(const TKavrelDataFormatQM& format) { Assign(format); }

  // True when the option is read from this format (no parent, or assigned).
  bool IsValueOwn(TKavrelDataFormatValueQM value) const;
  TKavrelDataFormatValuesQM AssignedValues() const { return assigned_; }

  // Inherited options.
  TKavrelMapBCDToTypeQM MapBCDToType() const;
  TKavrelIntTypeQM IntType() const;
  TKavrelFloatTypeQM FloatType() const;
  TKavrelBytesPerCharQM BytesPerChar() const;
  TKavrelReadTableFormatQM ReadTable() const;
  // Setters: OnChanging always; unchanged assigned value: nothing more;
  // else store, mark assigned, OnChanged.
  void SetMapBCDToType(TKavrelMapBCDToTypeQM value);
  void SetIntType(TKavrelIntTypeQM value);
  void SetFloatType(TKavrelFloatTypeQM value);
  void SetBytesPerChar(TKavrelBytesPerCharQM value);
  void SetReadTable(TKavrelReadTableFormatQM value);

  // Stored-tests: whether a stored form keeps the option.
  bool ISMBS() const { return assigned_.Contains(fvMapBCD); }
  bool IsITS() const { return assigned_.Contains(fvIntType); }
  bool IsFTS() const { return assigned_.Contains(fvFloatType); }
  bool IsBPCS() const { return assigned_.Contains(fvBytesPerChar); }
  bool IsRTS() const { return assigned_.Contains(fvReadTable); }

  // Resolved options: automatic detection answered by the connection at
  // the top of the chain (or the defaults without one).
  TKavrelIntTypeQM ActualIntType() const;
  TKavrelFloatTypeQM ActualFloatType() const;
  TKavrelBytesPerCharQM ActualBytesPerChar() const;
  TKavrelReadTableFormatQM ActualReadTable() const;

  // How a packed number of dataSize bytes and the given decimals is shown.
  TKavrelMapBCDToTypeQM MapBCD(int dataSize, int decimals) const;
  // Interface length (one-byte characters) -> buffer length.
  int AdjustIntLength(int intLength, TKavrelDataTypeQM dataType) const;

  // The connection at the top of the owner chain, or null.
  IKavrelFormatConnectionQM* GetConnectionObject() const;
  // The owner's parent format, or null without an owner.
  TKavrelDataFormatQM* GetParentFormat() const;

  const TNotifyEventQM& OnChanging() const { return onChanging_; }
  void SetOnChanging(TNotifyEventQM handler) { onChanging_ = std::move(handler); }
  const TNotifyEventQM& OnChanged() const { return onChanged_; }
  void SetOnChanged(TNotifyEventQM handler) { onChanged_ = std::move(handler); }

 protected:
  void DoChanging();
  void DoChanged();

 private:
  void SetOption(TKavrelDataFormatValueQM option, std::uint8_t& own, std::uint8_t value);

  IKavrelDataFormatOwnerQM* owner_;
  TKavrelDataFormatValuesQM assigned_;
  TNotifyEventQM onChanging_;
  TNotifyEventQM onChanged_;
  std::uint8_t mapBCDToType_ = 0;
  std::uint8_t intType_ = 0;
  std::uint8_t floatType_ = 0;
  std::uint8_t bytesPerChar_ = 0;
  std::uint8_t readTable_ = 0;
};

}  // namespace kavrel

#endif  // KAVREL_TYPES_DATA_FORMAT_H
