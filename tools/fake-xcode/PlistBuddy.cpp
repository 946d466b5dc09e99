#include "Output.h"
#include "Plist.h"
#include "ToolError.h"
#include "Tools.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

// PlistBuddy's own layout: scalars bare, containers as "Dict {" / "Array {" blocks indented by four spaces.
void appendPrinted(std::string& out, const PlistValue& value, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 4, ' ');
  using Kind = PlistValue::Kind;
  switch (value.kind) {
    case Kind::Dictionary:
      out += "Dict {\n";
      for (const auto& [key, item] : value.entries) {
        out += indent + "    " + key + " = ";
        appendPrinted(out, item, depth + 1);
        out += "\n";
      }
      out += indent + "}";
      return;
    case Kind::Array:
      out += "Array {\n";
      for (const auto& item : value.items) {
        out += indent + "    ";
        appendPrinted(out, item, depth + 1);
        out += "\n";
      }
      out += indent + "}";
      return;
    case Kind::Boolean: out += value.boolean ? "true" : "false"; return;
    default: out += value.text; return;
  }
}

// ":A:B:0" walks dictionaries by key and arrays by index.
const PlistValue* entryAt(const PlistValue& root, std::string_view entry) {
  const PlistValue* value = &root;
  if (entry.starts_with(':')) entry.remove_prefix(1);
  while (!entry.empty()) {
    auto colon = entry.find(':');
    const std::string part(entry.substr(0, colon));
    entry = colon == std::string_view::npos ? std::string_view() : entry.substr(colon + 1);
    if (value->kind == PlistValue::Kind::Dictionary) {
      value = value->find(part);
    } else if (value->kind == PlistValue::Kind::Array && !part.empty() && part.find_first_not_of("0123456789") == std::string::npos) {
      const size_t index = std::stoul(part);
      value = index < value->items.size() ? &value->items[index] : nullptr;
    } else {
      value = nullptr;
    }
    if (!value) return nullptr;
  }
  return value;
}

}  // namespace

int runPlistBuddy(const Context& context) {
  std::vector<std::string> commands;
  std::optional<std::string> file;
  bool xml = false;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    if (arg == "-c" && i + 1 < context.args.size()) commands.push_back(context.args[++i]);
    else if (arg == "-x") xml = true;
    else if (arg.starts_with("-")) throw ToolError("fake-xcode: PlistBuddy " + arg + " is not answered by the stand-in", kUsage);
    else file = arg;
  }
  if (!file || commands.empty()) throw ToolError("fake-xcode: PlistBuddy is answered only as PlistBuddy -c \"Print :KEY\" FILE", kUsage);

  fs::path path = fs::path(*file).is_absolute() ? fs::path(*file) : context.cwd / *file;
  std::optional<PlistValue> root;
  std::error_code error;
  if (!fs::exists(path, error)) {
    writeOut("File Doesn't Exist, Will Create: " + *file + "\n");
    root = PlistValue::dictionary();
  } else {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string reason;
    root = parseXmlPlist(text.str(), reason);
    if (!in || !root) {
      writeErr("Error Reading File: " + *file + "\n");
      return 1;
    }
  }

  for (const auto& command : commands) {
    std::istringstream words(command);
    std::string verb, entry;
    words >> verb;
    std::getline(words >> std::ws, entry);
    if (verb != "Print") throw ToolError("fake-xcode: PlistBuddy command \"" + verb + "\" is not answered by the stand-in", kUsage);
    const PlistValue* value = entryAt(*root, entry);
    if (!value) {
      writeErr("Print: Entry, \"" + entry + "\", Does Not Exist\n");
      return 1;
    }
    if (xml) {
      writeOut(xmlPlist(*value));
    } else {
      std::string out;
      appendPrinted(out, *value, 0);
      writeOut(out + "\n");
    }
  }
  return 0;
}

}  // namespace fakexcode
