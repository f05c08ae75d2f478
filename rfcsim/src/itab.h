// Internal tables: rows of a fixed length, 1-based, each row allocated on
// its own so that an address handed out stays valid until that row is
// deleted (callers keep row pointers across appends).
#ifndef RFCSIM_ITAB_H
#define RFCSIM_ITAB_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rfcsim {

class ITab {
 public:
  ITab(std::string name, std::uint32_t leng) : name_(std::move(name)), leng_(leng) {}
  const std::string& Name() const { return name_; }
  std::uint32_t Leng() const { return leng_; }
  std::uint32_t Fill() const { return static_cast<std::uint32_t>(rows_.size()); }
  // Address of row `line` (1-based), or null when there is none.
  unsigned char* Line(std::uint32_t line);
  unsigned char* Append();
  // Inserts a zero row before `line`; line == Fill() + 1 appends.
  unsigned char* Insert(std::uint32_t line);
  bool Delete(std::uint32_t line);
  void Clear() { rows_.clear(); }

 private:
  std::string name_;
  std::uint32_t leng_;
  std::vector<std::unique_ptr<unsigned char[]>> rows_;
};

// Tables handed out through ITAB_H are registered so that a stale or foreign
// handle is refused instead of being dereferenced.
ITab* CreateITab(std::string name, std::uint32_t leng);
bool DeleteITab(void* handle);
ITab* FindITab(void* handle);

}  // namespace rfcsim

#endif  // RFCSIM_ITAB_H
