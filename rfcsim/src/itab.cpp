/*
 * Implements internal tables whose rows are separately allocated byte arrays in a vector,
 * addressed 1-based by translating line to line - 1. Tables made by CreateITab are owned by a
 * process-wide map keyed by their own address, so that address serves as the handle. FindITab
 * accepts only registered handles, and DeleteITab removes and destroys the table.
 */
#include "itab.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace rfcsim {

unsigned char* ITab::Line(std::uint32_t line) {
  if (line == 0 || line > rows_.size()) return nullptr;
  return rows_[line - 1].get();
}

unsigned char* ITab::Append() { return Insert(Fill() + 1); }

unsigned char* ITab::Insert(std::uint32_t line) {
  // Valid positions run from 1 to Fill() + 1; with 3 rows, Insert(4) appends and Insert(5) returns
  // null.
  if (line == 0 || line > rows_.size() + 1) return nullptr;
  // At least one byte so that a row of length 0 still has a distinct address.
  std::unique_ptr<unsigned char[]> row(new unsigned char[leng_ == 0 ? 1 : leng_]());
  unsigned char* address = row.get();
  rows_.insert(rows_.begin() + (line - 1), std::move(row));
  return address;
}

bool ITab::Delete(std::uint32_t line) {
  if (line == 0 || line > rows_.size()) return false;
  rows_.erase(rows_.begin() + (line - 1));
  return true;
}

namespace {
std::mutex g_tables_mutex;
std::unordered_map<void*, std::unique_ptr<ITab>>& Tables() {
  // Never deleted, so handles stay valid during static destruction at exit.
  static auto* tables = new std::unordered_map<void*, std::unique_ptr<ITab>>();
  return *tables;
}
}  // namespace

ITab* CreateITab(std::string name, std::uint32_t leng) {
  auto table = std::make_unique<ITab>(std::move(name), leng);
  ITab* raw = table.get();
  std::lock_guard<std::mutex> lock(g_tables_mutex);
  Tables().emplace(raw, std::move(table));
  return raw;
}

bool DeleteITab(void* handle) {
  // Declared before the lock, so the table is destroyed after the mutex is released.
  std::unique_ptr<ITab> doomed;
  std::lock_guard<std::mutex> lock(g_tables_mutex);
  auto it = Tables().find(handle);
  if (it == Tables().end()) return false;
  doomed = std::move(it->second);
  Tables().erase(it);
  return true;
}

ITab* FindITab(void* handle) {
  // A null handle returns early without taking the lock.
  if (handle == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_tables_mutex);
  auto it = Tables().find(handle);
  return it == Tables().end() ? nullptr : it->second.get();
}

}  // namespace rfcsim
