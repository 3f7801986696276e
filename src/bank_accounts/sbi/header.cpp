// The header block of page 1: the holder's name and address down the left
// column, a column of "Label : value" lines beside them (branch, CIF number,
// product, IFSC and MICR codes, currency, nominee, the account's open date),
// "Account Number : ..." (repeated at the top of later pages), the date of
// the statement and the period it covers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bank_accounts/sbi/statement.hpp"
#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "models/helpers.hpp"

namespace venra::sbi_account {
namespace {

constexpr std::string_view kAccountNumberLabel = "Account Number";
constexpr std::string_view kAccountOpenDateLabel = "Account open Date :";
constexpr std::string_view kNotAvailable = "Not Available";
// "Joint Holder(s) : PRIYA SHARMA, ARJUN SHARMA": the other holders.
constexpr std::string_view kJointHolderLabel = "Joint Holder";
// A minor's guardian, on the line under the minor's name ("U/G MR RAHUL
// SHARMA"): neither the holder nor the address.
constexpr std::string_view kGuardianMark = "U/G";
// Lines that end the holder's address block; so does any "Label :" line in the
// left column, and the table heading.
constexpr std::array<std::string_view, 3> kAddressEnders = {"Date of Statement", "Clear Balance", "Branch Code :"};

constexpr std::string_view kFileNameDatePattern = R"((\d{2})(\d{2})(\d{4})_(\d{2})(\d{2})(\d{2}))";
constexpr std::string_view kGeneratedDatePath = "venra.generatedDate";

// The header labels, tried in this order; the first that matches takes the
// line. "Account open Date :" follows them (it holds a date, not a text).
enum class LabelValue : std::uint8_t {
  second_colon_piece,  // between the first and the second ":"
  after_label,         // everything after the label
};

struct HeaderLabel {
  std::string_view label;
  LabelTest test;
  LabelValue value;
  std::string HeaderFields::*field;
};

constexpr std::array<HeaderLabel, 7> kHeaderLabels = {{
    {"Branch Name :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::branch_name},
    {"CIF Number :", LabelTest::contains, LabelValue::after_label, &HeaderFields::customer_id},
    {"Product :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::account_product},
    {"IFSC Code :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::ifsc_code},
    {"Currency :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::currency_code},
    {"MICR Code :", LabelTest::contains, LabelValue::after_label, &HeaderFields::micr_code},
    {"Nominee Name :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::nominee_text},
}};

std::string_view second_colon_piece(std::string_view line) {
  std::size_t first = line.find(':');
  if (first == std::string_view::npos) return {};
  std::string_view rest = line.substr(first + 1);
  return trim(rest.substr(0, rest.find(':')));
}

std::string_view after_label(std::string_view line, std::string_view label) {
  return trim(line.substr(line.find(label) + label.size()));
}

}  // namespace

// The bank's download names end in the time of the download:
// ...DDMMYYYY_HHMMSS.pdf.
void SbiStatementReader::read_file_name_date(std::string_view filename) {
  static const Regex pattern(kFileNameDatePattern);
  auto match = pattern.find(filename);
  if (!match) return;
  auto day = parse_ascii_digits<std::uint32_t>(match->str(1));
  auto month = parse_ascii_digits<std::uint32_t>(match->str(2));
  auto year = parse_ascii_digits<std::uint32_t>(match->str(3));
  for (std::size_t group = 4; group <= 6; ++group) {
    if (!parse_ascii_digits<std::uint32_t>(match->str(group))) return;
  }
  if (!day || !month || !year) return;
  auto date = make_date(*year, *month, *day);
  if (!date) return;
  file_date_ = ist_midnight(*date);
  if (file_date_) add_date_only_path(date_only_paths_, kGeneratedDatePath);
}

// Every header line passes here; one without a date's dash holds neither
// the statement date nor the period, and costs no pattern.
void SbiStatementReader::read_statement_date(std::string_view line) {
  if (statement_date_ || line.find('-') == std::string_view::npos) return;
  auto match = patterns_.statement_date.find(line);
  if (!match) return;
  auto date = parse_date(match->str(1), kHeaderDateFormat);
  if (!date) return;
  statement_date_ = ist_midnight(*date);
  if (statement_date_) add_date_only_path(date_only_paths_, kGeneratedDatePath);
}

void SbiStatementReader::read_period(std::string_view line) {
  if (line.find('-') == std::string_view::npos) return;
  auto match = patterns_.period.find(line);
  if (!match) return;
  if (auto start = parse_date(match->str(1), kHeaderDateFormat)) period_start_ = start;
  if (auto end = parse_date(match->str(2), kHeaderDateFormat)) period_end_ = end;
}

// "Account Number : 00000012345678901 (SAVINGS)". The line also repeats at
// the top of later pages, and is never part of the table. True when the line
// holds the label.
bool SbiStatementReader::read_account_number(std::string_view line) {
  if (!contains(line, kAccountNumberLabel)) return false;
  std::size_t first = line.find(':');
  if (first == std::string_view::npos) return true;
  std::string_view piece = line.substr(first + 1);
  piece = trim(piece.substr(0, piece.find(':')));
  piece = trim(piece.substr(0, piece.find('(')));
  if (!piece.empty()) account_number_ = std::string(piece);
  return true;
}

void SbiStatementReader::read_header_label(std::string_view line) {
  if (line.starts_with(kJointHolderLabel)) {
    joint_holder_names_ = joint_holder_names(second_colon_piece(line));
    return;
  }
  // Every other label ends in its colon: a line without one holds none.
  if (line.find(':') == std::string_view::npos) return;
  for (const HeaderLabel& label : kHeaderLabels) {
    if (!passes(label.test, line, label.label)) continue;
    std::string_view value = label.value == LabelValue::second_colon_piece ? second_colon_piece(line)
                                                                           : after_label(line, label.label);
    fields_.*label.field = std::string(value);
    return;
  }
  if (contains(line, kAccountOpenDateLabel)) {
    if (auto date = parse_date(after_label(line, kAccountOpenDateLabel), kTableDateFormat)) account_open_date_ = date;
  }
}

// The first titled line in the left column is the holder ("MR RAHUL KUMAR
// SHARMA", a minor's "MASTER ARJUN SHARMA"); the untitled left-column lines after it are the address, up to
// the statement date or balance lines, the first label line or the table
// heading, whichever comes first: a statement that prints none of the first
// would otherwise hand the whole page to the address.
void SbiStatementReader::read_holder_and_address(std::string_view line, bool left_line, bool heading) {
  // Lines of the holder block that are not its address, wherever they stand in it.
  if (line.starts_with(kGuardianMark) || line.starts_with(kJointHolderLabel)) return;
  bool ends_address = heading || (left_line && patterns_.label_line.is_match(line)) ||
                      std::any_of(kAddressEnders.begin(), kAddressEnders.end(),
                                  [&](std::string_view ender) { return line.starts_with(ender); });
  if (ends_address) collecting_address_ = false;
  auto name = strip_honorific(line);
  if (name) {
    if (left_line && holder_name_.empty()) {
      holder_name_ = std::move(*name);
      collecting_address_ = true;
    }
    return;
  }
  if (ends_address || !left_line || !collecting_address_) return;
  if (!line.empty() && !line.starts_with(kNotAvailable)) address_lines_.emplace_back(line);
}

// Each later page may print the header again above its table, alike or
// with fewer lines.
bool SbiStatementReader::repeats_header(std::string_view line) const {
  if (patterns_.label_line.is_match(line) || line.starts_with(kGuardianMark) || line.starts_with(kJointHolderLabel)) {
    return true;
  }
  return header_lines_.contains(std::string(line));
}

bool nominee_registered(const HeaderFields& fields) {
  return !fields.nominee_text.empty() && fields.nominee_text != kNotAvailable;
}

}  // namespace venra::sbi_account
