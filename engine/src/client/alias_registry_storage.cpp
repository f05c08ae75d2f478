// The registry storage of aliases: the ini layout under a key of the
// current user, one subkey per section and one named value per key.
#include "kavrel/client/alias_list.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

class RegistryIniFile final : public CustomIniFile {
 public:
  // The key is created when it is missing.
  explicit RegistryIniFile(std::u16string keyPath) : base_(u"\\" + std::move(keyPath)) {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    if (!reg.OpenKey(base_, true)) {
      KavrelRaiseException(Format(u"Cannot open the registry key %s.", QuotedText(base_, kQuotedPathLength)));
    }
  }

  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view default_value) override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    const std::u16string name(key);
    if (!OpenSection(reg, section, false) || !reg.ValueExists(name)) {
      return std::u16string(default_value);
    }
    return reg.ReadString(name);
  }

  void WriteString(std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    OpenSection(reg, section, true);
    reg.WriteString(std::u16string(key), std::u16string(value));
  }

  // Integer (dword) and string values are both read.
  std::int32_t ReadInteger(std::u16string_view section, std::u16string_view key,
                           std::int32_t default_value) override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    const std::u16string name(key);
    if (OpenSection(reg, section, false) && reg.GetDataType(name) == rdIntegerQM) {
      return static_cast<std::int32_t>(reg.ReadInteger(name));
    }
    return CustomIniFile::ReadInteger(section, key, default_value);
  }

  void WriteInteger(std::u16string_view section, std::u16string_view key,
                    std::int32_t value) override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    OpenSection(reg, section, true);
    reg.WriteInteger(std::u16string(key), static_cast<std::uint32_t>(value));
  }

  std::vector<std::u16string> ReadSections() override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    if (!reg.OpenKey(base_, false)) return {};
    return reg.GetKeyNames();
  }

  // Integer values as their decimal text, as ReadString gives them.
  std::vector<std::pair<std::u16string, std::u16string>> ReadSectionValues(
      std::u16string_view section) override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    std::vector<std::pair<std::u16string, std::u16string>> result;
    if (!OpenSection(reg, section, false)) return result;
    for (auto& name : reg.GetValueNames()) {
      std::u16string value = reg.ReadString(name);
      result.emplace_back(std::move(name), std::move(value));
    }
    return result;
  }

  void DeleteKey(std::u16string_view section, std::u16string_view key) override {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    if (OpenSection(reg, section, false)) reg.DeleteValue(std::u16string(key));
  }

  // Keys are found without regard to case, so the values are taken out
  // first and the key made again: a new spelling of the same name is kept.
  // Strings and integers move; a value of a kind the registry class cannot
  // write (hex:) does not.
  void RenameSection(std::u16string_view section, std::u16string_view new_name) override {
    struct Value {
      std::u16string name;
      bool integer;
      std::uint32_t dword;
      std::u16string text;
    };
    std::vector<Value> values;
    {
      TKavrelRegistryQM reg(rrCurrentUserQM);
      if (!OpenSection(reg, section, false)) return;
      for (auto& name : reg.GetValueNames()) {
        const TKavrelRegDataTypeQM type = reg.GetDataType(name);
        if (type == rdUnknownQM) continue;
        const bool integer = type == rdIntegerQM;
        Value v{name, integer, integer ? reg.ReadInteger(name) : 0u, integer ? u"" : reg.ReadString(name)};
        values.push_back(std::move(v));
      }
    }
    TKavrelRegistryQM target(rrCurrentUserQM);
    if (!IsSectionName(new_name)) OpenSection(target, new_name, true);  // raises
    EraseSection(section);
    OpenSection(target, new_name, true);
    for (const Value& v : values) {
      if (v.integer) {
        target.WriteInteger(v.name, v.dword);
      } else {
        target.WriteString(v.name, v.text);
      }
    }
  }

  bool SectionExists(std::u16string_view section) override {
    if (!IsSectionName(section)) return false;
    TKavrelRegistryQM reg(rrCurrentUserQM);
    return reg.KeyExists(SectionPath(section));
  }

  void EraseSection(std::u16string_view section) override {
    if (!IsSectionName(section)) return;
    TKavrelRegistryQM reg(rrCurrentUserQM);
    reg.DeleteKey(SectionPath(section));
  }

 private:
  // A backslash would make a nested key that lists as another section.
  static bool IsSectionName(std::u16string_view section) {
    return !section.empty() && section.find(u'\\') == std::u16string_view::npos;
  }

  std::u16string SectionPath(std::u16string_view section) const {
    return base_ + u"\\" + std::u16string(section);
  }

  bool OpenSection(TKavrelRegistryQM& reg, std::u16string_view section, bool create) {
    if (!IsSectionName(section)) {
      if (!create) return false;
      KavrelRaiseException(Format(
          u"%s cannot be used as the name of an alias in the registry key %s.", QuotedText(section), QuotedText(base_, kQuotedPathLength)));
    }
    if (reg.OpenKey(SectionPath(section), create)) return true;
    if (create) KavrelRaiseException(Format(u"Cannot open the registry key %s.", QuotedText(SectionPath(section), kQuotedPathLength)));
    return false;
  }

  std::u16string base_;
};

}  // namespace

std::unique_ptr<TKavrelCustomAliasListQM> TKavrelRegistryAliasListQM::NewInstance() {
  return std::make_unique<TKavrelRegistryAliasListQM>();
}

std::unique_ptr<CustomIniFile> TKavrelRegistryAliasListQM::CreateRegIni() {
  return std::make_unique<RegistryIniFile>(FileName());
}

}  // namespace kavrel
