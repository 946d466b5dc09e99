/*
 * Tests the pure text functions that LogConsolePresenter uses for the build log. One filters lines
 * for display, one normalises line ends for the text document, and one computes an edit from the
 * shown text to the next. An edit gives keep, remove and append counts that a view can splice in,
 * and the tests check both the spliced result and the exact counts.
 */
#include "presenters/LogConsolePresenter.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Console = LogConsolePresenter;

TEST(LogConsolePresenter, FilterAndDisplayTexts) {
  struct Case {
    const char* name;
    std::string text;
    std::string filter;
    std::string shown;
    bool placeholder;
  };
  // The filter is trimmed of spaces and tabs and matches without regard to case, non-ASCII letters
  // included. Matching lines keep their order and are joined with line feeds, without a trailing
  // one. Lines split only at "\n", so "\r" stays. A blank filter shows all text, but with empty
  // text the message quotes the untrimmed filter.
  std::vector<Case> cases = {
      {"nothing yet", "", "", "No output yet. Press Build to start.", true},
      {"no filter", "a\nb\n", "", "a\nb\n", false},
      {"case-insensitive, in order", "Build ok\nlink\nbuild done", "BUILD", "Build ok\nbuild done", false},
      {"trimmed needle", "x error y\nfine\n", " \terror  ", "x error y", false},
      {"spaces only show everything", "a\nb", "   ", "a\nb", false},
      {"no match", "a\nb", "zzz", "No lines match \u201czzz\u201d.", true},
      {"no text, spaced filter", "", "  ", "No lines match \u201c  \u201d.", true},
      {"carriage return stays with its line", "one\r\ntwo\r\n", "one", "one\r", false},
      {"non-ASCII case", "Größe OK\nÉCHEC ici\nrien", "échec", "ÉCHEC ici", false},
      {"empty lines never match", "\n\nabc\n", "b", "abc", false},
  };
  for (const auto& c : cases) {
    auto display = Console::display(c.text, c.filter);
    EXPECT_EQ(display.text, c.shown) << c.name;
    EXPECT_EQ(display.placeholder, c.placeholder) << c.name;
  }
  // The clear button looks at the raw filter, so a single space counts, while following the tail
  // needs a completely empty filter.
  EXPECT_TRUE(Console::showsClearButton(" "));
  EXPECT_FALSE(Console::showsClearButton(""));
  EXPECT_FALSE(Console::followsTail(" ")) << "a filter of spaces still holds the scroll position";
  EXPECT_TRUE(Console::followsTail(""));
}

TEST(LogConsolePresenter, DocumentTextHasOneLineFeedPerLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::string document;
  };
  // A lone CR and a CR+LF each become one LF, so "a\r\r\nb" gets two line ends; U+2028 is left as
  // it is.
  std::vector<Case> cases = {
      {"line feeds", "a\nb\n", "a\nb\n"},
      {"CR+LF", "a\r\nb\r\n", "a\nb\n"},
      {"a progress line's lone CR", "10%\r100%\r\ndone", "10%\n100%\ndone"},
      {"CR at the end", "a\r", "a\n"},
      {"CR before CR+LF", "a\r\r\nb", "a\n\nb"},
      {"a line separator is one character there too", "a\u2028b", "a\u2028b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Console::documentText(c.text), c.document) << c.name;
}

// Applying the edit to the shown text must give the next text exactly.
std::string applied(const std::string& shown, const Console::Edit& edit) {
  // The first keep bytes stay, the next remove bytes go, and append is added at the end.
  return shown.substr(0, edit.keep) + shown.substr(edit.keep + edit.remove) + edit.append;
}

TEST(LogConsolePresenter, EditAppendsGrowthCutsASlidTailAndReplacesTheRest) {
  const std::string marker = "\u2026(earlier output truncated)\u2026\n";
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "CompileSwift normal arm64 /p/File" + std::to_string(i) + ".swift\n";
  struct Case {
    const char* name;
    std::string shown;
    std::string next;
    std::size_t keep, remove;
  };
  // In the slide case, keep covers the marker heading and remove drops the 200 bytes between
  // offsets 100 and 300 of lines. The rest is kept, and only "new line" is appended. When next
  // does not simply extend the shown text, as with shrinking to a prefix, keep is 0 and everything
  // is replaced.
  std::vector<Case> cases = {
      {"unchanged", "a\nb\n", "a\nb\n", 4, 0},
      {"grew", "a\nb\n", "a\nb\nc\n", 4, 0},
      {"first text", "", "a\n", 0, 0},
      {"tail slid under the heading", marker + lines.substr(100), marker + lines.substr(300) + "new line\n",
       marker.size(), 200},
      {"cleared", "a\nb\n", "", 0, 4},
      {"different text", "abc\n", "xyz\n", 0, 4},
      {"shrank to a prefix", "a\nb\n", "a\n", 0, 4},
  };
  for (const auto& c : cases) {
    auto edit = Console::edit(c.shown, c.next);
    EXPECT_EQ(applied(c.shown, edit), c.next) << c.name;
    EXPECT_EQ(edit.keep, c.keep) << c.name;
    EXPECT_EQ(edit.remove, c.remove) << c.name;
  }
}

TEST(LogConsolePresenter, EditNeverSplitsACharacter) {
  // "é" and "è" share their first byte: the kept start must end before it, and the slide is still found.
  std::string kept = "\u00e8" + std::string(300, 'b') + "\n";
  std::string shown = "H\n\u00e9a\n" + kept, next = "H\n" + kept + "c\n";
  auto edit = Console::edit(shown, next);
  // Keep is "H\n", 2 bytes, and remove is the 4 bytes of "é", "a" and "\n", after which the shared
  // tail starting with "è" matches.
  EXPECT_EQ(edit.keep, 2u);
  EXPECT_EQ(edit.remove, 4u);
  EXPECT_EQ(applied(shown, edit), next);
}

}  // namespace
}  // namespace corvale
