#include <algorithm>
#include <array>

#include "decode/pdf/document.hpp"
#include "detect/detection.hpp"
#include "pipeline/context.hpp"
#include "pipeline/pipeline.hpp"
#include "registry/registry.hpp"
#include "statements/issuer_evidence.hpp"

namespace venra {
namespace {

constexpr std::array<int, kFormatCount> kRankingPriority = {10, 11, 12, 13, 14, 20, 21, 22, 30, 40, 50};

bool accepts(FormatId format, Container container) {
  const auto containers = accepted_containers(format);
  return std::find(containers.begin(), containers.end(), container) != containers.end();
}

// Why the fingerprints could not look at the file, when a view of it failed
// to build: each counts that as no match, and the caller is owed the reason
// (a cap reached, a damaged file) rather than only that nothing matched.
std::string unbuilt_view(ParseContext& context) {
  if (const DecodeError* failed = context.workbook_view.error()) return failed->text;
  if (const DecodeError* failed = context.pdf_view.error()) return failed->text;
  if (context.container == Container::pdf) {
    auto document = cached_pdf_document(context);
    if (document.ok()) return pdf_text_failure(**document).value_or(std::string());
  }
  return {};
}

// What the file is, when that is more than its container's name says: a web
// page or an archive, not a statement of a kind venra does not know.
std::string notable_file(ParseContext& context, std::optional<std::string_view> filename) {
  const FileWords file = describe_file(context.bytes, context.container, filename);
  switch (file.shape) {
    case FileShape::workbook:
    case FileShape::locked:  // the workbook view says so itself
    case FileShape::text:
    case FileShape::other: return {};
    case FileShape::pdf: return pdf_without_text(context).value_or(std::string());
    default: return file.sentence();
  }
}

}  // namespace

std::string_view strength_name(Strength strength) {
  switch (strength) {
    case Strength::no: return "no";
    case Strength::weak: return "weak";
    case Strength::strong: return "strong";
  }
  throw InternalError("strength out of range");
}

std::string_view confidence_name(Confidence confidence) {
  switch (confidence) {
    case Confidence::stated: return "stated";
    case Confidence::strong: return "strong";
    case Confidence::weak: return "weak";
  }
  throw InternalError("confidence out of range");
}

void rank_candidates(std::vector<DetectionCandidate>& candidates, std::optional<FormatId> hint) {
  std::stable_sort(candidates.begin(), candidates.end(), [&](const DetectionCandidate& a, const DetectionCandidate& b) {
    if (a.strength != b.strength) return a.strength > b.strength;
    if (hint && (a.format == *hint) != (b.format == *hint)) return a.format == *hint;
    return kRankingPriority[index_of(a.format)] < kRankingPriority[index_of(b.format)];
  });
}

Result<DetectionRecord> detect_format(ParseContext& context, const ParseInput& input) {
  DetectionRecord record{};
  record.container = context.container;
  record.filename_hint = filename_hint(input.filename);
  if (input.filename) record.file.name = std::string(*input.filename);
  record.file.size = input.bytes.size();
  record.file.modified_timestamp = input.modified_timestamp;

  if (input.stated_format) {
    record.format = *input.stated_format;
    record.confidence = Confidence::stated;
    record.reason = "caller-stated";
    return record;
  }

  // A format whose headings another issuer's file prints is no candidate
  // when the file's header names that issuer; the first such finding says
  // why nothing matched.
  std::vector<DetectionCandidate> candidates;
  std::optional<OtherIssuer> written_by_other;
  for (FormatId format : kAllFormats) {
    if (!accepts(format, context.container)) continue;
    const Fingerprint fingerprint = dispatch_fingerprint(format, context);
    if (fingerprint.strength == Strength::no) continue;
    if (auto other = other_issuer(context, format)) {
      if (!written_by_other) written_by_other = std::move(other);
      continue;
    }
    candidates.push_back({format, fingerprint.strength, fingerprint.reason});
  }

  if (candidates.empty()) {
    if (context.container == Container::pdf) {
      auto document = cached_pdf_document(context);
      if (!document.ok()) {
        if (document.error().tag == DecodeError::Tag::password_required ||
            document.error().tag == DecodeError::Tag::incorrect_password) {
          return to_parse_error(document.error());
        }
      }
    }
    if (written_by_other) {
      return ParseError::unrecognized_format(context.container, record.file.name,
                                             other_issuer_explanation(*written_by_other));
    }
    std::string why = unbuilt_view(context);
    if (auto fault = text_not_utf8(context.bytes)) why = "text that is not UTF-8: " + *fault;
    if (std::string words = notable_file(context, input.filename); !words.empty()) {
      why = why.empty() || words.starts_with("this file is Unicode") ? words : why + "; " + words;
    }
    return ParseError::unrecognized_format(context.container, record.file.name, std::move(why));
  }

  rank_candidates(candidates, record.filename_hint);
  const DetectionCandidate& winner = candidates.front();
  record.format = winner.format;
  record.confidence = winner.strength == Strength::strong ? Confidence::strong : Confidence::weak;
  record.reason = winner.reason;
  record.candidates.assign(candidates.begin() + 1, candidates.end());
  return record;
}

}  // namespace venra
