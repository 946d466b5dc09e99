/*
 * Shows a project's issues either as a placeholder panel or as a list, switched by a stacked
 * layout. IssuesModel holds one presenter row per issue. It appends issues that follow an
 * unchanged prefix of ids and resets on any other change. The delegate both sizes and paints each
 * row through RowLayout and messageLines, so a row's height matches what it draws: wrapped message
 * lines, then an optional location caption in a smaller fixed-pitch font. The view watches a small
 * slice of store state, renders from the full state when the slice changes, and sends IssueTapped
 * with the id of a clicked row.
 */
#include "views/IssuesListView.h"

#include "views/Binding.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Pixel sizes: the symbol's square side, the horizontal margin and the gap between symbol and
// text, and each row's top and bottom margin.
constexpr int symbolSize = 16;
constexpr int spacing = 8;
constexpr int padding = 4;

// The caption uses the system fixed-pitch font at 85% of the row font's point size.
QFont captionFont(const QFont& base) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(base.pointSizeF() * 0.85);
  return font;
}

int lineHeight(const QFont& font) { return QFontMetrics(font).lineSpacing(); }

// Where a row's symbol and text go. Sizing and painting both take the message's width from here, so a row is
// laid out at the width it is painted at.
struct RowLayout {
  QRect content;  // inside the margins
  int textLeft;
  int textWidth;

  // Example: a row 300 px wide at x = 0 has content from x = 8 with width 284. Then textLeft = 8 +
  // 16 + 8 = 32 and textWidth = 292 − 32 = 260. The width is never below 10, even in very narrow
  // rows.
  explicit RowLayout(const QRect& row) : content(row.adjusted(spacing, padding, -spacing, -padding)) {
    textLeft = content.left() + symbolSize + spacing;
    textWidth = std::max(10, content.left() + content.width() - textLeft);
  }
};

class IssueDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The item's text and icon are cleared, so the style draws only the background and its hover
    // or pressed state. The focus flag is dropped, so no focus frame is drawn. The symbol and text
    // are painted by hand below.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.state &= ~QStyle::State_HasFocus;
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const RowLayout row(option.rect);
    const QRect& rect = row.content;
    std::string symbol = index.data(IssuesModel::SymbolRole).toString().toStdString();
    std::string colour = index.data(IssuesModel::ColourRole).toString().toStdString();
    // The symbol sits at the content's top-left, 1 px down. The device pixel ratio keeps it sharp
    // on high-density screens.
    painter->drawPixmap(rect.left(), rect.top() + 1, Symbols::pixmap(symbol, colour, symbolSize, painter->device()->devicePixelRatioF()));

    const int textLeft = row.textLeft, width = row.textWidth;
    QStringList lines = IssuesListView::messageLines(index.data(IssuesModel::MessageRole).toString(), option.font, width);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    // Message lines stack from the content top, each one font line-spacing tall, the same height
    // that sizeHint counts.
    int y = rect.top();
    for (const auto& line : lines) {
      painter->drawText(QRect(textLeft, y, width, lineHeight(option.font)), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lineHeight(option.font);
    }
    QString location = index.data(IssuesModel::LocationRole).toString();
    if (!location.isEmpty()) {
      QFont caption = captionFont(option.font);
      painter->setFont(caption);
      painter->setPen(Colours::colour("secondary", option.palette));
      // The location goes 2 px below the last message line. It is elided in the middle, so both
      // its start and its end stay visible.
      painter->drawText(QRect(textLeft, y + 2, width, QFontMetrics(caption).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(caption).elidedText(location, Qt::ElideMiddle, width));
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Until the view gives the item a rect, a width of 400 is assumed for the wrap.
    int width = option.rect.width() > 0 ? option.rect.width() : 400;
    QStringList lines = IssuesListView::messageLines(index.data(IssuesModel::MessageRole).toString(), option.font,
                                                     RowLayout(QRect(0, 0, width, 0)).textWidth);
    int height = static_cast<int>(lines.size()) * lineHeight(option.font);
    if (!index.data(IssuesModel::LocationRole).toString().isEmpty())
      height += 2 + QFontMetrics(captionFont(option.font)).lineSpacing();
    // Example: two message lines at 17 px plus a 14 px caption give 34 + 2 + 14 = 50, plus 2 × 4
    // padding = 58. A row is never shorter than the symbol plus padding.
    return {width, std::max(height, symbolSize) + 2 * padding};
  }
};

}  // namespace

QStringList IssuesListView::messageLines(const QString& message, const QFont& font, int width) {
  // The message's own line breaks become the layout's forced ones.
  QString text = lineBreaksAs(message, QChar::LineSeparator);
  // This strips trailing whitespace, including the separator that ended a forced line.
  auto withoutLineEnd = [](QString line) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    return line;
  };

  QStringList lines;
  QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  QTextOption option;
  // A long word with no break opportunity is still split, anywhere if it must be.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With a limit of N, the first N − 1 lines are taken as the layout wrapped them. Line N is
    // built below from the rest of the text.
    if (lines.size() < IssuesListPresenter::messageLineLimit - 1) {
      lines.push_back(withoutLineEnd(text.mid(line.textStart(), line.textLength())));
      continue;
    }
    // The last line takes what fits of the rest of its paragraph, and an ellipsis when any text goes on.
    QString rest = text.mid(line.textStart());
    qsizetype end = rest.indexOf(QChar::LineSeparator);
    QString paragraph = withoutLineEnd(end < 0 ? rest : rest.left(end));
    // `more` is true only when another paragraph with non-blank text follows. A last paragraph
    // that is itself too long gets its ellipsis from elidedText alone.
    bool more = end >= 0 && !rest.mid(end + 1).trimmed().isEmpty();
    QString last = metrics.elidedText(paragraph, Qt::ElideRight, width);
    // If the paragraph fits but more text follows, a trailing ellipsis is appended and the line is
    // elided again, so the cut stays visible.
    if (more && last == paragraph) last = metrics.elidedText(paragraph + QChar(0x2026), Qt::ElideRight, width);
    lines.push_back(last);
    break;
  }
  layout.endLayout();
  // There is always at least one line, so a row never measures zero message lines.
  if (lines.empty()) lines.push_back({});
  return lines;
}

void IssuesModel::update(const IssueList& issues) {
  std::size_t kept = 0;
  while (kept < m_rows.size() && kept < issues.size() && m_rows[kept].id == issues[kept].id) ++kept;
  // Example: old [a,b,c] and new [a,b,c,d] give kept = 3, so row 3 is inserted. Old [a,b,c] and
  // new [a,b] give kept = 2 < 3, so the model resets. Any shrink or change of id resets.
  if (kept < m_rows.size()) {
    // The list started over (a new build, Clear Log & Issues): nothing of the old rows survives.
    beginResetModel();
    m_rows.clear();
    for (const auto& issue : issues) m_rows.push_back(IssuesListPresenter::row(issue));
    endResetModel();
    return;
  }
  // Same ids in the same count means nothing is emitted. Existing rows are never refreshed in
  // place, even if an issue's other fields differ.
  if (kept == issues.size()) return;
  // Only the new tail is announced, so the view keeps its scroll position and the layout of the
  // rows it already has.
  beginInsertRows({}, static_cast<int>(kept), static_cast<int>(issues.size()) - 1);
  for (std::size_t i = kept; i < issues.size(); ++i) m_rows.push_back(IssuesListPresenter::row(issues[i]));
  endInsertRows();
}

int IssuesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant IssuesModel::data(const QModelIndex& index, int role) const {
  // A row outside the range, or an invalid index, yields an empty variant for every role.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    // DisplayRole and MessageRole return the same message text.
    case MessageRole: return qtext(row.message);
    case LocationRole: return row.location ? qtext(*row.location) : QString();
    case SymbolRole: return qtext(row.mark.symbol);
    case ColourRole: return qtext(row.mark.colour);
    // An empty tooltip returns a null variant, so no tooltip appears for that row.
    case Qt::ToolTipRole: return row.tooltip.empty() ? QVariant() : QVariant(qtext(row.tooltip));
    default: return {};
  }
}

IssuesListView::IssuesListView(ProjectStore store, QWidget* parent) : QWidget(parent), m_store(std::move(store)) {
  setObjectName("issuesListView");
  m_stack = new QStackedLayout(this);

  // The placeholder is the stack's first page and the list is its second. render picks one page by
  // widget, not by index.
  m_placeholder = new QWidget;
  m_placeholder->setObjectName("issuesPlaceholder");
  auto* column = new QVBoxLayout(m_placeholder);
  column->addStretch();
  m_placeholderSymbol = new QLabel;
  m_placeholderSymbol->setAlignment(Qt::AlignCenter);
  m_placeholderTitle = new QLabel;
  m_placeholderTitle->setObjectName("issuesPlaceholderTitle");
  m_placeholderTitle->setAlignment(Qt::AlignCenter);
  QFont titleFont = m_placeholderTitle->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setBold(true);
  m_placeholderTitle->setFont(titleFont);
  m_placeholderDescription = new QLabel;
  m_placeholderDescription->setObjectName("issuesPlaceholderDescription");
  m_placeholderDescription->setAlignment(Qt::AlignCenter);
  m_placeholderDescription->setWordWrap(true);
  Colours::tag(m_placeholderDescription, "secondary");
  column->addWidget(m_placeholderSymbol);
  column->addWidget(m_placeholderTitle);
  column->addWidget(m_placeholderDescription);
  column->addStretch();
  m_stack->addWidget(m_placeholder);

  m_model = new IssuesModel(this);
  m_list = new QListView;
  m_list->setObjectName("issuesList");
  m_list->setModel(m_model);
  m_list->setItemDelegate(new IssueDelegate(m_list));
  // No selection is kept, but clicks still emit clicked, which the handler below turns into an
  // action.
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows differ in height because messages wrap to different line counts, so each row is sized on
  // its own.
  m_list->setUniformItemSizes(false);
  m_list->setWordWrap(true);
  m_list->setFrameShape(QFrame::NoFrame);
  m_stack->addWidget(m_list);

  connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The row is looked up by position in m_rows, which matches the model's row numbering.
    if (index.isValid()) m_store.send(ProjectFeature::IssueTapped{m_model->row(index.row()).id});
  });

  // Issues only grow or start over, so their count and ends tell a change without copying the list per action.
  bindSlice(
      this, m_store,
      [](const ProjectFeature::State& s) {
        std::optional<UUID> first, last;
        // The ends are empty when there are no issues, so an empty list compares unequal to any
        // non-empty one.
        if (!s.issues.empty()) first = s.issues[0].id, last = s.issues[s.issues.size() - 1].id;
        return std::tuple(s.issues.size(), first, last, IssuesListPresenter::placeholder(s));
      },
      [this](const auto& slice) {
        // The list itself is read fresh from the store, not from the slice. Nothing is rendered
        // when find() yields no state.
        if (const auto* state = m_store.find()) render(state->issues, std::get<3>(slice));
      });
}

void IssuesListView::render(const IssueList& issues,
                            const std::optional<IssuesListPresenter::Placeholder>& placeholder) {
  // The model is kept current even while the placeholder is shown, so switching to the list needs
  // no catch-up.
  m_model->update(issues);
  if (placeholder) {
    Symbols::set(m_placeholderSymbol, placeholder->symbol, "secondary", 40);
    // The labels are set only when their text differs, which avoids needless relayouts.
    if (m_placeholderTitle->text() != qtext(placeholder->title)) m_placeholderTitle->setText(qtext(placeholder->title));
    if (m_placeholderDescription->text() != qtext(placeholder->description))
      m_placeholderDescription->setText(qtext(placeholder->description));
    m_stack->setCurrentWidget(m_placeholder);
  } else {
    m_stack->setCurrentWidget(m_list);
  }
}

}  // namespace corvale
