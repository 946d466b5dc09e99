/*
 * Keeps the sidebar rows and merges each new list into them by id in three passes: removals, one
 * reorder of the rows that stay, then insertions and in-place updates. Each row keeps its decoded
 * icon alongside the presentation, and the icon is decoded again only when its bytes change.
 */
#include "views/SidebarModel.h"

#include <QImage>
#include <algorithm>
#include <map>
#include <set>

namespace corvale {

QPixmap SidebarModel::decodeIcon(const std::optional<Bytes>& data) {
  // No bytes, or bytes QImage cannot read, give a null pixmap, which data() reports as an invalid
  // IconRole.
  if (!data || data->empty()) return {};
  QImage image = QImage::fromData(data->data(), static_cast<int>(data->size()));
  if (image.isNull()) return {};
  // Twice the 24 pt frame, for high-density screens.
  return QPixmap::fromImage(image.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void SidebarModel::setRows(const std::vector<SidebarRowPresentation>& rows) {
  std::set<UUID> wanted;
  for (const auto& row : rows) wanted.insert(row.id);

  // Walking backwards keeps the indexes still to visit valid after each erase.
  for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0; --i) {
    if (wanted.count(m_rows[static_cast<std::size_t>(i)].presentation.id)) continue;
    beginRemoveRows({}, i, i);
    m_rows.erase(m_rows.begin() + i);
    endRemoveRows();
  }

  // Rows that stay take the new relative order in one layout change.
  std::map<UUID, std::size_t> target;
  for (std::size_t i = 0; i < rows.size(); ++i) target[rows[i].id] = i;
  auto byTarget = [&](const Row& a, const Row& b) { return target[a.presentation.id] < target[b.presentation.id]; };
  // E.g. kept rows A, B, C with new order C, A, B: the targets are C=0, A=1, B=2, so the sort
  // yields C, A, B.
  if (!std::is_sorted(m_rows.begin(), m_rows.end(), byTarget)) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<UUID> before;
    for (const auto& row : m_rows) before.push_back(row.presentation.id);
    std::stable_sort(m_rows.begin(), m_rows.end(), byTarget);
    // Each persistent index moves from its old row to the new row of the id recorded in before, so
    // a selection follows its project.
    QModelIndexList from = persistentIndexList(), to;
    for (const QModelIndex& index : from) to.append(this->index(rowOf(before[static_cast<std::size_t>(index.row())]), 0));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

  // After the passes above, the kept rows are in the new list's order, so a mismatch at i means
  // rows[i] is new. E.g. with A, C kept and A, B, C wanted, B is inserted at 1 and C then matches
  // at 2.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int at = static_cast<int>(i);
    if (i >= m_rows.size() || m_rows[i].presentation.id != rows[i].id) {
      beginInsertRows({}, at, at);
      m_rows.insert(m_rows.begin() + at, Row{rows[i], decodeIcon(rows[i].iconImageData)});
      endInsertRows();
      continue;
    }
    Row& row = m_rows[i];
    // Equal presentations emit nothing; any other change emits one dataChanged for that row.
    if (row.presentation == rows[i]) continue;
    if (row.presentation.iconImageData != rows[i].iconImageData) row.icon = decodeIcon(rows[i].iconImageData);
    row.presentation = rows[i];
    emit dataChanged(index(at, 0), index(at, 0));
  }
}

std::optional<UUID> SidebarModel::idAt(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::nullopt;
  return m_rows[static_cast<std::size_t>(row)].presentation.id;
}

int SidebarModel::rowOf(const UUID& id) const {
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].presentation.id == id) return static_cast<int>(i);
  return -1;
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
  // A flat list: no index has children.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
  // Absent optional fields below give an invalid variant, which the delegate tests with isValid.
  if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  const auto& p = row.presentation;
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(p.name);
    case IdRole: return QString::fromStdString(p.id.uuidString());
    case CaptionRole: return QString::fromStdString(p.caption);
    case DotColourRole: return p.dotColour ? QVariant(QString::fromStdString(*p.dotColour)) : QVariant();
    case BadgeRole: return p.badge ? QVariant(QString::fromStdString(*p.badge)) : QVariant();
    case IconRole: return row.icon.isNull() ? QVariant() : QVariant(row.icon);
    default: return {};
  }
}

}  // namespace corvale
