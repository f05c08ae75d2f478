// A login callback for scripted runs: the logon values the alias lacks, one
// per line from standard input (client, user, password, language, in that
// order); false (the logon is cancelled) when the input ends first. The
// lines are read past any stream buffer, and wiped: no copy of the password
// stays behind in the program's memory.
//
// Part of the examples, not of the library: no installed header declares
// it. A program that wants it copies this file and read_line.h.
#pragma once

#include <unistd.h>

#include <string>

#include "read_line.h"

// The same from any descriptor.
inline bool ReadLogonFrom(int fd, std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd,
                          std::u16string& ALang) {
  for (std::u16string* value : {&AMandant, &AUser, &APwd, &ALang}) {
    if (!value->empty()) continue;
    if (!kavrel_examples::ReadInputLine(fd, *value)) return false;
  }
  return true;
}

inline bool ReadLogonFromInput(std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd,
                               std::u16string& ALang) {
  return ReadLogonFrom(STDIN_FILENO, AMandant, AUser, APwd, ALang);
}
