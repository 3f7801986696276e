// A forward-only XML tokenizer for the large parts of the zipped workbook
// kinds (sheets, shared strings, OpenDocument content): building a document
// tree of a 100,000-row sheet costs several times the parse itself.
// Malformed input ends the walk; nothing is read outside the buffer.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "decode/workbook/readers.hpp"

namespace venra {

class XmlScanner {
 public:
  enum class Token { start, end, text, eof };
  // Scans a document held whole.
  explicit XmlScanner(std::string_view xml) : xml_(xml) {}

  // Writes up to `room` more bytes of a document to `out` and says how many;
  // 0 at its end.
  using Source = std::function<std::size_t(char* out, std::size_t room)>;
  // Scans a document too large to hold whole: it is pulled from `source`
  // `chunk_bytes` at a time (any size, 1 included) into a window that keeps
  // the token being read and the rest of the last chunk. A token is never
  // split: one that runs past the window is read again with more input, and
  // one longer than a chunk widens the window to hold it whole.
  XmlScanner(Source source, std::size_t chunk_bytes)
      : source_(std::move(source)), chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {}

  // The next start tag, end tag or run of character data (a CDATA section
  // is one run); comments, processing instructions and declarations are
  // skipped. Every view the scanner has given (names, attributes, text,
  // rest()) is valid only until this is called again.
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
  // the caller has read itself. Scanning a source, rest() is only what the
  // window holds: a caller that finds its piece cut short reads on by token.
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
  // Moves the unread input to the front of the window and appends more from
  // the source; false when there is no source or it has ended.
  bool refill();

  Source source_;
  std::size_t chunk_bytes_ = 0;
  struct Free {
    void operator()(char* window) const { std::free(window); }
  };
  std::unique_ptr<char, Free> window_;
  std::size_t window_bytes_ = 0;
  bool source_ended_ = false;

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
