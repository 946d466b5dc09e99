#include "support/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvale {
namespace {

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(CORVALE_TEST_FIXTURES) / "project-files" / name;
}

PlistValue::Dictionary dict(std::initializer_list<std::pair<const std::string, PlistValue>> entries) {
  return PlistValue::Dictionary(entries);
}

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(PropertyListText, ReadsTheOldTextFormat) {
  struct Case {
    const char* name;
    std::string text;
    PlistValue expected;
  };
  const std::vector<Case> cases = {
      {"bare and quoted strings", R"({ a = 1.0; "b c" = "x y"; d = $PATH/usr_bin:-.; })",
       dict({{"a", "1.0"}, {"b c", "x y"}, {"d", "$PATH/usr_bin:-."}})},
      {"a semicolon and braces inside quotes", R"({ MARKETING_VERSION = "1.0;beta}"; })",
       dict({{"MARKETING_VERSION", "1.0;beta}"}})},
      {"escapes", R"({ s = "q\"b\\n\n\t\U00e9\UD83D\UDE00\101"; })",
       dict({{"s", "q\"b\\n\n\t\xC3\xA9\xF0\x9F\x98\x80" "A"}})},
      {"single quotes", R"({ s = 'it"s'; })", dict({{"s", "it\"s"}})},
      {"comments everywhere", "// !$*UTF8*$!\n{ /* c */ a /* d */ = /* e */ b /* f */ ; // g\n }",
       dict({{"a", "b"}})},
      {"arrays with and without a trailing comma", "( a, (b, c,), {}, () )",
       PlistValue::Array{"a", PlistValue::Array{"b", "c"}, PlistValue::Dictionary{}, PlistValue::Array{}}},
      {"data", "<0fbd 77\n0A>", PlistValue::Data{{0x0f, 0xbd, 0x77, 0x0a}}},
      {"a lone surrogate becomes the replacement character", R"("\UD83Dx")", "\xEF\xBF\xBDx"},
      {"byte order mark", "\xEF\xBB\xBF{ a = b; }", dict({{"a", "b"}})},
  };
  for (const auto& c : cases) {
    auto result = PropertyList::parseText(c.text);
    ASSERT_TRUE(result.hasValue()) << c.name << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(PropertyListText, RefusesMalformedTextWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty", "  // nothing\n", "empty property list"},
      {"missing semicolon", "{\n a = b\n}", "line 3: expected ';'"},
      {"missing equals", "{ a b; }", "line 1: expected '='"},
      {"unterminated string", "{ a = \"1.0; }", "line 1: unterminated string"},
      {"unterminated comment", "{ a = b; /* }", "line 1: unterminated comment"},
      {"unterminated dictionary", "{ a = b;", "line 1: unterminated dictionary"},
      {"unterminated array", "( a, b", "line 1: unterminated array"},
      {"character outside bare strings", "{ a = 1.0+beta; }", "line 1: expected ';'"},
      {"bad data", "<0g>", "line 1: bad character in data"},
      {"odd data", "<0fb>", "line 1: odd number of hex digits in data"},
      {"text after the top level", "{ } x", "line 1: unexpected text after the property list"},
      {"deep nesting", std::string(100000, '('), "line 1: nesting too deep"},
  };
  for (const auto& c : cases) {
    auto result = PropertyList::parseText(c.text);
    ASSERT_FALSE(result.hasValue()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST(PropertyListText, ReadsRealProjectFiles) {
  for (const char* name : {"SyncUps.project.pbxproj", "flutter-example-Runner.project.pbxproj",
                           "CaseStudies.project.pbxproj", "NetNewsWire.project.pbxproj"}) {
    auto result = PropertyList::read(fixture(name));
    ASSERT_TRUE(result.hasValue()) << name << ": " << result.error();
    const PlistValue* objects = result->find("objects");
    const PlistValue* root = result->find("rootObject");
    ASSERT_TRUE(objects && objects->dictionary() && root && root->string()) << name;
    EXPECT_TRUE(objects->find(*root->string())) << name;
  }
  auto syncUps = PropertyList::read(fixture("SyncUps.project.pbxproj"));
  const PlistValue* settings = syncUps->find("objects")->find("DC808D9429E9C3AD0072B4A9")->find("buildSettings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->find("MARKETING_VERSION"), PlistValue("1.0"));
  EXPECT_EQ(*settings->find("LD_RUNPATH_SEARCH_PATHS"),
            (PlistValue::Array{"$(inherited)", "@executable_path/Frameworks"}));
}

TEST(PropertyList, ReadsXMLAndBinary) {
  auto xml = PropertyList::readDictionary(fixture("CaseStudies-SwiftUI.Info.plist"));
  ASSERT_TRUE(xml);
  EXPECT_EQ(xml->at("CFBundleShortVersionString"), PlistValue("1.0"));
  EXPECT_EQ(xml->at("LSRequiresIPhoneOS"), PlistValue(true));
  EXPECT_EQ(xml->at("UIRequiredDeviceCapabilities"), PlistValue(PlistValue::Array{"armv7"}));

  auto binary = PropertyList::readDictionary(fixture("Shop.binary.Info.plist"));
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->at("CFBundleVersion"), PlistValue("57"));
  EXPECT_EQ(binary->at("UIBackgroundModes"), PlistValue(PlistValue::Array{"audio", "remote-notification"}));
  EXPECT_EQ(binary->at("NSSupportsLiveActivities"), PlistValue(true));
  EXPECT_EQ(binary->at("UIDeviceFamily"), PlistValue(PlistValue::Array{std::int64_t{1}, std::int64_t{2}}));
  EXPECT_EQ(binary->at("LSMinimumSystemVersion"), PlistValue(std::int64_t{-3}));
  EXPECT_EQ(binary->at("ShopRatio"), PlistValue(1.5));
  EXPECT_EQ(binary->at("ShopBlob"), PlistValue(PlistValue::Data{{0x00, 0x01, 0xfe}}));
  EXPECT_EQ(binary->at("ShopBuilt"), PlistValue(PlistValue::Date{730987200}));
  EXPECT_EQ(binary->at("DTPlatformBuild"), PlistValue(""));
}

TEST(PropertyList, UnreadableInputGivesAnErrorNotAValue) {
  const auto missing = std::filesystem::path(CORVALE_TEST_FIXTURES) / "no-such-file.plist";
  EXPECT_FALSE(PropertyList::read(missing).hasValue());
  EXPECT_FALSE(PropertyList::readDictionary(missing));
  EXPECT_FALSE(PropertyList::parse("bplist00garbage").hasValue());
  EXPECT_FALSE(PropertyList::parse("<?xml version=\"1.0\"?><plist><dict><key>a</key>").hasValue());
  // A readable list whose top level is not a dictionary.
  EXPECT_TRUE(PropertyList::parse("( a )").hasValue());
  EXPECT_FALSE(PropertyList::readDictionary(fixture("AppIcon.single-size.Contents.json")));
}

TEST(PropertyList, ContentTooDeepInsideADictionaryIsAnError) {
  const std::string xml = "<?xml version=\"1.0\"?><plist><dict><key>a</key>" + repeated("<array>", 600) +
                          repeated("</array>", 600) + "</dict></plist>";
  auto parsed = PropertyList::parse(xml);
  EXPECT_FALSE(parsed.hasValue()) << "parsed as a value instead of an error";
}

// A binary list of arrays only: object i holds references to the objects arrays[i] names; object 0 is the top.
std::string binaryArrays(const std::vector<std::vector<std::uint32_t>>& arrays) {
  std::string bytes = "bplist00";
  auto bigEndian = [&bytes](std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::vector<std::uint64_t> offsets;
  for (const auto& references : arrays) {
    offsets.push_back(bytes.size());
    bytes += static_cast<char>(0xA0 | references.size());  // fewer than 15 references
    for (auto reference : references) bigEndian(reference, 4);
  }
  const std::uint64_t table = bytes.size();
  for (auto offset : offsets) bigEndian(offset, 4);
  bytes += std::string(6, '\0');
  bytes += '\x04';  // offset size
  bytes += '\x04';  // reference size
  bigEndian(arrays.size(), 8);
  bigEndian(0, 8);
  bigEndian(table, 8);
  return bytes;
}

// `levels` arrays, each holding the next `width` times; the last one is empty.
std::string nestedBinaryPlist(std::uint32_t levels, std::uint32_t width = 1) {
  std::vector<std::vector<std::uint32_t>> arrays(levels);
  for (std::uint32_t i = 0; i + 1 < levels; ++i) arrays[i].assign(width, i + 1);
  return binaryArrays(arrays);
}

std::string fromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

TEST(PropertyList, HostileBuildProductsAreErrorsNotCrashes) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a dictionary key holding a NUL byte",
       fromHex("62706c6973743030d10102630061000000621002080b120000000000000101000000000000000300000000000000000000"
               "000000000014")},
      {"XML nested 100,000 deep",
       "<?xml version=\"1.0\"?><plist>" + repeated("<array>", 100'000) + repeated("</array>", 100'000) + "</plist>"},
      {"binary nested 100,000 deep", nestedBinaryPlist(100'000)},
      {"binary whose array holds itself", binaryArrays({{0}})},
      {"binary that doubles at each of 40 levels", nestedBinaryPlist(40, 2)},
  };
  for (const auto& c : cases) {
    auto parsed = PropertyList::parse(c.bytes);
    EXPECT_FALSE(parsed.hasValue()) << c.name;
  }
  // Nesting a real file could have still reads.
  auto shallow = PropertyList::parse(nestedBinaryPlist(100));
  ASSERT_TRUE(shallow.hasValue()) << shallow.error();
  EXPECT_NE(shallow->array(), nullptr);
}

}  // namespace
}  // namespace corvale
