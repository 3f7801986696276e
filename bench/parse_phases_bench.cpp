// Times the two halves of a parse on one file, to see which of them grows
// faster than the input: the pipeline (decoding, detection, the reader) and
// the building of the output document from its record.
//   parse_phases_bench FILE NAME [--password P] [--repeat N] [--pipeline-only]
// prints the best milliseconds of each half and of freeing what they built,
// in thread CPU time so that other work on a busy machine counts less.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "models/serializer.hpp"
#include "pipeline/pipeline.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: parse_phases_bench FILE NAME [--password P] [--repeat N]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  venra::ParseInput input;
  input.bytes = bytes;
  input.filename = std::string_view(argv[2]);
  int repeat = 5;
  bool pipeline_only = false;  // for profiling the first half alone
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pipeline-only")) pipeline_only = true;
    if (i + 1 == argc) break;
    if (!std::strcmp(argv[i], "--password")) input.password = std::string_view(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[++i]));
  }
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  const auto ms = [](double a, double b) { return b - a; };
  double pipeline = 1e300, document = 1e300, freeing = 1e300;
  for (int run = 0; run < repeat; ++run) {
    const auto start = now();
    auto outcome = venra::run_pipeline(input);
    const auto parsed = now();
    if (!outcome.ok()) {
      std::fprintf(stderr, "%s\n", outcome.error().text.c_str());
      return 1;
    }
    if (pipeline_only) {
      pipeline = std::min(pipeline, ms(start, parsed));
      continue;
    }
    {
      // The tree sink stands in for the binding's Python objects: the same
      // writing calls, without an interpreter in the measurement.
      auto sink = std::make_unique<venra::JsonTreeSink>();
      auto written = venra::build_output_document(outcome.value(), false, *sink);
      const auto done = now();
      if (!written.ok()) {
        std::fprintf(stderr, "%s\n", written.error().text.c_str());
        return 1;
      }
      pipeline = std::min(pipeline, ms(start, parsed));
      document = std::min(document, ms(parsed, done));
      const auto free_start = now();
      sink.reset();
      { auto dropped = std::move(outcome).value(); }
      freeing = std::min(freeing, ms(free_start, now()));
    }
  }
  if (pipeline_only) {
    std::printf("%.3f\n", pipeline);
  } else {
    std::printf("%.3f %.3f %.3f\n", pipeline, document, freeing);
  }
  return 0;
}
