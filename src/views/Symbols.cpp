/*
 * Renders named symbols from SVG resources into pixmaps and icons and puts them on labels, buttons
 * and actions. svgFor reads each resource once and fills in its colour placeholder; pixmap draws
 * that SVG at a size and pixel ratio and caches the result; icon collects pixmaps at four sizes
 * and two ratios. The set overloads store the requested symbol, colour and size as widget
 * properties and redraw only when one of them differs from the last call.
 */
#include "views/Symbols.h"

#include "presenters/SymbolTable.h"
#include "views/Colours.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace corvale::Symbols {
namespace {

// Builds the QString from the view's bytes and length, so the view need not end in a null
// character.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The SVG text with its colour placeholder filled in; empty for an unknown name or an unreadable resource.
QByteArray svgFor(std::string_view symbol, const QColor& colour) {
  // Raw SVG bytes per file name, filled on first use; an unreadable resource is stored as empty
  // and is not read again.
  static QHash<QString, QByteArray> sources;
  auto file = SymbolTable::fileFor(symbol);
  if (!file) return {};
  QString key = qtext(*file);
  auto it = sources.find(key);
  if (it == sources.end()) {
    QFile resource(":/symbols/" + key);
    QByteArray bytes = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    it = sources.insert(key, bytes);
  }
  QByteArray svg = it.value();
  // The alpha is left out here (HexRgb); pixmap applies it as painter opacity instead.
  return svg.replace("currentColor", colour.name(QColor::HexRgb).toUtf8());
}

}  // namespace

QPixmap pixmap(std::string_view symbol, std::string_view colourName, int size, qreal devicePixelRatio) {
  // The key holds the resolved ARGB colour, so two colour names for the same colour share an
  // entry. A failed draw returns before insert and is not cached.
  static QHash<QString, QPixmap> cache;
  QColor colour = Colours::colour(colourName);
  QString key = QStringLiteral("%1|%2|%3|%4").arg(qtext(symbol), colour.name(QColor::HexArgb)).arg(size).arg(devicePixelRatio);
  if (auto it = cache.find(key); it != cache.end()) return it.value();
  QByteArray svg = svgFor(symbol, colour);
  if (svg.isEmpty() || size <= 0) return {};
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  // These are physical pixels. Size 16 at ratio 2.0 gives a 32×32 pixmap, which
  // setDevicePixelRatio below makes draw at 16 logical points.
  int pixels = qRound(size * devicePixelRatio);
  QPixmap result(pixels, pixels);
  result.fill(Qt::transparent);
  {
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(colour.alphaF());
    renderer.render(&painter);
  }
  result.setDevicePixelRatio(devicePixelRatio);
  cache.insert(key, result);
  return result;
}

QIcon icon(std::string_view symbol, std::string_view colourName) {
  QIcon result;
  for (int size : {16, 24, 32, 48}) {
    QPixmap drawn = pixmap(symbol, colourName, size, 1.0);
    // If the 1x pixmap at any size is null, the whole icon is null, not partly filled.
    if (drawn.isNull()) return {};
    result.addPixmap(drawn);
    result.addPixmap(pixmap(symbol, colourName, size, 2.0));
  }
  return result;
}

namespace {
template <class W>
bool changed(W* widget, std::string_view symbol, std::string_view colourName, int size) {
  QString name = qtext(symbol), colour = qtext(colourName);
  // isValid keeps the first call redrawing even when the name and colour are empty and the size is
  // 0. Those values would otherwise equal an unset property's empty string and 0.
  if (widget->property("symbolName").toString() == name && widget->property("colourName").toString() == colour &&
      widget->property("symbolSize").toInt() == size && widget->property("symbolName").isValid())
    return false;
  widget->setProperty("symbolName", name);
  widget->setProperty("colourName", colour);
  widget->setProperty("symbolSize", size);
  return true;
}
}  // namespace

void set(QLabel* label, std::string_view symbol, std::string_view colourName, int size) {
  if (!changed(label, symbol, colourName, size)) return;
  label->setPixmap(pixmap(symbol, colourName, size, label->devicePixelRatioF()));
}

void set(QAbstractButton* button, std::string_view symbol, std::string_view colourName, int size) {
  if (!changed(button, symbol, colourName, size)) return;
  button->setIcon(icon(symbol, colourName));
  button->setIconSize(QSize(size, size));
}

void set(QAction* action, std::string_view symbol, std::string_view colourName) {
  // Actions have no size of their own, so 0 stands in the property and only the name and colour
  // decide a redraw.
  if (!changed(action, symbol, colourName, 0)) return;
  action->setIcon(icon(symbol, colourName));
}

}  // namespace corvale::Symbols
