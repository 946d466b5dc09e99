#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// A physical device connected to the Mac, as xctrace lists it.
struct Device {
  std::string id;         // the identifier xctrace prints (hex digits and dashes)
  std::string name;
  std::string osVersion;  // "iOS " and the version xctrace prints

  // "name · osVersion", or the name alone when there is no version.
  std::string displayName() const;

  // The devices of the "== Devices ==" section of `xctrace list devices`, in the order of the lines.
  static std::vector<Device> parseList(std::string_view text);
  // Whether `text` has the "== Devices ==" heading: xctrace answered with a list, even an empty one.
  static bool hasDevicesSection(std::string_view text);

  bool operator==(const Device&) const = default;
};

void to_json(nlohmann::json& json, const Device& device);

}  // namespace corvale
