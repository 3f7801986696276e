// Times the whole-document glyph extraction of one PDF, or dumps its glyphs.
//   pdf_extract_bench FILE [--repeat N] [--password P]   prints glyphs and seconds per run
//   pdf_extract_bench FILE --dump                       prints one glyph per line
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "decode/pdf/document.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: pdf_extract_bench FILE [--repeat N] [--password P] [--dump]\n";
    return 2;
  }
  // The file is read whole before any timing, so each run measures opening and extraction, not
  // disk reads.
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  int repeat = 1;
  bool dump = false;
  std::optional<std::string> password;
  for (int i = 2; i < argc; ++i) {
    // Unknown arguments are skipped, and a flag that needs a value is ignored when it comes last.
    if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--password") && i + 1 < argc) password = argv[++i];
    else if (!std::strcmp(argv[i], "--dump")) dump = true;
  }
  // Starting at 1e300 means the first run's time always replaces it.
  double best = 1e300;
  std::size_t glyphs = 0;
  for (int run = 0; run < repeat; ++run) {
    // Wall time covers both open_pdf and the extraction, one pair per run.
    const auto start = std::chrono::steady_clock::now();
    auto document = venra::open_pdf(bytes, password);
    if (!document.ok()) {
      std::cerr << "open failed: " << document.error().text << "\n";
      return 1;
    }
    auto extraction = venra::cached_pdf_extraction(document.value());
    if (!extraction.ok()) {
      std::cerr << extraction.error().text << "\n";
      return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    // The count is reset each run, so it reports one run's glyphs, not a sum.
    glyphs = 0;
    for (const auto& page : extraction.value()->pages) glyphs += page.size();
    // Dumping only on the first run keeps repeats from printing duplicate lines.
    if (dump && run == 0) {
      const auto& pages = extraction.value()->pages;
      for (std::size_t p = 0; p < pages.size(); ++p) {
        for (std::size_t g = 0; g < pages[p].size(); ++g) {
          const auto& c = pages[p][g];
          // Tab-separated fields: 1-based page, text, box x0 y0 x1 y1, upright as 1/0, and whether
          // line_starts, indexed like pages, marks the glyph as opening a line.
          std::printf("%zu\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%d\t%d\n", p + 1, std::string(c.text).c_str(), c.x0, c.y0, c.x1, c.y1,
                      c.upright ? 1 : 0, extraction.value()->line_starts[p][g] ? 1 : 0);
        }
      }
      std::printf("--- page 1 text ---\n%s\n", std::string(venra::cached_pdf_text(document.value())).c_str());
    }
  }
  // With --dump the summary is left out; otherwise it prints the glyph count and the best seconds.
  if (!dump) std::printf("%zu %.6f\n", glyphs, best);
  return 0;
}
