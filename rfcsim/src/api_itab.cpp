// Internal-table entry points. Lines are 1-based; a failing call records why
// in the thread's error information.
#include <cstring>

#include "exports.h"
#include "itab.h"
#include "last_error.h"
#include "text.h"

using rfcsim::FindITab;
using rfcsim::ITab;

namespace {
ITab* Checked(ITAB_H itab, const char* entry) {
  ITab* table = FindITab(itab);
  if (table == nullptr)
    rfcsim::SetLastError(rfcsim::kGroupProgram, "INVALID_TABLE",
                         std::string(entry) + ": invalid table handle");
  return table;
}
void* NoRow(const char* entry, std::uint32_t line) {
  rfcsim::SetLastError(rfcsim::kGroupProgram, "NO_ROW",
                       std::string(entry) + ": row " + std::to_string(line) + " does not exist");
  return nullptr;
}
// ItGetLine and ItGupLine: a row for update is the same row; only the entry
// point named in a failure differs.
void* ExistingRow(ITAB_H itab, std::uint32_t line, const char* entry) {
  ITab* table = Checked(itab, entry);
  if (table == nullptr) return nullptr;
  void* row = table->Line(line);
  return row != nullptr ? row : NoRow(entry, line);
}
}  // namespace

extern "C" ITAB_H RFCSIM_ENTRY(ItCreate)(rfc_char_t* name, std::uint32_t leng, std::uint32_t /*occu*/,
                            std::uint32_t /*memo*/) {
  // The preallocation hint is accepted but rows exist only once appended.
  return rfcsim::CreateITab(rfcsim::ArgText(name), leng);
}

extern "C" int RFCSIM_ENTRY(ItDelete)(ITAB_H itab) {
  if (!rfcsim::DeleteITab(itab)) {
    rfcsim::SetLastError(rfcsim::kGroupProgram, "INVALID_TABLE", "ItDelete: invalid table handle");
    return 1;
  }
  return 0;
}

extern "C" void* RFCSIM_ENTRY(ItGetLine)(ITAB_H itab, std::uint32_t line) {
  return ExistingRow(itab, line, "ItGetLine");
}

extern "C" void* RFCSIM_ENTRY(ItGupLine)(ITAB_H itab, std::uint32_t line) {
  return ExistingRow(itab, line, "ItGupLine");
}

extern "C" int RFCSIM_ENTRY(ItCpyLine)(ITAB_H itab, std::uint32_t line, void* dest) {
  ITab* table = Checked(itab, "ItCpyLine");
  if (table == nullptr || dest == nullptr) return -1;
  const unsigned char* row = table->Line(line);
  if (row == nullptr) {
    NoRow("ItCpyLine", line);
    return -1;
  }
  std::memcpy(dest, row, table->Leng());
  return 0;
}

// Overwrites an existing row, or appends when `line` is one past the end.
extern "C" int RFCSIM_ENTRY(ItPutLine)(ITAB_H itab, std::uint32_t line, void* src) {
  ITab* table = Checked(itab, "ItPutLine");
  if (table == nullptr || src == nullptr) return -1;
  unsigned char* row = line == table->Fill() + 1 ? table->Append() : table->Line(line);
  if (row == nullptr) {
    NoRow("ItPutLine", line);
    return -1;
  }
  std::memcpy(row, src, table->Leng());
  return 0;
}

extern "C" void* RFCSIM_ENTRY(ItInsLine)(ITAB_H itab, std::uint32_t line) {
  ITab* table = Checked(itab, "ItInsLine");
  if (table == nullptr) return nullptr;
  void* row = table->Insert(line);
  return row != nullptr ? row : NoRow("ItInsLine", line);
}

extern "C" void* RFCSIM_ENTRY(ItAppLine)(ITAB_H itab) {
  ITab* table = Checked(itab, "ItAppLine");
  return table == nullptr ? nullptr : table->Append();
}

// 0: deleted; 1: no such row; -1: the table itself is unusable.
extern "C" int RFCSIM_ENTRY(ItDelLine)(ITAB_H itab, std::uint32_t line) {
  ITab* table = Checked(itab, "ItDelLine");
  if (table == nullptr) return -1;
  if (!table->Delete(line)) {
    NoRow("ItDelLine", line);
    return 1;
  }
  return 0;
}

extern "C" int RFCSIM_ENTRY(ItFree)(ITAB_H itab) {
  ITab* table = Checked(itab, "ItFree");
  if (table == nullptr) return 1;
  table->Clear();
  return 0;
}

extern "C" std::uint32_t RFCSIM_ENTRY(ItFill)(ITAB_H itab) {
  ITab* table = Checked(itab, "ItFill");
  return table == nullptr ? 0 : table->Fill();
}

extern "C" std::uint32_t RFCSIM_ENTRY(ItLeng)(ITAB_H itab) {
  ITab* table = Checked(itab, "ItLeng");
  return table == nullptr ? 0 : table->Leng();
}
