/*
 * Chooses which of four sheet states to show from the update feature's inputs, and builds that
 * state's texts. The state and the offered download are decided separately, so an offer stays in
 * the footer during a new check.
 */
#include "presenters/UpdateSheetPresenter.h"

namespace corvale {

std::string UpdateSheetPresenter::detailLine(const UpdateManifest& manifest, const std::string& appVersion) {
  std::string line = "You have " + appVersion;
  // Pieces are appended only when present, so a manifest with neither a date nor a system version
  // gives just "You have 1.4".
  if (manifest.publishedAt) line += " · released " + *manifest.publishedAt;
  if (manifest.minimumSystemVersion) line += " · requires macOS " + *manifest.minimumSystemVersion + "+";
  return line;
}

UpdateSheetPresentation UpdateSheetPresenter::present(bool isChecking, const std::optional<UpdateManifest>& available,
                                                      const std::optional<std::string>& errorMessage,
                                                      bool automaticChecks, const std::string& appVersion) {
  UpdateSheetPresentation shown{.automaticChecks = automaticChecks};
  // The order sets priority. Checking beats an available update, which beats an error. Only when
  // none of these applies is the sheet up to date.
  if (isChecking) {
    shown.content = UpdateSheetContent::checking;
  } else if (available) {
    shown.content = UpdateSheetContent::available;
    shown.headline = "Corvale " + available->version + " is available";
    shown.detailLine = detailLine(*available, appVersion);
    shown.releaseNotes = available->releaseNotes.value_or(std::vector<std::string>{});
  } else if (errorMessage) {
    shown.content = UpdateSheetContent::failed;
    shown.failureMessage = *errorMessage;
  } else {
    shown.content = UpdateSheetContent::upToDate;
    shown.upToDateDetail = "Corvale " + appVersion + " is the latest version.";
  }
  if (available) {
    shown.offersUpdate = true;
    shown.downloadURL = available->downloadURL;
  }
  return shown;
}

}  // namespace corvale
