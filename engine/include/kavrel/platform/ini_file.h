// Ini files, and the storage-access interface that alias storages read and
// write through (an ini file or a registry key, same layout).
//
// The file format is the classic one: "[Section]" lines, "Key=Value" lines,
// comment lines starting with ";" or "#". Sections and keys are compared
// without regard to (ASCII) case and the first match wins; values are
// trimmed and one pair of enclosing quotes ('...' or "...") is dropped when
// read. The file is UTF-8; a leading byte-order mark is skipped.
//
// Every write replaces the whole file atomically: the new content goes to a
// temporary file in the same folder which is then renamed over the old one,
// so a failed or interrupted write leaves the old file intact. A write
// changes only the lines it is about: comments, unknown lines, other keys
// and duplicate sections stay as they were, in place.
//
// Only a regular file is read (a FIFO, a folder or a device is refused with
// what it is, and never blocks), and only text: a file holding NUL or other
// control characters (a binary file, a UTF-16 file) or a section header
// without a name is refused with the file and the line. The sections are
// indexed once per read of the file, so finding one does not depend on the
// number of sections before it.
//
// One cached, locked object exists per file in the process; every IniFile on
// the same path shares it. It reloads when the file on disk has changed
// (another process rewrote it).
//
// Lines end at CR LF, LF or a lone CR alike; a rewrite ends them with LF.
//
// Every change (a write, or an update from BeginUpdate to its end) holds an
// exclusive advisory lock on the file "<file>.lock" beside it across
// reading the file, changing it and replacing it, so changes of several
// processes to one file never lose each other's updates.
//
// Throws EKavrelExceptionQM when the file cannot be read or written, and for
// text that the format cannot hold, before anything is written: a value or
// key with a control character other than tab, vertical tab and form feed (a
// line break would add lines or keys, the others make a file the reader
// refuses), a section name the reader would not give back
// (IniSectionNameError), a key with "=".
#ifndef KAVREL_PLATFORM_INI_FILE_H
#define KAVREL_PLATFORM_INI_FILE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavrel {

// What an alias storage needs from its access object.
class CustomIniFile {
 public:
  virtual ~CustomIniFile() = default;

  virtual std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view default_value) = 0;
  virtual void WriteString(std::u16string_view section, std::u16string_view key,
                           std::u16string_view value) = 0;
  // Text that is not a whole number reads as the default.
  virtual std::int32_t ReadInteger(std::u16string_view section, std::u16string_view key,
                                   std::int32_t default_value);
  virtual void WriteInteger(std::u16string_view section, std::u16string_view key,
                            std::int32_t value);
  // Section names in storage order, each name once.
  virtual std::vector<std::u16string> ReadSections() = 0;
  // Every key of the section with its value as ReadString gives it, in
  // storage order (a key given twice is listed twice: the first one is the
  // one that is read). Empty when the section is missing.
  virtual std::vector<std::pair<std::u16string, std::u16string>> ReadSectionValues(
      std::u16string_view section) = 0;
  virtual bool SectionExists(std::u16string_view section) = 0;
  virtual void EraseSection(std::u16string_view section) = 0;
  // Removes the key from the section; nothing when it is missing.
  virtual void DeleteKey(std::u16string_view section, std::u16string_view key) = 0;
  // Gives the section a new name and keeps everything it holds; nothing
  // when it is missing.
  virtual void RenameSection(std::u16string_view section, std::u16string_view new_name) = 0;
  // The storage holds (or is about to hold) a secret: from the next write on
  // it stays readable by its owner only. Storages without such control
  // ignore it.
  virtual void KeepPrivate() {}
  // Groups the writes up to EndUpdate into one change of the storage, so a
  // failure part way leaves the storage as it was; CancelUpdate (or
  // destroying the object while updating) drops them. Storages that write
  // each change at once ignore these.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void CancelUpdate() {}
};

// Why the text cannot be the name of a section, or empty when it can: a
// section name is not empty, has no blank at either end (the reader drops
// them) and holds no "]" and no control character.
std::u16string IniSectionNameError(std::u16string_view name);
// Why the text cannot be a value, or empty when it can: it holds a control
// character other than tab, vertical tab and form feed.
std::u16string IniValueError(std::u16string_view value);

namespace detail {
class IniFileData;
}

class IniFile final : public CustomIniFile {
 public:
  explicit IniFile(std::u16string file_name);
  ~IniFile() override;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::u16string& FileName() const { return file_name_; }

  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view default_value) override;
  void WriteString(std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) override;
  // The value as a program's text: bytes that are not UTF-8 are refused
  // (ConvertError naming the byte and its position), where ReadString reads
  // them as U+FFFD.
  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view default_value);
  std::vector<std::u16string> ReadSections() override;
  std::vector<std::pair<std::u16string, std::u16string>> ReadSectionValues(
      std::u16string_view section) override;
  bool SectionExists(std::u16string_view section) override;
  // Removes every section of that name (duplicates included), so an erased
  // section cannot reappear from a later duplicate.
  void EraseSection(std::u16string_view section) override;
  void DeleteKey(std::u16string_view section, std::u16string_view key) override;
  // Renames the header line of the first section of that name in place
  // (a later duplicate keeps its name).
  void RenameSection(std::u16string_view section, std::u16string_view new_name) override;
  // Rewrites are created with mode 0600 from now on (the file holds a
  // secret). A file that already has no group or other access stays so.
  void KeepPrivate() override;
  // While updating, this object holds the file's lock: other threads wait,
  // and reads through any object on the file see the pending changes.
  void BeginUpdate() override;
  void EndUpdate() override;
  void CancelUpdate() override;

 private:
  // The value's bytes as the file holds them, or nothing when it is missing.
  std::optional<std::string> ReadBytes(std::u16string_view section, std::u16string_view key);

  std::u16string file_name_;
  std::shared_ptr<detail::IniFileData> data_;
  int updates_ = 0;
};

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_INI_FILE_H
