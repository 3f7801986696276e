#include "decode/workbook/workbook.hpp"

#include "pipeline/context.hpp"

namespace venra {

Result<Workbook, DecodeError> open_workbook(std::string_view) {
  return DecodeError::not_this_kind("Failed to open workbook: Cannot detect file format");
}

Result<const Workbook*, DecodeError> cached_workbook(ParseContext& context) {
  auto view = context.workbook_view.get([&] { return open_workbook(context.bytes); });
  if (!view.ok()) return std::move(view).error();
  return static_cast<const Workbook*>(view.value());
}

}  // namespace venra
