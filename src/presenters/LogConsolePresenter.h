#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvale {

// The log console's texts: the filter over the project's console text, the placeholders, and the smallest edit
// that turns the shown text into the next one.
struct LogConsolePresenter {
  struct Display {
    std::string text;
    bool placeholder = false;  // drawn in the secondary colour
    bool operator==(const Display&) const = default;
  };

  // How to turn the text on screen into the next: keep `keep` bytes, drop the `remove` bytes after them, then
  // append `append`. A full replacement keeps nothing and removes everything.
  struct Edit {
    std::size_t keep = 0;
    std::size_t remove = 0;
    std::string append;
    bool operator==(const Edit&) const = default;
  };

  static constexpr std::string_view filterPlaceholder = "Filter log\u2026";
  static constexpr std::string_view filterSymbol = "line.3.horizontal.decrease.circle";
  static constexpr std::string_view clearSymbol = "xmark.circle.fill";
  static constexpr std::string_view clearHelp = "Clear filter";

  // The lines of `text` that contain the filter, trimmed of spaces and tabs, ignoring case; `text` itself when
  // the trimmed filter is empty.
  static std::string filteredText(std::string_view text, std::string_view filter);
  static Display display(std::string_view text, std::string_view filter);
  static bool showsClearButton(std::string_view filter) { return !filter.empty(); }
  // New output scrolls to the end only while no filter is typed, spaces included.
  static bool followsTail(std::string_view filter) { return filter.empty(); }

  // The text as a text document holds it: every line end, "\r\n", a lone "\r" or "\n", as one line feed. A
  // document keeps no carriage return, so edits worked out on this form fall on the document's own positions.
  static std::string documentText(std::string text);

  // The edit from `shown` to `next`: an append when the text only grew, a cut at the front plus an append when
  // the tail slid past a kept heading (the log file's truncation line), otherwise a replacement. Offsets fall on
  // UTF-8 character boundaries.
  static Edit edit(std::string_view shown, std::string_view next);
};

}  // namespace corvale
