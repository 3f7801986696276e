// A forward-only XML tokenizer for the large parts of the zipped workbook
// kinds (sheets, shared strings, OpenDocument content): building a document
// tree of a 100,000-row sheet costs several times the parse itself.
// Malformed input ends the walk; nothing is read outside the buffer.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "decode/workbook/readers.hpp"

namespace venra {

class XmlScanner {
 public:
  enum class Token { start, end, text, eof };
  explicit XmlScanner(std::string_view xml) : xml_(xml) {}

  // The next start tag, end tag or run of character data (a CDATA section
  // is one run); comments, processing instructions and declarations are
  // skipped.
  Token next();

  // The current tag's name without its prefix, and as written.
  std::string_view name() const { return name_; }
  std::string_view qualified_name() const { return qualified_name_; }
  bool self_closing() const { return self_closing_; }
  // The current run of character data, raw (see append_xml_text).
  std::string_view text() const { return text_; }
  bool cdata() const { return cdata_; }

  // The raw value of the current start tag's attribute with this local
  // name, or with exactly this qualified name.
  std::optional<std::string_view> attribute(std::string_view local) const { return find(local, false); }
  std::optional<std::string_view> qualified_attribute(std::string_view qualified) const {
    return find(qualified, true);
  }
  // The input after the current token, and a way past a piece of it that
  // the caller has read itself.
  std::string_view rest() const { return xml_.substr(pos_); }
  void skip(std::size_t bytes) { pos_ += std::min(bytes, xml_.size() - pos_); }

  // Calls visit(qualified name, raw value) for each attribute of the current
  // start tag.
  template <class Visit>
  void each_attribute(Visit&& visit) const {
    std::string_view rest = attributes_;
    std::string_view key, value;
    while (next_attribute(rest, key, value)) visit(key, value);
  }

 private:
  static bool next_attribute(std::string_view& rest, std::string_view& key, std::string_view& value);
  std::optional<std::string_view> find(std::string_view wanted, bool qualified) const;

  std::string_view xml_;
  std::size_t pos_ = 0;
  std::string_view name_, qualified_name_, attributes_, text_;
  bool self_closing_ = false;
  bool cdata_ = false;
};

// Appends character data with its entity and character references resolved
// (CDATA as is), as UTF-8 text: an invalid byte sequence becomes U+FFFD.
void append_xml_text(std::string& out, std::string_view raw, bool cdata);

}  // namespace venra
