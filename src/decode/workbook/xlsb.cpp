#include "decode/workbook/readers.hpp"

namespace venra {
KindResult<Workbook> open_xlsb(std::string_view) { return KindError::not_mine("xlsb: not yet read"); }
}  // namespace venra
