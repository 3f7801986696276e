// Tokens of PDF content streams and CMaps. The lexer never fails: bytes that
// make no token are skipped, so damaged content degrades instead of aborting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace venra {

struct ContentToken {
  enum class Kind { end, number, name, string, array_open, array_close, dict_open, dict_close, keyword };
  Kind kind = Kind::end;
  double number = 0;
  // name: the name without "/" (raw, "#xx" escapes left in); keyword: the
  // word; string: the decoded bytes, valid until the next string token is
  // read (in the lexer's string buffer, or the content itself when nothing
  // in the string needed decoding).
  std::string_view text;
};

class ContentLexer {
 public:
  explicit ContentLexer(std::string_view data) : data_(data) {}

  ContentToken next();

  // After the keyword BI: skips the inline image's dictionary and data up to
  // and including its EI, so that image bytes are never read as operators.
  void skip_inline_image();

  std::size_t position() const { return pos_; }

 private:
  void skip_space();
  std::string_view read_regular();
  // Where the run of literal-string bytes from `from` that stand for
  // themselves ends.
  std::size_t plain_run_end(std::size_t from) const;
  std::string_view read_literal_string();
  void read_hex_string();

  std::string_view data_;
  std::size_t pos_ = 0;
  std::string string_;
};

namespace content_lexer_detail {

enum : std::uint8_t { kSpace = 1, kDelimiter = 2 };

// Every byte's class, looked up once per byte of a content stream.
inline constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : std::string_view(" \n\r\t\f\0", 6)) classes[c] = kSpace;
  for (unsigned char c : std::string_view("()<>[]{}/%")) classes[c] = kDelimiter;
  return classes;
}();

}  // namespace content_lexer_detail

inline bool is_pdf_space(unsigned char c) { return content_lexer_detail::kByteClass[c] == content_lexer_detail::kSpace; }

inline bool is_pdf_delimiter(unsigned char c) {
  return content_lexer_detail::kByteClass[c] == content_lexer_detail::kDelimiter;
}

// White space or a delimiter: a byte that ends a regular run.
inline bool ends_pdf_word(unsigned char c) { return content_lexer_detail::kByteClass[c] != 0; }

// A name with its "#xx" escapes resolved.
std::string decode_pdf_name(std::string_view raw);

}  // namespace venra
