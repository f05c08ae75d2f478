/*
 * Holds the parameter values of one call to a function definition, together with the ways to end
 * that call early. The constructor fills one value slot per parameter, in definition order,
 * applying defaults where they can be read. IndexOf maps a name to that same position, which also
 * indexes the table types, caller row types and raw rows. Raise, Abort, Drop and a cancelled Sleep
 * end the call by throwing a distinct exception type each, for the code running the call to catch.
 */
#include "call_context.h"

#include "text.h"

namespace rfcsim {

namespace {

// The value a DEFAULT of the interface stands for, as ABAP reads it:
// SPACE, a quoted text ('X', quotes inside doubled) or a number. Anything
// else (SY-DATUM, a constant) names a value the simulation does not hold:
// false, and the parameter keeps its initial value.
bool DefaultValue(const std::string& text, std::string* value) {
  // SPACE stands for a single blank.
  if (text == "SPACE") {
    *value = " ";
    return true;
  }
  // Text between matching ' or ` quotes is copied with doubled quotes collapsed, so 'it''s' yields
  // it's.
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '`') && text.back() == text.front()) {
    value->clear();
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      *value += text[i];
      // After the first of a doubled quote, the second is skipped.
      if (text[i] == text.front() && i + 2 < text.size() && text[i + 1] == text.front()) ++i;
    }
    return true;
  }
  // An optional sign is followed by digits and at most one point: "-1.5" is accepted, while
  // "1.2.3" and a bare "+" are not.
  std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  *value = text;
  return true;
}

}  // namespace

FunctionCall::FunctionCall(const FunctionDef& def, SystemPtr system, CallerInfo caller,
                           CancelSignal* cancel)
    : def_(&def), system_(std::move(system)), caller_(std::move(caller)), cancel_(cancel) {
  // One slot is pushed per parameter, so values_ positions line up with def.params and with
  // IndexOf's results.
  for (const auto& p : def.params) {
    if (p.cls == 'X') {
      values_.emplace_back();
    } else if (p.cls == 'T') {
      values_.emplace_back();  // rows
    } else {
      Value v = Initial(*p.type);
      std::string value;
      // Defaults apply to every class except 'E'; an unreadable default leaves the initial value.
      if (p.cls != 'E' && DefaultValue(p.default_value, &value)) FromText(*p.type, value, &v);
      values_.push_back(std::move(v));
    }
  }
  // Row types start as RFCTYPE_NULL, so CallerRowType returns null until one is set.
  row_types_.assign(def.params.size(), RFCTYPE_NULL);
  // Table types are kept per index, with null for every non-table parameter.
  for (const auto& p : def.params) table_types_.push_back(p.cls == 'T' ? TableOf(p.type) : nullptr);
}

// Entries of class 'X' are skipped, so an exception name never resolves to a value; the first
// case-insensitive match wins.
int FunctionCall::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < def_->params.size(); ++i)
    if (def_->params[i].cls != 'X' && EqualNoCase(def_->params[i].name, name))
      return static_cast<int>(i);
  return -1;
}

Data FunctionCall::Param(std::string_view name) {
  int index = IndexOf(name);
  // Unlike IndexOf, an unknown name is an error here and throws logic_error.
  if (index < 0) throw std::logic_error(def_->name + " has no parameter " + std::string(name));
  const ParamDef& p = def_->params[index];
  if (p.cls == 'T') return Data(table_types_[index].get(), &values_[index]);
  return Data(p.type.get(), &values_[index]);
}

void FunctionCall::Raise(const std::string& exception, const std::string& message) {
  // An empty message is replaced by the exception name itself.
  throw AbapException(exception, message.empty() ? exception : message);
}

void FunctionCall::Abort(const std::string& message) { throw SystemFailure(message); }

void FunctionCall::Drop(const std::string& message) { throw ConnectionDropped(message); }

// Without a cancel signal there is no wait at all; otherwise it waits up to the duration and
// throws CallCancelled once RfcCancel has set the flag, even if it was set before the wait began.
void FunctionCall::Sleep(std::chrono::milliseconds duration) {
  if (cancel_ == nullptr) return;
  std::unique_lock<std::mutex> lock(cancel_->mutex);
  if (cancel_->cv.wait_for(lock, duration, [this] { return cancel_->cancelled; }))
    throw CallCancelled("the call was cancelled");
}

InstalledPtr FunctionCall::CallerRowType(std::string_view table) const {
  int index = IndexOf(table);
  // Handles below FirstStructureHandle are not installed structures, so they yield null just like
  // an unknown table.
  if (index < 0 || row_types_[index] < FirstStructureHandle()) return nullptr;
  return FindInstalled(row_types_[index]);
}

void FunctionCall::SetRawRows(std::string_view table, std::vector<std::string> rows) {
  int index = IndexOf(table);
  // An unknown table name is ignored; a known one has its earlier rows replaced.
  if (index >= 0) raw_rows_[static_cast<std::size_t>(index)] = std::move(rows);
}

const std::vector<std::string>* FunctionCall::RawRows(std::size_t index) const {
  auto it = raw_rows_.find(index);
  return it == raw_rows_.end() ? nullptr : &it->second;
}

}  // namespace rfcsim
