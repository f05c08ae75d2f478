// A login callback for scripted runs: the logon values the alias lacks, one
// per line from standard input (client, user, password, language, in that
// order); false (the logon is cancelled) when the input ends first.
#pragma once

#include <kavrel/platform/text.h>

#include <iostream>
#include <string>

inline bool ReadLogonFromInput(std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd,
                               std::u16string& ALang) {
  for (std::u16string* value : {&AMandant, &AUser, &APwd, &ALang}) {
    if (!value->empty()) continue;
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    *value = kavrel::FromUtf8(line);
  }
  return true;
}
