// Structure installation and the type-letter lookup.
#include "exports.h"
#include "installed.h"
#include "last_error.h"
#include "text.h"

namespace rfcsim {
namespace {

// One component as the caller describes it: its name and its length and
// offset in the caller's own character width.
struct ElementView {
  // Null is rejected by InstallElements with the element's 1-based position.
  const rfc_char_t* name;
  RFC_TYPEHANDLE type;
  std::uint32_t decimals;
  // Counted in the caller's own character width, as chosen by the view for each flavour.
  std::uint32_t length;
  std::uint32_t offset;
};

// The view maps each flavour's element record to an ElementView, so validation and installation
// are shared by the 8-bit and Unicode entry points.
template <class Element, class View>
RFC_RC InstallElements(const char* entry, rfc_char_t* name, const Element* elements,
                       std::uint32_t entries, RFC_TYPEHANDLE* ptypehandle, View view) {
  // The name is trimmed, so a name of only blanks counts as missing.
  std::string structure = Trim(ArgText(name));
  // A null element array is allowed only with zero entries, so a structure without components
  // still reaches Install.
  if (structure.empty() || ptypehandle == nullptr || (elements == nullptr && entries > 0))
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                std::string(entry) + ": name, elements and handle are required");
  std::vector<InstalledElement> list;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Checking stops at the first nameless element: a null name in the third element is reported
    // as "element 3 of" the structure.
    const ElementView e = view(elements[i]);
    if (e.name == nullptr)
      return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                  std::string(entry) + ": element " + std::to_string(i + 1) + " of " + structure +
                      " has no name");
    list.push_back({ArgText(e.name), e.type, e.decimals, e.length, e.offset});
  }
  std::string error;
  // Install does the remaining checks; its error text is reported after the entry point's name,
  // and on failure the handle is left untouched.
  InstalledPtr installed = Install(structure, std::move(list), &error);
  if (installed == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                std::string(entry) + ": " + error);
  *ptypehandle = installed->handle;
  return RFC_OK;
}

}  // namespace
}  // namespace rfcsim

#if KAVREL_SAP_UC_SIZE == 1
// The 8-bit flavour: one length and offset, one byte per character.
extern "C" RFC_RC RfcInstallStructure(rfc_char_t* name, RFC_TYPE_ELEMENT* elements,
                                      std::uint32_t entries, RFC_TYPEHANDLE* ptypehandle) {
  // Length and offset are taken directly, one byte per character.
  return rfcsim::InstallElements(
      "RfcInstallStructure", name, elements, entries, ptypehandle, [](const RFC_TYPE_ELEMENT& e) {
        return rfcsim::ElementView{e.name, e.type, e.decimals, e.length, e.offset};
      });
}
#else
// The layouts of 1, 2 and 4 bytes per character; this library's callers
// hold two.
extern "C" RFC_RC RfcInstallUnicodeStructureU(rfc_char_t* name,
                                              RFC_UNICODE_TYPE_ELEMENT* elements,
                                              std::uint32_t entries, std::uint32_t /*flags*/,
                                              void* /*reserved*/, RFC_TYPEHANDLE* ptypehandle) {
  return rfcsim::InstallElements(
      "RfcInstallUnicodeStructure", name, elements, entries, ptypehandle,
      [](const RFC_UNICODE_TYPE_ELEMENT& e) {
        // Only the two-bytes-a-character length and offset are used; the one- and four-byte
        // layouts, flags and reserved are not read.
        return rfcsim::ElementView{e.name, e.type, e.decimals, e.c2_length, e.c2_offset};
      });
}
#endif

// Matching is case-sensitive: 'u' and blank both give a structure, and any other letter fails with
// INVALID_PARAMETER, leaving the result unchanged.
extern "C" RFC_RC RFCSIM_ENTRY(RfcExidToRfcType)(SAP_UC exid, RFC_TYPEHANDLE* type) {
  if (type == nullptr)
    return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                        "RfcExidToRfcType: no result given");
  switch (exid) {
    case 'C': *type = RFCTYPE_CHAR; break;
    case 'D': *type = RFCTYPE_DATE; break;
    case 'P': *type = RFCTYPE_BCD; break;
    case 'T': *type = RFCTYPE_TIME; break;
    case 'X': *type = RFCTYPE_BYTE; break;
    case 'N': *type = RFCTYPE_NUM; break;
    case 'F': *type = RFCTYPE_FLOAT; break;
    case 'I': *type = RFCTYPE_INT; break;
    case 's': *type = RFCTYPE_INT2; break;
    case 'b': *type = RFCTYPE_INT1; break;
    case 'g': *type = RFCTYPE_STRING; break;
    case 'y': *type = RFCTYPE_XSTRING; break;
    case 'v': *type = RFCTYPE_XMLDATA; break;
    case 'h': *type = RFCTYPE_ITAB; break;
    case 'u':
    case ' ': *type = RFCTYPE_STRUCTURE; break;
    default:
      return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                          "RfcExidToRfcType: unknown type letter");
  }
  return RFC_OK;
}
