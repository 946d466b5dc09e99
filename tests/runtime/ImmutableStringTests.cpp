#include "runtime/ImmutableString.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

TEST(ImmutableString, AWriteLeavesEveryCopyAsItWas) {
  ImmutableString text = "first\n";
  ImmutableString copy = text;
  text += "second\n";
  EXPECT_EQ(text, "first\nsecond\n");
  EXPECT_EQ(copy, "first\n");
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(text, std::string("first\nsecond\n"));

  // Equal text held apart is equal; empty is empty however it came about.
  EXPECT_EQ(ImmutableString(std::string("first\nsecond\n")), text);
  EXPECT_EQ(ImmutableString(""), ImmutableString());
  EXPECT_EQ(nlohmann::json(text), "first\nsecond\n");
}

}  // namespace
}  // namespace corvale
