// Times open_workbook on one file: prints the best wall time of N opens in
// milliseconds, and the sheets and cells read, for bench_workbook.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decode/workbook/workbook.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: workbook_bench FILE [REPEATS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  // REPEATS defaults to 5; atoi gives 0 for "abc", and max lifts that to one run.
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  double best = 1e300;
  std::size_t cells = 0, sheets = 0;
  for (int i = 0; i < repeats; ++i) {
    // Only open_workbook lies between the two clock reads; the error check and the counting stay
    // outside.
    const auto start = std::chrono::steady_clock::now();
    auto workbook = venra::open_workbook(bytes);
    const auto stop = std::chrono::steady_clock::now();
    if (!workbook.ok()) {
      std::fprintf(stderr, "%s\n", workbook.error().text.c_str());
      return 1;
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    // Sheets and cells are overwritten each run, so they report the last open.
    sheets = workbook->sheets.size();
    cells = 0;
    for (const auto& sheet : workbook->sheets) cells += sheet.cells.size();
  }
  // Output is best milliseconds, then sheets, then cells.
  std::printf("%.3f %zu %zu\n", best, sheets, cells);
  return 0;
}
