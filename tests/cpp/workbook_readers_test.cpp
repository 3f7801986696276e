// Each fixture workbook read by our readers, compared cell by cell with what
// an independent reader saw in the same file (FILE.expected.tsv, written by
// tests/fixtures/workbook/make_workbooks.py and make_office_workbooks.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <cstring>
#include <sstream>

#include "decode/workbook/readers.hpp"
#include "decode/workbook/workbook.hpp"

namespace venra {
namespace {

std::string fixture_path(const std::string& name) { return std::string(VENRA_FIXTURES_DIR) + "/workbook/" + name; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

struct ExpectedSheet {
  std::string name;
  bool has_cells = false;
  CellPosition start, end;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::string, std::string>> cells;
};

std::vector<ExpectedSheet> read_expected(const std::string& name) {
  std::istringstream in(read_file(fixture_path(name + ".expected.tsv")));
  std::vector<ExpectedSheet> sheets;
  std::string line;
  while (std::getline(in, line)) {
    const auto f = split_tabs(line);
    if (f[0] == "sheet") {
      ExpectedSheet sheet;
      sheet.name = unescape(f[1]);
      sheet.has_cells = f[2] == "1";
      sheet.start = {static_cast<std::uint32_t>(std::stoul(f[3])), static_cast<std::uint32_t>(std::stoul(f[4]))};
      sheet.end = {static_cast<std::uint32_t>(std::stoul(f[5])), static_cast<std::uint32_t>(std::stoul(f[6]))};
      sheets.push_back(std::move(sheet));
    } else if (f[0] == "cell") {
      sheets.back().cells[{static_cast<std::uint32_t>(std::stoul(f[1])), static_cast<std::uint32_t>(std::stoul(f[2]))}] =
          {f[3], unescape(f[4])};
    }
  }
  return sheets;
}

std::string coarse_kind(const Cell& cell) {
  switch (cell.kind()) {
    case CellKind::integer:
    case CellKind::number: return "number";
    case CellKind::text: return "text";
    case CellKind::boolean: return "bool";
    case CellKind::date_time:
    case CellKind::iso_date_time:
    case CellKind::iso_duration: return "date";
    case CellKind::error: return "error";
    case CellKind::empty: return "empty";
  }
  return "?";
}

class WorkbookFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(WorkbookFixture, CellsMatchAnIndependentReader) {
  const std::string name = GetParam();
  const auto expected = read_expected(name);
  ASSERT_FALSE(expected.empty()) << "no expectations for " << name;
  auto opened = open_workbook(read_file(fixture_path(name)));
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  const Workbook& workbook = opened.value();
  ASSERT_EQ(workbook.sheets.size(), expected.size());
  for (std::size_t s = 0; s < expected.size(); ++s) {
    const Sheet& sheet = workbook.sheets[s];
    const ExpectedSheet& want = expected[s];
    SCOPED_TRACE(name + " / " + want.name);
    EXPECT_EQ(sheet.name, want.name);
    ASSERT_EQ(!sheet.cells.empty(), want.has_cells);
    if (!want.has_cells) continue;
    EXPECT_EQ(sheet.start, want.start);
    EXPECT_EQ(sheet.end, want.end);
    ASSERT_EQ(sheet.cells.size(), sheet.width() * sheet.row_count());
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      const auto row = sheet.row(r);
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::pair<std::uint32_t, std::uint32_t> at{sheet.start.row + r, sheet.start.col + c};
        const auto found = want.cells.find(at);
        const std::string where = "cell (" + std::to_string(at.first) + ", " + std::to_string(at.second) + ")";
        if (found == want.cells.end()) {
          EXPECT_TRUE(row[c].is_empty()) << where << " holds " << cell_text(row[c]);
          continue;
        }
        EXPECT_EQ(coarse_kind(row[c]), found->second.first) << where;
        EXPECT_EQ(cell_text(row[c]), found->second.second) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WorkbookFixture,
                         ::testing::Values("kinds.xls", "kinds1904.xls", "biff5_cp1251.xls", "biff8_odd.xls", "biff8_sst_forms.xls",
                                           "kinds_openpyxl.xlsx",
                                           "dates1904_openpyxl.xlsx", "kinds_xlsxwriter.xlsx", "hand.xlsx", "kinds.xlsb",
                                           "kinds.ods",
                                           // made by the office suites, see make_office_workbooks.py
                                           "office_lo.xls", "office_gnm.xls", "office_gnm5.xls", "office_lo.xlsx",
                                           "office_gnm.xlsx", "office_lo.ods", "office_gnm.ods", "office1904_lo.xls",
                                           "office1904_gnm.xls", "office_gnm_dual.xls", "office1904_lo.xlsx", "office1904_gnm.xlsx",
                                           "office1904_lo.ods", "java_poi.xls", "java_jxl.xls", "perl_writeexcel.xls",
                                           "perl_writeexcel1904.xls", "ruby_spreadsheet.xls", "token_kinds.xlsx"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Every cell as one line: where it stands, its kind and its text.
std::vector<std::string> cells_of(const Workbook& workbook) {
  std::vector<std::string> out;
  for (const Sheet& sheet : workbook.sheets) {
    out.push_back("sheet " + sheet.name);
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      const auto row = sheet.row(r);
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c].is_empty()) continue;
        out.push_back(std::to_string(sheet.start.row + r) + "," + std::to_string(sheet.start.col + c) + " " +
                      coarse_kind(row[c]) + " " + cell_text(row[c]));
      }
    }
  }
  return out;
}

// The sheets and shared strings are scanned through a window: a window of
// any size, down to a byte, reads the workbook a whole part does.
TEST(WorkbookXlsx, AnyWindowReadsTheSameWorkbook) {
  for (const char* name : {"token_kinds.xlsx", "hand.xlsx", "kinds_openpyxl.xlsx", "kinds_xlsxwriter.xlsx",
                           "office_lo.xlsx", "office_gnm.xlsx"}) {
    const std::string bytes = read_file(fixture_path(name));
    auto whole = open_xlsx(bytes);
    ASSERT_TRUE(whole.ok()) << name;
    const auto expected = cells_of(whole.value());
    for (std::size_t chunk : {1, 2, 3, 7, 64, 4096}) {
      auto windowed = open_xlsx(bytes, chunk);
      ASSERT_TRUE(windowed.ok()) << name << ", window " << chunk;
      EXPECT_EQ(cells_of(windowed.value()), expected) << name << ", window " << chunk;
    }
  }
}

// A part whose stream turns out damaged only after its cells (a wrong
// checksum is found at its end) is left out as an unreadable part always
// was: the sheet is not read from bytes that failed their check, and the
// shared strings are not used.
TEST(WorkbookXlsx, PartDamagedPastItsCellsIsLeftOut) {
  const std::string original = read_file(fixture_path("token_kinds.xlsx"));
  // Flips the checksum of one part in its local header and in the central
  // directory.
  auto with_bad_checksum = [&](std::string_view part) {
    std::string bytes = original;
    for (const std::string_view signature : {std::string_view("PK\x03\x04", 4), std::string_view("PK\x01\x02", 4)}) {
      const std::size_t crc_at = signature[2] == 3 ? 14 : 16, name_at = signature[2] == 3 ? 30 : 46;
      const std::size_t name_length_at = signature[2] == 3 ? 26 : 28;
      for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        const std::size_t length = static_cast<unsigned char>(bytes[at + name_length_at]) |
                                   static_cast<unsigned char>(bytes[at + name_length_at + 1]) << 8;
        if (std::string_view(bytes).substr(at + name_at, length) == part) bytes[at + crc_at] ^= 0x5A;
      }
    }
    return bytes;
  };
  auto no_sheet = open_xlsx(with_bad_checksum("xl/worksheets/sheet1.xml"), 64);
  ASSERT_TRUE(no_sheet.ok());
  EXPECT_TRUE(no_sheet->sheets.empty());

  auto no_strings = open_xlsx(with_bad_checksum("xl/sharedStrings.xml"), 64);
  ASSERT_TRUE(no_strings.ok());
  ASSERT_EQ(no_strings->sheets.size(), 1u);
  const auto cells = cells_of(no_strings.value());
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const std::string& c) { return c.starts_with("0,"); }), 0)
      << "the first row holds shared strings only";
  EXPECT_NE(std::find(cells.begin(), cells.end(), "1,0 number 1234.5"), cells.end());
}

TEST(WorkbookDates, SystemAndDurationFollowTheFile) {
  auto xls = open_workbook(read_file(fixture_path("kinds1904.xls")));
  ASSERT_TRUE(xls.ok());
  const Sheet& kinds = xls->sheets[0];
  const auto date = *kinds.row(9)[0].date_time();  // C12
  EXPECT_EQ(date.system, DateSystem::from_1904);
  EXPECT_FALSE(date.is_duration);
  EXPECT_TRUE(kinds.row(11)[0].date_time()->is_duration);  // [h]:mm:ss

  auto xlsx = open_workbook(read_file(fixture_path("kinds_openpyxl.xlsx")));
  ASSERT_TRUE(xlsx.ok());
  const auto plain_date = *xlsx->sheets[0].row(8)[0].date_time();
  EXPECT_EQ(plain_date.system, DateSystem::from_1900);
}

// The office suites spell the date system and the elapsed-time format their
// own ways (DATEMODE, date1904="true" or "1", [HH]:MM:SS).
TEST(WorkbookDates, OfficeSuitesDateSystemAndDurations) {
  auto serial = [](const Cell& cell) {
    return cell.date_time().value_or(DateTimeSerial{-1.0, DateSystem::from_1900, true});
  };
  for (const char* name : {"office1904_lo.xls", "office1904_gnm.xls", "office1904_lo.xlsx", "office1904_gnm.xlsx"}) {
    SCOPED_TRACE(name);
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(serial(opened->sheets[0].row(0)[1]).system, DateSystem::from_1904);
  }
  for (const char* name : {"office_lo.xls", "office_gnm.xls", "office_gnm5.xls", "office_lo.xlsx", "office_gnm.xlsx"}) {
    SCOPED_TRACE(name);
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_TRUE(opened.ok());
    const Sheet& kinds = opened->sheets[0];  // starts at C3
    const DateTimeSerial date = serial(kinds.row(6)[1]);
    EXPECT_EQ(date.serial, 45292.0);
    EXPECT_EQ(date.system, DateSystem::from_1900);
    EXPECT_FALSE(date.is_duration);
    EXPECT_EQ(serial(kinds.row(7)[1]), (DateTimeSerial{1.5, DateSystem::from_1900, true}));
    const DateTimeSerial time_of_day = serial(kinds.row(6)[4]);
    EXPECT_GT(time_of_day.serial, 0.5);
    EXPECT_FALSE(time_of_day.is_duration);
  }
}

TEST(WorkbookSheets, HiddenSheetsAreMarkedAndLeftOutOfTheHead) {
  // Each kind states visibility its own way: a BOUNDSHEET's low bits, a
  // sheet element's state, the first field of a sheet entry record, a table
  // style that does not display. The xlsb's visible sheet holds 0.1.
  const std::pair<const char*, const char*> cases[] = {{"hidden_first.xls", "SHOWN\n"},
                                                       {"hidden_first.xlsx", "SHOWN\n"},
                                                       {"hidden_first.xlsb", "0.1\n"},
                                                       {"hidden_first.ods", "SHOWN\n"}};
  for (const auto& [name, head] : cases) {
    SCOPED_TRACE(name);
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_TRUE(opened.ok()) << opened.error().text;
    const Workbook& workbook = opened.value();
    ASSERT_EQ(workbook.sheets.size(), 2u);
    EXPECT_TRUE(workbook.sheets[0].hidden);
    EXPECT_FALSE(workbook.sheets[1].hidden);
    EXPECT_EQ(workbook_head_text(workbook, 40), head);
  }
}

TEST(WorkbookSheets, MergedBlocksShowTheirTopCellDownTheRows) {
  // A MERGEDCELLS record, a mergeCell element, a merge record after the
  // cells, a cell spanning rows over covered cells. The xlsb's block is
  // B4:B6 in a range that starts at B3.
  const std::pair<const char*, std::vector<std::uint32_t>> cases[] = {
      {"merged_owner.xls", {0, 1, 1, 1, 4}},
      {"merged_owner.xlsx", {0, 1, 1, 1, 4}},
      {"merged_owner.ods", {0, 1, 1, 1, 4}},
      {"merged_owner.xlsb", {0, 1, 1, 1}}};
  for (const auto& [name, shown] : cases) {
    SCOPED_TRACE(name);
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_TRUE(opened.ok()) << opened.error().text;
    const Sheet& sheet = opened.value().sheets.front();
    const MergedRows merged(sheet);
    ASSERT_EQ(sheet.row_count(), shown.size());
    for (std::size_t row = 0; row < shown.size(); ++row) {
      EXPECT_EQ(merged.shown_row(row, 0), shown[row]) << row;
      EXPECT_EQ(merged.shown_row(row, 1), row) << "the other column merges nothing";
    }
  }
}

TEST(WorkbookSheets, MergedBlocksAsHostileFilesDeclareThem) {
  Sheet sheet;
  sheet.start = {10, 2};
  sheet.end = {15, 3};
  sheet.cells.resize(6 * 2);
  // Overlapping blocks, one reaching to the last row a sheet has, one
  // starting above the range (not asked), one in the next column.
  sheet.merged = {{{11, 2}, {12, 2}}, {{12, 2}, {UINT32_MAX, 2}}, {{5, 2}, {13, 2}}, {{10, 3}, {11, 3}}};
  const MergedRows merged(sheet);
  std::vector<std::size_t> shown;
  for (std::size_t row = 0; row < 6; ++row) shown.push_back(merged.shown_row(row, 0));
  EXPECT_EQ(shown, (std::vector<std::size_t>{0, 1, 2, 2, 2, 2}));
  EXPECT_EQ(merged.shown_row(1, 1), 0u);
  EXPECT_EQ(merged.shown_row(2, 1), 2u);
}

TEST(WorkbookRefusals, EncryptedWorkbookDoesNotOpen) {
  // Password-protected files: a FILEPASS no password opens, the office
  // suite's RC4-encrypted xls and its ods whose parts are encrypted inside an
  // ordinary package, and an xlsx whose whole package is encrypted inside a
  // compound file. Each keeps the view's words and says it is locked.
  const std::string locked = "Failed to open workbook: Cannot detect file format; this workbook is locked with a "
                             "password: open it in a spreadsheet program with its password and save a copy without one";
  const std::pair<const char*, std::string> cases[] = {
      {"encrypted.xls", locked},
      {"encrypted_lo.xls", locked},
      {"encrypted_lo.ods", locked},
      {"encrypted_package.xlsx",
       "Failed to open workbook: Cannot detect file format; this office document is locked with a password: open it "
       "in a spreadsheet program with its password and save a copy without one"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().text, text);
  }
}

TEST(WorkbookRefusals, CraftedFilepassIsRefusedAsLocked) {
  // Every cut of a FILEPASS record of each kind, with header sizes that
  // point past it: refused as locked, never read beyond the record.
  const auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  const auto record = [&](std::uint16_t type, const std::string& data) {
    return le(type, 2) + le(static_cast<std::uint32_t>(data.size()), 2) + data;
  };
  const std::string bof = record(0x0809, le(0x0600, 2) + std::string(14, '\0'));
  const std::string standard = le(1, 2) + le(1, 2) + le(1, 2) + std::string(48, '\x5A');
  std::vector<std::string> filepasses = {le(0, 2) + le(0x1234, 2) + le(0xCBEB, 2), standard};
  for (std::uint32_t header_bytes : {0u, 31u, 32u, 200u, 0xFFFFFFFFu}) {
    filepasses.push_back(le(1, 2) + le(4, 2) + le(2, 2) + le(4, 4) + le(header_bytes, 4) + le(4, 4) + le(0, 4) +
                         le(0x6801, 4) + le(0x8004, 4) + le(128, 4) + le(1, 4) + std::string(8, '\0') +
                         le(16, 4) + std::string(16, '\x11') + std::string(16, '\x22') + le(20, 4) +
                         std::string(20, '\x33'));
  }
  for (const std::string& filepass : filepasses) {
    for (std::size_t cut = 0; cut <= filepass.size(); ++cut) {
      const std::string stream = bof + record(0x002F, filepass.substr(0, cut)) + record(0x000A, "");
      const auto at = filepass_offset(stream);
      ASSERT_TRUE(at.has_value());
      auto opened = decrypt_xls_stream(stream, *at, kDefaultXlsPassword);
      ASSERT_FALSE(opened.ok()) << cut;
      EXPECT_NE(opened.error().text.find("locked with a password"), std::string::npos) << opened.error().text;
    }
  }
}

TEST(WorkbookRefusals, DefaultPasswordOpensAsThePlainWorkbook) {
  // Spreadsheet programs encrypt a workbook whose sheets they protect under
  // the format's default password; it opens without asking.
  auto plain = open_workbook(read_file(fixture_path("../banks/Acct_Statement_XXXXXXXX6789_15042024.xls")));
  ASSERT_TRUE(plain.ok());
  for (const char* name : {"hdfc_default_password_rc4.xls", "hdfc_default_password_cryptoapi.xls",
                           "hdfc_default_password_cryptoapi_40.xls"}) {
    SCOPED_TRACE(name);
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_TRUE(opened.ok()) << opened.error().text;
    ASSERT_EQ(opened->sheets.size(), plain->sheets.size());
    for (std::size_t i = 0; i < plain->sheets.size(); ++i) {
      const Sheet& want = plain->sheets[i];
      const Sheet& got = opened->sheets[i];
      ASSERT_EQ(got.row_count(), want.row_count());
      for (std::size_t r = 0; r < want.row_count(); ++r) {
        EXPECT_EQ(row_cell_texts(got.row(r)), row_cell_texts(want.row(r)));
      }
    }
  }
}

TEST(WorkbookRefusals, EnormousRangesDoNotOpen) {
  for (const char* name : {"range_bomb.ods", "range_bomb.xlsx"}) {
    auto opened = open_workbook(read_file(fixture_path(name)));
    ASSERT_FALSE(opened.ok()) << name;
    EXPECT_NE(opened.error().text.find("used range of more than 2000000 cells"), std::string::npos)
        << opened.error().text;
  }
}

TEST(WorkbookRefusals, OneLongStringInEveryCellDoesNotOpen) {
  auto opened = open_workbook(read_file(fixture_path("text_bomb.xlsx")));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text, "Failed to open workbook: the texts of sheet \"Sheet\" hold more than 128 MiB");
}

TEST(WorkbookRefusals, PartInflatingBeyondTheCapDoesNotOpen) {
  auto opened = open_workbook(read_file(fixture_path("inflate_bomb.xlsx")));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text,
            "Failed to open workbook: part \"xl/worksheets/sheet1.xml\" inflates to more than 128 MiB");
}

// About 150 KB that inflate to 100 MB of empty elements: read into a tree
// the styles or relationships cost gigabytes, the shared strings half of one.
TEST(WorkbookRefusals, PartsOfEmptyElementsAreRefusedByTheirBounds) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"styles_bomb.xlsx", "Failed to open workbook: part \"xl/bomb_styles.xml\" inflates to more than 16 MiB"},
      {"strings_bomb.xlsx", "Failed to open workbook: its shared strings hold more than 2000000 items"},
  };
  for (const Case& c : cases) {
    auto opened = open_workbook(read_file(fixture_path(c.file)));
    ASSERT_FALSE(opened.ok()) << c.file;
    EXPECT_EQ(opened.error().text, c.message) << c.file;
  }
  // Relationships past the bound read as none, as an unreadable part does.
  auto opened = open_workbook(read_file(fixture_path("relationships_bomb.xlsx")));
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened.value().sheets.empty());
}

TEST(WorkbookRefusals, PartCompressedByAForeignMethodIsRefusedUninflated) {
  // bzip2 packs 129 MiB of white space into a few kilobytes and takes
  // seconds to unpack them; the method alone refuses it.
  auto opened = open_workbook(read_file(fixture_path("bzip2_bomb.xlsx")));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text,
            "Failed to open workbook: part \"xl/worksheets/sheet1.xml\" is compressed by method 12, which no "
            "spreadsheet writer uses");
}

TEST(WorkbookRefusals, LoopingSectorChainIsRefused) {
  std::string bytes = read_file(fixture_path("biff5_cp1251.xls"));
  auto u32_at = [&](std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(bytes[at])) | std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  const std::uint32_t directory = u32_at(0x30);
  const std::size_t fat = (std::size_t{u32_at(0x4C)} + 1) * 512;
  ASSERT_TRUE(open_workbook(bytes).ok());
  std::memcpy(bytes.data() + fat + 4 * directory, &directory, 4);  // the directory's chain points at itself
  auto opened = open_workbook(bytes);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text, "Failed to open workbook: Cannot detect file format");
}

// Every fixture cut short and with bytes overwritten must open or fail
// cleanly; the sanitizer build turns any overrun into a failure here.
TEST(WorkbookRefusals, DamagedFilesEndInAValue) {
  for (const char* name : {"kinds.xls", "biff5_cp1251.xls", "kinds_openpyxl.xlsx", "hand.xlsx", "kinds.xlsb", "kinds.ods",
                           "office_lo.xls", "office_gnm5.xls", "java_jxl.xls"}) {
    const std::string original = read_file(fixture_path(name));
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int trial = 0; trial < 150; ++trial) {
      std::string damaged = original;
      if (trial % 3 == 0) damaged.resize(next() % damaged.size());
      for (int k = 0; k < 1 + trial % 8; ++k) {
        if (damaged.empty()) break;
        damaged[next() % damaged.size()] = static_cast<char>(next() >> 8);
      }
      auto opened = open_workbook(damaged);
      if (opened.ok()) {
        for (const Sheet& sheet : opened->sheets) ASSERT_EQ(sheet.cells.size(), sheet.width() * sheet.row_count());
      }
    }
  }
}

}  // namespace
}  // namespace venra
