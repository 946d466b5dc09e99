/*
 * Maps symbol names to SVG file names through a fixed table of 53 pairs, which fileFor searches
 * and names lists. Several names share one file, such as "circle" variants with and without
 * ".fill", so the map is many-to-one and cannot be reversed by file. Lookup is a linear scan in
 * table order. Adding an entry means raising the 53 in the array type, or the initialiser no
 * longer fits.
 */
#include "presenters/SymbolTable.h"

#include <array>
#include <utility>

namespace corvale::SymbolTable {
namespace {

// Lucide draws outlines only, so a ".fill" name and its outline share one drawing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 53> kTable{{
    {"app.dashed", "square-dashed.svg"},
    {"arrow.clockwise", "rotate-cw.svg"},
    {"arrow.counterclockwise", "rotate-ccw.svg"},
    {"arrow.down.circle", "circle-arrow-down.svg"},
    {"arrow.down.circle.fill", "circle-arrow-down.svg"},
    {"arrow.triangle.2.circlepath", "refresh-cw.svg"},
    {"arrow.up.forward.app", "square-arrow-out-up-right.svg"},
    {"bolt.trianglebadge.exclamationmark", "zap.svg"},
    {"checkmark", "check.svg"},
    {"checkmark.circle.fill", "circle-check.svg"},
    {"checkmark.seal", "badge-check.svg"},
    {"chevron.down", "chevron-down.svg"},
    {"chevron.right", "chevron-right.svg"},
    {"chevron.up.chevron.down", "chevrons-up-down.svg"},
    {"circle", "circle.svg"},
    {"circle.dotted", "circle-dashed.svg"},
    {"doc.on.doc", "copy.svg"},
    {"exclamationmark.triangle.fill", "triangle-alert.svg"},
    {"externaldrive.badge.minus", "hard-drive.svg"},
    {"folder.badge.minus", "folder-minus.svg"},
    {"hammer.fill", "hammer.svg"},
    {"info.circle", "info.svg"},
    {"internaldrive", "hard-drive.svg"},
    {"iphone", "smartphone.svg"},
    {"line.3.horizontal.decrease.circle", "list-filter.svg"},
    {"list.bullet.rectangle", "list.svg"},
    {"macbook", "laptop.svg"},
    {"macwindow", "app-window.svg"},
    {"memorychip", "memory-stick.svg"},
    {"minus", "minus.svg"},
    {"number", "hash.svg"},
    {"paintbrush", "paintbrush.svg"},
    {"play.circle.fill", "circle-play.svg"},
    {"play.fill", "play.svg"},
    {"plus", "plus.svg"},
    {"plus.rectangle.on.folder", "folder-plus.svg"},
    {"power", "power.svg"},
    {"shippingbox", "package.svg"},
    {"shippingbox.fill", "package.svg"},
    {"square.and.arrow.up", "share.svg"},
    {"square.stack.3d.up", "layers.svg"},
    {"stop.circle", "circle-stop.svg"},
    {"stop.circle.fill", "circle-stop.svg"},
    {"stop.fill", "square.svg"},
    {"terminal", "terminal.svg"},
    {"trash", "trash-2.svg"},
    {"wrench.and.screwdriver", "wrench.svg"},
    {"xmark.circle", "circle-x.svg"},
    {"xmark.circle.fill", "circle-x.svg"},
    {"xmark.octagon.fill", "octagon-x.svg"},
    {"1.circle", "circle-1.svg"},
    {"2.circle", "circle-2.svg"},
    {"3.circle", "circle-3.svg"},
}};

}  // namespace

// Compares each name in table order by exact, case-sensitive equality, so "hammer.fill" gives
// "hammer.svg", while "Hammer.fill" or "hammer" gives nothing. If a name appeared twice, only its
// first pair would ever be returned.
std::optional<std::string_view> fileFor(std::string_view symbolName) {
  // The returned view points at a string literal in the constexpr table, which has static storage,
  // so callers may keep it for the whole run.
  for (const auto& [name, file] : kTable)
    if (name == symbolName) return file;
  // Reached only after all 53 pairs failed to match.
  return std::nullopt;
}

// Returns names in table order, not sorted, so the digit-led names come last. Each call builds a
// fresh vector.
std::vector<std::string_view> names() {
  std::vector<std::string_view> result;
  // Reserving the table size up front means the 53 push_backs never reallocate.
  result.reserve(kTable.size());
  for (const auto& [name, file] : kTable) result.push_back(name);
  return result;
}

}  // namespace corvale::SymbolTable
