/*
 * Parses property lists into PlistValue trees. parse tells the format from the bytes: a "bplist00"
 * prefix means binary, XML-looking text means XML, and anything else goes to parseText. Binary
 * input is first vetted by BinaryCheck and XML by xmlNestingWithinLimit; only then does libplist
 * build a tree, which a PlistHandle owns and convert copies recursively, refusing depth beyond
 * 512. read loads a whole file into memory and hands it to parse, and readDictionary keeps the
 * result only when the root is a dictionary.
 */
#include "support/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvale::PropertyList {

namespace {

// Lets unique_ptr free the libplist tree on every return path.
struct PlistDeleter {
  void operator()(void* node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// libplist's parsers recurse freely; our conversion stops at a depth no real file reaches.
constexpr int maxDepth = 512;

// Nothing for a PLIST_NONE node or one nested too deeply; any failing child fails the whole
// conversion.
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
      // UIDs and unsigned integers are read through different getters, but both end up as int64;
      // values above INT64_MAX come back negative.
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
      // The length is passed along, so the text is copied with that many bytes rather than
      // stopping at a NUL.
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
      // Example: 10 seconds and 500000 microseconds give 10.5.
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
        // A null item marks the end of the dictionary; a key may still have been set by then and
        // is freed.
        plist_dict_next_item(node, iterator, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        auto element = convert(item, depth + 1);
        ok = element.has_value();
        // An entry with a null key is dropped; when a key repeats, the later value replaces the
        // earlier one.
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

// libplist parses by recursion, aborts on a dictionary key holding a NUL byte (an assertion, kept in release
// builds) and expands an object once for every reference to it. So a binary list is walked here first, without
// recursion, and anything libplist can't take safely is refused before it sees the bytes.
class BinaryCheck {
 public:
  explicit BinaryCheck(std::string_view bytes) : m_bytes(bytes) {}

  // Nothing when libplist may parse the bytes; otherwise why not.
  std::optional<std::string> problem() {
    constexpr std::size_t headerSize = 8;
    constexpr std::size_t trailerSize = 32;
    // The smallest input that can be accepted is the 8-byte "bplist00" header plus the 32-byte
    // trailer.
    if (m_bytes.size() < headerSize + trailerSize) return "malformed binary property list";
    const std::size_t trailer = m_bytes.size() - trailerSize;
    // Trailer layout: bytes 6 and 7 give the offset and reference widths, followed by three 8-byte
    // big-endian numbers: the object count, the top object and the offset table position.
    m_offsetSize = byte(trailer + 6);
    m_refSize = byte(trailer + 7);
    const auto objects = unsignedAt(trailer + 8, 8);
    const auto top = unsignedAt(trailer + 16, 8);
    const auto table = unsignedAt(trailer + 24, 8);
    // The last test makes the offset table fit before the trailer: with the trailer at 100, the
    // table at 60 and 2-byte offsets, at most 20 objects are allowed.
    if (!objects || !top || !table || m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
        *objects == 0 || *top >= *objects || *table < headerSize || *table > trailer ||
        *objects > (trailer - *table) / m_offsetSize)
      return "malformed binary property list";
    m_objects = *objects;
    m_table = static_cast<std::size_t>(*table);
    // Each object gets one cached verdict on whether it can serve as a dictionary key.
    m_keyChecked.assign(static_cast<std::size_t>(m_objects), KeyCheck::unknown);

    struct Pending {
      std::uint64_t object;
      int depth;
    };
    // Uses an explicit stack instead of recursion. `expanded` counts every reference, so an object
    // referenced twice counts twice, just as libplist copies it twice: an array of 1000 references
    // to one array of 1000 items counts 1 + 1000 + 1000 × 1000, which exceeds the limit.
    std::vector<Pending> pending{{*top, 0}};
    std::uint64_t expanded = 1;
    while (!pending.empty()) {
      const auto [object, depth] = pending.back();
      pending.pop_back();
      // Uses the same depth limit as convert.
      if (depth > maxDepth) return "property list nested too deeply";
      auto children = containerChildren(object);
      if (!children) return "malformed binary property list";
      expanded += children->size();
      if (expanded > maxExpandedObjects) return "property list too large once expanded";
      for (const auto& [child, mustBeKey] : *children) {
        if (mustBeKey && !isKeyWithoutNul(child)) return "binary property list with an unusable dictionary key";
        pending.push_back({child, depth + 1});
      }
    }
    return std::nullopt;
  }

 private:
  // Far beyond any Info.plist or entitlements file, small enough that libplist's expansion stays quick.
  static constexpr std::uint64_t maxExpandedObjects = 1'000'000;

  unsigned byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }

  std::optional<std::uint64_t> unsignedAt(std::size_t at, std::size_t size) const {
    // The bounds are tested by subtraction, so at + size cannot overflow.
    if (at > m_bytes.size() || size > m_bytes.size() - at) return std::nullopt;
    std::uint64_t value = 0;
    // Reads a big-endian value: the bytes 01 02 give 258.
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | byte(at + i);
    return value;
  }

  std::optional<std::size_t> offsetOf(std::uint64_t object) const {
    if (object >= m_objects) return std::nullopt;
    auto offset = unsignedAt(m_table + static_cast<std::size_t>(object) * m_offsetSize, m_offsetSize);
    // A valid offset lies after the header and before the offset table.
    if (!offset || *offset < 8 || *offset >= m_table) return std::nullopt;
    return static_cast<std::size_t>(*offset);
  }

  // The count in an object's marker (its low four bits, or the integer after it) and where its content begins.
  std::optional<std::pair<std::uint64_t, std::size_t>> countAndContent(std::size_t offset) const {
    // Example: marker 0xA3 is an array of 3 whose references start at offset + 1. A low nibble of
    // 0xF means the count follows as an integer object 0x1n holding 2^n bytes.
    const unsigned low = byte(offset) & 0x0F;
    if (low != 0x0F) return std::pair<std::uint64_t, std::size_t>{low, offset + 1};
    if (offset + 1 >= m_bytes.size() || (byte(offset + 1) & 0xF0) != 0x10) return std::nullopt;
    const std::size_t size = std::size_t{1} << (byte(offset + 1) & 0x0F);
    auto count = unsignedAt(offset + 2, size);
    // Counts wider than 8 bytes are refused.
    if (!count || size > 8) return std::nullopt;
    return std::pair<std::uint64_t, std::size_t>{*count, offset + 2 + size};
  }

  // The objects a container refers to, each marked when it is a dictionary key; none for any other object.
  std::optional<std::vector<std::pair<std::uint64_t, bool>>> containerChildren(std::uint64_t object) const {
    auto offset = offsetOf(object);
    if (!offset) return std::nullopt;
    const unsigned type = byte(*offset) >> 4;
    std::vector<std::pair<std::uint64_t, bool>> children;
    // 0xA, 0xC and 0xD are array, set and dictionary; every other object has no children.
    if (type != 0xA && type != 0xC && type != 0xD) return children;
    auto counted = countAndContent(*offset);
    if (!counted) return std::nullopt;
    const auto [count, content] = *counted;
    // A dictionary stores `count` key references followed by `count` value references, so count 2
    // means 4 references, of which the first 2 are keys.
    const std::uint64_t refs = type == 0xD ? count * 2 : count;
    // All references must fit before the offset table.
    if (content > m_table || refs > (m_table - content) / m_refSize) return std::nullopt;
    for (std::uint64_t i = 0; i < refs; ++i) {
      auto child = unsignedAt(content + static_cast<std::size_t>(i) * m_refSize, m_refSize);
      if (!child || *child >= m_objects) return std::nullopt;
      children.emplace_back(*child, type == 0xD && i < count);
    }
    return children;
  }

  // An ASCII or UTF-16 string without a NUL character. Each object is looked at once, however often it is a key.
  bool isKeyWithoutNul(std::uint64_t object) {
    // The verdict is computed once and then reused, however many dictionaries use this object as a
    // key.
    auto& checked = m_keyChecked[static_cast<std::size_t>(object)];
    if (checked == KeyCheck::unknown) checked = keyWithoutNul(object) ? KeyCheck::usable : KeyCheck::unusable;
    return checked == KeyCheck::usable;
  }

  bool keyWithoutNul(std::uint64_t object) const {
    auto offset = offsetOf(object);
    if (!offset) return false;
    const unsigned type = byte(*offset) >> 4;
    // Only ASCII (0x5) and big-endian UTF-16 (0x6) strings are accepted as keys.
    if (type != 0x5 && type != 0x6) return false;
    auto counted = countAndContent(*offset);
    if (!counted) return false;
    const auto [count, content] = *counted;
    // A UTF-16 count is in characters, each taking 2 bytes.
    const std::size_t unit = type == 0x6 ? 2 : 1;
    if (content > m_table || count > (m_table - content) / unit) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      if (type == 0x5 && byte(content + i) == 0) return false;
      // In UTF-16, a NUL is a unit whose two bytes are both zero.
      if (type == 0x6 && byte(content + 2 * i) == 0 && byte(content + 2 * i + 1) == 0) return false;
    }
    return true;
  }

  enum class KeyCheck : std::uint8_t { unknown, usable, unusable };

  std::string_view m_bytes;
  std::vector<KeyCheck> m_keyChecked;
  std::size_t m_offsetSize = 0;
  std::size_t m_refSize = 0;
  std::uint64_t m_objects = 0;
  std::size_t m_table = 0;
};

// libplist's XML reader recurses once per element; nesting deeper than any real file is refused before it runs.
bool xmlNestingWithinLimit(std::string_view bytes) {
  int depth = 0;
  // Counts open elements roughly without parsing XML: each opening tag adds one and each closing
  // tag removes one.
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at)) {
    auto skipTo = [&](std::string_view end) {
      const auto found = bytes.find(end, at + 1);
      at = found == std::string_view::npos ? bytes.size() : found + end.size();
    };
    const std::string_view rest = bytes.substr(at);
    // Comments, CDATA sections, processing instructions and declarations leave the depth
    // unchanged; an unclosed one ends the scan.
    if (rest.starts_with("<!--")) {
      skipTo("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipTo("]]>");
    } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
      skipTo(">");
    } else if (rest.starts_with("</")) {
      --depth;
      skipTo(">");
    } else {
      const auto close = bytes.find('>', at + 1);
      // A self-closing tag such as "<true/>" nests nothing.
      const bool selfClosing = close != std::string_view::npos && bytes[close - 1] == '/';
      // 513 nested opening tags fail here, while 512 pass.
      if (!selfClosing && ++depth > maxDepth) return false;
      at = close == std::string_view::npos ? bytes.size() : close + 1;
    }
  }
  return true;
}

bool looksLikeXML(std::string_view bytes) {
  // Skips a UTF-8 byte order mark and then any leading whitespace before looking for an XML start.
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
  // Input that is neither binary nor XML skips every check below and goes straight to parseText.
  if (!binary && !looksLikeXML(bytes)) return parseText(bytes);
  // libplist takes a 32-bit length, so anything longer is refused instead of being truncated.
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return Failure{std::string("property list too large")};
  if (binary) {
    if (auto problem = BinaryCheck(bytes).problem()) return Failure{std::move(*problem)};
  } else if (!xmlNestingWithinLimit(bytes)) {
    return Failure{std::string("property list nested too deeply")};
  }
  plist_t root = nullptr;
  const auto length = static_cast<uint32_t>(bytes.size());
  if (binary) plist_from_bin(bytes.data(), length, &root);
  else plist_from_xml(bytes.data(), length, &root);
  // The handle takes ownership straight after parsing, so every later return frees the tree.
  PlistHandle handle(root);
  if (!root) return Failure{std::string(binary ? "malformed binary property list" : "malformed XML property list")};
  auto value = convert(root, 0);
  // Reached when convert meets a node it cannot map or nesting too deep.
  if (!value) return Failure{std::string("unsupported property list content")};
  return std::move(*value);
}

Result<PlistValue, std::string> read(const std::filesystem::path& file) {
  // Opens in binary mode so the bytes, binary lists included, arrive unchanged.
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return Failure{"cannot open " + file.string()};
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  // bad() separates a real read error from simply reaching the end of the file.
  if (stream.bad()) return Failure{"cannot read " + file.string()};
  return parse(bytes);
}

std::optional<PlistValue::Dictionary> readDictionary(const std::filesystem::path& file) {
  auto result = read(file);
  if (!result) return std::nullopt;
  // Parse failures and non-dictionary roots both give nothing; a dictionary root comes back as a
  // copy.
  if (const auto* dictionary = result->dictionary()) return *dictionary;
  return std::nullopt;
}

}  // namespace corvale::PropertyList
