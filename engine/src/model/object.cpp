/*
 * Gives model objects their shared base behaviour: trace lines tagged with the runtime class name,
 * data-format and error-handler lookups that answer null by default, and raw copying of an
 * object's record into or out of a caller's buffer. List items answer those lookups through the
 * owner of the list that holds them, and report their changes to that list. An item outside any
 * list, or in a list without an owner, therefore gets null for its format and error handler.
 */
#include "kavrel/model/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace detail {

std::u16string KavrelClassNameOf(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer and sets status to 0 on success; on any failure the
  // raw type name is used instead.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
  std::free(demangled);
  // Messages and trace lines name the class as the system knows it, without
  // the C++ namespace.
  const std::size_t colon = name.rfind("::");
  // For a demangled name such as kavrel::TKavrelTableQM, everything up to and including the last
  // "::" is dropped, which leaves TKavrelTableQM.
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return FromUtf8(name);
}

}  // namespace detail

// --- TKavrelTracingObjectQM -------------------------------------------------

TKavrelTracingObjectQM::~TKavrelTracingObjectQM() = default;

void TKavrelTracingObjectQM::Trace(const std::u16string& AClassName, const std::u16string& AMsg) {
  TKavrelEnvironmentQM::Trace(AClassName, AMsg);
}

// The class name comes from the object's dynamic type, so a derived object traces under its own
// name.
void TKavrelTracingObjectQM::Trace(const std::u16string& AMsg) const { Trace(ClassName(), AMsg); }

// TraceEnter and TraceExit tag the same text with ": begin" and ": end", so one call of each
// brackets a step in the trace.
void TKavrelTracingObjectQM::TraceEnter(const std::u16string& AMsg) const { Trace(AMsg + u": begin"); }

void TKavrelTracingObjectQM::TraceExit(const std::u16string& AMsg) const { Trace(AMsg + u": end"); }

std::u16string TKavrelTracingObjectQM::ClassName() const { return detail::KavrelClassNameOf(typeid(*this)); }

// --- TKavrelObjectQM ----------------------------------------------------------

TKavrelDataFormatQM* TKavrelObjectQM::GetDataFormat() const { return nullptr; }

TKavrelDataFormatQM* TKavrelObjectQM::GetParentDataFormat() const { return nullptr; }

IKavrelErrorHandlerQM* TKavrelObjectQM::GetErrorHandler() const { return nullptr; }

void TKavrelObjectQM::SetDataFormat(const TKavrelDataFormatQM& AValue) {
  // Only an object that has its own format takes the value; with the base GetDataFormat returning
  // null, the call does nothing.
  if (TKavrelDataFormatQM* own = GetDataFormat()) own->Assign(AValue);
}

// --- TKavrelDataObjectQM ------------------------------------------------------

void TKavrelDataObjectQM::WriteToBuffer(void* ABuf) {
  // ABuf must hold at least GetRfcDataSize bytes. When the size is zero, GetRfcData is not called
  // at all.
  const std::size_t size = GetRfcDataSize();
  if (size > 0) std::memcpy(ABuf, GetRfcData(), size);
}

void TKavrelDataObjectQM::ReadFromBuffer(const void* ABuf) {
  const std::size_t size = GetRfcDataSize();
  if (size > 0) std::memcpy(GetRfcData(), ABuf, size);
}

// Data objects that support copying override Assign; this base version raises, naming the source
// class (or "nil") and the target class.
void TKavrelDataObjectQM::Assign(const TKavrelDataObjectQM* AObj) {
  KavrelRaiseException(Format(KavrelMsgCannotAssign,
                              AObj != nullptr ? AObj->ClassName() : std::u16string(u"nil"),
                              ClassName()));
}

// --- TKavrelListObjectQM ------------------------------------------------------

TKavrelListObjectQM::~TKavrelListObjectQM() = default;

TKavrelDataFormatQM* TKavrelListObjectQM::GetDataFormat() const {
  // The item has no format of its own and borrows its list owner's; with no list or no owner it
  // returns null, and the next two lookups behave the same way.
  if (FList == nullptr || FList->Owner() == nullptr) return nullptr;
  return FList->Owner()->GetDataFormat();
}

TKavrelDataFormatQM* TKavrelListObjectQM::GetParentDataFormat() const {
  if (FList == nullptr || FList->Owner() == nullptr) return nullptr;
  return FList->Owner()->GetParentDataFormat();
}

IKavrelErrorHandlerQM* TKavrelListObjectQM::GetErrorHandler() const {
  if (FList == nullptr || FList->Owner() == nullptr) return nullptr;
  return FList->Owner()->GetErrorHandler();
}

void TKavrelListObjectQM::CheckDefinition() {}

void TKavrelListObjectQM::ObjectDataChanging() {
  // Forwarding lets the list drop its cached record array, so the array is rebuilt from the items
  // on its next use.
  if (FList != nullptr) FList->ListDataChanging();
}

void TKavrelListObjectQM::ObjectDataChanged() {
  if (FList != nullptr) FList->ListDataChanged();
}

}  // namespace kavrel
