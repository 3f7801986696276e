// The answer to the question last asked, kept until a different one is asked.
#pragma once

#include <utility>

namespace venra {

// A statement lists its rows by date, so row after row asks for the date (or
// its text, or its midnight) just asked for: keeping one answer spares
// nearly all of that work without a table that could grow with the input.
template <class Question, class Answer>
class LastAnswer {
 public:
  // What `work(question)` gives, worked out only for a question unlike the
  // last. `question` may be of any type that compares with and assigns to a
  // Question (a string_view for a std::string).
  template <class Asked, class Work>
  const Answer& get(const Asked& question, Work&& work) {
    if (!known_ || !(question == question_)) {
      answer_ = std::forward<Work>(work)(question);
      question_ = question;
      known_ = true;
    }
    return answer_;
  }

 private:
  Question question_{};
  Answer answer_{};
  bool known_ = false;
};

}  // namespace venra
