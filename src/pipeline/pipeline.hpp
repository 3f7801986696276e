// One call of parse or detect, from its arguments to its result.
#pragma once

#include "detect/detection.hpp"
#include "error/error.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

struct ParseOutcome {
  DetectionRecord detection;
  ParserOutput output;
  FormatId format;
};

// Sniff, detect, parse with the winning format's reader, finalize.
Result<ParseOutcome> run_pipeline(const ParseInput& input);

// Sniff and detect only; no reader runs.
Result<DetectionRecord> run_detection(const ParseInput& input);

// The reader of `format`, its record wrapped by category; a reader's error
// passes unchanged.
Result<ParserOutput> dispatch_parser(FormatId format, ParseContext& context, const ParseInput& input);

// The fingerprint of `format`; never fails.
Fingerprint dispatch_fingerprint(FormatId format, ParseContext& context);

}  // namespace venra
