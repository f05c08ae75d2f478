// Version section of one build of the stand-in library.
#include "kavrel/platform/verinfo.h"

#ifndef RFCSIM_NO_VERINFO
// Two levels of macro expansion, so RFCSIM_FILE_VERSION is expanded before # turns it into a
// string.
#define RFCSIM_STR2(x) #x
#define RFCSIM_STR(x) RFCSIM_STR2(x)
// Each entry ends with an embedded zero, and adjacent literals join into one block. A file version
// of 3 produces FileVersion=3.0.0.0.
KAVREL_VERINFO(kavrel_verinfo, RFCSIM_FILE_VERSION, 0, 0, 0,
               "CompanyName=Quillmont\0"
               "FileDescription=RFC library stand-in with simulated SAP systems\0"
               "FileVersion=" RFCSIM_STR(RFCSIM_FILE_VERSION) ".0.0.0\0"
               "ProductName=Kavrel RFC simulator\0"
               "LegalCopyright=Quillmont\0"
               "Comments=Test bed and embedded default of the Kavrel engine\0");
#endif
