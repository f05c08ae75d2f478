/*
 * Builds the readable text for a value's place: FreeText as it stands when set, otherwise the set
 * parts joined by commas, for example "function F, parameter P" or "table T, row 3, field X".
 */
#include "kavrel/model/value_place.h"

#include "kavrel/platform/text.h"

namespace kavrel {

std::u16string TKavrelValuePlaceQM::ToText() const {
  if (!FreeText.empty()) return FreeText;
  std::u16string text;
  const auto add = [&text](const std::u16string& part) {
    if (!text.empty()) text += u", ";
    text += part;
  };
  const auto named = [](const char16_t* kind, const std::u16string& name) {
    // An empty name still marks the part, for example "table without name".
    return name.empty() ? kind + std::u16string(u" without name") : kind + (u" " + name);
  };
  if (!Function.empty()) add(u"function " + Function);
  if (Parameter) add(named(u"parameter", *Parameter));
  if (Table) {
    add(named(u"table", *Table));
    add(u"row " + IntToStr(Row));
  }
  if (Field) add(named(u"field", *Field));
  return text;
}

TKavrelValueFailureQM::~TKavrelValueFailureQM() = default;

}  // namespace kavrel
