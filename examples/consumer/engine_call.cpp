// The engine alone, as a program outside the Kavrel tree uses it: opens a
// client connection from an alias of an alias file and calls STFC_CONNECTION
// through the wrapper class the explorer's code generator wrote for it
// (units/<width>/qmKavrelSTFC_CONNECTION.h).
//
// Usage: kavrel_consumer_engine <alias file> [alias, default Demo] [text]
// Logon values the alias lacks (the password of the demo alias file) are
// read one per line from standard input.
#include <cstdio>
#include <exception>
#include <string>

#include <kavrel/qmKavrelClient.h>
#include <kavrel/platform/text.h>

#include "qmKavrelSTFC_CONNECTION.h"
#include "read_logon.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <alias file> [alias] [text]\n", argv[0]);
    return 2;
  }
  const std::string alias = argc > 2 ? argv[2] : "Demo";
  const std::string text = argc > 3 ? argv[3] : "Hello from outside the tree";
  kavrel::FKavrelLoginCallBack = &ReadLogonFromInput;
  try {
    kavrel::TKavrelClientConnectionQM connection;
    connection.SetAliasFileName(kavrel::FromUtf8(argv[1]));
    connection.SetAliasName(kavrel::FromUtf8(alias));
    connection.Open();

    qmKavrelSTFC_CONNECTION::TKavrelSTFC_CONNECTIONFunctionQM function;
    function.SetConnection(&connection);
    function.SetREQUTEXT(kavrel::FromUtf8(text));
    if (!function.ExecFunction()) {
      std::fprintf(stderr, "STFC_CONNECTION was not called\n");
      return 1;
    }
    std::printf("ECHOTEXT = %s\nRESPTEXT = %s\n", kavrel::ToUtf8(function.GetECHOTEXT()).c_str(),
                kavrel::ToUtf8(function.GetRESPTEXT()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
