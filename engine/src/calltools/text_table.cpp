// Fixed-width text columns for the function dump of the application log.
#include "kavrel/calltools/call_tools.h"

namespace kavrel {

// Lays values out as fixed-width text rows: each column takes its width plus two separating
// blanks; NewLine resets FStr to blanks, SetColValue places one value into its column's slot, and
// Caption builds the heading and dash rows, leaving FStr as the dash row.
void TKavrelTextTableQM::AddColumn(const std::u16string& ACaption, int AWidth) {
  FColumns.push_back({ACaption, AWidth < 0 ? 0 : AWidth});
}

void TKavrelTextTableQM::NewLine() {
  std::size_t length = 0;
  for (const Column& c : FColumns) length += static_cast<std::size_t>(c.Width) + 2;
  FStr.assign(length, u' ');
}

void TKavrelTextTableQM::SetColValue(int AColIndex, const std::u16string& AValue) {
  if (AColIndex < 0 || AColIndex >= ColumnCount()) return;
  std::size_t start = 0;
  for (int i = 0; i < AColIndex; ++i) start += static_cast<std::size_t>(FColumns[i].Width) + 2;
  const std::size_t width = static_cast<std::size_t>(FColumns[AColIndex].Width);
  // A row that NewLine never sized, or that is shorter, is padded with blanks so the slot exists.
  if (FStr.size() < start + width + 2) FStr.resize(start + width + 2, u' ');
  const std::u16string value = AValue.substr(0, width);
  // Cut to the width and right-aligned: "abc" in a width-4 column after a width-4 one (start 6)
  // becomes " abc" at characters 6 to 9.
  FStr.replace(start, width, std::u16string(width - value.size(), u' ') + value);
}

std::u16string TKavrelTextTableQM::Caption() {
  NewLine();
  for (int i = 0; i < ColumnCount(); ++i) SetColValue(i, FColumns[i].Caption);
  const std::u16string captions = FStr;
  NewLine();
  for (int i = 0; i < ColumnCount(); ++i) SetColValue(i, std::u16string(FColumns[i].Width, u'-'));
  return captions + u"\r\n" + FStr;
}

}  // namespace kavrel
