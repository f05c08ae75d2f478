// The explorer's user settings: the filters and grouping mode of the
// function lists, confirmations, hints and tracing.
//
// The settings persist under "Software\Quillmont\Kavrel\Explorer" of the
// current user's registry; the local machine's key of the same path is read
// only when the user's key does not exist. Every effective change is
// announced through OnChangeEvent (sender: this object); an update bracket
// (BeginUpdate / EndUpdate) turns several changes into one notice at its
// end, and none when nothing changed.
//
// Load skips a value of the wrong type (a text where a flag belongs, or the
// reverse), so one bad value costs only itself. Save does nothing when the
// key cannot be opened or created. Exceptions of change handlers pass out of
// the setter or EndUpdate that fired them.
#ifndef KAVREL_EXPLORER_OPTIONS_EXPLORER_OPTIONS_H
#define KAVREL_EXPLORER_OPTIONS_EXPLORER_OPTIONS_H

#include <QString>
#include <string>

#include "kavrel/platform/registry.h"
#include "kavrel/util/multicast.h"

namespace kavrel {

class TKavrelExplorerOptionsQM {
 public:
  static constexpr char16_t kRegistryKey[] = u"Software\\Quillmont\\Kavrel\\Explorer";

  TKavrelExplorerOptionsQM();
  ~TKavrelExplorerOptionsQM();
  TKavrelExplorerOptionsQM(const TKavrelExplorerOptionsQM&) = delete;
  TKavrelExplorerOptionsQM& operator=(const TKavrelExplorerOptionsQM&) = delete;

  // All seven settings inside one update bracket.
  void Assign(const TKavrelExplorerOptionsQM& source);

  void BeginUpdate();
  void EndUpdate();

  void Load();
  void Save();

  const QString& GroupFilter() const { return FGroupFilter; }
  void SetGroupFilter(const QString& value);
  const QString& FunctionFilter() const { return FFunctionFilter; }
  void SetFunctionFilter(const QString& value);
  bool AllowFunctionGroups() const { return FAllowFunctionGroups; }
  void SetAllowFunctionGroups(bool value);
  bool ShowConfirmations() const { return FShowConfirmations; }
  void SetShowConfirmations(bool value);
  bool ShowHints() const { return FShowHints; }
  void SetShowHints(bool value);
  bool Tracing() const { return FTracing; }
  void SetTracing(bool value);
  const QString& TraceFileName() const { return FTraceFileName; }
  void SetTraceFileName(const QString& value);

  TKavoMulticastNotifyEventQM& OnChangeEvent() { return FOnChangeEvent; }

 private:
  void Changed();
  void DoChange();
  void SetDefaults();
  // Reads the key under one root; false when the key does not exist there.
  bool ReadFromRegistry(TKavrelRegistryRootQM root);

  QString FGroupFilter;
  QString FFunctionFilter;
  bool FAllowFunctionGroups = false;
  bool FShowConfirmations = true;
  bool FShowHints = true;
  bool FTracing = false;
  QString FTraceFileName;
  int FUpdateCount = 0;
  bool FModified = false;
  TKavoMulticastNotifyEventQM FOnChangeEvent;
};

namespace explorer {

// Raises StreamError with the engine's text ("Cannot create file '<name>'.
// <reason>") when the engine could not create its trace file of that name
// (empty: its generated name in the current folder). Leaves no file behind
// that was not there before.
void CheckTraceFileCanBeCreated(const std::u16string& AName);

}  // namespace explorer

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_OPTIONS_EXPLORER_OPTIONS_H
