#pragma once

// The symbol names presenters hand to views, each mapped to one vendored SVG (src/views/symbols, Lucide, ISC).
// Presenters speak in the platform's symbol names ("hammer.fill"); views look the file up here and draw it with
// views/Symbols. Add a name here, with its SVG, before a presenter uses it: the views tests check that every
// name resolves and renders.

#include <optional>
#include <string_view>
#include <vector>

namespace corvale::SymbolTable {

// The SVG file (without folder) drawn for a symbol name; none for a name the table does not know.
std::optional<std::string_view> fileFor(std::string_view symbolName);
// Every symbol name the table knows, in table order.
std::vector<std::string_view> names();

}  // namespace corvale::SymbolTable
