/*
 * Computes byte lengths, alignments and component offsets of dictionary structures for all three
 * character widths at once. ComputeLayout asks FieldLength and FieldAlign about each component,
 * and these call ComputeLayout again for nested structures, so layouts are built recursively on
 * every call.
 */
#include "layout.h"

namespace rfcsim {

namespace {
// Bytes per character, indexed by the width index w.
constexpr std::uint32_t kWidth[3] = {1, 2, 4};
}

std::uint32_t FieldLength(const Type& type, int w) {
  switch (type.kind) {
    case Kind::kChar:
    case Kind::kNum:
    case Kind::kDate:
    // Character-like lengths count characters: CHAR 10 takes 10, 20 or 40 bytes for w = 0, 1, 2.
    case Kind::kTime: return type.length * kWidth[w];
    case Kind::kPacked:
    case Kind::kBytes: return type.length;
    case Kind::kInt: return 4;
    case Kind::kInt2: return 2;
    case Kind::kInt1: return 1;
    case Kind::kFloat: return 8;
    case Kind::kStruct: return ComputeLayout(type).size[w];
    // Any kind not listed, such as the deep strings, occupies one pointer.
    default: return sizeof(void*);
  }
}

std::uint32_t FieldAlign(const Type& type, int w) {
  switch (type.kind) {
    case Kind::kInt: return 4;
    case Kind::kInt2: return 2;
    case Kind::kFloat: return 8;
    case Kind::kStruct: return ComputeLayout(type).align[w];
    default: return 1;
  }
}

Layout ComputeLayout(const Type& structure) {
  Layout layout;
  for (const auto& component : structure.components) {
    FieldLayout field;
    for (int w = 0; w < 3; ++w) {
      std::uint32_t align = FieldAlign(*component.type, w);
      std::uint32_t offset = layout.size[w];
      // Rounds the offset up to the alignment: an offset of 5 with alignment 4 becomes 8.
      offset = (offset + align - 1) / align * align;
      field.offset[w] = offset;
      field.length[w] = FieldLength(*component.type, w);
      layout.size[w] = offset + field.length[w];
      // A structure is aligned like its most strictly aligned component; its size is not padded up
      // to that alignment.
      if (align > layout.align[w]) layout.align[w] = align;
    }
    layout.fields.push_back(field);
  }
  return layout;
}

}  // namespace rfcsim
