#include "kavrel/client/alias.h"

#include <charconv>

#include "kavrel/platform/text.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {

namespace {

// The key of a "KEY=value" line: the text before the first "=" (a line
// without one has no key).
bool LineHasKey(const std::u16string& line, std::u16string_view key) {
  const std::size_t eq = line.find(u'=');
  return eq != std::u16string::npos && SameText(std::u16string_view(line).substr(0, eq), key);
}

}  // namespace

namespace detail {

const std::u16string_view kAliasKeys[25] = {
    u"TYPE",     u"DEST",    u"CLIENT",     u"USER",       u"PASSWD",          u"LANG",
    u"CODEPAGE", u"R3NAME",  u"MSHOST",     u"GROUP",      u"ASHOST",          u"SYSNR",
    u"GWHOST",   u"GWSERV",  u"TPHOST",     u"TPNAME",     u"SNC_MODE",        u"SNC_QOP",
    u"SNC_MYNAME", u"SNC_PARTNERNAME", u"SNC_LIB", u"RFC_TRACE", u"ABAP_DEBUG", u"USE_SAPGUI",
    u"WAN_CONN"};

std::u16string_view AliasLineValue(const std::vector<std::u16string>& lines, std::u16string_view key) {
  for (const auto& line : lines) {
    if (LineHasKey(line, key)) return std::u16string_view(line).substr(line.find(u'=') + 1);
  }
  return {};
}

bool AliasNumber(std::u16string_view text, long long& value) {
  std::string s = ToUtf8(text);
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  if (begin < end && s[begin] == '+') ++begin;
  if (begin == end) return false;
  const char* last = s.data() + end;
  const auto result = std::from_chars(s.data() + begin, last, value);
  return result.ec == std::errc() && result.ptr == last;
}

}  // namespace detail

TKavrelAliasQM::TKavrelAliasQM(IKavrelDataFormatOwnerQM* dataFormatOwner)
    : dataFormat_(std::make_unique<TKavrelDataFormatQM>(dataFormatOwner)) {}

// A line may hold the password: every line is wiped before its memory goes.
TKavrelAliasQM::~TKavrelAliasQM() { SecureWipe(lines_); }

void TKavrelAliasQM::Changing() {
  if (onChanging_) onChanging_(this);
}

void TKavrelAliasQM::Changed() {
  if (onChanged_) onChanged_(this);
}

void TKavrelAliasQM::SetOnChanging(TNotifyEventQM handler) {
  onChanging_ = handler;
  dataFormat_->SetOnChanging(std::move(handler));
}

void TKavrelAliasQM::SetOnChanged(TNotifyEventQM handler) {
  onChanged_ = handler;
  dataFormat_->SetOnChanged(std::move(handler));
}

void TKavrelAliasQM::SetLines(std::vector<std::u16string> lines) {
  // Whichever lines are dropped, the given ones or the old ones, are wiped.
  detail::WipeOnExit<std::vector<std::u16string>> wipe(lines);
  if (lines == lines_) return;
  Changing();
  lines_.swap(lines);
  Changed();
}

void TKavrelAliasQM::Clear() {
  SetLines({});
  dataFormat_->RestoreDefaults();
}

void TKavrelAliasQM::Assign(const TKavrelAliasQM* source) {
  if (source == nullptr) {
    Clear();
    return;
  }
  if (source == this) return;
  SetLines(source->lines_);
  dataFormat_->Assign(*source->dataFormat_);
}

void TKavrelAliasQM::OverrideBy(const TKavrelAliasQM* alias) {
  if (alias == nullptr) return;
  // Copied first: alias may be this very object. The copy may hold the
  // password.
  std::vector<std::u16string> lines = alias->lines_;
  detail::WipeOnExit<std::vector<std::u16string>> wipe(lines);
  for (const auto& line : lines) {
    const std::size_t eq = line.find(u'=');
    const std::u16string_view key = std::u16string_view(line).substr(0, eq);
    const std::u16string_view value = detail::AliasLineValue(lines, key);
    if (!value.empty()) SetValue(key, value);
  }
  if (alias != this) dataFormat_->Assign(*alias->dataFormat_);
}

void TKavrelAliasQM::SetDataFormat(const TKavrelDataFormatQM& value) { dataFormat_->Assign(value); }

std::u16string TKavrelAliasQM::Value(std::u16string_view key) const {
  return std::u16string(detail::AliasLineValue(lines_, key));
}

bool TKavrelAliasQM::HasValue(std::u16string_view key) const {
  return !detail::AliasLineValue(lines_, key).empty();
}

void TKavrelAliasQM::SetValue(std::u16string_view key, std::u16string_view value) {
  // A parsed string may give a key twice ("PASSWD=a passwd=b"): the value
  // replaces the first line of the key in place and every later one goes,
  // so removing a password leaves no copy of it behind.
  const auto is_wanted = [&](std::u16string_view line) {
    return line.size() == key.size() + 1 + value.size() && line.substr(0, key.size()) == key &&
           line[key.size()] == u'=' && line.substr(key.size() + 1) == value;
  };
  int matches = 0;
  bool same = false;
  for (const auto& line : lines_) {
    if (LineHasKey(line, key)) same = ++matches == 1 && is_wanted(line);
  }
  // Nothing to change: the lines are not copied (reading a storage sets
  // every key, most of them to nothing).
  if (value.empty() ? matches == 0 : matches == 1 && same) return;
  // Built in one piece: no partial copy of the value is left behind.
  std::u16string wanted;
  wanted.reserve(key.size() + 1 + value.size());
  wanted.append(key).append(1, u'=').append(value);
  std::vector<std::u16string> lines;
  lines.reserve(lines_.size() + 1);
  bool placed = value.empty();
  for (const auto& line : lines_) {
    if (!LineHasKey(line, key)) {
      lines.push_back(line);
    } else if (!placed) {
      lines.push_back(std::move(wanted));  // moved, never copied: one copy of the value
      placed = true;
    }
  }
  if (!placed) lines.push_back(std::move(wanted));
  SetLines(std::move(lines));
}

bool TKavrelAliasQM::BoolValue(std::u16string_view key) const {
  long long n = 0;
  return detail::AliasNumber(Value(key), n) && n != 0;
}

void TKavrelAliasQM::SetBoolValue(std::u16string_view key, bool value) {
  SetValue(key, value ? u"1" : u"0");
}

TKavrelSapTypeQM TKavrelAliasQM::SAPTYPE() const {
  const std::u16string v = Value(u"TYPE");
  if (v.empty()) return stNoneQM;
  switch (v.front()) {
    case u'B': return stLoadBalancing_BQM;
    case u'A': return stExplicitAppServer_AQM;
    case u'E': return stExternalRFCProgram_EQM;
    case u'R': return stRegisteredRFCServer_RQM;
    case u'2': return stR2_2QM;
    case u'3': return stR3_3QM;
    default: return stNoneQM;
  }
}

void TKavrelAliasQM::SetSAPTYPE(TKavrelSapTypeQM value) {
  static constexpr std::u16string_view kLetters[] = {u"", u"B", u"A", u"E", u"R", u"2", u"3"};
  const int i = static_cast<int>(value);
  SetValue(u"TYPE", i >= 0 && i < 7 ? kLetters[i] : u"");
}

TKavrelSncQopQM TKavrelAliasQM::SNC_QOP() const {
  long long n = 0;
  if (!detail::AliasNumber(Value(u"SNC_QOP"), n)) return qopDefaultQM;
  switch (n) {
    case 0: return qopInvalidQM;
    case 1: return qopOpenQM;
    case 2: return qopIntegrityQM;
    case 3: return qopPrivacyQM;
    default: return qopDefaultQM;
  }
}

void TKavrelAliasQM::SetSNC_QOP(TKavrelSncQopQM value) {
  SetValue(u"SNC_QOP", IntToStr(static_cast<int>(value)));
}

TKavrelUseSapGUIQM TKavrelAliasQM::USE_SAPGUI() const {
  long long n = 0;
  if (!detail::AliasNumber(Value(u"USE_SAPGUI"), n)) return usgOffQM;
  if (n == 1) return usgOnQM;
  if (n == 2) return usgInvisibleQM;
  return usgOffQM;
}

void TKavrelAliasQM::SetUSE_SAPGUI(TKavrelUseSapGUIQM value) {
  SetValue(u"USE_SAPGUI", IntToStr(static_cast<int>(value)));
}

}  // namespace kavrel
