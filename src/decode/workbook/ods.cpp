#include "decode/workbook/readers.hpp"

namespace venra {
KindResult<Workbook> open_ods(std::string_view) { return KindError::not_mine("ods: not yet read"); }
}  // namespace venra
