#include "features/IssueList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvale {
namespace {

BuildIssue issue(int n) {
  UUID id;
  id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
  id.bytes[15] = static_cast<std::uint8_t>(n);
  return BuildIssue{.id = id, .severity = IssueSeverity::warning, .filePath = "/src/File.swift", .line = n, .column = 1,
                    .message = "unused " + std::to_string(n)};
}

std::vector<BuildIssue> listed(const IssueList& issues) { return {issues.begin(), issues.end()}; }

std::vector<BuildIssue> issues(int from, int to) {
  std::vector<BuildIssue> result;
  for (int n = from; n < to; ++n) result.push_back(issue(n));
  return result;
}

// Copies share what they hold; whichever appends next must leave the other exactly as it was, at any length
// (inside the last chunk, at a chunk's end, across several).
TEST(IssueList, CopiesStayApartWhicheverAppendsAndCompareByContent) {
  for (int length : {0, 5, 31, 32, 33, 64, 100}) {
    SCOPED_TRACE(length);
    IssueList original;
    for (const auto& each : issues(0, length)) original.append(each);
    IssueList copy = original;
    EXPECT_EQ(copy, original);

    for (const auto& each : issues(length, length + 40)) EXPECT_TRUE(original.append(each));
    EXPECT_EQ(listed(copy), issues(0, length));
    EXPECT_NE(copy, original);

    // The copy grows its own way: what the original appended since is no duplicate for it.
    EXPECT_TRUE(copy.append(issue(length + 1)));
    EXPECT_TRUE(copy.append(issue(length)));
    EXPECT_FALSE(copy.append(issue(length)));
    auto expectedCopy = issues(0, length);
    expectedCopy.push_back(issue(length + 1));
    expectedCopy.push_back(issue(length));
    EXPECT_EQ(listed(copy), expectedCopy);
    EXPECT_EQ(listed(original), issues(0, length + 40));
    ASSERT_NE(copy.find(issue(length).id), nullptr);
    EXPECT_EQ(*copy.find(issue(length).id), issue(length));
    EXPECT_EQ(original.find(issue(length + 39).id)->message, issue(length + 39).message);

    // Built apart, equal content is equal.
    IssueList rebuilt;
    for (const auto& each : listed(original)) rebuilt.append(each);
    EXPECT_EQ(rebuilt, original);
  }
}

TEST(IssueList, ARepeatedPlaceAndMessageOrIdIsListedOnce) {
  IssueList list;
  for (const auto& each : issues(0, 40)) list.append(each);
  IssueList copy = list;  // a copy refuses the same duplicates

  BuildIssue samePlace = issue(3);
  samePlace.id.bytes[0] = 1;
  samePlace.severity = IssueSeverity::error;
  BuildIssue sameID = issue(35);
  sameID.message = "something else";
  for (IssueList* each : {&list, &copy}) {
    EXPECT_FALSE(each->append(samePlace));
    EXPECT_FALSE(each->append(sameID));
    EXPECT_EQ(each->size(), 40u);
  }
  EXPECT_EQ(list, copy);
}

}  // namespace
}  // namespace corvale
