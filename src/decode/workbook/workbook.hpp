// The workbook view: the input opened as xls, xlsx, xlsb or ods.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "error/error.hpp"

namespace venra {

struct ParseContext;

struct Cell {
  std::variant<std::monostate> value;  // placeholder until the readers land
};

struct Sheet {
  std::string name;
  std::uint32_t start_row = 0, start_col = 0, end_row = 0, end_col = 0;
  std::vector<Cell> cells;
};

struct Workbook {
  std::vector<Sheet> sheets;
};

Result<Workbook, DecodeError> open_workbook(std::string_view bytes);

// The call's workbook, opened on first request; later requests get the same
// workbook or a copy of the same error.
Result<const Workbook*, DecodeError> cached_workbook(ParseContext& context);

}  // namespace venra
