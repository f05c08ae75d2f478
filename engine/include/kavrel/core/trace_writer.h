// Trace writers: where the tracer's thread puts formatted messages.
//
// TKavrelTraceFileWriterQM writes UTF-16LE text with CR LF line ends. A new
// file (created with mode 0600: traces hold call arguments) starts with the
// byte order mark and three header lines; switching on with Append for a
// non-empty file writes a restart block instead. Name and Append change only
// while the writer is inactive.
#ifndef KAVREL_CORE_TRACE_WRITER_H
#define KAVREL_CORE_TRACE_WRITER_H

#include <string>
#include <vector>

#include "kavrel/core/trace_messages.h"

namespace kavrel {

class TKavrelTraceWriterBaseQM {
 public:
  virtual ~TKavrelTraceWriterBaseQM();
  virtual bool GetActive() const = 0;
  // Throws when the target cannot be opened; the writer stays inactive.
  virtual void SetActive(bool value) = 0;
  virtual void WriteMessage(const TKavrelTracerMsgQM& msg, bool writeHeader, bool first) = 0;

 protected:
  // Throws "the trace writer has to be inactive to perform this action".
  void CheckInactive() const;
};

class TKavrelTraceFileWriterQM : public TKavrelTraceWriterBaseQM {
 public:
  TKavrelTraceFileWriterQM();
  ~TKavrelTraceFileWriterQM() override;

  bool GetActive() const override { return FFile >= 0; }
  void SetActive(bool value) override;
  void WriteMessage(const TKavrelTracerMsgQM& msg, bool writeHeader, bool first) override;
  // Writes the line's characters and CR LF.
  void WriteLine(const std::u16string& s);
  // What is written from BeginBatch to EndBatch reaches the file in one
  // write at EndBatch (or when the writer is switched off): the tracer's
  // thread brackets each batch, so a batch costs one system call, not one
  // per line. The bytes are the same.
  void BeginBatch() { FBatching = true; }
  void EndBatch();

  const std::u16string& TraceFileName() const { return FTraceFileName; }
  // Adds ".trc" when the name has no extension.
  void SetTraceFileName(const std::u16string& value);
  // Sets the name as given (the tracer's constructor does).
  void SetTraceFileNameDirect(const std::u16string& value);
  bool Append() const { return FAppend; }
  void SetAppend(bool value);

 private:
  void WriteRaw(const std::u16string& text);
  void WriteBytes(const char* data, std::size_t size);

  int FFile = -1;
  bool FBatching = false;
  std::string FPending;  // the batch's bytes, not yet written
  std::u16string FTraceFileName;
  bool FAppend = false;
};

// Trace files created (not merely appended to) in this run, each listed
// once, by the name it was given. Names that differ only in case are two
// files, and both are listed. The exit notice shows each name short and on
// one line (ShortText); this list keeps them whole.
std::vector<std::u16string> KavrelCreatedTraceFiles();
namespace detail {
void RegisterCreatedTraceFile(const std::u16string& fileName);
// Whether the name leads to a file a trace writer of this process wrote
// and closed, unchanged since (same device, inode, size and time of the
// last change).
bool TraceFileWrittenHere(const std::u16string& fileName);
// Title and text of the exit notice for the listed files.
std::u16string TraceExitNoticeTitle();
std::u16string TraceExitNoticeText(const std::vector<std::u16string>& files);
// Shows the exit notice when files were created, and forgets them; runs
// once at process end, callable earlier by tests.
void ShowTraceExitNotice();
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_CORE_TRACE_WRITER_H
