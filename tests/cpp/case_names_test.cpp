#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "case_names.hpp"

namespace venra {
namespace {

// The test runner names a case that its suite leaves unnamed by the bytes of
// its parameter, which change from run to run; every suite names its cases.
TEST(ParameterisedCases, EveryCaseHasAName) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (test.value_param() == nullptr) continue;
      const std::string_view name = test.name();
      const std::string_view last = name.substr(name.rfind('/') + 1);
      EXPECT_FALSE(std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
          << suite.name() << "." << name << ": name the suite's cases (NamedBy in case_names.hpp)";
    }
  }
}

TEST(CaseName, WordsOfAnyTextStayApartByTheirIndex) {
  EXPECT_EQ(case_name(3, "noise on a negative figure"), "3_noise_on_a_negative_figure");
  EXPECT_EQ(case_name(0, "  \"#,##0\" -- paise "), "0_0_paise");
  EXPECT_EQ(case_name(7, ""), "7_without_letters");
  EXPECT_EQ(case_name(8, "@"), "8_without_letters");
  EXPECT_EQ(case_name(1, std::string(200, 'a')).size(), 60u);
}

}  // namespace
}  // namespace venra
