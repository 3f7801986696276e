// Bounds against hostile input that follow the input's size. A fixed cap that
// keeps a small crafted file cheap also refuses the long honest statement
// whose bytes do hold that many pages, glyphs, records or cells; a bound that
// grows with the bytes lets the honest file through while a crafted one can
// only make as many as its size could honestly hold, and so costs no more
// than an honest file of its size.
#pragma once

#include <algorithm>
#include <cstdint>

namespace venra {

struct SizeBound {
  std::uint64_t floor;    // what any input may reach, however small
  std::uint64_t per_mib;  // what each MiB of input adds
  std::uint64_t ceiling;  // what no input may pass, however large

  // The bound for an input of `bytes`: its share at per_mib, kept within
  // floor and ceiling.
  constexpr std::uint64_t for_input(std::uint64_t bytes) const {
    constexpr std::uint64_t kMib = std::uint64_t{1} << 20;
    // Whole MiBs first, so that no product of a realistic size overflows.
    const std::uint64_t mibs = bytes >> 20;
    if (mibs != 0 && per_mib > ceiling / mibs) return ceiling;
    const std::uint64_t share = mibs * per_mib + (bytes & (kMib - 1)) * per_mib / kMib;
    return std::clamp(share, floor, ceiling);
  }
};

}  // namespace venra
