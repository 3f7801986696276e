/*
 * Holds the fixed table of the eleven format descriptors, their id texts and the lookups over
 * them. kRegistry and kIdTexts stand in FormatId order, so a lookup indexes them directly by
 * index_of(id), while format_from_id scans the id texts. format_descriptors hands out a sorted
 * copy and leaves the table untouched. Lookups given an id outside the enumeration throw
 * InternalError rather than read past a table.
 */
#include "registry/registry.hpp"

#include <array>

#include "error/error.hpp"

namespace venra {
namespace {

// Each descriptor's containers span points into one of these arrays, which have static storage, so
// the spans returned by accepted_containers stay valid for the whole run; kWorkbook and kZipFirst
// hold the same containers in opposite order.
constexpr std::array<Container, 2> kWorkbook = {Container::ole2, Container::zip};
constexpr std::array<Container, 2> kZipFirst = {Container::zip, Container::ole2};
constexpr std::array<Container, 3> kCardExport = {Container::zip, Container::ole2, Container::text};
constexpr std::array<Container, 1> kPdf = {Container::pdf};
constexpr std::array<Container, 1> kText = {Container::text};

// Entries must stand in FormatId order: format_descriptor returns kRegistry[index_of(id)] without
// checking the entry's own id, so a reordered entry would answer for the wrong format. enabled is
// left at its default true in every entry.
const std::array<FormatDescriptor, kFormatCount> kRegistry = {{
    {FormatId::ba_hdfc, Category::bank_account, "HDFC Bank", "xls", false,
     "https://netbanking.hdfcbank.com/netbanking/",
     "Home \u2192 Get Statement \u2192 select account \u2192 time period, Type: Excel \u2192 Download", kWorkbook},
    {FormatId::ba_icici, Category::bank_account, "ICICI Bank", "xls", false,
     "https://infinity.icicibank.com/corp/AuthenticationController?FORMSGROUP_ID__=AuthenticationFG&__START_TRAN_FLAG__=Y&FG_BUTTONS__=LOAD&ACTION.LOAD=Y&AuthenticationFG.LOGIN_FLAG=1&BANK_ID=ICI",
     "Overview \u2192 View Statement \u2192 Select Account \u2192 Download/Email Statement \u2192 Statement Period & Format: XLS \u2192 Download Statement",
     kWorkbook},
    {FormatId::ba_sbi, Category::bank_account, "State Bank of India", "pdf", true,
     "https://retail.onlinesbi.sbi/retail/login.htm",
     "Overview \u2192 View Accounts \u2192 Select Account \u2192 Statements \u2192 Select Duration, Format: PDF \u2192 Download", kPdf},
    {FormatId::ba_bob, Category::bank_account, "Bank of Baroda", "xls", false,
     "https://feba.bobibanking.com/corp/AuthenticationController?FORMSGROUP_ID__=AuthenticationFG&__START_TRAN_FLAG__=Y&FG_BUTTONS__=LOAD&ACTION.LOAD=Y&AuthenticationFG.LOGIN_FLAG=1&BANK_ID=012",
     "Account \u2192 Operative Account \u2192 Generate Account Statement \u2192 Search Transaction to filter \u2192 Download XLS",
     kWorkbook},
    {FormatId::ba_axis, Category::bank_account, "Axis Bank", "xls", false,
     "https://omni.axisbank.co.in/axisretailbanking/",
     "Accounts \u2192 Account Statement \u2192 choose period \u2192 Download as XLS", kWorkbook},
    {FormatId::cc_hdfc, Category::credit_card, "HDFC Bank", "xls", false,
     "https://netbanking.hdfcbank.com/netbanking/",
     "Home \u2192 Cards \u2192 select card \u2192 Get Statement \u2192 Past Statement, time period, Format: Excel \u2192 Download",
     kWorkbook},
    {FormatId::cc_icici, Category::credit_card, "ICICI Bank", "xls", false,
     "https://www.icicibank.com/personal-banking/cards/credit-card",
     "Cards \u2192 Credit Card \u2192 Select Card \u2192 Statements \u2192 Select Past, XLS \u2192 Download", kCardExport},
    {FormatId::cc_axis, Category::credit_card, "Axis Bank", "xlsx", false,
     "https://omni.axisbank.co.in/axisretailbanking/",
     "Dashboard \u2192 Credit Card \u2192 Get Statement \u2192 time period, Type: XLS \u2192 Download Statement", kZipFirst},
    {FormatId::mf_cams, Category::mutual_funds, "CAMS", "pdf", true,
     "https://www.camsonline.com/Investors/Statements/Consolidated-Account-Statement",
     "Statement Type \u2192 Time Period \u2192 Folio Listing \u2192 your email and a password you choose \u2192 Submit; "
     "arrives by email as a PDF locked with that password",
     kPdf},
    {FormatId::is_ibkr, Category::intl_stocks, "Interactive Brokers", "csv", false,
     "https://www.interactivebrokers.com/sso/Login",
     "Performance & Reports \u2192 Statements \u2192 Activity Statement \u2192 Select Period \u2192 Download CSV", kText},
    {FormatId::rt_sbi_forex_card, Category::reference_rates, "State Bank of India", "pdf", false,
     "https://sbi.co.in/documents/16012/263663/sbi_forex_card_rates.pdf",
     "Published openly, no sign-in: the link is the sheet for the current banking day and is replaced each morning",
     kPdf},
}};

// Same order as FormatId; format_id_text indexes it and format_from_id compares each entry against
// the caller's text.
constexpr std::array<std::string_view, kFormatCount> kIdTexts = {
    "ba-hdfc", "ba-icici", "ba-sbi", "ba-bob", "ba-axis", "cc-hdfc",
    "cc-icici", "cc-axis", "mf-cams", "is-ibkr", "rt-sbi-forex-card",
};

// Category compares by enumerator value, institution and id text byte-wise; id texts are all
// distinct, so no two entries tie, and the order is strict.
bool sorts_before(const FormatDescriptor& a, const FormatDescriptor& b) {
  if (a.category != b.category) return a.category < b.category;
  if (a.institution != b.institution) return a.institution < b.institution;
  return format_id_text(a.id) < format_id_text(b.id);
}

}  // namespace

std::string_view format_id_text(FormatId id) {
  // Guards a FormatId cast from an integer past the last enumerator.
  if (index_of(id) >= kFormatCount) throw InternalError("format id out of range");
  return kIdTexts[index_of(id)];
}

std::string_view category_name(Category category) {
  switch (category) {
    case Category::bank_account: return "bank_account";
    case Category::credit_card: return "credit_card";
    case Category::mutual_funds: return "mutual_funds";
    case Category::intl_stocks: return "intl_stocks";
    case Category::reference_rates: return "reference_rates";
  }
  // Reached only for a value cast outside the enumerators, since every enumerator returns above.
  throw InternalError("category out of range");
}

std::string_view container_name(Container container) {
  switch (container) {
    case Container::ole2: return "ole2";
    case Container::zip: return "zip";
    case Container::pdf: return "pdf";
    case Container::text: return "text";
    case Container::unknown: return "unknown";
  }
  throw InternalError("container out of range");
}

// Exact byte comparison over all eleven ids: "ba-hdfc" finds FormatId::ba_hdfc, while "BA-HDFC" or
// " ba-hdfc" gives nullopt.
std::optional<FormatId> format_from_id(std::string_view text) {
  for (FormatId id : kAllFormats) {
    if (kIdTexts[index_of(id)] == text) return id;
  }
  return std::nullopt;
}

const FormatDescriptor& format_descriptor(FormatId id) {
  if (index_of(id) >= kFormatCount) throw InternalError("format id out of range");
  return kRegistry[index_of(id)];
}

std::vector<FormatDescriptor> format_descriptors() {
  // The copy starts in enumeration order; the sort only reorders within that copy.
  std::vector<FormatDescriptor> list(kRegistry.begin(), kRegistry.end());
  // Insertion sort: stable, and eleven entries.
  for (std::size_t i = 1; i < list.size(); ++i) {
    // Example: when ba_axis ("Axis Bank") comes up at position 4, it swaps left past "State Bank
    // of India", "ICICI Bank", "HDFC Bank" and "Bank of Baroda" to reach position 0, stopping
    // there as j reaches 0.
    for (std::size_t j = i; j > 0 && sorts_before(list[j], list[j - 1]); --j) std::swap(list[j], list[j - 1]);
  }
  return list;
}

// These wrappers go through format_descriptor, so they throw on an out-of-range id the same way.
Category format_category(FormatId id) { return format_descriptor(id).category; }
std::string_view format_institution(FormatId id) { return format_descriptor(id).institution; }
std::span<const Container> accepted_containers(FormatId id) { return format_descriptor(id).containers; }

}  // namespace venra
