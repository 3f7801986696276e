/*
 * Builds the errors the core reports and turns them into the text callers see. Each named
 * constructor sets one kind and puts its payload into `text`, `text2`, `container` or `filename`.
 * `error_message` then reads those same fields back by kind, and `to_parse_error` maps a view's
 * `DecodeError` onto the matching constructor.
 */
#include "error/error.hpp"

namespace venra {

// Each enumerator returns its own spelling.
std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::io: return "io";
    case ErrorKind::invalid_format: return "invalid_format";
    case ErrorKind::parse_error: return "parse_error";
    case ErrorKind::password_required: return "password_required";
    case ErrorKind::incorrect_password: return "incorrect_password";
    case ErrorKind::unsupported: return "unsupported";
    case ErrorKind::unrecognized_format: return "unrecognized_format";
    case ErrorKind::format_not_enabled: return "format_not_enabled";
    case ErrorKind::schema_unsupported: return "schema_unsupported";
  }
  // Reached only for a value outside the enumerators, such as a cast integer. That is a broken
  // invariant, never file input.
  throw InternalError("unknown error kind");
}

ParseError ParseError::invalid_format(std::string text) {
  ParseError e;
  e.kind = ErrorKind::invalid_format;
  e.text = std::move(text);
  return e;
}

ParseError ParseError::parse_error(std::string text) {
  ParseError e;
  e.kind = ErrorKind::parse_error;
  e.text = std::move(text);
  return e;
}

ParseError ParseError::unsupported(std::string text) {
  ParseError e;
  e.kind = ErrorKind::unsupported;
  e.text = std::move(text);
  return e;
}

// No payload: `text` stays empty and the message is fixed.
ParseError ParseError::password_required() {
  ParseError e;
  e.kind = ErrorKind::password_required;
  return e;
}

ParseError ParseError::incorrect_password(std::string help) {
  ParseError e;
  e.kind = ErrorKind::incorrect_password;
  e.text = std::move(help);
  return e;
}

// `filename` is stored but `error_message` never prints it. Only the container's name and the
// optional reason appear in the message.
ParseError ParseError::unrecognized_format(Container container, std::optional<std::string> filename,
                                           std::string unreadable) {
  ParseError e;
  e.kind = ErrorKind::unrecognized_format;
  e.text = std::move(unreadable);
  e.container = container;
  e.filename = std::move(filename);
  return e;
}

// Schema "X" and document kind "Y" later read "The X schema cannot represent a Y".
ParseError ParseError::schema_unsupported(std::string schema, std::string document_kind) {
  ParseError e;
  e.kind = ErrorKind::schema_unsupported;
  e.text = std::move(schema);
  e.text2 = std::move(document_kind);
  return e;
}

std::string error_message(const ParseError& error) {
  switch (error.kind) {
    case ErrorKind::io: return "I/O Error: " + error.text;
    case ErrorKind::invalid_format: return "Invalid Format: " + error.text;
    case ErrorKind::parse_error: return "Parse Error: " + error.text;
    case ErrorKind::password_required: return "Password required to parse this document";
    case ErrorKind::incorrect_password:
      // With empty help the message stops at "provided". Help "no password is set" gives
      // "Incorrect password provided: no password is set".
      return "Incorrect password provided" + (error.text.empty() ? "" : ": " + error.text);
    case ErrorKind::unsupported: return "Feature not supported: " + error.text;
    case ErrorKind::unrecognized_format:
      // A file no format could even look at says why, so that a cap or a
      // damaged file is not mistaken for a statement of another kind.
      return "Unrecognized statement format (" + std::string(container_name(error.container)) + " file)" +
             (error.text.empty() ? "" : ": " + error.text);
    case ErrorKind::format_not_enabled: return "Format '" + error.text + "' is not enabled in this build";
    case ErrorKind::schema_unsupported:
      return "The " + error.text + " schema cannot represent a " + error.text2;
  }
  // Only for a kind outside the enumerators; the bare payload is returned.
  return error.text;
}

ParseError to_parse_error(const DecodeError& error) {
  switch (error.tag) {
    // A view's "not this kind" becomes invalid_format and "unreadable" becomes parse_error. Each
    // tag keeps its text, and incorrect_password keeps the help.
    case DecodeError::Tag::not_this_kind: return ParseError::invalid_format(error.text);
    case DecodeError::Tag::unreadable: return ParseError::parse_error(error.text);
    case DecodeError::Tag::password_required: return ParseError::password_required();
    case DecodeError::Tag::incorrect_password: return ParseError::incorrect_password(error.text);
  }
  throw InternalError("unknown decode error tag");
}

}  // namespace venra
