/*
 * Paints each sidebar row by hand over the style's item background. It draws a 24-pixel rounded
 * icon or placeholder, an optional status dot on the icon's corner and an optional red count badge
 * at the right. Then it draws the name above a smaller caption, both elided to fit. sizeHint sizes
 * the row from the same two font heights.
 */
#include "views/SidebarRowDelegate.h"

#include "presenters/SidebarPresenter.h"
#include "views/Colours.h"
#include "views/SidebarModel.h"
#include "views/Symbols.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace corvale {
namespace {

constexpr int kIcon = 24;
constexpr int kSpacing = 8;
constexpr int kMargin = 8;

QFont captionFont(const QFont& base) {
  QFont font = base;
  // Caption text at 85% of the row font, e.g. 13 pt becomes 11.05 pt.
  font.setPointSizeF(base.pointSizeF() * 0.85);
  return font;
}

}  // namespace

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  QFontMetrics name(option.font), caption(captionFont(option.font));
  int text = name.height() + 1 + caption.height();
  // The height is the taller of icon and text plus 10 pixels, e.g. name 16 + 1 + caption 13 = 30,
  // which gives 40.
  return QSize(150, std::max(kIcon, text) + 2 * 2 + 6);
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // Text and icon are cleared so the style draws only the selection and hover panel.
  background.text.clear();
  background.icon = QIcon();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QRect row = option.rect.adjusted(kMargin, 0, -kMargin, 0);
  QRect icon(row.left(), row.center().y() - kIcon / 2 + 1, kIcon, kIcon);

  QPainterPath rounded;
  rounded.addRoundedRect(icon, 5, 5);
  QVariant image = index.data(SidebarModel::IconRole);
  // A decoded icon is clipped to the rounded square; without one, the square gets a 10% tint and a
  // 14-pixel placeholder symbol at the device pixel ratio.
  if (image.isValid()) {
    painter->save();
    painter->setClipPath(rounded);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(icon, image.value<QPixmap>());
    painter->restore();
  } else {
    QColor fill = option.palette.color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    painter->fillPath(rounded, fill);
    QPixmap symbol = Symbols::pixmap(SidebarPresenter::placeholderSymbol, "secondary", 14, painter->device()->devicePixelRatioF());
    // icon.center() rounds down, e.g. a 24-pixel rect from x=0 centres at 11, so -7 +1 puts the
    // symbol at 5 to 18, five pixels from each side.
    painter->drawPixmap(icon.center() - QPoint(7, 7) + QPoint(1, 1), symbol);
  }

  QVariant dot = index.data(SidebarModel::DotColourRole);
  if (dot.isValid()) {
    // The 10-pixel dot overhangs the icon's bottom-right corner by 2 pixels, e.g. an icon from 0
    // to 24 puts it at 16 to 26; the window-coloured ring sets it off from the icon.
    QRectF circle(icon.right() + 1 - 10 + 2, icon.bottom() + 1 - 10 + 2, 10, 10);
    painter->setBrush(Colours::colour(dot.toString().toStdString(), option.palette));
    painter->setPen(QPen(option.palette.color(QPalette::Window), 1.5));
    painter->drawEllipse(circle);
  }

  int textLeft = icon.right() + 1 + kSpacing;
  int textRight = row.right();
  QVariant badge = index.data(SidebarModel::BadgeRole);
  if (badge.isValid()) {
    QFont font = captionFont(option.font);
    // The badge font is 80% of the row font, replacing the caption's 85%.
    font.setPointSizeF(option.font.pointSizeF() * 0.8);
    QFontMetrics metrics(font);
    QString count = badge.toString();
    // The capsule is the count's width plus 5 pixels each side and its height plus 1 each side,
    // right-aligned in the row, with half-height radii for round ends.
    int width = metrics.horizontalAdvance(count) + 2 * 5;
    int height = metrics.height() + 2 * 1;
    QRect capsule(row.right() - width + 1, row.center().y() - height / 2 + 1, width, height);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Colours::colour("red", option.palette));
    painter->drawRoundedRect(capsule, height / 2.0, height / 2.0);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(capsule, Qt::AlignCenter, count);
    // The name and caption then stop one spacing short of the badge.
    textRight = capsule.left() - kSpacing;
  }

  bool selected = option.state & QStyle::State_Selected;
  // The text colour follows whether the window is active and whether the row is selected; the
  // caption uses it at 60% opacity.
  QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  QColor secondary = text;
  secondary.setAlphaF(0.6f);

  QFontMetrics nameMetrics(option.font);
  QFont caption = captionFont(option.font);
  QFontMetrics captionMetrics(caption);
  int textHeight = nameMetrics.height() + 1 + captionMetrics.height();
  int top = row.center().y() - textHeight / 2 + 1;
  // Clamped at zero, so a row narrower than the icon and badge gives an empty text rect.
  int width = std::max(0, textRight - textLeft);
  painter->setFont(option.font);
  painter->setPen(text);
  painter->drawText(QRect(textLeft, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
  painter->setFont(caption);
  painter->setPen(secondary);
  // The caption is elided in the middle, keeping both of its ends.
  painter->drawText(QRect(textLeft, top + nameMetrics.height() + 1, width, captionMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    captionMetrics.elidedText(index.data(SidebarModel::CaptionRole).toString(), Qt::ElideMiddle, width));
  painter->restore();
}

}  // namespace corvale
