// One call's input and the views of it that detection and the chosen reader
// share. A view is built on first use, at most once per call; a failed view
// keeps its DecodeError and hands a copy to every later user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.hpp"
#include "registry/ids.hpp"

namespace venra {

struct Workbook;
class PdfDocument;

// One call's arguments, borrowed from the call.
struct ParseInput {
  std::optional<std::int64_t> modified_timestamp;
  std::string_view bytes;
  std::optional<std::string_view> password;
  std::optional<std::string_view> filename;
  std::optional<FormatId> stated_format;
};

template <class T>
class LazyView {
 public:
  // The built value, or a copy of the error it failed with. `build` runs on
  // the first request only and returns Result<T, DecodeError>.
  template <class Build>
  Result<T*, DecodeError> get(Build&& build) {
    if (state_ == State::building) throw InternalError("input view re-entered while it was being built");
    if (state_ == State::unbuilt) {
      state_ = State::building;
      auto result = build();
      if (result.ok()) {
        value_ = std::make_unique<T>(std::move(result).value());
      } else {
        error_ = std::move(result).error();
      }
      state_ = State::built;
    }
    if (value_) return value_.get();
    return *error_;
  }

  bool is_built() const { return state_ == State::built; }
  // Frees a built value once its last user has taken what it needs, so that a
  // long file's decoded form is not held beside the record made from it. A
  // later request builds it again; pointers handed out before are invalid.
  void reset() {
    if (state_ == State::building) throw InternalError("input view reset while it was being built");
    state_ = State::unbuilt;
    value_.reset();
    error_.reset();
  }
  // The kept error of a view that was built and failed.
  const DecodeError* error() const { return error_ ? &*error_ : nullptr; }

 private:
  enum class State { unbuilt, building, built };
  State state_ = State::unbuilt;
  std::unique_ptr<T> value_;
  std::optional<DecodeError> error_;
};

struct ParseContext {
  ParseContext(std::string_view bytes, std::optional<std::string_view> password, Container container);
  ~ParseContext();
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;

  std::string_view bytes;
  std::optional<std::string_view> password;
  Container container;

  LazyView<Workbook> workbook_view;    // cached_workbook
  LazyView<PdfDocument> pdf_view;      // cached_pdf_document
  LazyView<std::string> hint_view;     // hint_text
};

// The text that content fingerprints read: for a PDF the plain text of its
// first page (empty when it cannot be opened or rendered); otherwise the first
// 16,384 bytes after a UTF-8 byte-order mark, decoded with replacement.
std::string_view hint_text(ParseContext& context);

}  // namespace venra
