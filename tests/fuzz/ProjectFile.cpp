// The project file: its reader and the setting rewrite take any text; a value written reads back unchanged.
#include "FuzzCheck.h"
#include "support/ProjectVersions.h"
#include "support/PropertyList.h"
#include "support/Utf8.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto text = fuzz::text(data, size);
  (void)PropertyList::parseText(text);

  // Rewriting the settings it holds, twice, changes nothing the second time.
  const auto once = replaceSetting("MARKETING_VERSION", "2.0", text);
  const auto twice = replaceSetting("MARKETING_VERSION", "2.0", once.text);
  fuzz::fuzzCheck(twice.text == once.text && twice.count == once.count, "a rewrite is not idempotent");

  // The same bytes as a value the user typed.
  if (Utf8::repaired(text) != text) return 0;
  const auto literal = projectFileLiteral(text);
  if (!literal) return 0;
  auto parsed = PropertyList::parseText("{ MARKETING_VERSION = " + *literal + "; }");
  fuzz::fuzzCheck(parsed.hasValue(), "a written value does not parse");
  const PlistValue* value = parsed->find("MARKETING_VERSION");
  fuzz::fuzzCheck(value && value->string() && *value->string() == text, "a written value reads back changed");
  const auto written = replaceSetting("MARKETING_VERSION", "1", "\tMARKETING_VERSION = " + *literal + ";\n");
  fuzz::fuzzCheck(written.count == 1 && written.text == "\tMARKETING_VERSION = 1;\n", "a written value is not one setting");
  return 0;
}
