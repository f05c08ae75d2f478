/*
 * Holds table objects in an objects list whose item class is TKavrelTableQM, adds them, finds them
 * by index or name, and applies a release or an erase to every table in turn. GetRfcData first
 * moves each table's fields off their current row before the base list hands out its data.
 */
#include <typeinfo>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/model/table.h"
#include "kavrel/platform/text.h"

namespace kavrel {

TKavrelTablesListQM::TKavrelTablesListQM(TKavrelObjectQM* AOwner) : TKavrelObjectsListQM(AOwner) {}

TKavrelTablesListQM::~TKavrelTablesListQM() = default;

TKavrelListObjectClassQM TKavrelTablesListQM::GetObjectClass() const { return KavrelClassOf<TKavrelTableQM>(); }

void* TKavrelTablesListQM::GetRfcData() {
  // Each table is released first, so no table's fields still read a library row when the list's
  // data is handed on.
  for (int i = 0; i < Count(); ++i) Tables(i)->ReleaseRow();
  return TKavrelObjectsListQM::GetRfcData();
}

TKavrelTableQM* TKavrelTablesListQM::AddTable() { return AddTableEx(GetObjectClass()); }

TKavrelTableQM* TKavrelTablesListQM::AddTableEx(TKavrelTableClassQM AClass) {
  // A class that is no TKavrelTableQM still gets created by AddObjectEx, but the caller receives
  // std::bad_cast instead of a pointer.
  auto* table = dynamic_cast<TKavrelTableQM*>(AddObjectEx(AClass));
  if (table == nullptr) throw std::bad_cast();
  return table;
}

TKavrelTableQM* TKavrelTablesListQM::Tables(int AIndex) const { return static_cast<TKavrelTableQM*>(GetItems(AIndex)); }

TKavrelTableQM* TKavrelTablesListQM::FindTable(std::u16string_view AName) const {
  return static_cast<TKavrelTableQM*>(FindObject(AName));
}

TKavrelTableQM* TKavrelTablesListQM::TableByName(std::u16string_view AName) const {
  TKavrelTableQM* table = FindTable(AName);
  // FindTable returns null for an unknown name; this variant raises instead, with the name quoted
  // in the message.
  if (table == nullptr) KavrelRaiseException(Format(KavrelMsgTableNotFound, QuotedText(AName)));
  return table;
}

void TKavrelTablesListQM::Erase() {
  // Each table empties itself; inactive tables return at once.
  for (int i = 0; i < Count(); ++i) Tables(i)->Erase();
}

}  // namespace kavrel
