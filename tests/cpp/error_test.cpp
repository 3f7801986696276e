/*
 * Checks how errors become user text and how LazyView caches a build. ParseError constructors set
 * a kind and text, which kind_name and error_message turn into a kind name and a filled message
 * template. to_parse_error maps each DecodeError kind onto a ParseError kind and keeps its text.
 * LazyView runs its builder on the first get and returns that outcome, value or error, until
 * reset. It throws InternalError when get is reached again from inside its own builder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "error/error.hpp"
#include "pipeline/context.hpp"

namespace venra {
namespace {

// unrecognized_format puts the container in parentheses and leaves the file name out of the
// message; its optional third argument is appended after a colon.
TEST(ErrorMessage, EachKindFillsItsTemplate) {
  const struct {
    ParseError error;
    const char* kind;
    const char* message;
  } cases[] = {
      {ParseError::invalid_format("No sheets found in workbook"), "invalid_format",
       "Invalid Format: No sheets found in workbook"},
      {ParseError::parse_error(""), "parse_error", "Parse Error: "},
      {ParseError::password_required(), "password_required", "Password required to parse this document"},
      {ParseError::incorrect_password(), "incorrect_password", "Incorrect password provided"},
      {ParseError::unsupported("x"), "unsupported", "Feature not supported: x"},
      {ParseError::unrecognized_format(Container::pdf, "a.pdf"), "unrecognized_format",
       "Unrecognized statement format (pdf file)"},
      {ParseError::unrecognized_format(Container::zip, "a.xlsx", "Failed to open workbook: Cannot detect file format"),
       "unrecognized_format", "Unrecognized statement format (zip file): Failed to open workbook: Cannot detect file format"},
      {ParseError::schema_unsupported("rebit", "reference rate sheet"), "schema_unsupported",
       "The rebit schema cannot represent a reference rate sheet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_name(c.error.kind), c.kind);
    EXPECT_EQ(error_message(c.error), c.message);
  }
}

// not_this_kind becomes invalid_format and unreadable becomes parse_error; the two password kinds
// keep their names.
TEST(DecodeError, BecomesTheNextKind) {
  EXPECT_EQ(to_parse_error(DecodeError::not_this_kind("t")).kind, ErrorKind::invalid_format);
  EXPECT_EQ(to_parse_error(DecodeError::unreadable("t")).kind, ErrorKind::parse_error);
  EXPECT_EQ(to_parse_error(DecodeError::password_required()).kind, ErrorKind::password_required);
  EXPECT_EQ(to_parse_error(DecodeError::incorrect_password()).kind, ErrorKind::incorrect_password);
  EXPECT_EQ(to_parse_error(DecodeError::unreadable("bad cell")).text, "bad cell");
}

// builds counts builder calls. After two gets on each view it stands at 2, so the failing builder
// also ran once and the same error came back both times.
TEST(LazyView, BuildsOnceAndHandsCopiesOfItsError) {
  LazyView<int> ok_view;
  int builds = 0;
  auto build_ok = [&]() -> Result<int, DecodeError> { return ++builds; };
  EXPECT_EQ(*ok_view.get(build_ok).value(), 1);
  EXPECT_EQ(*ok_view.get(build_ok).value(), 1);
  EXPECT_EQ(builds, 1);

  LazyView<int> failed;
  auto build_failed = [&]() -> Result<int, DecodeError> {
    ++builds;
    return DecodeError::unreadable("broken");
  };
  EXPECT_EQ(failed.get(build_failed).error().text, "broken");
  EXPECT_EQ(failed.get(build_failed).error().text, "broken");
  EXPECT_EQ(builds, 2);
}

// reset clears a kept error as well as a value: is_built turns false, error() gives null, and the
// next get runs the builder again, which here succeeds on its second and third runs.
TEST(LazyView, ResetFreesTheValueAndALaterRequestBuildsAgain) {
  LazyView<int> view;
  int builds = 0;
  auto build = [&]() -> Result<int, DecodeError> {
    if (++builds == 1) return DecodeError::unreadable("first try");
    return builds;
  };
  EXPECT_EQ(view.get(build).error().text, "first try");
  view.reset();
  EXPECT_FALSE(view.is_built());
  EXPECT_EQ(view.error(), nullptr);
  EXPECT_EQ(*view.get(build).value(), 2);
  view.reset();
  EXPECT_EQ(*view.get(build).value(), 3);
}

// The builder calls get on the view that is building it. std::function lets the lambda refer to
// itself, and get throws InternalError instead of recursing.
TEST(LazyView, ReentryIsAnInternalError) {
  LazyView<int> view;
  std::function<Result<int, DecodeError>()> build = [&]() -> Result<int, DecodeError> {
    auto inner = view.get(build);
    return inner.ok() ? 1 : 0;
  };
  EXPECT_THROW(view.get(build), InternalError);
}

}  // namespace
}  // namespace venra
