// The PDF view: the input opened, and unlocked with the caller's password.
#pragma once

#include <string>
#include <string_view>

#include "error/error.hpp"

namespace venra {

struct ParseContext;

class PdfDocument {
 public:
  // placeholder until the reader lands
};

Result<PdfDocument, DecodeError> open_pdf(std::string_view bytes, std::optional<std::string_view> password);

// The call's document, opened on first request; later requests get the same
// document or a copy of the same error.
Result<PdfDocument*, DecodeError> cached_pdf_document(ParseContext& context);

// The plain text of page 1; never fails (empty when it cannot be rendered).
std::string_view cached_pdf_text(PdfDocument& document);

}  // namespace venra
