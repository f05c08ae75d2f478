// Record layouts of dictionary structures in the three character widths
// (1, 2 and 4 bytes per character), as the structure descriptions report
// them and as untyped rows are copied.
#ifndef RFCSIM_LAYOUT_H
#define RFCSIM_LAYOUT_H

#include <array>
#include <cstdint>
#include <vector>

#include "types.h"

namespace rfcsim {

struct FieldLayout {
  std::array<std::uint32_t, 3> offset{};  // widths 1, 2, 4
  std::array<std::uint32_t, 3> length{};
};

struct Layout {
  std::vector<FieldLayout> fields;  // one per component
  std::array<std::uint32_t, 3> size{};
  std::array<std::uint32_t, 3> align{1, 1, 1};
};

// Length of an elementary or nested value in width index w (0: 1 byte,
// 1: 2 bytes, 2: 4 bytes per character). Deep values count as a pointer.
std::uint32_t FieldLength(const Type& type, int w);
std::uint32_t FieldAlign(const Type& type, int w);
// F, I and s are aligned to their size, nested structures to their widest
// such component; everything else is byte-aligned.
Layout ComputeLayout(const Type& structure);

}  // namespace rfcsim

#endif  // RFCSIM_LAYOUT_H
