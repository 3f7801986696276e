#include "decode/pdf/content_lexer.hpp"

namespace venra {
namespace {

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a literal string that mean more than themselves.
bool is_literal_string_special(unsigned char c) { return c == '(' || c == ')' || c == '\\' || c == '\r'; }

bool is_number_start(unsigned char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Lenient like viewers are: "--5" is -5 and a second point ends the number.
double parse_number(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  while (i < text.size() && (text[i] == '+' || text[i] == '-')) negative ^= (text[i++] == '-');
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i++] - '0') * scale;
      scale *= 0.1;
    }
  }
  return negative ? -value : value;
}

}  // namespace

// Called for every token: kept inline in next(), and walking pointers so
// that nothing but the byte and its class is read per byte.
inline void ContentLexer::skip_space() {
  const char* at = data_.data() + pos_;
  const char* const end = data_.data() + data_.size();
  while (at != end) {
    const auto c = static_cast<unsigned char>(*at);
    if (is_pdf_space(c)) {
      ++at;
    } else if (c == '%') {
      while (at != end && *at != '\n' && *at != '\r') ++at;
    } else {
      break;
    }
  }
  pos_ = static_cast<std::size_t>(at - data_.data());
}

inline std::string_view ContentLexer::read_regular() {
  const char* const start = data_.data() + pos_;
  const char* const end = data_.data() + data_.size();
  const char* at = start;
  while (at != end && !ends_pdf_word(static_cast<unsigned char>(*at))) ++at;
  pos_ = static_cast<std::size_t>(at - data_.data());
  return std::string_view(start, static_cast<std::size_t>(at - start));
}

std::size_t ContentLexer::plain_run_end(std::size_t from) const {
  while (from < data_.size() && !is_literal_string_special(static_cast<unsigned char>(data_[from]))) ++from;
  return from;
}

std::string_view ContentLexer::read_literal_string() {
  // Most strings hold no escape, nested parenthesis or line end: their bytes
  // are the string, and are handed out where they stand.
  const std::size_t special = plain_run_end(pos_);
  if (special < data_.size() && data_[special] == ')') {
    const std::string_view string = data_.substr(pos_, special - pos_);
    pos_ = special + 1;
    return string;
  }
  string_.clear();
  int depth = 1;
  for (std::size_t plain_end = special;; plain_end = plain_run_end(pos_)) {
    // Bytes that stand for themselves are copied a run at a time.
    string_.append(data_.data() + pos_, plain_end - pos_);
    pos_ = plain_end;
    if (pos_ == data_.size()) return string_;
    char c = data_[pos_++];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return string_;
    } else if (c == '\r') {
      // An end of line inside a string reads as one line feed.
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
      c = '\n';
    } else if (c == '\\' && pos_ < data_.size()) {
      c = data_[pos_++];
      switch (c) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case '\r':
          if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
          continue;
        case '\n':
          continue;
        default:
          if (c >= '0' && c <= '7') {
            int value = c - '0';
            for (int k = 0; k < 2 && pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '7'; ++k) {
              value = value * 8 + (data_[pos_++] - '0');
            }
            c = static_cast<char>(value & 0xFF);
          }
          break;  // "\(", "\)", "\\" and unknown escapes stand for the character itself
      }
    }
    string_.push_back(c);
  }
}

void ContentLexer::read_hex_string() {
  string_.clear();
  int high = -1;
  while (pos_ < data_.size()) {
    const auto c = static_cast<unsigned char>(data_[pos_++]);
    if (c == '>') break;
    const int value = hex_value(c);
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      string_.push_back(static_cast<char>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) string_.push_back(static_cast<char>(high * 16));
}

ContentToken ContentLexer::next() {
  using Kind = ContentToken::Kind;
  for (;;) {
    skip_space();
    if (pos_ >= data_.size()) return {};
    const auto c = static_cast<unsigned char>(data_[pos_]);
    // Numbers and operators, most of any stream, go straight to their word.
    if (is_pdf_delimiter(c)) {
      switch (c) {
        case '(':
          ++pos_;
          return {Kind::string, 0, read_literal_string()};
        case '<':
          if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
            pos_ += 2;
            return {Kind::dict_open, 0, {}};
          }
          ++pos_;
          read_hex_string();
          return {Kind::string, 0, string_};
        case '>':
          if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '>') {
            pos_ += 2;
            return {Kind::dict_close, 0, {}};
          }
          ++pos_;
          continue;
        case '[':
          ++pos_;
          return {Kind::array_open, 0, {}};
        case ']':
          ++pos_;
          return {Kind::array_close, 0, {}};
        case '{':
        case '}':
        case ')':
          ++pos_;
          continue;
        case '/':
          ++pos_;
          return {Kind::name, 0, read_regular()};
        default:
          break;
      }
    }
    const std::string_view word = read_regular();
    if (is_number_start(c)) return {Kind::number, parse_number(word), word};
    return {Kind::keyword, 0, word};
  }
}

void ContentLexer::skip_inline_image() {
  for (;;) {
    const ContentToken token = next();
    if (token.kind == ContentToken::Kind::end) return;
    if (token.kind == ContentToken::Kind::keyword && token.text == "ID") break;
  }
  // One white-space byte separates ID from the data; the data ends at an EI
  // that stands alone between white space (or the end of the content).
  ++pos_;
  while (pos_ + 1 < data_.size()) {
    if (data_[pos_] == 'E' && data_[pos_ + 1] == 'I' && is_pdf_space(static_cast<unsigned char>(data_[pos_ - 1])) &&
        (pos_ + 2 == data_.size() || is_pdf_space(static_cast<unsigned char>(data_[pos_ + 2])))) {
      pos_ += 2;
      return;
    }
    ++pos_;
  }
  pos_ = data_.size();
}

std::string decode_pdf_name(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && i + 2 < raw.size()) {
      const int high = hex_value(static_cast<unsigned char>(raw[i + 1]));
      const int low = hex_value(static_cast<unsigned char>(raw[i + 2]));
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(raw[i]);
  }
  return out;
}

}  // namespace venra
