#include "support/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

namespace corvale::PropertyList {

namespace {

struct PlistDeleter {
  void operator()(void* node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// libplist's parsers recurse freely; our conversion stops at a depth no real file reaches.
constexpr int maxDepth = 512;

std::optional<PlistValue> convert(plist_t node, int depth) {
  if (depth > maxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return PlistValue(flag != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
      uint64_t number = 0;
      if (plist_get_node_type(node) == PLIST_UID) plist_get_uid_val(node, &number);
      else plist_get_uint_val(node, &number);
      // libplist keeps negative integers in two's complement.
      return PlistValue(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return PlistValue(number);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PlistValue(text ? std::string(text, length) : std::string());
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      PlistValue::Data data;
      if (bytes) data.bytes.assign(bytes, bytes + length);
      return PlistValue(std::move(data));
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return PlistValue(PlistValue::Date{seconds + microseconds / 1e6});
    }
    case PLIST_ARRAY: {
      PlistValue::Array array;
      const uint32_t size = plist_array_get_size(node);
      array.reserve(size);
      for (uint32_t i = 0; i < size; ++i) {
        auto element = convert(plist_array_get_item(node, i), depth + 1);
        if (!element) return std::nullopt;
        array.push_back(std::move(*element));
      }
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      PlistValue::Dictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      if (!iterator) return std::nullopt;
      bool ok = true;
      while (ok) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        auto element = convert(item, depth + 1);
        ok = element.has_value();
        if (ok && key) dictionary.insert_or_assign(key, std::move(*element));
        std::free(key);
      }
      std::free(iterator);
      if (!ok) return std::nullopt;
      return PlistValue(std::move(dictionary));
    }
    case PLIST_NONE:
      break;
  }
  return std::nullopt;
}

bool looksLikeXML(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const auto start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  bytes.remove_prefix(start);
  return bytes.starts_with("<?xml") || bytes.starts_with("<!DOCTYPE") || bytes.starts_with("<plist");
}

}  // namespace

// GCC 12 reports a false "maybe uninitialized" when a recursive variant is moved into a Result.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
Result<PlistValue, std::string> parse(std::string_view bytes) {
  const bool binary = bytes.starts_with("bplist00");
  if (!binary && !looksLikeXML(bytes)) return parseText(bytes);
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return Failure{std::string("property list too large")};
  plist_t root = nullptr;
  const auto length = static_cast<uint32_t>(bytes.size());
  if (binary) plist_from_bin(bytes.data(), length, &root);
  else plist_from_xml(bytes.data(), length, &root);
  PlistHandle handle(root);
  if (!root) return Failure{std::string(binary ? "malformed binary property list" : "malformed XML property list")};
  auto value = convert(root, 0);
  if (!value) return Failure{std::string("unsupported property list content")};
  return std::move(*value);
}

Result<PlistValue, std::string> read(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return Failure{"cannot open " + file.string()};
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) return Failure{"cannot read " + file.string()};
  return parse(bytes);
}

std::optional<PlistValue::Dictionary> readDictionary(const std::filesystem::path& file) {
  auto result = read(file);
  if (!result) return std::nullopt;
  if (const auto* dictionary = result->dictionary()) return *dictionary;
  return std::nullopt;
}

}  // namespace corvale::PropertyList
