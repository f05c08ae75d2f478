// An alias as one section of a storage (ini file or registry key).
//
// Writing changes the section in place: a key whose value is the same is
// not rewritten, a key the alias no longer sets goes only when what is
// stored would read back as set, and lines the alias does not know
// (comments, SAPROUTER=, keys of the user) stay where they are. The SNC
// details stay as stored while SNC_MODE is off, and so does a stored
// password while the alias does not save one. What a storage cannot hold
// (CheckStorable) is refused before anything is written.
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/secret_store.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {

namespace {

using SectionValues = std::vector<std::pair<std::u16string, std::u16string>>;

bool SavesPassword(TKavrelAliasPasswordModeQM mode) {
  return mode == pmSaveQM || mode == pmSaveEncryptedQM;
}

constexpr std::u16string_view kHeadKeys[] = {u"TYPE", u"DEST", u"CLIENT", u"USER"};
constexpr std::u16string_view kMiddleKeys[] = {u"LANG",   u"CODEPAGE", u"R3NAME", u"MSHOST",
                                               u"GROUP",  u"ASHOST",   u"SYSNR",  u"GWHOST",
                                               u"GWSERV", u"TPHOST",   u"TPNAME"};
constexpr std::u16string_view kSncKeys[] = {u"SNC_MODE", u"SNC_QOP", u"SNC_MYNAME",
                                            u"SNC_PARTNERNAME", u"SNC_LIB"};
constexpr std::u16string_view kTailKeys[] = {u"RFC_TRACE", u"ABAP_DEBUG", u"USE_SAPGUI",
                                             u"WAN_CONN"};

// The data-format options with the number of values of each.
struct OptionKey {
  std::u16string_view key;
  int count;
};
constexpr OptionKey kOptionKeys[] = {
    {u"MapBCDToType", 6}, {u"IntType", 3}, {u"FloatType", 3}, {u"BytesPerChar", 4}};

// The first value of a key in a section, as reading takes it.
const std::u16string* Find(const SectionValues& values, std::u16string_view key) {
  for (const auto& [k, v] : values) {
    if (SameText(k, key)) return &v;
  }
  return nullptr;
}

// A stored option number beyond its enumeration reads as 0.
int OptionNumber(const std::u16string* text, int count) {
  long long n = 0;
  if (text == nullptr || !detail::AliasNumber(*text, n)) return 0;
  return n >= 0 && n < count ? static_cast<int>(n) : 0;
}

bool Flag(const std::u16string& text) {
  long long n = 0;
  return detail::AliasNumber(text, n) && n != 0;
}

// Whether a stored value reads as set: the key then goes when the alias
// has it unset (empty, false, off or 0), and a stored value that reads as
// unset stays as written.
bool ReadsAsSet(std::u16string_view key, const std::u16string& stored) {
  for (const auto& option : kOptionKeys) {
    if (SameText(key, option.key)) return OptionNumber(&stored, option.count) != 0;
  }
  if (SameText(key, u"USE_SAPGUI")) {
    long long n = 0;
    return detail::AliasNumber(stored, n) && (n == 1 || n == 2);
  }
  if (SameText(key, u"SNC_MODE") || SameText(key, u"RFC_TRACE") || SameText(key, u"ABAP_DEBUG") ||
      SameText(key, u"WAN_CONN")) {
    return Flag(stored);
  }
  return !stored.empty();
}

// Whether a stored password is this one in protected form already. One
// in clear text, or under another key, is written again.
bool HoldsProtected(const std::u16string* stored, const std::u16string& password) {
  if (stored == nullptr || !IsProtectedSecret(*stored)) return false;
  try {
    std::u16string clear = UnprotectSecret(*stored);
    detail::WipeOnExit<std::u16string> wipe(clear);
    return clear == password;
  } catch (...) {
    return false;
  }
}

}  // namespace

void TKavrelAliasQM::ReadFrom(CustomIniFile& storage) {
  // One read of the section for all keys.
  const SectionValues values = storage.ReadSectionValues(name_);
  auto value = [&](std::u16string_view key) {
    const std::u16string* v = Find(values, key);
    return v ? *v : std::u16string();
  };
  auto read = [&](std::u16string_view key) { SetValue(key, value(key)); };
  for (auto key : kHeadKeys) read(key);
  if (SavesPassword(passwordMode_)) {
    // Clear text of older files has no mark and comes back unchanged.
    const std::u16string* stored = Find(values, u"PASSWD");
    std::u16string password = UnprotectSecret(stored ? std::u16string_view(*stored) : std::u16string_view());
    detail::WipeOnExit<std::u16string> wipe(password);
    SetValue(u"PASSWD", password);
  }
  for (auto key : kMiddleKeys) read(key);
  for (auto key : kSncKeys) read(key);
  for (auto key : kTailKeys) read(key);

  TKavrelDataFormatQM& f = *dataFormat_;
  auto option = [&](int i) { return OptionNumber(Find(values, kOptionKeys[i].key), kOptionKeys[i].count); };
  f.SetMapBCDToType(static_cast<TKavrelMapBCDToTypeQM>(option(0)));
  f.SetIntType(static_cast<TKavrelIntTypeQM>(option(1)));
  f.SetFloatType(static_cast<TKavrelFloatTypeQM>(option(2)));
  f.SetBytesPerChar(static_cast<TKavrelBytesPerCharQM>(option(3)));
}

std::u16string KavrelAliasNameError(std::u16string_view name) { return IniSectionNameError(name); }

void TKavrelAliasQM::CheckStorable() const {
  if (const std::u16string error = KavrelAliasNameError(name_); !error.empty()) {
    KavrelRaiseException(Format(u"The alias name %s cannot be stored: %s.", QuotedText(name_), error));
  }
  // What WriteTo writes as text (the password only in protected form).
  auto check = [&](std::u16string_view key, bool written = true) {
    if (!written) return;
    for (const char16_t c : Value(key)) {
      if (c >= u' ' || c == u'\t') continue;
      KavrelRaiseException(Format(u"The value of %s of the alias %s cannot be stored: "
                                  u"it holds the control character U+%.4X.",
                                  key, QuotedText(name_), static_cast<unsigned>(c)));
    }
  };
  for (auto key : kHeadKeys) check(key);
  for (auto key : kMiddleKeys) check(key);
  for (auto key : kSncKeys) check(key, SNC_MODE());
  check(u"RFC_TRACE", RFC_TRACE());
  check(u"ABAP_DEBUG", ABAP_DEBUG());
  check(u"USE_SAPGUI", USE_SAPGUI() != usgOffQM);
  check(u"WAN_CONN", WAN_CONN());
}

void TKavrelAliasQM::WriteTo(CustomIniFile& storage) const {
  CheckStorable();
  const std::u16string& section = name_;
  const SectionValues stored = storage.ReadSectionValues(section);
  // A key written: rewritten only when its value changes.
  auto put = [&](std::u16string_view key, const std::u16string& value) {
    const std::u16string* old = Find(stored, key);
    if (old == nullptr || *old != value) storage.WriteString(section, key, value);
  };
  // A key not written: its stored line goes when it would read as set.
  auto drop = [&](std::u16string_view key) {
    const std::u16string* old = Find(stored, key);
    if (old != nullptr && ReadsAsSet(key, *old)) storage.DeleteKey(section, key);
  };
  auto text = [&](std::u16string_view key, bool written = true) {
    const std::u16string value = Value(key);
    if (written && !value.empty()) {
      put(key, value);
    } else {
      drop(key);
    }
  };

  for (auto key : kHeadKeys) text(key);
  if (SavesPassword(passwordMode_)) {
    std::u16string password = PASSWD();
    detail::WipeOnExit<std::u16string> wipe(password);
    const std::u16string* old = Find(stored, u"PASSWD");
    if (password.empty()) {
      drop(u"PASSWD");
    } else if (!HoldsProtected(old, password)) {
      storage.KeepPrivate();
      storage.WriteString(section, u"PASSWD", ProtectSecret(password));
    }
  }
  for (auto key : kMiddleKeys) text(key);
  if (SNC_MODE()) {
    for (auto key : kSncKeys) text(key);
  } else {
    drop(u"SNC_MODE");
  }
  text(u"RFC_TRACE", RFC_TRACE());
  text(u"ABAP_DEBUG", ABAP_DEBUG());
  text(u"USE_SAPGUI", USE_SAPGUI() != usgOffQM);
  text(u"WAN_CONN", WAN_CONN());

  const TKavrelDataFormatQM& f = *dataFormat_;
  const int options[] = {f.MapBCDToType(), f.IntType(), f.FloatType(), f.BytesPerChar()};
  for (std::size_t i = 0; i < std::size(kOptionKeys); ++i) {
    const std::u16string_view key = kOptionKeys[i].key;
    if (options[i] == 0) {
      drop(key);
    } else if (OptionNumber(Find(stored, key), kOptionKeys[i].count) != options[i]) {
      storage.WriteInteger(section, key, options[i]);
    }
  }
}

}  // namespace kavrel
