#pragma once

// Questions put to the user (the quit confirmation, drastic reset steps), injected so tests answer them without
// a modal dialog. The answer comes later through the callback, never from a nested event loop:
//   ask.ask(window, Question{"“Shop” is still building.", "Quitting stops …", {"Quit Anyway", "Cancel"}},
//           [](std::optional<std::size_t> chosen) { if (chosen == 0) quit(); });
// Tests: Ask ask{[&](QWidget*, const Question& q, auto answer) { asked.push_back(q); answer(0); }};

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace corvale {

struct Question {
  std::string message;
  std::string informativeText;
  // In order; the first is the default button (Return), a button titled "Cancel" is the cancel button (Escape).
  std::vector<std::string> buttons;
  bool operator==(const Question&) const = default;
};

struct Ask {
  // The index of the chosen button, or none when the question was closed without one.
  using Answer = std::function<void(std::optional<std::size_t> chosen)>;
  std::function<void(QWidget* parent, const Question& question, Answer answer)> ask;

  // A warning alert, window-modal over `parent` (application-modal without one).
  static Ask live();
};

}  // namespace corvale
