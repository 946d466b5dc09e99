#pragma once

#include "presenters/SidebarPresenter.h"

#include <QAbstractListModel>
#include <QPixmap>

namespace corvale {

// The sidebar's project rows, merged by id from each new presentation: rows move, appear and vanish one by one
// and keep their persistent indexes, so the selection survives a reorder.
class SidebarModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,  // the project id text
    CaptionRole,
    DotColourRole,  // a colour name, or invalid without a dot
    BadgeRole,      // the error count text, or invalid
    IconRole,       // the decoded icon as a QPixmap, or invalid for the placeholder
  };

  using QAbstractListModel::QAbstractListModel;

  void setRows(const std::vector<SidebarRowPresentation>& rows);
  std::optional<UUID> idAt(int row) const;
  int rowOf(const UUID& id) const;  // -1 when absent

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    SidebarRowPresentation presentation;
    QPixmap icon;
  };
  static QPixmap decodeIcon(const std::optional<Bytes>& data);
  std::vector<Row> m_rows;
};

}  // namespace corvale
