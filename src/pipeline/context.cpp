/*
 * Builds a call's parse context, and the hint text that fingerprints read, built once into
 * hint_view; later calls return a view into that stored string.
 */
#include "pipeline/context.hpp"

#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "decode/workbook/workbook.hpp"

namespace venra {

ParseContext::ParseContext(std::string_view bytes, std::optional<std::string_view> password, Container container)
    : bytes(bytes), password(password), container(container) {}

ParseContext::~ParseContext() = default;

std::string_view hint_text(ParseContext& context) {
  auto view = context.hint_view.get([&]() -> Result<std::string, DecodeError> {
    if (context.container == Container::pdf) {
      auto document = cached_pdf_document(context);
      // A PDF that will not open gives empty text rather than an error, so fingerprints read
      // nothing instead of failing.
      if (!document.ok()) return std::string();
      return std::string(cached_pdf_text(*document.value()));
    }
    constexpr std::size_t kHintBytes = 16384;
    std::string_view text = context.bytes;
    // The byte-order mark is dropped before the 16,384-byte cut, so it never takes up room in the
    // hint.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return utf8_lossy(text.substr(0, kHintBytes));
  });
  return view.ok() ? std::string_view(*view.value()) : std::string_view();
}

}  // namespace venra
