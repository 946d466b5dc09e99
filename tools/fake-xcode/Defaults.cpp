#include "Defaults.h"

#include "Output.h"
#include "StateFile.h"
#include "ToolError.h"
#include "Tools.h"

namespace fakexcode {

namespace {

constexpr const char* kDefaultsFile = "defaults.json";

}  // namespace

std::optional<std::string> readDefault(const Context& context, const std::string& domain, const std::string& key) {
  const nlohmann::json all = StateFile::read(context.stateFile(kDefaultsFile));
  if (!all.is_object() || !all.contains(domain) || !all[domain].is_object() || !all[domain].contains(key)) return std::nullopt;
  const nlohmann::json& value = all[domain][key];
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// `defaults read DOMAIN KEY`, `defaults write DOMAIN KEY [-string] VALUE` and `defaults delete DOMAIN KEY`, with
// the real tool's exit statuses: a missing key is exit 1 with its complaint on stderr.
int runDefaults(const Context& context) {
  const auto& args = context.args;
  const bool write = args.size() == 4 || (args.size() == 5 && args[3] == "-string");
  if (args.size() < 3 || (args[0] == "write" ? !write : args.size() != 3)) return unknownCommand(context);
  const std::string& domain = args[1];
  const std::string& key = args[2];
  if (args[0] == "read") {
    if (auto value = readDefault(context, domain, key)) {
      writeOut(*value + "\n");
      return 0;
    }
    writeErr(logPrefix("defaults") + "\nThe domain/default pair of (" + domain + ", " + key + ") does not exist\n");
    return 1;
  }
  if (args[0] != "write" && args[0] != "delete") return unknownCommand(context);
  bool found = true;
  StateFile::update(context.stateFile(kDefaultsFile), [&](nlohmann::json& all) {
    if (!all.is_object()) all = nlohmann::json::object();
    if (args[0] == "write") {
      all[domain][key] = args.back();
    } else {
      found = all.contains(domain) && all[domain].is_object() && all[domain].erase(key) > 0;
    }
  });
  if (found) return 0;
  writeErr(logPrefix("defaults") + "\nDomain (" + domain + ") not found.\nDefaults have not been changed.\n");
  return 1;
}

}  // namespace fakexcode
