/*
 * Checks opening PDF bytes through open_pdf: the password outcome for each encryption variant, and
 * the error for bytes that are no PDF. It also checks that strings and streams read back after
 * decryption, and that cached_pdf_document keeps one result per ParseContext. Every successful
 * open in the password table must have no /Encrypt entry left in its trailer and readable page
 * text. with_creation_date builds a document in memory so pdf_creation_date can be tried on raw
 * CreationDate entries.
 */
#include <gtest/gtest.h>

#include "decode/pdf/qpdf.hpp"
#include "pdf_test_support.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

using pdf_testing::fixture_bytes;
using pdf_testing::open_fixture;

// password separates no password given (nullopt) from an empty one given, which the table treats
// differently for an unencrypted document.
struct OpenCase {
  const char* file;
  std::optional<const char*> password;
  std::optional<DecodeError::Tag> failure;  // nothing: the document opens
  const char* why;
};

class PdfOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(PdfOpen, GivesTheOutcomeOfItsPassword) {
  const OpenCase& c = GetParam();
  std::optional<std::string_view> password;
  // Copied only when given, so an absent password stays absent rather than becoming an empty view.
  if (c.password) password = *c.password;
  auto opened = open_pdf(fixture_bytes(c.file), password);
  if (!c.failure) {
    ASSERT_TRUE(opened.ok()) << c.why << ": " << opened.error().text;
    // A successful open leaves no /Encrypt entry in the trailer, for plain and decrypted documents
    // alike.
    EXPECT_FALSE(opened.value().pdf().getTrailer().hasKey("/Encrypt")) << c.why;
    // Decrypted text must be readable: page 1 carries the bank's name.
    EXPECT_NE(cached_pdf_text(opened.value()).find("STATE BANK OF NOWHERE"), std::string_view::npos) << c.why;
  } else {
    ASSERT_FALSE(opened.ok()) << c.why;
    EXPECT_EQ(opened.error().tag, *c.failure) << c.why;
  }
}

using Tag = DecodeError::Tag;
// Any password, even an empty one, is refused for an unencrypted document. A document with only an
// owner password opens without one, passwords are compared case-sensitively, and an unknown
// security handler asks for a password and then refuses every one given.
INSTANTIATE_TEST_SUITE_P(
    Handlers, PdfOpen,
    ::testing::Values(
        OpenCase{"statement.pdf", std::nullopt, std::nullopt, "plain document"},
        OpenCase{"statement.pdf", "", Tag::incorrect_password, "a password, even empty, for a plain document"},
        OpenCase{"statement.pdf", "user-pw", Tag::incorrect_password, "a password for a plain document"},
        OpenCase{"enc-rc4-40.pdf", std::nullopt, Tag::password_required, "RC4 40 without password"},
        OpenCase{"enc-rc4-40.pdf", "wrong", Tag::incorrect_password, "RC4 40 wrong password"},
        OpenCase{"enc-rc4-40.pdf", "user-pw", std::nullopt, "RC4 40 user password"},
        OpenCase{"enc-rc4-128.pdf", std::nullopt, Tag::password_required, "RC4 128 without password"},
        OpenCase{"enc-rc4-128.pdf", "wrong", Tag::incorrect_password, "RC4 128 wrong password"},
        OpenCase{"enc-rc4-128.pdf", "user-pw", std::nullopt, "RC4 128 user password"},
        OpenCase{"enc-aes-128.pdf", std::nullopt, Tag::password_required, "AES-128 without password"},
        OpenCase{"enc-aes-128.pdf", "", Tag::incorrect_password, "AES-128 empty password"},
        OpenCase{"enc-aes-128.pdf", "user-pw", std::nullopt, "AES-128 user password"},
        OpenCase{"enc-aes-128.pdf", "owner-pw", std::nullopt, "AES-128 owner password"},
        OpenCase{"enc-aes-256.pdf", std::nullopt, Tag::password_required, "AES-256 without password"},
        OpenCase{"enc-aes-256.pdf", "User-pw", Tag::incorrect_password, "AES-256 password in the wrong case"},
        OpenCase{"enc-aes-256.pdf", "user-pw", std::nullopt, "AES-256 user password"},
        OpenCase{"owner-only.pdf", std::nullopt, std::nullopt, "owner password only: opens like in a viewer"},
        OpenCase{"owner-only.pdf", "", std::nullopt, "owner password only, empty user password given"},
        OpenCase{"unknown-handler.pdf", std::nullopt, Tag::password_required, "a handler qpdf does not know"},
        OpenCase{"unknown-handler.pdf", "user-pw", Tag::incorrect_password, "no password opens that handler"},
        OpenCase{"objstreams.pdf", std::nullopt, std::nullopt, "objects inside object streams"},
        OpenCase{"damaged-xref.pdf", std::nullopt, std::nullopt, "cross-reference table rebuilt by scanning"}),
    NamedBy<&OpenCase::why>{});

TEST(PdfOpen, BytesThatAreNoPdfFailToLoadWithTheReadersText) {
  // A bare header, plain text and empty input all fail as not_this_kind, with the loader's own
  // message following the fixed prefix.
  for (std::string_view bytes : {std::string_view("%PDF"), std::string_view("hello world"), std::string_view()}) {
    auto opened = open_pdf(bytes, std::nullopt);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().tag, DecodeError::Tag::not_this_kind);
    EXPECT_TRUE(opened.error().text.starts_with("Failed to load PDF: ")) << opened.error().text;
    EXPECT_GT(opened.error().text.size(), std::string_view("Failed to load PDF: ").size());
  }
}

TEST(PdfOpen, DecryptsNestedStringsAndLeavesUnencryptedMetadataAlone) {
  PdfDocument document = open_fixture("enc-nometa.pdf", "user-pw");
  QPDF& pdf = document.pdf();
  auto info = pdf.getTrailer().getKey("/Info");
  // The title sits in the Info dictionary, a string nested in a dictionary.
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Account statement");
  // The metadata stream is left unencrypted in this fixture; reading it with generalized filters
  // must still find the XMP text rather than bytes garbled by decryption.
  auto metadata = pdf.getRoot().getKey("/Metadata");
  ASSERT_TRUE(metadata.isStream());
  auto data = metadata.getStreamData(qpdf_dl_generalized);
  std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  EXPECT_NE(text.find("xmpmeta"), std::string::npos) << text;
}

TEST(PdfDocumentView, OpensOncePerCallAndKeepsItsError) {
  const std::string locked = fixture_bytes("enc-aes-128.pdf");
  ParseContext context(locked, std::nullopt, Container::pdf);
  // Two calls on a locked document: the second must report password_required too, and no hint text
  // comes from a document that did not open.
  auto first = cached_pdf_document(context);
  auto second = cached_pdf_document(context);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(second.error().tag, DecodeError::Tag::password_required);
  EXPECT_EQ(hint_text(context), "");

  const std::string plain = fixture_bytes("statement.pdf");
  ParseContext open_context(plain, std::nullopt, Container::pdf);
  auto document = cached_pdf_document(open_context);
  ASSERT_TRUE(document.ok());
  // Repeated calls give the same value, and opening alone builds neither the extraction view nor
  // the page text; hint_text then reads page-1 text.
  EXPECT_EQ(cached_pdf_document(open_context).value(), document.value());
  EXPECT_FALSE(document.value()->extraction_view.is_built());
  EXPECT_FALSE(document.value()->page_text.has_value());
  EXPECT_NE(hint_text(open_context).find("Account Statement page 1"), std::string_view::npos);
}

// A document whose Info dictionary holds the given CreationDate entry
// (written as PDF syntax), or no Info at all.
PdfDocument with_creation_date(std::optional<std::string> entry) {
  auto pdf = std::make_unique<QPDF>();
  // An empty document; without an entry the trailer gets no /Info at all.
  pdf->emptyPDF();
  if (entry) {
    // The entry is pasted into dictionary syntax, so a row can give a literal string, a hex
    // string, a name or a number.
    auto info = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /CreationDate " + *entry + " >>"));
    pdf->getTrailer().replaceKey("/Info", info);
  }
  // The document owns an empty byte string, since nothing was read from bytes.
  return PdfDocument(std::make_unique<std::string>(), std::move(pdf));
}

TEST(PdfCreationDate, ReadsTheFirstEightDigitsAfterThePrefixes) {
  struct Case {
    std::optional<std::string> entry;
    std::optional<Date> expected;
    const char* why;
  };
  // Any number of D: prefixes is skipped, then eight digits must follow and form a real calendar
  // date. A blank right after the prefix, month 13, a leap day in a common year or year 0 yields
  // nothing. Only string objects count, and a UTF-16 hex string is read as text first.
  const Case cases[] = {
      {"(D:20240115093000+05'30')", Date{2024, 1, 15}, "full form with offset"},
      {"(20240115)", Date{2024, 1, 15}, "no prefix"},
      {"(D:D:20240115)", Date{2024, 1, 15}, "repeated prefix"},
      {"(D:20240229)", Date{2024, 2, 29}, "leap day"},
      {"(D:2024)", std::nullopt, "four digits only"},
      {"(D: 20240115)", std::nullopt, "a blank ends the digit run at once"},
      {"(D:20241301)", std::nullopt, "month 13"},
      {"(D:20230229)", std::nullopt, "29 February of a common year"},
      {"(D:00000115)", std::nullopt, "the year 0 lies before the calendar"},
      {"(D:00010115)", Date{1, 1, 15}, "the year 1 is the calendar's first"},
      {"<FEFF0044003A0032003000320034003000310031003500>", Date{2024, 1, 15}, "UTF-16 text string"},
      {"(D:2024\\37701\\37715)", std::nullopt, "not UTF-8"},
      {"/D:20240115", std::nullopt, "a name, not a string"},
      {"20240115", std::nullopt, "a number"},
      {std::nullopt, std::nullopt, "no Info at all"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pdf_creation_date(with_creation_date(c.entry)), c.expected) << c.why;
  }
}

}  // namespace
}  // namespace venra
