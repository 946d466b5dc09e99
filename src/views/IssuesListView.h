#pragma once

#include "presenters/IssuesListPresenter.h"
#include "views/ProjectStore.h"

#include <QAbstractListModel>
#include <QWidget>
#include <vector>

class QLabel;
class QListView;
class QStackedLayout;

namespace corvale {

// The issues as list rows, appended as they arrive; reset only when the list starts over.
class IssuesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { MessageRole = Qt::UserRole + 1, LocationRole, SymbolRole, ColourRole };

  explicit IssuesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void update(const IssueList& issues);
  const IssuesListPresenter::Row& row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<IssuesListPresenter::Row> m_rows;
};

// The project's diagnostics in arrival order; a click opens the issue in Xcode.
class IssuesListView : public QWidget {
  Q_OBJECT

 public:
  explicit IssuesListView(ProjectStore store, QWidget* parent = nullptr);

  QListView* list() const { return m_list; }

  // A message as its row draws it: wrapped to `width`, at most three lines, the third cut with an ellipsis when
  // the text goes on.
  static QStringList messageLines(const QString& message, const QFont& font, int width);

 private:
  void render(const IssueList& issues, const std::optional<IssuesListPresenter::Placeholder>& placeholder);

  ProjectStore m_store;
  IssuesModel* m_model;
  QListView* m_list;
  QWidget* m_placeholder;
  QLabel* m_placeholderSymbol;
  QLabel* m_placeholderTitle;
  QLabel* m_placeholderDescription;
  QStackedLayout* m_stack;
};

}  // namespace corvale
