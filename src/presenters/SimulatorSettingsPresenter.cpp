/*
 * Builds the rows of the Simulators tab from the slim settings and the category catalogue. It also
 * writes each toggle back to the shared settings as one change under the settings' lock.
 */
#include "presenters/SimulatorSettingsPresenter.h"

namespace corvale {

SimulatorSettingsPresentation SimulatorSettingsPresenter::present(const SlimSettings& settings,
                                                                  const std::vector<SlimCategory>& catalogue) {
  SimulatorSettingsPresentation presentation{.isEnabled = settings.isEnabled};
  for (const auto& category : catalogue) {
    // Rows follow the catalogue's order. Kept ids that are not in the catalogue produce no row.
    presentation.categories.push_back({
        .id = category.id,
        .name = category.name,
        .caption = "≈" + std::to_string(category.approximateMegabytes) + " MB · " + category.downside,
        .isOn = settings.keptCategoryIDs.contains(category.id),
    });
  }
  return presentation;
}

void SimulatorSettingsPresenter::setEnabled(Shared<SlimSettings>& settings, bool isEnabled) {
  settings.withLock([&](SlimSettings& value) { value.isEnabled = isEnabled; });
}

void SimulatorSettingsPresenter::setKept(Shared<SlimSettings>& settings, const std::string& categoryID, bool kept) {
  settings.withLock([&](SlimSettings& value) {
    if (kept) {
      value.keptCategoryIDs.insert(categoryID);
    } else {
      value.keptCategoryIDs.erase(categoryID);
    }
  });
}

}  // namespace corvale
