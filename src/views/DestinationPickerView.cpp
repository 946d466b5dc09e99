/*
 * Shows the run destination as a button whose label and popover rows are both rebuilt from the
 * project store. Clicking the button opens a popup frame below it. The rows inside it are
 * DestinationRow widgets, reused by index and rendered from the presenter's rows. Choosing a row
 * sends SimulatorSelected, clears the showing flag and hides the popup. An event filter keeps that
 * flag false whenever the popup hides for any other reason.
 */
#include "views/DestinationPickerView.h"

#include "presenters/Palette.h"
#include "views/Binding.h"
#include "views/Colours.h"
#include "views/ElidedLabel.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace corvale {

using Presenter = DestinationPickerPresenter;

namespace {

// Icons are square, this many pixels on a side.
constexpr int iconSize = 18;
// Each icon starts this many pixels before the previous one ends, so the step between icons is 12.
constexpr int iconOverlap = 6;

// Another project's icon, or a quiet placeholder, with a ring that keeps overlapping icons apart.
void drawConflictIcon(QPainter& painter, QPointF at, const std::optional<Bytes>& png, const QPalette& palette) {
  // Inset by half a pixel so the one-pixel ring drawn at the end sits on whole pixels.
  QRectF frame(at.x() + 0.5, at.y() + 0.5, iconSize - 1, iconSize - 1);
  QPainterPath clip;
  clip.addRoundedRect(frame, 4, 4);
  QImage image;
  // If there are no PNG bytes, or they fail to decode, the placeholder is drawn instead.
  if (png && image.loadFromData(png->data(), static_cast<int>(png->size()))) {
    painter.setClipPath(clip);
    painter.drawImage(frame, image);
    painter.setClipping(false);
  } else {
    // Opaque, so the icon below does not show through the overlap.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Window));
    painter.drawPath(clip);
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.12f);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
  }
  // The ring is drawn in the window colour, so where two icons overlap it shows as a gap between
  // them.
  painter.setPen(QPen(palette.color(QPalette::Window), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(clip);
}

// The icons of the other projects on a destination, each overlapping the one before by a few points; each icon
// names its project as its tooltip.
class ConflictIcons : public QWidget {
 public:
  void setApps(std::vector<ProjectDetailPresenter::ConflictApp> apps) {
    // An unchanged list returns early, so re-rendering a row does not trigger a new layout or a
    // repaint.
    if (apps == m_apps) return;
    m_apps = std::move(apps);
    QStringList names;
    for (const auto& app : m_apps) names << qtext(app.name);
    // The names go into a property so tests can read them, since the icons themselves have no
    // text.
    setProperty("projectNames", names);
    // An empty list hides the widget, and its width then drops to zero.
    setVisible(!m_apps.empty());
    updateGeometry();
    update();
  }

  QSize sizeHint() const override {
    int count = static_cast<int>(m_apps.size());
    // For three icons this is 18 + 2 × 12 = 42 pixels wide.
    return {count == 0 ? 0 : iconSize + (count - 1) * (iconSize - iconOverlap), iconSize};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    int top = (height() - iconSize) / 2;
    for (std::size_t i = 0; i < m_apps.size(); ++i)
      drawConflictIcon(painter, QPointF(static_cast<double>(i) * (iconSize - iconOverlap), top), m_apps[i].icon,
                       palette());
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      // The later icon lies on top where two overlap.
      for (std::size_t i = m_apps.size(); i-- > 0;) {
        int left = static_cast<int>(i) * (iconSize - iconOverlap);
        if (help->pos().x() >= left && help->pos().x() < left + iconSize) {
          QToolTip::showText(help->globalPos(), plainToolTip(m_apps[i].name), this);
          return true;
        }
      }
      // If the pointer is between or past the icons, any open tooltip is hidden and none is shown.
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    return QWidget::event(event);
  }

 private:
  std::vector<ProjectDetailPresenter::ConflictApp> m_apps;
};

}  // namespace

// One row of the popover, updated in place so a click's own handler never outlives its widget.
class DestinationRow : public QFrame {
 public:
  // The symbol, title, badge, memory text, conflict icons and check mark sit in one row. A stretch
  // before the icons pushes them and the check mark to the right edge.
  explicit DestinationRow(QWidget* parent) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);
    m_symbol = new QLabel;
    // As wide as its text while there is room, so the badge sits right after it; shortened when there is not.
    m_title = new ElidedLabel(nullptr, Qt::ElideRight);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_badge = new QLabel(qtext(Presenter::reducedMemoryText));
    m_badge->setObjectName("reducedMemoryBadge");
    m_badge->setStyleSheet("QLabel { color: rgb(40,205,65); background: rgba(40,205,65,38); border-radius: 7px;"
                           " padding: 0px 5px; font-size: 10px; }");
    m_memory = new QLabel;
    m_memory->setObjectName("memoryText");
    Colours::tag(m_memory, "secondary");
    m_icons = new ConflictIcons;
    m_icons->setObjectName("conflictIcons");
    m_icons->hide();
    m_check = new QLabel;
    Symbols::set(m_check, "checkmark", "", 14);  // the row's own text colour; only the fill is the accent
    row->addWidget(m_symbol);
    row->addWidget(m_title);
    row->addWidget(m_badge);
    row->addWidget(m_memory);
    row->addStretch(1);
    row->addSpacing(8 - row->spacing());  // the spacer's least width, the layout's spacing included
    row->addWidget(m_icons);
    row->addWidget(m_check);
    m_sizePolicyCheck = m_check->sizePolicy();
    // A hidden check mark still keeps its width, so titles line up whether or not a row is
    // selected.
    m_sizePolicyCheck.setRetainSizeWhenHidden(true);
    m_check->setSizePolicy(m_sizePolicyCheck);
    // Mouse events pass through these labels to the row, so mouseReleaseEvent sees clicks anywhere
    // on it. The conflict icons are left out so they can show their own tooltips.
    for (QWidget* child : {static_cast<QWidget*>(m_symbol), static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_badge),
                           static_cast<QWidget*>(m_memory), static_cast<QWidget*>(m_check)})
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  std::function<void(const std::optional<std::string>&)> onChosen;

  void render(const Presenter::Row& row) {
    // Section headers and messages show only a secondary-coloured title, bold for headers. They
    // cannot be chosen and are never shown as selected.
    if (row.kind != Presenter::Row::Kind::destination) {
      m_symbol->hide();
      m_badge->hide();
      m_memory->hide();
      m_icons->setApps({});
      m_check->hide();
      m_title->setFullText(qtext(row.title));
      QFont font = m_title->font();
      bool header = row.kind == Presenter::Row::Kind::sectionHeader;
      font.setBold(header);
      m_title->setFont(font);
      Colours::tag(m_title, "secondary");
      layout()->setContentsMargins(6, header ? 6 : 6, 6, header ? 2 : 6);
      setCursor(Qt::ArrowCursor);
      setObjectName(header ? "destinationSection" : "destinationMessage");
      m_chooses = false;
      setSelected(false);
      return;
    }
    m_chooses = true;
    m_destination = row.destination;
    setCursor(Qt::PointingHandCursor);
    // A row with no destination gets the name "destinationRow:none".
    setObjectName(QStringLiteral("destinationRow:") + qtext(row.destination.value_or("none")));
    layout()->setContentsMargins(6, 4, 6, 4);
    QFont font = m_title->font();
    font.setBold(false);
    m_title->setFont(font);
    Colours::tag(m_title, "");
    m_symbol->show();
    Symbols::set(m_symbol, row.mark.symbol, row.mark.colour, 16);
    m_title->setFullText(qtext(row.title));
    // Shows the badge when the presenter marks the row as reducedMemory.
    m_badge->setVisible(row.reducedMemory);
    m_memory->setVisible(row.memory.has_value());
    setTextIfChanged(m_memory, row.memory ? qtext(*row.memory) : QString());
    m_icons->setApps(row.conflicts);
    m_check->setVisible(row.selected);
    setSelected(row.selected);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    // Mirrors a button click: the left button must be released inside the row. Headers and
    // messages never choose anything.
    if (m_chooses && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChosen)
      onChosen(m_destination);
  }

 private:
  void setSelected(bool selected) {
    // Returns early if the state is unchanged, because setting a style sheet re-polishes the row.
    // The first call always writes.
    if (property("selected").isValid() && property("selected").toBool() == selected) return;
    setProperty("selected", selected);
    QColor fill = Colours::colour(ColourName::accent, palette());
    setStyleSheet(selected ? QStringLiteral("DestinationRow, QFrame { background: rgba(%1,%2,%3,%4); border-radius: 5px; }")
                                 .arg(fill.red())
                                 .arg(fill.green())
                                 .arg(fill.blue())
                                 .arg(qRound(0.12 * 255))
                           : QString());
    // The row's selector also matches these labels, since QLabel is a QFrame, so they are made
    // transparent to avoid a second tinted fill. The badge is left out so its own style sheet is
    // not overwritten.
    for (QLabel* label : std::initializer_list<QLabel*>{m_symbol, m_title, m_memory, m_check}) label->setStyleSheet("background: transparent;");
  }

  QLabel* m_symbol;
  ElidedLabel* m_title;
  QLabel* m_badge;
  QLabel* m_memory;
  ConflictIcons* m_icons;
  QLabel* m_check;
  QSizePolicy m_sizePolicyCheck;
  bool m_chooses = false;
  std::optional<std::string> m_destination;
};

// The button hosts a layout of labels that let mouse events through, so a click anywhere on it
// reaches the button.
DestinationPickerView::DestinationPickerView(ProjectStore store, QWidget* parent)
    : QPushButton(parent), m_store(std::move(store)) {
  setObjectName("destinationButton");
  setAccessibleName(qtext(Presenter::accessibleName));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* label = new QHBoxLayout(this);
  label->setContentsMargins(10, 2, 10, 2);
  label->setSpacing(6);
  m_symbol = new QLabel;
  m_symbol->setObjectName("destinationSymbol");
  m_text = new ElidedLabel(nullptr, Qt::ElideRight);
  m_text->setObjectName("destinationLabel");
  m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* chevron = new QLabel;
  Symbols::set(chevron, Presenter::chevronSymbol, "secondary", 12);
  label->addWidget(m_symbol);
  label->addWidget(m_text);
  label->addSpacing(4);
  label->addStretch(1);
  label->addWidget(chevron);
  for (QLabel* child : std::initializer_list<QLabel*>{m_symbol, m_text, chevron}) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  setMinimumHeight(28);

  // The popup is a child of the button and is owned by it. Clicking outside it or pressing Escape
  // hides it.
  m_popover = new QFrame(this, Qt::Popup);
  m_popover->setObjectName("destinationPopover");
  m_popover->setFrameShape(QFrame::StyledPanel);
  m_popover->setFixedSize(400, 420);
  auto* popoverLayout = new QVBoxLayout(m_popover);
  popoverLayout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // rows shorten their titles instead
  auto* content = new QWidget;
  m_rowsLayout = new QVBoxLayout(content);
  m_rowsLayout->setContentsMargins(8, 8, 8, 8);
  m_rowsLayout->setSpacing(2);
  // The trailing stretch keeps the rows at the top. Rows are inserted before it, at index
  // m_rows.size().
  m_rowsLayout->addStretch(1);
  scroll->setWidget(content);
  popoverLayout->addWidget(scroll);
  m_popover->installEventFilter(this);

  connect(this, &QPushButton::clicked, this, &DestinationPickerView::openPopover);

  // Each binding renders once now and then again after every action that changes its slice.
  bindSlice(this, m_store, &Presenter::label, [this](const Presenter::Label& label) { renderLabel(label); });
  bindSlice(this, m_store, &Presenter::rows, [this](const std::vector<Presenter::Row>& rows) { renderRows(rows); });
}

void DestinationPickerView::renderLabel(const Presenter::Label& label) {
  m_symbol->setVisible(label.mark.has_value());
  if (label.mark) Symbols::set(m_symbol, label.mark->symbol, label.mark->colour, 16);
  m_text->setFullText(qtext(label.text));
  Colours::tag(m_text, label.secondary ? "secondary" : "");
}

void DestinationPickerView::renderRows(const std::vector<Presenter::Row>& rows) {
  while (m_rows.size() < rows.size()) {
    auto* row = new DestinationRow(m_rowsLayout->parentWidget());
    // Renders triggered by this send update rows in place and remove only extra rows, later. So
    // the row running this handler still exists when it hides the popover.
    row->onChosen = [this](const std::optional<std::string>& destination) {
      m_store.send(ProjectFeature::SimulatorSelected{destination});
      m_showingSimulatorList = false;
      m_popover->hide();
    };
    m_rowsLayout->insertWidget(static_cast<int>(m_rows.size()), row);
    m_rows.push_back(row);
  }
  // Extra rows are hidden at once but deleted later, because this render may run inside a row's
  // own click handler.
  while (m_rows.size() > rows.size()) {
    DestinationRow* extra = m_rows.back();
    m_rows.pop_back();
    extra->hide();
    extra->deleteLater();
  }
  // Each row is re-rendered by its index, whatever it showed before.
  for (std::size_t i = 0; i < rows.size(); ++i) m_rows[i]->render(rows[i]);
}

void DestinationPickerView::openPopover() {
  m_showingSimulatorList = true;
  // The popup is centred under the button. A 300-pixel button gives x = (300 − 400) / 2 = −50, so
  // the popup reaches 50 pixels past each side.
  m_popover->move(mapToGlobal(QPoint((width() - m_popover->width()) / 2, height())));
  m_popover->show();
}

bool DestinationPickerView::eventFilter(QObject* watched, QEvent* event) {
  // A click elsewhere or Escape closes the popup; the flag follows.
  if (watched == m_popover && event->type() == QEvent::Hide) m_showingSimulatorList = false;
  return QPushButton::eventFilter(watched, event);
}

}  // namespace corvale
