#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// A 128-bit identifier; its text is the upper-case 8-4-4-4-12 form.
struct UUID {
  std::array<std::uint8_t, 16> bytes{};

  static UUID random();
  // Accepts upper- or lower-case hex in the 8-4-4-4-12 form; anything else is nullopt.
  static std::optional<UUID> parse(std::string_view text);
  std::string uuidString() const;

  auto operator<=>(const UUID&) const = default;
  bool operator==(const UUID&) const = default;
};

}  // namespace corvale

template <>
struct std::hash<corvale::UUID> {
  std::size_t operator()(const corvale::UUID& uuid) const noexcept;
};
