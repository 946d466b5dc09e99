// The log console, the issues list and the links into Xcode.
#include "features/ProjectFeature.h"

#include "support/LogStore.h"

namespace corvale {

using Action = ProjectFeature::Action;

Effect<Action> ProjectFeature::readLogTailEffect(const UUID& projectID) const {
  return E::run([paths = m_paths, projectID](const Send<Action>& send) {
    send(LogTailLoaded{LogStore::tail(paths, projectID, LogStore::tailBytes)});
  });
}

Effect<Action> ProjectFeature::startLogRefresh(const UUID& projectID) const {
  auto timer = E::run([clock = m_clock](const Send<Action>& send) {
    while (clock->sleepFor(std::chrono::milliseconds(700), send.token())) send(RefreshLogTail{});
  });
  return E::merge({readLogTailEffect(projectID), std::move(timer).cancellable(CancelIDs::logRefresh(projectID), true)});
}

Effect<Action> ProjectFeature::on(State& state, const SetLogExpanded& expanded) const {
  state.isLogExpanded = expanded.expanded;
  if (expanded.expanded) return startLogRefresh(state.project.id);
  state.logTail.clear();
  return E::cancel(CancelIDs::logRefresh(state.project.id));
}

Effect<Action> ProjectFeature::on(State& state, const RefreshLogTail&) const { return readLogTailEffect(state.project.id); }

Effect<Action> ProjectFeature::on(State& state, const LogTailLoaded& loaded) const {
  if (state.logTail != loaded.text) state.logTail = loaded.text;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const ViewDisappeared&) const {
  return E::cancel(CancelIDs::logRefresh(state.project.id));
}

Effect<Action> ProjectFeature::on(State& state, const ClearLogTapped&) const {
  state.logTail.clear();
  state.issues = {};
  state.statusMessage.reset();
  // Emptied, not removed: a build or an app console still writing carries on into the same file.
  return E::run([paths = m_paths, id = state.project.id](const Send<Action>&) { LogStore::clearLog(paths, id); });
}

Effect<Action> ProjectFeature::on(State& state, const IssueTapped& tapped) const {
  const BuildIssue* issue = state.issues.find(tapped.id);
  if (!issue || !issue->filePath) return E::none();
  return E::run([xcode = m_xcodeClient, project = state.project, path = *issue->filePath,
                 line = issue->line](const Send<Action>& send) {
    xcode.openFile(project, path, line, send.token());  // failures are dropped
  });
}

Effect<Action> ProjectFeature::on(State& state, const OpenInXcodeTapped&) const {
  return E::run([xcode = m_xcodeClient, project = state.project](const Send<Action>& send) {
    xcode.openInXcode(project, send.token());  // failures are dropped
  });
}

}  // namespace corvale
