// One error type for the whole core. Functions that can fail on input return
// Result<T>; exceptions are kept for broken invariants (InternalError) and are
// stopped at the binding.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "registry/ids.hpp"

namespace venra {

enum class ErrorKind : std::uint8_t {
  io,
  invalid_format,
  parse_error,
  password_required,
  incorrect_password,
  unsupported,
  unrecognized_format,
  format_not_enabled,
  schema_unsupported,
};

// The name callers see as the exception's `kind`.
std::string_view kind_name(ErrorKind kind);

struct ParseError {
  ErrorKind kind = ErrorKind::parse_error;
  std::string text;    // payload of io, invalid_format, parse_error, unsupported,
                       // format_not_enabled; the schema name of schema_unsupported;
                       // for incorrect_password, what would help (empty when nothing
                       // more is known);
                       // for unrecognized_format, why the file could not be looked at
                       // (empty when it could)
  std::string text2;   // the document kind of schema_unsupported
  Container container = Container::unknown;   // unrecognized_format only
  std::optional<std::string> filename;        // unrecognized_format only; carried, not shown

  static ParseError invalid_format(std::string text);
  static ParseError parse_error(std::string text);
  static ParseError unsupported(std::string text);
  static ParseError password_required();
  // `help`, when given, follows the fixed text: a password handed with a
  // document that has none is no wrong password, and the user is owed that.
  static ParseError incorrect_password(std::string help = {});
  // `unreadable` says why no format could look at the file, when a view of
  // it could not be built ("Failed to open workbook: ..."); the message then
  // ends with it.
  static ParseError unrecognized_format(Container container, std::optional<std::string> filename,
                                        std::string unreadable = {});
  static ParseError schema_unsupported(std::string schema, std::string document_kind);
};

// The full message of an error: its kind's template filled with its payload.
std::string error_message(const ParseError& error);

// The error a failed lazily built view keeps. Users of the view get copies.
struct DecodeError {
  enum class Tag : std::uint8_t {
    not_this_kind,       // the input is not of the view's kind
    unreadable,          // of the view's kind, but its content fails to read
    password_required,   // encrypted, no password given
    incorrect_password,  // the password did not open it
  };
  Tag tag = Tag::not_this_kind;
  std::string text;

  static DecodeError not_this_kind(std::string text) { return {Tag::not_this_kind, std::move(text)}; }
  static DecodeError unreadable(std::string text) { return {Tag::unreadable, std::move(text)}; }
  static DecodeError password_required() { return {Tag::password_required, {}}; }
  static DecodeError incorrect_password(std::string help = {}) { return {Tag::incorrect_password, std::move(help)}; }
};

// Tag k becomes ParseError kind k + 1 with the same text.
ParseError to_parse_error(const DecodeError& error);

// A broken invariant: a built-in pattern that does not compile, a missing
// table entry. Never raised for anything a file can cause.
class InternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class T, class E = ParseError>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace venra

#define VENRA_CONCAT_INNER(a, b) a##b
#define VENRA_CONCAT(a, b) VENRA_CONCAT_INNER(a, b)

// VENRA_TRY(auto x, expr): evaluates expr (a Result); on error returns the
// error from the enclosing function, otherwise binds the value to `x`.
#define VENRA_TRY(lhs, expr) VENRA_TRY_IMPL(VENRA_CONCAT(venra_try_, __LINE__), lhs, expr)
#define VENRA_TRY_IMPL(tmp, lhs, expr)        \
  auto tmp = (expr);                          \
  if (!tmp.ok()) return std::move(tmp).error(); \
  lhs = std::move(tmp).value()

// VENRA_CHECK(expr): evaluates a Status-like Result; on error returns it.
#define VENRA_CHECK(expr) VENRA_CHECK_IMPL(VENRA_CONCAT(venra_check_, __LINE__), expr)
#define VENRA_CHECK_IMPL(tmp, expr) \
  auto tmp = (expr);                \
  if (!tmp.ok()) return std::move(tmp).error()
