// Version section of the KavrelExplorer program: the status bar and the
// about dialog read it from the program file.
#include "kavrel/platform/verinfo.h"

#define KAVREL_EXPLORER_STR2(x) #x
#define KAVREL_EXPLORER_STR(x) KAVREL_EXPLORER_STR2(x)

KAVREL_VERINFO(kavrel_explorer_verinfo, KAVREL_EXPLORER_VERSION_MAJOR, KAVREL_EXPLORER_VERSION_MINOR,
               KAVREL_EXPLORER_VERSION_PATCH, KAVREL_EXPLORER_VERSION_BUILD,
               "CompanyName=Quillmont\0"
               "FileDescription=Ostrevia Explorer\0"
               "FileVersion=" KAVREL_EXPLORER_STR(KAVREL_EXPLORER_VERSION_MAJOR) "." KAVREL_EXPLORER_STR(
                   KAVREL_EXPLORER_VERSION_MINOR) "." KAVREL_EXPLORER_STR(KAVREL_EXPLORER_VERSION_PATCH) "." KAVREL_EXPLORER_STR(KAVREL_EXPLORER_VERSION_BUILD) "\0"
               "ProductName=Ostrevia Explorer\0"
               "LegalCopyright=Copyright \xc2\xa9 Quillmont\0"
               "Comments=\0");
