#pragma once

#include <QStyledItemDelegate>

namespace corvale {

// Draws one project row: the 24 pt icon with its phase dot, the name over the caption, and the error badge.
class SidebarRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace corvale
