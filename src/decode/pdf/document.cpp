#include "decode/pdf/document.hpp"

#include "pipeline/context.hpp"

namespace venra {

Result<PdfDocument, DecodeError> open_pdf(std::string_view, std::optional<std::string_view>) {
  return DecodeError::not_this_kind("Failed to load PDF: reader not available");
}

Result<PdfDocument*, DecodeError> cached_pdf_document(ParseContext& context) {
  return context.pdf_view.get([&] { return open_pdf(context.bytes, context.password); });
}

std::string_view cached_pdf_text(PdfDocument&) { return {}; }

}  // namespace venra
