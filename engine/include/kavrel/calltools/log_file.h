// TKavrelLogFileQM: the application log, a text file next to the program
// named after it (folder + GetApplicationName() + "log.txt").
//
// Each object adds one "Start Log" ... "End Log" block. Lines start with
// the local time ("YYYY.MM.DD HH:NN:SS" and five blanks); a message with
// line breaks continues on the following lines without a time stamp.
// Text is Windows-1252 with CR LF line ends.
//
// The file is created readable by its owner only (it records parameter
// values). Every message goes to the file in one write on a file opened
// for appending, with no buffer in between: a crash never leaves half a
// line, and what was logged before it is in the file.
//
// Throws PlainError naming the file and the system's reason when the file
// cannot be opened (a folder that cannot be written) or written (a full
// disk). The destructor cannot report: a failure to write "End Log" there
// is dropped.
#ifndef KAVREL_CALLTOOLS_LOG_FILE_H
#define KAVREL_CALLTOOLS_LOG_FILE_H

#include <string>

namespace kavrel {

class TKavrelFunctionQM;

// The program file's name without its folder, up to its first point.
std::u16string GetApplicationName();

class TKavrelLogFileQM {
 public:
  // Opens (or creates) the program's log and writes "Start Log".
  TKavrelLogFileQM();
  // Writes "End Log" and closes.
  ~TKavrelLogFileQM();
  TKavrelLogFileQM(const TKavrelLogFileQM&) = delete;
  TKavrelLogFileQM& operator=(const TKavrelLogFileQM&) = delete;

  // The program's log file name.
  static std::u16string DefaultFileName();
  const std::u16string& FileName() const { return FFileName; }

  void LogMessage(const std::u16string& AMessage);
  // Imports, exports and tables of AFunction with their values.
  void DumpFunction(TKavrelFunctionQM& AFunction);

 protected:
  // The log at another place (tests).
  explicit TKavrelLogFileQM(std::u16string AFileName);

 private:
  void WriteAll(const std::string& ABytes);

  std::u16string FFileName;
  int FFile = -1;
};

}  // namespace kavrel

#endif  // KAVREL_CALLTOOLS_LOG_FILE_H
