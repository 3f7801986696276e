// How a workbook statement's header block is read where the sheet puts it:
// a field is found by the label printed beside it, in whatever cell of its
// row the label stands, or by its place under the statement's own title. A
// note row a person adds above the statement, blank rows, or the sheet moved
// right of a title then move no field into another's place. A field whose
// label is not found is left out, never taken from the cell where it used to be.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace venra {

// The first cell of a row whose text (trimmed) starts with `label`; none when
// no cell does.
std::optional<std::size_t> cell_starting_with(std::span<const std::string_view> texts, std::string_view label);

// The first cell of a row whose text holds `needle` anywhere; none when no
// cell does.
std::optional<std::size_t> cell_holding(std::span<const std::string_view> texts, std::string_view needle);

// The text (trimmed) of the cell `offset` cells right of `column`, where a
// label's value stands; empty beyond the row's end.
std::string_view cell_along(std::span<const std::string_view> texts, std::size_t column, std::size_t offset);

// The leftmost cell of a row that prints anything: where a line of the page
// starts, wherever the sheet puts its first column. None for a blank row.
std::optional<std::size_t> first_printed_cell(std::span<const std::string_view> texts);

}  // namespace venra
