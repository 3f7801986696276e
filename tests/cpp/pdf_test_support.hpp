// Shared helpers of the PDF tests: fixture bytes and opened fixtures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "decode/pdf/document.hpp"

namespace venra::pdf_testing {

inline std::string fixture_bytes(const std::string& name) {
  std::ifstream in(std::string(VENRA_FIXTURES_DIR) + "/pdf/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline PdfDocument open_fixture(const std::string& name, std::optional<std::string_view> password = std::nullopt) {
  auto opened = open_pdf(fixture_bytes(name), password);
  if (!opened.ok()) throw std::runtime_error(name + ": " + opened.error().text);
  return std::move(opened).value();
}

// Each page's frame as its glyphs are placed: as shown, or turned to the
// way its text runs.
inline std::vector<PageFrame> page_frames(PdfDocument& document) {
  PositionedTextDevice device;
  if (!extract_text(document.pdf(), device).ok()) throw std::runtime_error("the page tree does not read");
  return device.frames;
}

// A glyph's place on our view of the page put back where the reference
// extractors give it: as drawn, before the box's corner and /Rotate, with y
// measured down by the box's height (that height minus the drawn y).
inline std::pair<double, double> as_drawn(const PageFrame& frame, double x, double y) {
  const Matrix v = frame.to_view();
  const double det = v.a * v.d - v.b * v.c;
  const double drawn_x = (v.d * (x - v.e) - v.c * (y - v.f)) / det;
  const double drawn_y = (v.a * (y - v.f) - v.b * (x - v.e)) / det;
  return {drawn_x, (frame.ury - frame.lly) - drawn_y};
}

}  // namespace venra::pdf_testing
