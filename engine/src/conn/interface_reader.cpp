/*
 * Keeps one process-wide interface reader in an atomic pointer: KavrelRegisterInterfaceReader
 * stores it, and KavrelInterfaceReader returns it or raises an exception while none is registered.
 */
#include "kavrel/conn/interface_reader.h"

#include <atomic>

#include "kavrel/core/exceptions.h"

namespace kavrel::detail {

namespace {

constinit std::atomic<const TKavrelInterfaceReaderQM*> registeredReader{nullptr};

}  // namespace

void KavrelRegisterInterfaceReader(const TKavrelInterfaceReaderQM* AReader) noexcept {
  // A later call replaces the reader; storing null makes lookups raise again.
  registeredReader.store(AReader);
}

const TKavrelInterfaceReaderQM& KavrelInterfaceReader() {
  const TKavrelInterfaceReaderQM* reader = registeredReader.load();
  if (reader == nullptr) {
    KavrelRaiseException(u"Interfaces cannot be read from the SAP system: the standard functions are not part of "
                         u"the program.");
  }
  return *reader;
}

}  // namespace kavrel::detail
