// "Statement" and "Account Information": Field Name, Field Value rows that
// give the period, when the statement was made, the holder and the account.
// One statement is one account's, wherever a row names its account.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {

void read_statement_row(Tables& tables, const Record& record) {
  using namespace statement_info;
  if (record.size() <= kFieldValue) return;
  const std::string_view name = record.field(kFieldName);
  const std::string_view value = record.field(kFieldValue);
  if (name == "WhenGenerated") {
    tables.generated = ibkr_datetime(trim(value));
  } else if (name == "Period") {
    // "January 1, 2024 - March 31, 2024"; a statement of one day prints
    // that day alone, both its start and its end.
    const auto ends = split_at(value, '-');
    if (ends.size() == 1 || ends.size() == 2) {
      tables.period_start = ibkr_date(trim(ends.front()));
      tables.period_end = ibkr_date(trim(ends.back()));
    }
  }
}

namespace {

// A record is one account's: a second account, in the account rows or in the
// rows' own "Account" column, is refused rather than mixed into the first.
Status refuse_second_account(std::string_view first, std::string_view second, std::size_t line,
                             std::string_view section) {
  return ParseError::parse_error("IBKR activity statement line " + std::to_string(line) + " (" + std::string(section) +
                                 ") belongs to account " + std::string(second) + ", the rows before it to " +
                                 std::string(first) + ": one statement is read per account");
}

}  // namespace

Status read_account_row(Tables& tables, const Record& record) {
  using namespace statement_info;
  if (record.size() <= kFieldValue) return {};
  if (record.field(kFieldName) == "Name") tables.holder_name = record.field(kFieldValue);
  if (record.field(kFieldName) == "Base Currency") tables.base_currency = trim(record.field(kFieldValue));
  if (record.field(kFieldName) == "Account") {
    const std::string_view account = record.field(kFieldValue);
    if (tables.account_printed && account != tables.account) {
      return refuse_second_account(tables.account, account, record.line, record.field(0));
    }
    tables.account = account;
    tables.account_printed = true;
  }
  return {};
}

Status note_row_account(Tables& tables, const SectionColumns& columns, const Record& record) {
  const auto at = columns.account();
  if (!at) return {};
  const std::string_view account = trim(record.field(*at));
  if (account.empty()) return {};
  if (tables.row_account_line == 0) {
    tables.row_account = account;
    tables.row_account_line = record.line;
  } else if (account != tables.row_account) {
    return refuse_second_account(tables.row_account, account, record.line, record.field(0));
  }
  return {};
}

}  // namespace venra::ibkr
