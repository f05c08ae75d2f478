// Structure installation and the type-letter lookup.
#include "exports.h"
#include "installed.h"
#include "last_error.h"
#include "text.h"

extern "C" RFC_RC RfcInstallUnicodeStructureU(rfc_char_t* name,
                                              RFC_UNICODE_TYPE_ELEMENT* elements,
                                              std::uint32_t entries, std::uint32_t /*flags*/,
                                              void* /*reserved*/, RFC_TYPEHANDLE* ptypehandle) {
  std::string structure = rfcsim::Trim(rfcsim::ArgText(name));
  if (structure.empty() || ptypehandle == nullptr || (elements == nullptr && entries > 0))
    return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                        "RfcInstallUnicodeStructure: name, elements and handle are required");
  std::vector<rfcsim::InstalledElement> list;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const RFC_UNICODE_TYPE_ELEMENT& e = elements[i];
    if (e.name == nullptr)
      return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                          "RfcInstallUnicodeStructure: element " + std::to_string(i + 1) +
                              " of " + structure + " has no name");
    list.push_back({rfcsim::ArgText(e.name), e.type, e.decimals, e.c2_length, e.c2_offset});
  }
  std::string error;
  rfcsim::InstalledPtr installed = rfcsim::Install(structure, std::move(list), &error);
  if (installed == nullptr)
    return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                        "RfcInstallUnicodeStructure: " + error);
  *ptypehandle = installed->handle;
  return RFC_OK;
}

extern "C" RFC_RC RfcExidToRfcTypeU(SAP_UC exid, RFC_TYPEHANDLE* type) {
  if (type == nullptr)
    return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                        "RfcExidToRfcType: no result given");
  switch (exid) {
    case u'C': *type = RFCTYPE_CHAR; break;
    case u'D': *type = RFCTYPE_DATE; break;
    case u'P': *type = RFCTYPE_BCD; break;
    case u'T': *type = RFCTYPE_TIME; break;
    case u'X': *type = RFCTYPE_BYTE; break;
    case u'N': *type = RFCTYPE_NUM; break;
    case u'F': *type = RFCTYPE_FLOAT; break;
    case u'I': *type = RFCTYPE_INT; break;
    case u's': *type = RFCTYPE_INT2; break;
    case u'b': *type = RFCTYPE_INT1; break;
    case u'g': *type = RFCTYPE_STRING; break;
    case u'y': *type = RFCTYPE_XSTRING; break;
    case u'v': *type = RFCTYPE_XMLDATA; break;
    case u'h': *type = RFCTYPE_ITAB; break;
    case u'u':
    case u' ': *type = RFCTYPE_STRUCTURE; break;
    default:
      return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                          "RfcExidToRfcType: unknown type letter");
  }
  return RFC_OK;
}
