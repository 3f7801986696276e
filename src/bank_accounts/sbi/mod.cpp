// State Bank of India account statement: a PDF, usually locked, whose text is
// rebuilt from glyph positions. The first page holds the holder's name and
// address and a column of "Label : value" lines; then a transaction table
// whose narrations wrap onto indented lines above and below the dated line;
// and at the end a summary row with the opening balance, the debit and credit
// counts and totals, and the closing balance. A page may open its table on
// the balance brought forward and close it on the balance carried forward.
//
// Every page's glyphs are grouped into lines, and consecutive lines into row
// blocks (a wider vertical gap starts a new block). One pass over the lines
// reads the header fields, the summary row and the table markers. Inside the
// table every line whose first word, in the date column, is a date starts a
// transaction; narration printed above a block's first dated line belongs to
// that row, and undated lines after a dated line continue it, into later
// blocks too. Rows may stand closer together than the block gap, so the
// markers skip only their own line, never the rows around it.
//
// The reader's parts follow the statement's: the header block (header.cpp),
// the table's heading and columns (heading.cpp), its rows (rows.cpp), and the
// summary row with the checks (summary.cpp). This file holds the walk over
// pages and lines and the assembly of the record.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/sbi/statement.hpp"
#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "decode/pdf/lines.hpp"
#include "models/helpers.hpp"

namespace venra::sbi_account {

// ---- What the statement prints -------------------------------------------

namespace {

constexpr std::string_view kInstitutionName = "State Bank of India";
constexpr double kRecordVersion = 1.1;

constexpr double kLineTolerance = 2.0;     // glyphs this close vertically share a line
constexpr double kLeftColumnLimit = 300.0; // the holder's name and address stand left of this
// Page 1 prints some twenty lines above its table; a later page repeats them.
constexpr std::size_t kHeaderLineLimit = 100;

// Page 1 of the statement, upper-cased, holds at least two of these.
constexpr std::array<std::string_view, 5> kFingerprintLabels = {"ACCOUNT NUMBER", "IFSC CODE", "MICR CODE",
                                                                "CIF NUMBER", "BRANCH NAME"};
constexpr std::string_view kFingerprintBankName = "STATE BANK OF INDIA";

// The account header, looked for in the glyphs of the first two pages.
constexpr std::array<std::string_view, 6> kGateLabels = {"Account Number", "Account Name", "IFSC Code",
                                                         "MICR Code",      "Branch Name",  "CIF Number"};
constexpr std::size_t kGateMinimumLabels = 2;

}  // namespace

// ---- Small text tools ------------------------------------------------------

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool passes(LabelTest test, std::string_view line, std::string_view label) {
  return test == LabelTest::starts_with ? line.starts_with(label) : contains(line, label);
}

const Patterns& compiled_patterns() {
  static const Patterns patterns;
  return patterns;
}

std::vector<std::span<const StatementLine>> row_blocks(const std::vector<StatementLine>& lines) {
  std::vector<std::span<const StatementLine>> blocks;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i == lines.size() || std::abs(lines[i].y0 - lines[i - 1].y0) > kBlockGap) {
      if (i > start) blocks.emplace_back(lines.data() + start, i - start);
      start = i;
    }
  }
  return blocks;
}

// ---- The walk ----------------------------------------------------------------

StatementLine statement_line_of(std::string_view text, std::span<const PositionedChar> glyphs) {
  StatementLine out{text, glyphs};
  if (!glyphs.empty()) {
    out.x0 = glyphs.front().x0;
    out.y0 = glyphs.front().y0;
    out.has_glyphs = true;
  }
  out.dated = opens_row(out.x0, out.text);
  return out;
}

StatementLine SbiStatementReader::statement_line(const TextLine& line) const {
  return statement_line_of(trim(line.text), line.chars);
}

// A date inside a wrapped narration stands in the description column.
bool opens_row(double x0, std::string_view text) {
  // A line that opens with no digit opens with no date, and costs no pattern.
  return x0 <= kContinuationFrom && !text.empty() && text.front() >= '0' && text.front() <= '9' &&
         compiled_patterns().dated_line.is_match(text);
}

void SbiStatementReader::start_block(std::span<const StatementLine> block) {
  block_dated_ = std::any_of(block.begin(), block.end(), [](const StatementLine& line) { return line.dated; });
  block_heading_ = false;
  block_heading_words_.clear();
  read_split_summary_row(block);
}

Result<bool> SbiStatementReader::read_line(const StatementLine& line) {
  std::string_view text = line.text;
  // Inside the table a dated line or a line in the description column is
  // narration, which may quote a label ("Account Number : ...") of another
  // account; the header's fields come from outside it.
  bool narration = table_reads_page() && (line.dated || in_description_column(line));
  if (page_number_ == 1 && !table_open_ && !open_row_ && header_lines_.size() < kHeaderLineLimit) {
    header_lines_.emplace(text);
  }
  if (!narration) {
    read_statement_date(text);
    read_period(text);
  }
  const bool summary_row = read_summary_row(text) || std::find(summary_lines_.begin(), summary_lines_.end(),
                                                                &line) != summary_lines_.end();
  bool account_line = !narration && read_account_number(text) && !line.dated && !in_description_column(line);
  bool left_line = line.x0 < kLeftColumnLimit || !line.has_glyphs;
  if (!narration) {
    read_header_label(text);
    note_headings(line);
  }
  TableMarker marker = table_marker(line);
  read_holder_and_address(text, left_line, marker == TableMarker::heading);
  switch (marker) {
    case TableMarker::heading:
      open_table();
      return false;
    case TableMarker::closer:
      table_open_ = false;
      summary_title_printed_ = true;
      return false;
    case TableMarker::footer:
      return false;
    case TableMarker::none:
      break;
  }
  if (table_reads_page() && !account_line) return true;
  VENRA_CHECK(read_outside_table(line, summary_row));
  return false;
}

Status SbiStatementReader::read_outside_table(const StatementLine& line, bool summary_row) {
  const std::string_view text = line.text;
  // A row printed where no heading opened the table would vanish without a
  // trace; a heading this reader does not know is no reason to lose it.
  if (!table_reads_page() && line.dated && patterns_.transaction_line.is_match(text)) {
    // Text standing apart from the rows above and below it is neither theirs
    // nor what ends the table.
    if (table_open_) return unread_text(table_ended_by_);
    return ParseError::parse_error("No table heading above line: " + std::string(text));
  }
  // Above the first heading, the balance the statement opens on.
  if (read_forward_balance(line)) return {};
  // Outside the table a figure belongs to the account header ("Clear
  // Balance : 3,22,365.70CR") or to the summary row (one too short to be read
  // is a new account's row of zeros); one printed anywhere else is read by
  // nothing, and passing it over would hide what it stands for.
  if (contains(text, ".") && patterns_.figure.is_match(text) && !patterns_.header_fact.is_match(text) &&
      !summary_row && !patterns_.summary_row.is_match(text)) {
    return unread_figures(text);
  }
  return {};
}

ParseError SbiStatementReader::unread_text(std::string_view line) const {
  return ParseError::parse_error("Text that no table row reads on page " + std::to_string(page_number_) +
                                 ", in line: " + std::string(line));
}

ParseError SbiStatementReader::unread_figures(std::string_view line) const {
  return ParseError::parse_error("Figures that no table reads on page " + std::to_string(page_number_) +
                                 ", in line: " + std::string(line));
}

// ---- The record ----------------------------------------------------------------

DepositAccount SbiStatementReader::assemble() {
  close_row();
  DepositAccount account;
  account.maskedAccNumber = account_number_.empty() ? std::string() : mask_account_number(account_number_);
  account.version = kRecordVersion;

  DepositHolder holder;
  holder.name = holder_name_;
  holder.address = join_address_lines(address_lines_, ", ");
  if (nominee_registered(fields_)) holder.nominee = NomineeStatus::REGISTERED;
  holder.venra = DepositHolderExtension{unless_empty(fields_.customer_id)};
  account.profile = DepositProfile{deposit_holders(std::move(holder), joint_holder_names_)};

  DepositSummary summary;
  summary.currentBalance = current_balance();
  summary.currency = unless_empty(fields_.currency_code);
  summary.branch = unless_empty(fields_.branch_name);
  summary.ifscCode = unless_empty(fields_.ifsc_code);
  summary.micrCode = unless_empty(fields_.micr_code);
  summary.openingDate = account_open_date_;
  if (!fields_.account_product.empty() || summary_opening_) {
    summary.venra = DepositSummaryExtension{summary_opening_, unless_empty(fields_.account_product)};
  }
  account.summary = std::move(summary);

  DepositTransactions transactions;
  transactions.startDate = period_start_;
  transactions.endDate = period_end_;
  transactions.transaction = std::move(transactions_);
  account.transactions = std::move(transactions);

  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitutionName);
  if (statement_date_) {
    metadata.generatedDate = statement_date_;
  } else if (file_date_) {
    metadata.generatedDate = file_date_;
    metadata.generatedDateDerived = true;
  }
  if (!date_only_paths_.empty()) metadata.dateOnlyPaths = date_only_paths_;
  account.venra = std::move(metadata);
  return account;
}

namespace {

std::size_t count_labels(std::string_view text, std::span<const std::string_view> labels) {
  return std::count_if(labels.begin(), labels.end(), [&](std::string_view label) { return contains(text, label); });
}

// Reads each page as soon as it is extracted and lets its glyphs go, so that a
// merchant's year of thousands of pages is never held whole. The first two
// pages wait, as lines, for the gate. A fault met while reading is kept and
// the rest of the pages are only extracted: a page that cannot be extracted
// is reported first, as it is when the document is extracted before it is read.
class SbiPageReader {
 public:
  SbiPageReader(PdfExtraction& extraction, SbiStatementReader& reader) : extraction_(extraction), reader_(reader) {}

  // Called by the extraction with each page, in order. Its calls are inside
  // the walk, which would report a thrown error as the page's; it is kept
  // for finish to throw again.
  void page_extracted(std::size_t page) {
    try {
      if (failed_) {
        extraction_.release_page(page);
        return;
      }
      waiting_.push_back(placed_lines(page));
      if (!admitted_ && page + 1 >= kGatePages) decide_gate();
      if (admitted_) read_waiting_pages();
    } catch (...) {
      thrown_ = std::current_exception();
    }
  }

  Status finish(Result<void, DecodeError> extracted) {
    if (!extracted.ok()) return to_parse_error(extracted.error());
    if (thrown_) std::rethrow_exception(thrown_);
    if (!admitted_ && !failed_) {
      // A document shorter than the gate.
      decide_gate();
      read_waiting_pages();
    }
    if (failed_) return *failed_;
    return {};
  }

 private:
  static constexpr std::size_t kGatePages = 2;

  // The page's lines as a person sees them: grouped by where the glyphs
  // stand, whatever order the page paints them in, and without the text that
  // is not upright.
  std::vector<TextLine> placed_lines(std::size_t page) {
    std::vector<TextLine> lines = group_text_lines(keep_upright_chars(extraction_.pages[page]), kLineTolerance);
    extraction_.release_page(page);
    return lines;
  }

  // Labels are looked for in the lines of the gate's pages, so that a label
  // split over glyph runs, painted in any order or without blank glyphs still
  // reads whole.
  void decide_gate() {
    std::string head;
    for (const std::vector<TextLine>& lines : waiting_) append_line_texts(head, lines);
    admitted_ = true;
    if (count_labels(head, kGateLabels) < kGateMinimumLabels) {
      failed_ = ParseError::invalid_format("Not a State Bank of India statement: no account header found");
      waiting_.clear();
    }
  }

  void read_waiting_pages() {
    for (std::vector<TextLine>& lines : waiting_) {
      if (failed_) break;
      if (Status read = read_lines(lines); !read.ok()) failed_ = std::move(read).error();
      ++next_page_;
    }
    waiting_.clear();
  }

  Status read_lines(const std::vector<TextLine>& grouped) {
    if (auto counted = extraction_.count_text_lines(grouped.size()); !counted.ok()) {
      return to_parse_error(counted.error());
    }
    reader_.start_page(next_page_ + 1);
    std::vector<StatementLine> lines;
    lines.reserve(grouped.size());
    for (const TextLine& line : grouped) lines.push_back(reader_.statement_line(line));
    std::vector<const StatementLine*> table_lines;
    for (std::span<const StatementLine> block : row_blocks(lines)) {
      reader_.start_block(block);
      table_lines.clear();
      for (const StatementLine& line : block) {
        VENRA_TRY(bool in_table, reader_.read_line(line));
        if (in_table) table_lines.push_back(&line);
      }
      VENRA_CHECK(reader_.read_table_lines(table_lines));
    }
    return {};
  }

  PdfExtraction& extraction_;
  SbiStatementReader& reader_;
  std::vector<std::vector<TextLine>> waiting_;  // pages grouped and not yet read
  std::optional<bool> admitted_;  // decided once the gate's pages are in
  std::size_t next_page_ = 0;     // the first page not yet read
  std::optional<ParseError> failed_;
  std::exception_ptr thrown_;
};

}  // namespace
}  // namespace venra::sbi_account

namespace venra {

Fingerprint fingerprint_bank_account_sbi(ParseContext& context) {
  using namespace sbi_account;
  auto document = cached_pdf_document(context);
  if (!document.ok()) return Fingerprint::none();
  std::string page_one = to_upper(cached_pdf_text(**document));
  std::size_t labels = count_labels(page_one, kFingerprintLabels);
  if (labels < 2) return Fingerprint::none();
  if (contains(page_one, kFingerprintBankName)) return Fingerprint::strong("sbi-statement-header");
  if (labels == 2) return Fingerprint::none();
  return Fingerprint::weak("sbi-header-fields");
}

Result<ReaderOutput<DepositAccount>> parse_bank_account_sbi(ParseContext& context,
                                                            std::optional<std::string_view> filename) {
  using namespace sbi_account;
  auto document = cached_pdf_document(context);
  if (!document.ok()) return to_parse_error(document.error());
  SbiStatementReader reader;
  ValidationReport report;
  if (filename) reader.read_file_name_date(*filename);
  PdfExtraction extraction;
  SbiPageReader pages(extraction, reader);
  auto extracted = extract_pdf_pages(**document, extraction, [&](std::size_t page) { pages.page_extracted(page); });
  VENRA_CHECK(pages.finish(std::move(extracted)));

  DepositAccount account = reader.assemble();
  VENRA_CHECK(reader.check(account, report));
  finalize_validation_report(report);
  return ReaderOutput<DepositAccount>{std::move(account), std::move(report)};
}

}  // namespace venra
