// Shared helpers of the PDF tests: fixture bytes and opened fixtures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace venra::pdf_testing
