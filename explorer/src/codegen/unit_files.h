// Writing generated units to their files.
//
// A unit's file is named after the unit (made of identifier characters,
// code_text.h) with the extension ".h", in the chosen output folder (the
// current folder when none is given), so no unit name can lead outside
// that folder. The files of one generation are written together: each to a
// temporary file beside its target, and only when every one of them is
// complete are they renamed over their targets, so that a failure leaves
// the earlier units as they were.
//
// Throws EKavrelExceptionQM naming the file that could not be written.
#ifndef KAVREL_EXPLORER_CODEGEN_UNIT_FILES_H
#define KAVREL_EXPLORER_CODEGEN_UNIT_FILES_H

#include <filesystem>
#include <string>
#include <vector>

namespace kavrel {

struct TKavrelUnitFileQM {
  std::filesystem::path FileName;
  std::string Text;
};

std::filesystem::path KavrelUnitFilePath(const std::u16string& AFolder, const std::u16string& AUnitName);

// Creates the output folder when it does not exist (one level); a failure
// shows when the files are written.
void KavrelEnsureOutputFolder(const std::u16string& AFolder);

void KavrelWriteUnitFiles(const std::vector<TKavrelUnitFileQM>& AFiles);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_CODEGEN_UNIT_FILES_H
