// Base classes of the engine's object model.
//
//   TKavrelTracingObjectQM     trace lines tagged with the object's class name
//   └ TKavrelObjectBaseQM
//     └ TKavrelObjectQM        data format, parent data format, error handler
//       └ TKavrelDataObjectQM  one fixed-size library record (RFC_PARAMETER,
//         │                    RFC_TABLE, RFC_UNICODE_TYPE_ELEMENT) that is
//         │                    written into and read back from a record array
//         └ TKavrelListObjectQM  lives in a TKavrelObjectsListQM, has a name
//
// Class references. Lists create their items through a class reference
// (TKavrelListObjectClassQM): a pointer to one static descriptor per class
// that carries the class name, the size of its record (the "class function"
// GetRfcDataSize), a factory (the "virtual constructor") and the instance
// test used by the list's class check. KavrelClassOf<T>() gives T's
// descriptor; T must be default-constructible and may declare
//   static std::size_t ClassRfcDataSize();
// to give its record size (0 otherwise, inherited from TKavrelDataObjectQM).
//
// Copying of engine objects is disabled.
#ifndef KAVREL_MODEL_OBJECT_H
#define KAVREL_MODEL_OBJECT_H

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "kavrel/types/data_format.h"

namespace kavrel {

class TKavrelObjectsListQM;
class TKavrelListObjectQM;

// Asked by an object list when an index into it is out of range (the
// exception is a ListError, the sender the list). True: the handler dealt
// with it and the list answers null; false: the list raises its own error.
// A handler may also throw a clearer exception of its own instead.
class IKavrelErrorHandlerQM {
 public:
  virtual bool OnError(const std::exception& E, TKavrelObjectsListQM* ASender) = 0;

 protected:
  ~IKavrelErrorHandlerQM() = default;
};

namespace detail {
// "kavrel::TKavrelFieldQM" -> "TKavrelFieldQM".
std::u16string KavrelClassNameOf(const std::type_info& type);
}  // namespace detail

class TKavrelTracingObjectQM {
 public:
  TKavrelTracingObjectQM() = default;
  TKavrelTracingObjectQM(const TKavrelTracingObjectQM&) = delete;
  TKavrelTracingObjectQM& operator=(const TKavrelTracingObjectQM&) = delete;
  virtual ~TKavrelTracingObjectQM();

  // Queued through the environment only while tracing is on.
  static void Trace(const std::u16string& AClassName, const std::u16string& AMsg);
  // The same with this object's class name.
  void Trace(const std::u16string& AMsg) const;
  // AMsg + ": begin" / AMsg + ": end".
  void TraceEnter(const std::u16string& AMsg) const;
  void TraceExit(const std::u16string& AMsg) const;

  // The name of the object's most derived class ("TKavrelParameterQM").
  std::u16string ClassName() const;
};

class TKavrelObjectBaseQM : public TKavrelTracingObjectQM {};

class TKavrelObjectQM : public TKavrelObjectBaseQM, public IKavrelDataFormatOwnerQM {
 public:
  // Null here; objects with a format of their own, or that use another
  // object's, override it.
  virtual TKavrelDataFormatQM* GetDataFormat() const;
  TKavrelDataFormatQM* GetParentDataFormat() const override;
  // No handler here.
  virtual IKavrelErrorHandlerQM* GetErrorHandler() const;

  TKavrelDataFormatQM* DataFormat() const { return GetDataFormat(); }
  // Assigns AValue into the format GetDataFormat answers; nothing without one.
  void SetDataFormat(const TKavrelDataFormatQM& AValue);
  TKavrelDataFormatQM* ParentDataFormat() const { return GetParentDataFormat(); }
};

class TKavrelDataObjectQM : public TKavrelObjectQM {
 public:
  // The object's record.
  virtual void* GetRfcData() = 0;
  // The size of the object's record in bytes.
  virtual std::size_t GetRfcDataSize() const { return ClassRfcDataSize(); }
  static std::size_t ClassRfcDataSize() { return 0; }

  void* RfcData() { return GetRfcData(); }

  // Copy GetRfcDataSize bytes between the record and ABuf.
  virtual void WriteToBuffer(void* ABuf);
  virtual void ReadFromBuffer(const void* ABuf);
  // Raises KavrelMsgCannotAssign here; descendants accept the classes they know and pass
  // the rest on to this one.
  virtual void Assign(const TKavrelDataObjectQM* AObj);
};

// Descriptor behind a class reference (see the top of this file).
struct TKavrelListObjectClassInfoQM {
  std::u16string Name;
  std::size_t RfcDataSize;
  std::unique_ptr<TKavrelListObjectQM> (*Create)();
  bool (*IsInstance)(const TKavrelListObjectQM& AObj);
};
using TKavrelListObjectClassQM = const TKavrelListObjectClassInfoQM*;

class TKavrelListObjectQM : public TKavrelDataObjectQM {
 public:
  ~TKavrelListObjectQM() override;

  // Those of the list's owner; null when in no list or the list has none.
  TKavrelDataFormatQM* GetDataFormat() const override;
  TKavrelDataFormatQM* GetParentDataFormat() const override;
  IKavrelErrorHandlerQM* GetErrorHandler() const override;

  // Nothing here; descendants verify their definition and raise.
  virtual void CheckDefinition();
  // Around every change of the record's layout (name, type, size, offset):
  // the list drops its record array.
  virtual void ObjectDataChanging();
  virtual void ObjectDataChanged();

  virtual void SetName(const std::u16string& AName) = 0;
  virtual std::u16string GetName() const = 0;
  std::u16string Name() const { return GetName(); }

  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& AValue) { FDescription = AValue; }

  // The list holding this object, null while in none (not owned).
  TKavrelObjectsListQM* List() const { return FList; }

 private:
  friend class TKavrelObjectsListQM;
  TKavrelObjectsListQM* FList = nullptr;
  std::u16string FDescription;
};

template <class T>
TKavrelListObjectClassQM KavrelClassOf() {
  static const TKavrelListObjectClassInfoQM info{
      detail::KavrelClassNameOf(typeid(T)),
      T::ClassRfcDataSize(),
      []() -> std::unique_ptr<TKavrelListObjectQM> { return std::make_unique<T>(); },
      [](const TKavrelListObjectQM& AObj) { return dynamic_cast<const T*>(&AObj) != nullptr; },
  };
  return &info;
}

}  // namespace kavrel

#endif  // KAVREL_MODEL_OBJECT_H
