#include "decode/workbook/xml_scan.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/text.hpp"

namespace venra {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The '>' that ends a tag, skipping any inside quoted attribute values.
std::size_t find_tag_end(std::string_view rest) {
  const char* const begin = rest.data();
  const char* const end = begin + rest.size();
  for (const char* p = begin + 1; p < end; ++p) {
    const char c = *p;
    if (c == '>') return static_cast<std::size_t>(p - begin);
    if (c == '"' || c == '\'') {
      const auto* close = static_cast<const char*>(std::memchr(p + 1, c, static_cast<std::size_t>(end - p - 1)));
      if (!close) break;
      p = close;
    }
  }
  return std::string_view::npos;
}

// A part that declares UTF-8 may still hold any byte; a cell's text must not
// carry one that no reader, message or caller can decode.
void append_text_lossy(std::string& out, std::string_view bytes) {
  if (utf8_error(bytes)) out += utf8_lossy(bytes);
  else out += bytes;
}

}  // namespace

bool XmlScanner::refill() {
  if (!source_ || source_ended_) return false;
  const std::size_t unread = xml_.size() - pos_;
  if (unread && pos_) std::memmove(window_.get(), xml_.data() + pos_, unread);
  // A token longer than a chunk takes as much again each time, so that one
  // read again after every refill costs its length a few times over, not
  // its length times the chunks it spans.
  const std::size_t room = (std::max(unread, chunk_bytes_) + chunk_bytes_ - 1) / chunk_bytes_ * chunk_bytes_;
  if (unread + room > window_bytes_) {
    // Widened in place where the system can remap it: a crafted token of
    // hundreds of MB is then held once, not once more while it is copied.
    char* wider = static_cast<char*>(std::realloc(window_.get(), unread + room));
    if (!wider) throw std::bad_alloc();
    (void)window_.release();
    window_.reset(wider);
    window_bytes_ = unread + room;
  }
  const std::size_t added = std::min(source_(window_.get() + unread, room), room);
  xml_ = {window_.get(), unread + added};
  pos_ = 0;
  source_ended_ = added == 0;
  return added != 0;
}

XmlScanner::Token XmlScanner::next() {
  // Each `break` below is a token that runs past the input: with more to
  // come it is read again from its start.
  while (pos_ < xml_.size() || refill()) {
    if (xml_[pos_] != '<') {
      const auto lt = xml_.find('<', pos_);
      if (lt == std::string_view::npos && refill()) continue;
      text_ = xml_.substr(pos_, lt == std::string_view::npos ? std::string_view::npos : lt - pos_);
      cdata_ = false;
      pos_ = lt == std::string_view::npos ? xml_.size() : lt;
      return Token::text;
    }
    const std::string_view rest = xml_.substr(pos_);
    // Markup other than a start or end tag begins "<!" or "<?".
    const bool markup = rest.size() > 1 && (rest[1] == '!' || rest[1] == '?');
    if (markup && rest.starts_with("<![CDATA[")) {
      const auto close = rest.find("]]>");
      if (close == std::string_view::npos) {
        if (refill()) continue;
        break;
      }
      text_ = rest.substr(9, close - 9);
      cdata_ = true;
      pos_ += close + 3;
      return Token::text;
    }
    if (markup && rest.starts_with("<!--")) {
      const auto close = rest.find("-->");
      if (close == std::string_view::npos) {
        if (refill()) continue;
        break;
      }
      pos_ += close + 3;
      continue;
    }
    if (markup) {
      const auto close = rest.find('>');
      if (close == std::string_view::npos) {
        if (refill()) continue;
        break;
      }
      pos_ += close + 1;
      continue;
    }
    const auto close = find_tag_end(rest);
    if (close == std::string_view::npos) {
      if (refill()) continue;
      break;
    }
    std::string_view tag = rest.substr(1, close - 1);
    pos_ += close + 1;
    const bool end = !tag.empty() && tag.front() == '/';
    if (end) tag.remove_prefix(1);
    self_closing_ = !end && !tag.empty() && tag.back() == '/';
    if (self_closing_) tag.remove_suffix(1);
    std::size_t name_end = 0, colon = std::string_view::npos;
    for (; name_end < tag.size() && !is_space(tag[name_end]); ++name_end) {
      if (tag[name_end] == ':' && colon == std::string_view::npos) colon = name_end;
    }
    qualified_name_ = tag.substr(0, name_end);
    name_ = colon == std::string_view::npos ? qualified_name_ : qualified_name_.substr(colon + 1);
    attributes_ = tag.substr(name_end);
    return end ? Token::end : Token::start;
  }
  pos_ = xml_.size();
  return Token::eof;
}

namespace {

// Attribute names and values are a few bytes long: plain loops beat memchr.
std::size_t find_char(std::string_view text, char wanted, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == wanted) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool XmlScanner::next_attribute(std::string_view& rest, std::string_view& key, std::string_view& value) {
  while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
  const auto eq = find_char(rest, '=');
  if (eq == std::string_view::npos) return false;
  key = rest.substr(0, eq);
  while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
  rest.remove_prefix(eq + 1);
  while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return false;
  const char quote = rest.front();
  const auto close = find_char(rest, quote, 1);
  if (close == std::string_view::npos) return false;
  value = rest.substr(1, close - 1);
  rest.remove_prefix(close + 1);
  return true;
}

std::optional<std::string_view> XmlScanner::find(std::string_view wanted, bool qualified) const {
  std::string_view rest = attributes_;
  std::string_view key, value;
  while (next_attribute(rest, key, value)) {
    if ((qualified ? key : local_name(key)) == wanted) return value;
  }
  return std::nullopt;
}

// Character data with its entity and character references resolved.
void append_xml_text(std::string& out, std::string_view raw, bool cdata) {
  if (cdata) {
    append_text_lossy(out, raw);
    return;
  }
  while (!raw.empty()) {
    const auto amp = raw.find('&');
    append_text_lossy(out, raw.substr(0, amp));
    if (amp == std::string_view::npos) return;
    raw.remove_prefix(amp);
    const auto semi = raw.find(';');
    if (semi == std::string_view::npos || semi > 12) {
      out.push_back('&');
      raw.remove_prefix(1);
      continue;
    }
    const std::string_view entity = raw.substr(1, semi - 1);
    raw.remove_prefix(semi + 1);
    if (entity == "amp") out.push_back('&');
    else if (entity == "lt") out.push_back('<');
    else if (entity == "gt") out.push_back('>');
    else if (entity == "quot") out.push_back('"');
    else if (entity == "apos") out.push_back('\'');
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size() || code > 0x10FFFF ||
          (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
      }
      append_utf8(out, code);
    } else {
      out.push_back('&');  // an unknown entity stays as written
      out += entity;
      out.push_back(';');
    }
  }
}

}  // namespace venra
