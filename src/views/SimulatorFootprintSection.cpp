/*
 * Lists the booted simulators under the projects, with a header summing their memory. bindSlice
 * calls present with a fresh physicalMemory reading for each state, and FootprintPresenter returns
 * an optional section; render hides the widget when it is empty. Otherwise render sets the header
 * and rebuilds every row: green dot, elided name, optional reduced mark, overlapping project icons
 * and memory. Pixmaps are drawn at the widget's device pixel ratio so they stay sharp.
 */
#include "views/SimulatorFootprintSection.h"

#include "views/Binding.h"
#include "views/Colours.h"
#include "views/ElidedLabel.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace corvale {
namespace {

// Scales the point size, e.g. 13 pt by 0.85 gives 11.05 pt.
QFont smaller(const QFont& base, double factor) {
  QFont font = base;
  font.setPointSizeF(base.pointSizeF() * factor);
  return font;
}

// A 14 pt project icon with a 1 pt outline in the window colour, so overlapping icons stay apart.
QPixmap projectIcon(const std::optional<Bytes>& data, const QPalette& palette, qreal ratio) {
  constexpr int size = 14;
  // The pixel size follows the ratio: at 2.0 the pixmap is 28 by 28 pixels yet draws as 14 by 14.
  QPixmap result(qRound(size * ratio), qRound(size * ratio));
  result.setDevicePixelRatio(ratio);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A half-point inset keeps the 1 pt outline, centred on the path, inside the pixmap.
  QRectF frame(0.5, 0.5, size - 1, size - 1);
  QPainterPath rounded;
  rounded.addRoundedRect(frame, 3, 3);
  QImage image;
  // Missing or empty data leaves the image null, as does data QImage cannot decode, and the icon
  // falls back to a faint fill.
  if (data && !data->empty()) image = QImage::fromData(data->data(), static_cast<int>(data->size()));
  if (!image.isNull()) {
    // Clipping to the rounded path rounds the image's corners; it is lifted before the outline so
    // the stroke is drawn in full.
    painter.setClipPath(rounded);
    painter.drawImage(frame, image);
    painter.setClipping(false);
  } else {
    QColor fill = palette.color(QPalette::WindowText);
    // 15 % of the text colour gives a faint placeholder square.
    fill.setAlphaF(0.15f);
    painter.fillPath(rounded, fill);
  }
  // The outline in the window colour is what keeps overlapping icons apart.
  painter.setPen(QPen(palette.color(QPalette::Window), 1));
  painter.drawPath(rounded);
  return result;
}

QPixmap greenDot(qreal ratio) {
  QPixmap dot(qRound(7 * ratio), qRound(7 * ratio));
  dot.setDevicePixelRatio(ratio);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Colours::colour("green"));
  // Drawn in logical points; the pixmap's pixel ratio scales it.
  painter.drawEllipse(QRectF(0, 0, 7, 7));
  return dot;
}

}  // namespace

SimulatorFootprintSection::SimulatorFootprintSection(RootStore store, std::function<std::uint64_t()> physicalMemory,
                                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName("footprintSection");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(2);

  m_header = new QWidget(this);
  m_header->setObjectName("footprintHeader");
  auto* header = new QHBoxLayout(m_header);
  header->setContentsMargins(10, 0, 10, 2);
  auto* title = new QLabel("Simulators", m_header);
  title->setObjectName("footprintTitle");
  QFont bold = smaller(font(), 0.85);
  bold.setBold(true);
  title->setFont(bold);
  Colours::tag(title, "secondary");
  m_summary = new QLabel(m_header);
  m_summary->setObjectName("footprintSummary");
  m_summary->setTextFormat(Qt::PlainText);
  m_summary->setFont(smaller(font(), 0.85));
  Colours::tag(m_summary, "secondary");
  header->addWidget(title);
  header->addSpacing(4);
  // The stretch pushes the summary to the right edge of the header.
  header->addStretch();
  header->addWidget(m_summary);
  layout->addWidget(m_header);

  m_rows = new QVBoxLayout;
  m_rows->setSpacing(0);
  // The outer layout takes ownership of the rows layout.
  layout->addLayout(m_rows);

  // physicalMemory is captured by value and called again for every state, so the header follows
  // the machine's current reading.
  bindSlice(this, store, [physicalMemory](const AppFeature::State& state) { return present(state, physicalMemory()); },
            [this](const std::optional<FootprintSectionPresentation>& section) { render(section); });
}

std::optional<FootprintSectionPresentation> SimulatorFootprintSection::present(const AppFeature::State& state,
                                                                               std::uint64_t physicalMemory) {
  return FootprintPresenter::present(state.simulators, state.slimStatus.get(), state.projects.elements(), physicalMemory);
}

void SimulatorFootprintSection::render(const std::optional<FootprintSectionPresentation>& section) {
  // A missing section hides the whole widget, header included.
  setVisible(section.has_value());
  if (!section) return;
  m_summary->setText(qtext(section->summary));
  m_header->setAccessibleName(qtext(section->accessibilityLabel));

  // Rows are few and have no controls, so they are rebuilt; none of them can be sending anything now.
  for (QWidget* row : m_rowWidgets) {
    // deleteLater frees the rows only once control returns to the event loop; hiding them first
    // keeps old and new rows from showing together until then.
    row->hide();
    row->deleteLater();
  }
  m_rowWidgets.clear();
  // Read once per render so every dot and icon matches the current screen.
  qreal ratio = devicePixelRatioF();
  for (const auto& row : section->rows) {
    auto* widget = new QWidget(this);
    widget->setObjectName("footprintRow");
    widget->setProperty("simulatorID", qtext(row.id));
    widget->setToolTip(plainToolTip(row.help));
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(12, 3, 10, 3);
    line->setSpacing(6);

    auto* dot = new QLabel(widget);
    dot->setPixmap(greenDot(ratio));
    // Matches the dot pixmap's 7 by 7 logical size.
    dot->setFixedSize(7, 7);
    dot->setProperty("colourName", "green");
    line->addWidget(dot);

    // The name takes its own width (shortened when the row is narrow), so the mark follows it directly.
    auto* name = new ElidedLabel(widget);
    name->setObjectName("footprintName");
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    name->setFullText(qtext(row.name));
    line->addWidget(name);

    if (row.showsReducedMark) {
      auto* mark = new QLabel(widget);
      mark->setObjectName("footprintReducedMark");
      Symbols::set(mark, FootprintPresenter::reducedSymbol, FootprintPresenter::reducedColour, 11);
      mark->setAccessibleName(FootprintPresenter::reducedLabel);
      line->addWidget(mark);
    }
    // At least 4 pt wide and growing, it pushes the icons and memory to the right edge.
    line->addItem(new QSpacerItem(4, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));

    if (!row.projects.empty()) {
      // Icons overlap by 4 pt, in project list order, each with its project's name as help.
      auto* icons = new QWidget(widget);
      icons->setObjectName("footprintProjects");
      int count = static_cast<int>(row.projects.size());
      // Each icon after the first adds 10 pt: three icons give 14 + 2 × 10 = 34 pt, each 14 pt
      // wide, so neighbours share 4 pt.
      icons->setFixedSize(14 + (count - 1) * 10, 14);
      for (int i = 0; i < count; ++i) {
        const auto& project = row.projects[static_cast<std::size_t>(i)];
        auto* icon = new QLabel(icons);
        icon->setObjectName("footprintProjectIcon");
        icon->setPixmap(projectIcon(project.iconImageData, palette(), ratio));
        icon->setToolTip(plainToolTip(project.name));
        // Later siblings are drawn above earlier ones, so each icon covers the right edge of the
        // one before.
        icon->setGeometry(i * 10, 0, 14, 14);
      }
      line->addWidget(icons);
    }

    auto* memory = new QLabel(qtext(row.memory), widget);
    memory->setObjectName("footprintMemory");
    // Plain text keeps the memory string from being read as rich text.
    memory->setTextFormat(Qt::PlainText);
    memory->setFont(smaller(font(), 0.85));
    Colours::tag(memory, "secondary");
    line->addWidget(memory);

    m_rows->addWidget(widget);
    m_rowWidgets.push_back(widget);
  }
}

}  // namespace corvale
