#include "pipeline/pipeline.hpp"

#include <cctype>

#if defined(__GLIBC__)
#include <malloc.h>
// mallinfo2, which the heap return below reads, came with glibc 2.33.
#if __GLIBC_PREREQ(2, 33)
#define VENRA_RETURNS_HEAP 1
#endif
#endif

#include "bank_accounts/readers.hpp"
#include "credit_cards/readers.hpp"
#include "intl_stocks/readers.hpp"
#include "mutual_funds/readers.hpp"
#include "reference_rates/readers.hpp"
#include "statements/issuer_evidence.hpp"

namespace venra {
namespace {

template <class Account>
Result<ParserOutput> as_statement(Result<ReaderOutput<Account>> result) {
  if (!result.ok()) return std::move(result).error();
  auto& out = result.value();
  return ParserOutput{ParsedDocument{Statement{std::move(out.document)}}, std::move(out.report)};
}

// A reader that cannot read a file says why in its own terms ("Failed to load
// PDF: ..."), which tells the user nothing when the file is of another kind
// altogether or a scan: the refusal then goes on to say what the file is.
ParseError explained(ParseError error, FormatId format, ParseContext& context, const ParseInput& input) {
  if (error.kind != ErrorKind::invalid_format && error.kind != ErrorKind::parse_error) return error;
  const FileWords file = describe_file(context.bytes, context.container, input.filename);
  std::string words;
  if (file.shape != FileShape::other && !format_reads(format, file.shape)) {
    words = file.sentence() + "; " + format_files(format);
  } else if (file.shape == FileShape::pdf && !error.text.starts_with("No text layer")) {
    words = pdf_without_text(context).value_or(std::string());
  }
  if (!words.empty()) error.text += "; " + words;
  return error;
}

}  // namespace

Result<ParserOutput> dispatch_parser(FormatId format, ParseContext& context, const ParseInput& input) {
  switch (format) {
    case FormatId::ba_hdfc: return as_statement(parse_bank_account_hdfc(context, input));
    case FormatId::ba_icici: return as_statement(parse_bank_account_icici(context, input));
    case FormatId::ba_sbi: return as_statement(parse_bank_account_sbi(context, input.filename));
    case FormatId::ba_bob: return as_statement(parse_bank_account_bob(context, input));
    case FormatId::ba_axis: return as_statement(parse_bank_account_axis(context, input));
    case FormatId::cc_hdfc: return as_statement(parse_credit_card_hdfc(context, input));
    case FormatId::cc_icici: return as_statement(parse_credit_card_icici(context, input));
    case FormatId::cc_axis: return as_statement(parse_credit_card_axis(context, input));
    case FormatId::mf_cams: return as_statement(parse_mutual_funds_cams(context, input));
    case FormatId::is_ibkr: return as_statement(parse_intl_stocks_ibkr(input.bytes));
    case FormatId::rt_sbi_forex_card: {
      auto result = parse_reference_rates_sbi_forex_card(context, input);
      if (!result.ok()) return std::move(result).error();
      auto& out = result.value();
      return ParserOutput{ParsedDocument{std::move(out.document)}, std::move(out.report)};
    }
  }
  throw InternalError("no reader for format");
}

Fingerprint dispatch_fingerprint(FormatId format, ParseContext& context) {
  switch (format) {
    case FormatId::ba_hdfc: return fingerprint_bank_account_hdfc(context);
    case FormatId::ba_icici: return fingerprint_bank_account_icici(context);
    case FormatId::ba_sbi: return fingerprint_bank_account_sbi(context);
    case FormatId::ba_bob: return fingerprint_bank_account_bob(context);
    case FormatId::ba_axis: return fingerprint_bank_account_axis(context);
    case FormatId::cc_hdfc: return fingerprint_credit_card_hdfc(context);
    case FormatId::cc_icici: return fingerprint_credit_card_icici(context);
    case FormatId::cc_axis: return fingerprint_credit_card_axis(context);
    case FormatId::mf_cams: return fingerprint_mutual_funds_cams(context);
    case FormatId::is_ibkr: return fingerprint_intl_stocks_ibkr(context);
    case FormatId::rt_sbi_forex_card: return fingerprint_reference_rates_sbi_forex_card(context);
  }
  throw InternalError("no fingerprint for format");
}

namespace {

Result<std::pair<DetectionRecord, ParserOutput>> detect_and_read(const ParseInput& input) {
  ParseContext context(input.bytes, input.password, sniff_container(input.bytes));
  VENRA_TRY(DetectionRecord detection, detect_format(context, input));
  // Detection sets another issuer's file aside; a stated format is refused
  // on the same evidence, so that no record names the wrong issuer. A reader
  // that refused the file itself keeps its words, and the evidence follows.
  std::optional<OtherIssuer> other;
  if (detection.confidence == Confidence::stated) other = other_issuer(context, detection.format);
  auto read = dispatch_parser(detection.format, context, input);
  if (other) {
    std::string looks_like = other_issuer_explanation(*other);
    looks_like.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(looks_like.front())));
    if (!read.ok() && read.error().kind == ErrorKind::invalid_format) {
      ParseError refused = std::move(read).error();
      refused.text += ". " + looks_like;
      return refused;
    }
    return ParseError::invalid_format(std::move(looks_like));
  }
  if (!read.ok()) return explained(std::move(read).error(), detection.format, context, input);
  return std::pair{std::move(detection), std::move(read).value()};
}

// The decoded views are freed once the reader is done, but mostly into the
// middle of malloc's heap, where a long file's pages would stay resident
// while the caller builds its own objects from the record. Handing them back
// keeps the peak to the record and its copy. It is not free: the trim walks
// the whole process's free heap, and what it hands back faults in again when
// it is next used. So only a parse that had to take a large amount of new
// memory from the system, and left it free, gives it back. A parse that
// reuses what an earlier one left (the same kind of file, again and again)
// keeps it, as any heap would, instead of fetching it again on every call.
#if defined(VENRA_RETURNS_HEAP)
class HeapReturn {
 public:
  explicit HeapReturn(std::size_t input_bytes)
      : watched_(input_bytes >= kSmallFileBytes), heap_before_(watched_ ? mallinfo2().arena : 0) {}

  void after_reader() const {
    if (!watched_) return;
    const auto now = mallinfo2();
    if (now.arena >= heap_before_ + kWorthReturning && now.fordblks >= kWorthReturning) malloc_trim(0);
  }

 private:
  // A small file cannot have left much behind, and asking costs a walk of
  // the free heap on every call.
  static constexpr std::size_t kSmallFileBytes = 64 * 1024;
  static constexpr std::size_t kWorthReturning = 8 * 1024 * 1024;
  bool watched_;
  std::size_t heap_before_;
};
#else
struct HeapReturn {
  explicit HeapReturn(std::size_t) {}
  void after_reader() const {}
};
#endif

}  // namespace

Result<ParseOutcome> run_pipeline(const ParseInput& input) {
  const HeapReturn heap(input.bytes.size());
  auto read = detect_and_read(input);
  heap.after_reader();
  if (!read.ok()) return std::move(read).error();
  auto [detection, output] = std::move(read).value();
  if (auto* statement = std::get_if<Statement>(&output.document)) {
    finalize_statement(*statement, input);
  }
  const FormatId format = detection.format;
  return ParseOutcome{std::move(detection), std::move(output), format};
}

Result<DetectionRecord> run_detection(const ParseInput& input) {
  ParseContext context(input.bytes, input.password, sniff_container(input.bytes));
  return detect_format(context, input);
}

}  // namespace venra
