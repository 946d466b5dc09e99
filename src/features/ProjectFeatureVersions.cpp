// The version editor: the marketing version and the build number, read from and written into the project.
#include "features/ProjectFeature.h"

namespace corvale {

namespace {

using Action = ProjectFeature::Action;

// The client leaves a setting alone when its text is empty, so the status must not claim it was set.
std::string savedText(const std::string& marketing, const std::string& build) {
  if (!marketing.empty() && !build.empty()) return "Version set to " + marketing + " (" + build + ").";
  if (!marketing.empty()) return "Version set to " + marketing + "; build number left unchanged.";
  if (!build.empty()) return "Build number set to " + build + "; version left unchanged.";
  return "Version and build number left unchanged.";
}

}  // namespace

Effect<Action> ProjectFeature::on(State& state, const EditVersionTapped&) const {
  state.isEditingVersion = true;
  state.statusMessage.reset();
  return loadVersionsEffect(state.project);
}

Effect<Action> ProjectFeature::loadVersionsEffect(const Project& project) const {
  return E::run([xcode = m_xcodeClient, project](const Send<Action>& send) {
    auto versions = xcode.readVersions(project, send.token());
    if (versions) send(VersionsResponse{versions->marketing, versions->build});
    else send(VersionSaveFailed{versions.error().description()});
  });
}

Effect<Action> ProjectFeature::on(State& state, const VersionsResponse& response) const {
  state.marketingVersion = response.marketing;
  state.buildNumber = response.build;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const MarketingVersionChanged& changed) const {
  state.marketingVersion = changed.text;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const BuildNumberChanged& changed) const {
  state.buildNumber = changed.text;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const SaveVersionTapped&) const {
  state.statusMessage = "Updating version\u2026";
  return saveVersionsEffect(state.project, state.marketingVersion, state.buildNumber);
}

Effect<Action> ProjectFeature::saveVersionsEffect(const Project& project, const std::string& marketing,
                                                  const std::string& build) const {
  return E::run([xcode = m_xcodeClient, project, marketing, build](const Send<Action>& send) {
    auto saved = xcode.setVersions(project, marketing, build, send.token());
    if (saved) send(VersionSaved{marketing, build});
    else send(VersionSaveFailed{saved.error().description()});
  });
}

Effect<Action> ProjectFeature::on(State& state, const VersionSaved& saved) const {
  state.isEditingVersion = false;
  state.statusMessage = savedText(saved.marketing, saved.build);
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const VersionSaveFailed& failed) const {
  state.statusMessage = "Version update failed: " + failed.message;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const CancelVersionEdit&) const {
  state.isEditingVersion = false;
  return E::none();
}

}  // namespace corvale
