// Whose statement a file is. Other Indian banks, card issuers and the other
// registrar print statements laid out like the ones venra reads (the same
// column headings, the same header labels), so a format's fingerprint can
// match a file another issuer wrote. What the file's header prints decides:
// another issuer's name as its title, the IFSC of another bank beside its
// account facts, another issuer's card product. Only the header counts (the
// lines above the table, on page 1 or at the top of the statement sheet):
// narrations name other banks all the time ("NEFT CR-KKBK0000123-..."), and
// so do addresses ("NEAR PUNJAB NATIONAL BANK"), and neither says anything of
// who wrote the file. A file whose header names no issuer is no evidence.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "registry/ids.hpp"

namespace venra {

struct ParseContext;

struct OtherIssuer {
  std::string issuer;    // "Kotak Mahindra Bank"
  std::string evidence;  // what the header prints: "IFSC KKBK0000958", "'INDUSIND BANK'"
  FormatId format;       // the format the file was taken for
};

// The issuer other than `format`'s that the header lines (cells or page
// lines, upper-cased or not) show wrote the statement; none when they name
// none, or only `format`'s own institution. IFSCs count for bank account
// formats only: a card or fund statement may print the holder's bank.
std::optional<OtherIssuer> other_issuer_in(std::span<const std::string> header, FormatId format);

// other_issuer_in over the file's header as `format` would read it: the top
// rows of the first visible sheet of a workbook format, the lines of page 1
// of a PDF format, each up to its table. None when the view the format reads
// does not build (the reader reports that itself) and for the text formats.
std::optional<OtherIssuer> other_issuer(ParseContext& context, FormatId format);

// What a refusal says after its own words: whose statement the file looks
// like, and which statements venra reads.
std::string other_issuer_explanation(const OtherIssuer& other);

}  // namespace venra
