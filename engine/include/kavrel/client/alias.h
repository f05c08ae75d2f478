// An alias: a named set of SAP connection parameters.
//
// TKavrelAliasQM holds the parameters as an ordered list of "KEY=value"
// lines (a key is found without regard to case, the first matching line
// wins) plus a data format. It builds the connection string that the RFC
// library's RfcOpenEx takes, parses such a string back, and reads and writes
// itself as one section of an ini-style storage (kavrel/platform/ini_file.h).
//
// The typed key properties are views of the line list: a string written as
// empty removes the line. Reading numbers that no value of their type has:
// USE_SAPGUI other than 0, 1, 2 reads usgOffQM; SNC_QOP other than 0 to 3
// and 8 reads qopDefaultQM; a stored data-format option beyond its
// enumeration reads as 0 (default / automatic detection).
//
// Passwords reach a storage only in protected form
// (kavrel/platform/secret_store.h); a clear-text value of an older file is
// still read. Lines are wiped before their memory is given back (changed,
// removed, or with the alias), so a password does not stay in freed memory.
// GetConnectionString throws EKavrelExceptionQM for a value that the
// connection string cannot carry, SetConnectionString for a string with a
// double quote never closed (see alias_connection_string.cpp).
#ifndef KAVREL_CLIENT_ALIAS_H
#define KAVREL_CLIENT_ALIAS_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/types/data_format.h"

namespace kavrel {

class CustomIniFile;

enum TKavrelSapTypeQM {
  stNoneQM,
  stLoadBalancing_BQM,
  stExplicitAppServer_AQM,
  stExternalRFCProgram_EQM,
  stRegisteredRFCServer_RQM,
  stR2_2QM,
  stR3_3QM,
};

enum TKavrelUseSapGUIQM { usgOffQM, usgOnQM, usgInvisibleQM };

enum TKavrelSncQopQM {
  qopInvalidQM = 0,
  qopOpenQM = 1,
  qopIntegrityQM = 2,
  qopPrivacyQM = 3,
  qopDefaultQM = 8,
};

enum TKavrelAliasPasswordModeQM { pmNotSaveQM, pmSaveQM, pmSaveEncryptedQM };

class TKavrelAliasQM {
 public:
  // Sender: the alias for changes of the lines, the data format for changes
  // of the format.
  using TNotifyEventQM = TKavrelDataFormatQM::TNotifyEventQM;

  // The data format's owner: the client connection for its own aliases,
  // null for the aliases of a storage.
  explicit TKavrelAliasQM(IKavrelDataFormatOwnerQM* dataFormatOwner = nullptr);
  ~TKavrelAliasQM();
  TKavrelAliasQM(const TKavrelAliasQM&) = delete;
  TKavrelAliasQM& operator=(const TKavrelAliasQM&) = delete;

  // Empties the lines and restores the data format's defaults.
  void Clear();
  // Copies the lines whole and the options set on source's data format;
  // Name, OriginalName and PasswordMode stay. Null source: Clear.
  void Assign(const TKavrelAliasQM* source);
  // Every non-empty value of alias replaces (or adds) this alias's line of
  // its key; then the options set on alias's data format win. Null: nothing.
  void OverrideBy(const TKavrelAliasQM* alias);

  const std::u16string& Name() const { return name_; }
  void SetName(std::u16string value) { name_ = std::move(value); }
  const std::u16string& OriginalName() const { return originalName_; }
  void SetOriginalName(std::u16string value) { originalName_ = std::move(value); }
  TKavrelAliasPasswordModeQM PasswordMode() const { return passwordMode_; }
  void SetPasswordMode(TKavrelAliasPasswordModeQM value) { passwordMode_ = value; }
  TKavrelDataFormatQM* DataFormat() const { return dataFormat_.get(); }
  // Assigns value over the own data format (only its set options).
  void SetDataFormat(const TKavrelDataFormatQM& value);

  // Building throws EKavrelExceptionQM for a value with a double quote or a
  // control character inside; parsing throws it for a double quote that is
  // never closed, and then leaves the lines as they were.
  std::u16string ConnectionString() const { return GetConnectionString(); }
  void SetConnectionString(std::u16string_view value);
  std::u16string GetConnectionString() const;

  // The lines, in order, as "KEY=value" text.
  const std::vector<std::u16string>& Lines() const { return lines_; }
  // The value of the first line of key; empty when there is none.
  std::u16string Value(std::u16string_view key) const;
  // Whether that value is not empty; makes no copy of it (a password).
  bool HasValue(std::u16string_view key) const;
  // Replaces the first line of key, or appends one; empty removes it.
  void SetValue(std::u16string_view key, std::u16string_view value);

  // Typed key properties.
  TKavrelSapTypeQM SAPTYPE() const;
  void SetSAPTYPE(TKavrelSapTypeQM value);
  std::u16string DEST() const { return Value(u"DEST"); }
  void SetDEST(std::u16string_view v) { SetValue(u"DEST", v); }
  std::u16string CLIENT() const { return Value(u"CLIENT"); }
  void SetCLIENT(std::u16string_view v) { SetValue(u"CLIENT", v); }
  std::u16string USER() const { return Value(u"USER"); }
  void SetUSER(std::u16string_view v) { SetValue(u"USER", v); }
  std::u16string PASSWD() const { return Value(u"PASSWD"); }
  void SetPASSWD(std::u16string_view v) { SetValue(u"PASSWD", v); }
  std::u16string LANG() const { return Value(u"LANG"); }
  void SetLANG(std::u16string_view v) { SetValue(u"LANG", v); }
  std::u16string CODEPAGE() const { return Value(u"CODEPAGE"); }
  void SetCODEPAGE(std::u16string_view v) { SetValue(u"CODEPAGE", v); }
  std::u16string R3NAME() const { return Value(u"R3NAME"); }
  void SetR3NAME(std::u16string_view v) { SetValue(u"R3NAME", v); }
  std::u16string MSHOST() const { return Value(u"MSHOST"); }
  void SetMSHOST(std::u16string_view v) { SetValue(u"MSHOST", v); }
  std::u16string GROUP() const { return Value(u"GROUP"); }
  void SetGROUP(std::u16string_view v) { SetValue(u"GROUP", v); }
  std::u16string ASHOST() const { return Value(u"ASHOST"); }
  void SetASHOST(std::u16string_view v) { SetValue(u"ASHOST", v); }
  std::u16string SYSNR() const { return Value(u"SYSNR"); }
  void SetSYSNR(std::u16string_view v) { SetValue(u"SYSNR", v); }
  std::u16string GWHOST() const { return Value(u"GWHOST"); }
  void SetGWHOST(std::u16string_view v) { SetValue(u"GWHOST", v); }
  std::u16string GWSERV() const { return Value(u"GWSERV"); }
  void SetGWSERV(std::u16string_view v) { SetValue(u"GWSERV", v); }
  std::u16string TPHOST() const { return Value(u"TPHOST"); }
  void SetTPHOST(std::u16string_view v) { SetValue(u"TPHOST", v); }
  std::u16string TPNAME() const { return Value(u"TPNAME"); }
  void SetTPNAME(std::u16string_view v) { SetValue(u"TPNAME", v); }
  bool SNC_MODE() const { return BoolValue(u"SNC_MODE"); }
  void SetSNC_MODE(bool v) { SetBoolValue(u"SNC_MODE", v); }
  TKavrelSncQopQM SNC_QOP() const;
  void SetSNC_QOP(TKavrelSncQopQM value);
  std::u16string SNC_MYNAME() const { return Value(u"SNC_MYNAME"); }
  void SetSNC_MYNAME(std::u16string_view v) { SetValue(u"SNC_MYNAME", v); }
  std::u16string SNC_PARTNERNAME() const { return Value(u"SNC_PARTNERNAME"); }
  void SetSNC_PARTNERNAME(std::u16string_view v) { SetValue(u"SNC_PARTNERNAME", v); }
  std::u16string SNC_LIB() const { return Value(u"SNC_LIB"); }
  void SetSNC_LIB(std::u16string_view v) { SetValue(u"SNC_LIB", v); }
  bool RFC_TRACE() const { return BoolValue(u"RFC_TRACE"); }
  void SetRFC_TRACE(bool v) { SetBoolValue(u"RFC_TRACE", v); }
  bool ABAP_DEBUG() const { return BoolValue(u"ABAP_DEBUG"); }
  void SetABAP_DEBUG(bool v) { SetBoolValue(u"ABAP_DEBUG", v); }
  TKavrelUseSapGUIQM USE_SAPGUI() const;
  void SetUSE_SAPGUI(TKavrelUseSapGUIQM value);
  bool WAN_CONN() const { return BoolValue(u"WAN_CONN"); }
  void SetWAN_CONN(bool v) { SetBoolValue(u"WAN_CONN", v); }

  // Reads or writes this alias as the section Name of storage. Writing
  // changes the section in place: lines it does not change (comments,
  // unknown keys, the SNC details while SNC_MODE is off, a stored password
  // the alias does not save) stay as they are. Storage failures pass
  // through unchanged.
  void ReadFrom(CustomIniFile& storage);
  void WriteTo(CustomIniFile& storage) const;
  // Throws EKavrelExceptionQM, naming the alias and the key, when WriteTo
  // would write something a storage cannot hold: a name that
  // KavrelAliasNameError refuses, or a value it writes that holds a
  // control character other than tab. WriteTo checks this before it
  // writes anything.
  void CheckStorable() const;

  // Installed on the lines (before and after each change) and on the data
  // format; reading gives the lines' handler.
  const TNotifyEventQM& OnChanging() const { return onChanging_; }
  void SetOnChanging(TNotifyEventQM handler);
  const TNotifyEventQM& OnChanged() const { return onChanged_; }
  void SetOnChanged(TNotifyEventQM handler);

 private:
  bool BoolValue(std::u16string_view key) const;
  void SetBoolValue(std::u16string_view key, bool value);
  // Replaces all lines at once (one change notice).
  void SetLines(std::vector<std::u16string> lines);
  void Changing();
  void Changed();

  std::vector<std::u16string> lines_;
  std::u16string name_;
  std::u16string originalName_;
  TKavrelAliasPasswordModeQM passwordMode_ = pmNotSaveQM;
  std::unique_ptr<TKavrelDataFormatQM> dataFormat_;
  TNotifyEventQM onChanging_;
  TNotifyEventQM onChanged_;
};

// Why the text cannot be the name of a stored alias, or empty when it can:
// the name is a section of the alias file, which the reader must give back
// as written (not empty, no blank at either end, no "]", no control
// character; kavrel/platform/ini_file.h). Every place that names an alias
// for storing checks by this rule.
std::u16string KavrelAliasNameError(std::u16string_view name);

namespace detail {
// The keys of an alias in connection-string and storage order.
extern const std::u16string_view kAliasKeys[25];
// The value of the first of lines ("KEY=value") whose key is key, without
// regard to case; empty when there is none. Points into lines.
std::u16string_view AliasLineValue(const std::vector<std::u16string>& lines, std::u16string_view key);
// Text to a whole number; false for anything else (blanks around allowed).
bool AliasNumber(std::u16string_view text, long long& value);
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_CLIENT_ALIAS_H
