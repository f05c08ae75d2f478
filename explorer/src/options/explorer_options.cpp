/*
 * Keeps the explorer's seven settings in memory, stores them in the registry and sends change
 * notices. Each setter returns at once on an equal value and otherwise calls Changed. Inside an
 * update bracket Changed only sets FModified; outside one it clears FModified and fires
 * OnChangeEvent through DoChange. EndUpdate sends the held-back notice when the outermost bracket
 * closes. Load reads inside one bracket; Save writes all seven values to the current user's key.
 */
#include "options/explorer_options.h"

#include <unistd.h>

#include <QtGlobal>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/private_file.h"
#include "kavrel/platform/text.h"
#include "qt_text.h"

namespace kavrel {

namespace {

const std::u16string kKey = TKavrelExplorerOptionsQM::kRegistryKey;

using explorer_text::Q;
using explorer_text::U16;

// A value that exists with another type than expected is left out; the
// trace (when it runs) and stderr say which one, so the user can mend it.
void ReportWrongType(const std::u16string& name) {
  const std::u16string message =
      u"Explorer option \"" + name + u"\" has the wrong type in the registry and was skipped.";
  TKavrelEnvironmentQM::Trace(u"TKavrelExplorerOptionsQM", message);
  qWarning("%s", qUtf8Printable(Q(message)));
}

// Leaves value untouched and returns false when the value is missing or not a string, so the
// caller keeps the default.
bool ReadText(const TKavrelRegistryQM& registry, const std::u16string& name, QString& value) {
  if (!registry.ValueExists(name)) return false;
  if (registry.GetDataType(name) != rdStringQM) {
    ReportWrongType(name);
    return false;
  }
  value = Q(registry.ReadString(name));
  return true;
}

bool ReadNumber(const TKavrelRegistryQM& registry, const std::u16string& name, std::uint32_t& value) {
  if (!registry.ValueExists(name)) return false;
  if (registry.GetDataType(name) != rdIntegerQM) {
    ReportWrongType(name);
    return false;
  }
  value = registry.ReadInteger(name);
  return true;
}

}  // namespace

// The function filter starts at RFC*, the same as in SetDefaults; the other fields take their
// in-class values.
TKavrelExplorerOptionsQM::TKavrelExplorerOptionsQM() : FFunctionFilter(QStringLiteral("RFC*")) {}

TKavrelExplorerOptionsQM::~TKavrelExplorerOptionsQM() = default;

void TKavrelExplorerOptionsQM::Assign(const TKavrelExplorerOptionsQM& source) {
  // Inside the bracket no handler runs, so nothing below can throw.
  BeginUpdate();
  SetGroupFilter(source.FGroupFilter);
  SetFunctionFilter(source.FFunctionFilter);
  SetAllowFunctionGroups(source.FAllowFunctionGroups);
  SetShowConfirmations(source.FShowConfirmations);
  SetShowHints(source.FShowHints);
  SetTracing(source.FTracing);
  SetTraceFileName(source.FTraceFileName);
  EndUpdate();
}

void TKavrelExplorerOptionsQM::BeginUpdate() { ++FUpdateCount; }

void TKavrelExplorerOptionsQM::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate never drives the count below zero.
  if (FUpdateCount > 0) --FUpdateCount;
  // Only the outermost EndUpdate notifies. Begin, Begin, one change, End leaves the count at 1 and
  // sends nothing; the second End brings it to 0 and sends one notice.
  if (FUpdateCount == 0 && FModified) Changed();
}

void TKavrelExplorerOptionsQM::Changed() {
  if (FUpdateCount > 0) {
    FModified = true;
    return;
  }
  // Cleared before the handlers run: a handler that throws must not leave
  // a stale notice for the next bracket.
  FModified = false;
  DoChange();
}

void TKavrelExplorerOptionsQM::DoChange() {
  if (!FOnChangeEvent.IsEmpty()) FOnChangeEvent.Call(this);
}

// Each setter compares first, so setting a value that is already held neither sets FModified nor
// notifies.
#define KAVREL_OPTION_SETTER(Setter, Field, Type) \
  void TKavrelExplorerOptionsQM::Setter(Type value) { \
    if (Field == value) return;                     \
    Field = value;                                  \
    Changed();                                      \
  }

KAVREL_OPTION_SETTER(SetGroupFilter, FGroupFilter, const QString&)
KAVREL_OPTION_SETTER(SetFunctionFilter, FFunctionFilter, const QString&)
KAVREL_OPTION_SETTER(SetAllowFunctionGroups, FAllowFunctionGroups, bool)
KAVREL_OPTION_SETTER(SetShowConfirmations, FShowConfirmations, bool)
KAVREL_OPTION_SETTER(SetShowHints, FShowHints, bool)
KAVREL_OPTION_SETTER(SetTracing, FTracing, bool)
KAVREL_OPTION_SETTER(SetTraceFileName, FTraceFileName, const QString&)

#undef KAVREL_OPTION_SETTER

void TKavrelExplorerOptionsQM::SetDefaults() {
  SetGroupFilter(QString());
  SetFunctionFilter(QStringLiteral("RFC*"));
  SetAllowFunctionGroups(false);
  SetShowConfirmations(true);
  SetShowHints(true);
  SetTracing(false);
  SetTraceFileName(QString());
}

bool TKavrelExplorerOptionsQM::ReadFromRegistry(TKavrelRegistryRootQM root) {
  // Defaults come first, so a value missing from the key ends at its default and not at what was
  // set before. Inside Load's bracket this can still send a notice when nothing ends up different:
  // a group filter of Z* with Z* stored is cleared, then set back, and FModified stays set.
  SetDefaults();
  TKavrelRegistryQM registry(root);
  // A missing key returns false with the defaults already applied, which lets Load go on to the
  // machine's key.
  if (!registry.OpenKeyReadOnly(kKey)) return false;
  QString text;
  std::uint32_t number = 0;
  if (ReadText(registry, u"GrpMask", text)) SetGroupFilter(text);
  if (ReadText(registry, u"FuncMask", text)) SetFunctionFilter(text);
  // TreeMode is read only when AllowFunctionGroups is absent altogether. When that value exists
  // with the wrong type it is skipped, TreeMode is not read, and the default false stays. Example:
  // TreeMode 0 alone gives true.
  if (ReadNumber(registry, u"AllowFunctionGroups", number)) {
    SetAllowFunctionGroups(number != 0);
  } else if (!registry.ValueExists(u"AllowFunctionGroups") && ReadNumber(registry, u"TreeMode", number)) {
    // The older form: 0 was the grouped tree.
    SetAllowFunctionGroups(number == 0);
  }
  if (ReadNumber(registry, u"Confirmations", number)) SetShowConfirmations(number != 0);
  if (ReadNumber(registry, u"ShowHints", number)) SetShowHints(number != 0);
  if (ReadNumber(registry, u"Tracing", number)) SetTracing(number != 0);
  if (ReadText(registry, u"TraceFileName", text)) SetTraceFileName(text);
  return true;
}

void TKavrelExplorerOptionsQM::Load() {
  // The bracket turns the defaults and every value read into at most one notice from EndUpdate. On
  // an exception EndUpdate still runs, and it may notify before the exception passes on.
  BeginUpdate();
  try {
    // The machine's key is a fallback for the whole key, not per value.
    if (!ReadFromRegistry(rrCurrentUserQM)) ReadFromRegistry(rrLocalMachineQM);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TKavrelExplorerOptionsQM::Save() {
  TKavrelRegistryQM registry(rrCurrentUserQM);
  bool opened = false;
  try {
    // An exception from opening or creating the key counts as not opened, and Save then writes
    // nothing.
    opened = registry.OpenKey(kKey, true);
  } catch (const EKavrelExceptionQM&) {
    opened = false;
  }
  if (!opened) return;
  registry.WriteString(u"GrpMask", U16(FGroupFilter));
  registry.WriteString(u"FuncMask", U16(FFunctionFilter));
  registry.WriteInteger(u"AllowFunctionGroups", FAllowFunctionGroups ? 1 : 0);
  registry.WriteInteger(u"Confirmations", FShowConfirmations ? 1 : 0);
  registry.WriteInteger(u"ShowHints", FShowHints ? 1 : 0);
  registry.WriteInteger(u"Tracing", FTracing ? 1 : 0);
  registry.WriteString(u"TraceFileName", U16(FTraceFileName));
}

namespace explorer {

void CheckTraceFileCanBeCreated(const std::u16string& AName) {
  // The engine's generated name lies in the current folder.
  const std::u16string name = AName.empty() ? std::u16string(u"./Kavrel.probe") : AName;
  const std::string path = ToUtf8(name);
  // Opened as the engine opens a trace file, but for appending: an
  // existing file keeps its content.
  const TKavrelPrivateFileQM file = KavrelOpenPrivateFile(path, poAppendQM);
  // A negative descriptor means the open failed; file.error holds the reason placed into the
  // message.
  if (file.fd < 0) {
    throw StreamError(Format(u"Cannot create file %s. %s",
                             QuotedText(AName.empty() ? u"./Kavrel…" : AName, kQuotedPathLength), file.error));
  }
  ::close(file.fd);
  // The descriptor is closed before any unlink. created tells a new file from one that was already
  // there, and only a new one is removed.
  if (file.created) ::unlink(path.c_str());
}

}  // namespace explorer

}  // namespace kavrel
