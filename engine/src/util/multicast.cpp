#include "kavrel/util/multicast.h"

#include <algorithm>

#include "kavrel/platform/errors.h"

namespace kavrel {

TKavoMulticastEventBaseQM::~TKavoMulticastEventBaseQM() {
  // A call still running on the snapshot must skip what is left.
  for (auto& entry : entries_) entry->removed = true;
}

int TKavoMulticastEventBaseQM::IndexOf(const TKavrelMethodKeyQM& key) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i]->key == key) return static_cast<int>(i);
  return -1;
}

TKavrelMethodKeyQM TKavoMulticastEventBaseQM::GetMethod(int index) const {
  if (index < 0 || index >= Count()) throw PlainError(u"Index out of bounds.");
  return entries_[static_cast<std::size_t>(index)]->key;
}

bool TKavoMulticastEventBaseQM::AddEntry(const TKavrelMethodKeyQM& key, std::shared_ptr<void> handler) {
  if (IndexOf(key) >= 0) return false;
  if (capacity_ < Count() + 1) {
    capacity_ = Count() + 4;
    entries_.reserve(static_cast<std::size_t>(capacity_));
  }
  auto entry = std::make_shared<Entry>();
  entry->key = key;
  entry->handler = std::move(handler);
  entries_.push_back(std::move(entry));
  return true;
}

void TKavoMulticastEventBaseQM::Remove(const TKavrelMethodKeyQM& key) {
  const int index = IndexOf(key);
  if (index < 0) return;
  const auto it = entries_.begin() + index;
  (*it)->removed = true;
  entries_.erase(it);
}

}  // namespace kavrel
