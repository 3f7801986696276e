// The PDF view: the input opened, and unlocked with the caller's password, with
// its two lazily built text views.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/dates.hpp"
#include "decode/pdf/extract.hpp"
#include "error/error.hpp"
#include "pipeline/context.hpp"

class QPDF;

namespace venra {

class PdfDocument {
 public:
  // `pdf` was loaded from `bytes` and reads them in place.
  PdfDocument(std::unique_ptr<std::string> bytes, std::unique_ptr<QPDF> pdf);
  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  ~PdfDocument();

  // The object model, already decrypted for every reader of it.
  QPDF& pdf() { return *pdf_; }
  const QPDF& pdf() const { return *pdf_; }
  // The size of the file, which the extraction's bounds follow.
  std::size_t file_bytes() const { return bytes_->size(); }

  LazyView<PdfExtraction> extraction_view;  // cached_pdf_extraction
  std::optional<std::string> page_text;     // cached_pdf_text

  // The page walk that both views share until the extraction has read every
  // page: page 1 is interpreted once, for the plain text and the glyphs
  // together, whichever of the two is asked for first.
  struct PageReading;
  std::unique_ptr<PageReading> reading;
  bool pages_taken = false;         // a reader has had the walk
  std::optional<bool> draws_text;   // known once every page has been read

 private:
  std::unique_ptr<std::string> bytes_;  // qpdf reads from this buffer in place
  std::unique_ptr<QPDF> pdf_;
};

// Loads `bytes` as a PDF and unlocks it. Without a password an encrypted
// document fails with password_required, unless it opens with the empty user
// password (owner-password-only documents). With a password (the empty text
// included) it must unlock the document; a password that does not, or one
// given for an unencrypted document, fails with incorrect_password; so does
// a password holding U+0000, which no document's password can. Bytes
// that do not load fail with not_this_kind "Failed to load PDF: ...".
Result<PdfDocument, DecodeError> open_pdf(std::string_view bytes, std::optional<std::string_view> password);

// The call's document, opened on first request; later requests get the same
// document or a copy of the same error.
Result<PdfDocument*, DecodeError> cached_pdf_document(ParseContext& context);

// The date of the document-information "CreationDate" (its first eight
// digits after any "D:" prefixes), or nothing when it is missing or no date.
std::optional<Date> pdf_creation_date(const PdfDocument& document);

// Every glyph of every page, extracted once per document. Fails with
// unreadable "Extraction failed: ..." when any page cannot be interpreted or
// a limit is reached (ExtractionLimits::for_file of the document's file);
// no partial result is kept. The reader that parses the
// document may release each page once it has read it (release_page).
Result<PdfExtraction*, DecodeError> cached_pdf_extraction(PdfDocument& document);

// The same glyphs as cached_pdf_extraction, gathered into `extraction` page by
// page: `read_page` gets each page's index, in order, once that page and
// the pages that decide its furniture (PageFurniture::kPagesAhead after it)
// are interpreted, its furniture glyphs marked, so that a reader that reads
// the pages in order can release each one, and a long document is never
// held whole. The texts of every page stay in `extraction` for as long as the
// caller keeps it, and its bound on lines of text is set for the document's
// file. Nothing is cached. Fails as cached_pdf_extraction does, after the
// pages before the failing one have been handed over.
Result<void, DecodeError> extract_pdf_pages(PdfDocument& document, PdfExtraction& extraction,
                                            const std::function<void(std::size_t page)>& read_page);

// The text of page 1 as a person reads it, for the fingerprints' phrase
// tests: its upright lines as placed, whatever order their glyphs were
// painted in, each followed by a line feed. Never fails (empty when the page
// cannot be read).
std::string_view cached_pdf_text(PdfDocument& document);

// Whether any page draws a glyph: false for a scan, every page only images
// or shapes, with no text layer. Known from the pages a reader read when it
// read them all; otherwise page 1 is read, and every page when it draws
// none. None when a page cannot be read, or when a reader that stopped
// early has had the pages.
std::optional<bool> pdf_draws_text(PdfDocument& document);

// Why page 1 could not be rendered ("Extraction failed: ..."), when it was
// asked for and could not; nothing otherwise.
std::optional<std::string> pdf_text_failure(const PdfDocument& document);

}  // namespace venra
