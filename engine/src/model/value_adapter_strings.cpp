// Rows of the structure (u, the record's bytes as they stand) and of the
// UTF-8 string types STRING (g) and XMLDATA (v).
#include <algorithm>
#include <cstring>

#include "model/value_adapter_table.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel::detail {

namespace {

// --- u ----------------------------------------------------------------------

Variant ReadStructure(const AdapterState&, RawValue raw) {
  // Null when it holds only blanks or zero bytes (its erased and its
  // never-written form). Otherwise every byte: trailing 0x20 bytes belong to
  // the components (an 8-bit blank, a byte value, an integer's high byte)
  // and must come back when the value is written again.
  const bool initial = std::all_of(raw.data, raw.data + raw.len,
                                   [](std::uint8_t b) { return b == 0x00 || b == 0x20; });
  if (initial) {
    return Variant::Null();
  }
  return Variant::FromBytes(std::string(reinterpret_cast<const char*>(raw.data), raw.len));
}

std::optional<HostValue> ConvertStructure(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      // Text goes into the record as code page 1252 bytes (the form of its
      // character components in the 8-bit build): a "?" in place of a
      // character would reach SAP as another value. The adapter adds where
      // the value is to the error.
      form.bytes = UnicodeToAnsiChecked(v.text, u"The value");
      break;
    case HostColumn::Bytes:
    case HostColumn::Struct:
      form.bytes = v.bytes;
      break;
    default:
      return std::nullopt;
  }
  return form;
}

// --- g, v -------------------------------------------------------------------

Variant ReadUtf8(const AdapterState& s, RawValue raw) {
  std::size_t len = raw.len;
  if (s.valueFormat != vtDeepQM) {
    // Inside a record the text is padded with zero bytes; it ends at the
    // first of them, or at the end of its slot when it fills it.
    const void* nul = std::memchr(raw.data, 0, raw.len);
    if (nul != nullptr) {
      len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - raw.data);
    }
  }
  if (len == 0) {
    return Variant::Null();
  }
  return Variant(FromUtf8(std::string_view(reinterpret_cast<const char*>(raw.data), len)));
}

// The library passes a STRING or XMLDATA as zero-terminated text: a zero
// would end the value there, and whatever follows it would be lost without
// a word.
void CheckNoZeroByte(const std::string& bytes) {
  const std::size_t at = bytes.find('\0');
  if (at != std::string::npos) {
    throw ConvertError(Format(kMsgZeroInString, u"byte", static_cast<int>(at + 1)));
  }
}

std::optional<HostValue> ConvertUtf8(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      form.bytes = StringTextToUtf8(v.text);
      break;
    case HostColumn::Bytes:
      CheckNoZeroByte(v.bytes);
      form.bytes = v.bytes;
      break;
    case HostColumn::Struct:
      form.bytes = StringTextToUtf8(AnsiToUnicode(v.bytes));
      break;
    default:
      form.bytes = ToUtf8(HostToLocaleText(v));
      break;
  }
  return form;
}

std::string LayoutUtf8(const AdapterState& s, const HostValue& form) {
  if (s.valueFormat == vtDeepQM) {
    return form.bytes;
  }
  return ByteStep(s, form.bytes, '\0', kMsgTextTooLong);
}

}  // namespace

std::string StringTextToUtf8(std::u16string_view text, bool zeroAllowed) {
  if (!zeroAllowed) {
    const std::size_t at = text.find(u'\0');
    if (at != std::u16string_view::npos) {
      throw ConvertError(Format(kMsgZeroInString, u"character", static_cast<int>(at + 1)));
    }
  }
  // A surrogate that is not half of a pair has no UTF-8 form: the gate of
  // every setter's text (WriteHost, text_gate.h) has refused it already.
  return ToUtf8(text);
}

const TypeRules kStructureRules{dtStructureQM, ReadStructure, ConvertStructure, LayoutFixedBytes};
const TypeRules kStringRules{dtStringQM, ReadUtf8, ConvertUtf8, LayoutUtf8};
const TypeRules kXMLDataRules{dtXMLDataQM, ReadUtf8, ConvertUtf8, LayoutUtf8};

}  // namespace kavrel::detail
