// An alias as one section of a storage (ini file or registry key).
#include "kavrel/client/alias.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/secret_store.h"

namespace kavrel {

namespace {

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

// A stored option number beyond its enumeration reads as 0.
template <class E>
E Option(std::int32_t n, int count) {
  return static_cast<E>(n >= 0 && n < count ? n : 0);
}

}  // namespace

void TKavrelAliasQM::ReadFrom(CustomIniFile& storage) {
  const std::u16string& section = name_;
  auto read = [&](std::u16string_view key) {
    SetValue(key, storage.ReadString(section, key, u""));
  };
  for (auto key : kHeadKeys) read(key);
  if (SavesPassword(passwordMode_)) {
    // Clear text of older files has no mark and comes back unchanged.
    SetValue(u"PASSWD", UnprotectSecret(storage.ReadString(section, u"PASSWD", u"")));
  }
  for (auto key : kMiddleKeys) read(key);
  for (auto key : kSncKeys) read(key);
  for (auto key : kTailKeys) read(key);

  TKavrelDataFormatQM& f = *dataFormat_;
  f.SetMapBCDToType(Option<TKavrelMapBCDToTypeQM>(storage.ReadInteger(section, u"MapBCDToType", 0), 6));
  f.SetIntType(Option<TKavrelIntTypeQM>(storage.ReadInteger(section, u"IntType", 0), 3));
  f.SetFloatType(Option<TKavrelFloatTypeQM>(storage.ReadInteger(section, u"FloatType", 0), 3));
  f.SetBytesPerChar(Option<TKavrelBytesPerCharQM>(storage.ReadInteger(section, u"BytesPerChar", 0), 4));
}

void TKavrelAliasQM::WriteTo(CustomIniFile& storage) const {
  const std::u16string& section = name_;
  auto write = [&](std::u16string_view key) {
    const std::u16string value = Value(key);
    if (!value.empty()) storage.WriteString(section, key, value);
  };
  for (auto key : kHeadKeys) write(key);
  if (SavesPassword(passwordMode_)) {
    const std::u16string password = PASSWD();
    if (!password.empty()) {
      storage.KeepPrivate();
      storage.WriteString(section, u"PASSWD", ProtectSecret(password));
    }
  }
  for (auto key : kMiddleKeys) write(key);
  if (SNC_MODE()) {
    for (auto key : kSncKeys) write(key);
  }
  if (RFC_TRACE()) write(u"RFC_TRACE");
  if (ABAP_DEBUG()) write(u"ABAP_DEBUG");
  if (USE_SAPGUI() != usgOffQM) write(u"USE_SAPGUI");
  if (WAN_CONN()) write(u"WAN_CONN");

  const TKavrelDataFormatQM& f = *dataFormat_;
  auto option = [&](std::u16string_view key, int value) {
    if (value != 0) storage.WriteInteger(section, key, value);
  };
  option(u"MapBCDToType", f.MapBCDToType());
  option(u"IntType", f.IntType());
  option(u"FloatType", f.FloatType());
  option(u"BytesPerChar", f.BytesPerChar());
}

}  // namespace kavrel
