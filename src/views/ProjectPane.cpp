/*
 * Builds a minimal project pane: two plain-text labels that show the project's name and path and
 * are refreshed from the store's project slice, with no toolbar and a pause handler that does
 * nothing.
 */
#include "views/ProjectPane.h"

#include "views/Binding.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvale {

ProjectPane placeholderProjectPane(const ProjectStore& store, QWidget* parent) {
  auto* detail = new QWidget(parent);
  detail->setObjectName("projectDetail");
  auto* layout = new QVBoxLayout(detail);
  auto* name = new QLabel(detail);
  name->setObjectName("projectDetailName");
  // Plain text, so a name or path containing markup characters is shown exactly as written.
  name->setTextFormat(Qt::PlainText);
  auto* path = new QLabel(detail);
  path->setObjectName("projectDetailPath");
  path->setTextFormat(Qt::PlainText);
  layout->addWidget(name);
  layout->addWidget(path);
  layout->addStretch();
  bindSlice(detail, store, [](const ProjectFeature::State& state) { return state.project; },
            [name, path](const Project& project) {
              name->setText(QString::fromStdString(project.name));
              path->setText(QString::fromStdString(project.path));
            });
  // A null toolbar gives the window nothing to place, and the pause flag is ignored.
  return ProjectPane{detail, nullptr, [](bool) {}};
}

}  // namespace corvale
