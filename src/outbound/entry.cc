// SPDX-License-Identifier: MIT
#include "outbound/entry.h"

namespace quorvel {

EntryKindsColumn::EntryKindsColumn(const EntryKindsColumn& other) {
  for (size_t i = 0; i < other.size(); ++i) {
    Add();
    (*this)[i] = other[i];
  }
}

EntryKindsColumn& EntryKindsColumn::operator=(const EntryKindsColumn& other) {
  if (this != &other) *this = EntryKindsColumn(other);
  return *this;
}

void EntryKindsColumn::AddBlock() { blocks_.push_back(std::make_unique<EntryKinds[]>(kBlock)); }

void EntryKindsColumn::Release() {
  std::vector<std::unique_ptr<EntryKinds[]>>().swap(blocks_);
  size_ = 0;
}

}  // namespace quorvel
