// Names for the cases of a parameterised suite. Left to itself the test
// framework names a case by its index and prints its parameter as bytes,
// pointers among them, and the test runner then names the case by those
// bytes: a name that changes from run to run. A case is named instead by the
// words that describe it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace venra {

// Case `index` as "3_noise_on_a_negative_figure": the index keeps names
// apart where two cases share their words, and the words are cut to letters,
// digits and single underscores, as the framework allows, and kept short.
inline std::string case_name(std::size_t index, std::string_view words) {
  constexpr std::size_t kMostWordChars = 60;
  std::string name = std::to_string(index);
  bool gap = true;
  for (const char c : words) {
    if (name.size() >= kMostWordChars) break;
    const bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!word_char) {
      gap = true;
      continue;
    }
    if (gap) name.push_back('_');
    gap = false;
    name.push_back(c);
  }
  // An index alone is the name the runner would replace by the bytes.
  if (name.find('_') == std::string::npos) name += "_without_letters";
  return name;
}

inline std::string_view case_words(const char* words) { return words ? words : ""; }
inline std::string_view case_words(std::string_view words) { return words; }

// The name generator of a suite whose cases carry their words in `Field`:
// INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), NamedBy<&Case::why>{}).
template <auto Field>
struct NamedBy {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_name(info.index, case_words(info.param.*Field));
  }
};

}  // namespace venra
