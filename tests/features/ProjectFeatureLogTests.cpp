#include "ProjectFeatureHarness.h"

#include "support/Eventually.h"
#include "support/LogStore.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using testing::ProjectHarness;
using PF = ProjectFeature;

void writeLog(const ProjectHarness& h, const UUID& id, const std::string& text) {
  auto writer = LogStore::Writer::make(LogStore::url(h.deps.paths, id), true);
  ASSERT_TRUE(writer);
  writer->write(text);
}

TEST(ProjectFeatureLog, ExpandedConsoleReadsAtOnceThenEverySevenTenthsUntilCollapsed) {
  ProjectHarness h;
  auto initial = h.state();
  // Nothing for an appearance to load but the console.
  initial.availableSchemes = {"Shop"};
  initial.project.cachedConfigurations = std::vector<std::string>{"Debug"};
  initial.availableSimulators.append(Simulator{"SIM-1", "iPhone 16", "iOS 18.2", Simulator::State::shutdown, true});
  initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
  initial.iconImageData = Bytes{1};
  writeLog(h, initial.project.id, "first");
  auto store = h.store(initial);
  store->send(PF::SetLogExpanded{true}, [](PF::State& s) { s.isLogExpanded = true; });
  store->receive(PF::LogTailLoaded{"first\n"}, [](PF::State& s) { s.logTail = "first\n"; });
  store->send(PF::SetLogExpanded{true});  // expanding again keeps one timer
  store->receive(PF::LogTailLoaded{"first\n"});
  writeLog(h, initial.project.id, "second");
  h.clock->advance(699ms);
  h.clock->advance(1ms);
  store->receive(PF::RefreshLogTail{});
  store->receive(PF::LogTailLoaded{"second\n"}, [](PF::State& s) { s.logTail = "second\n"; });
  store->send(PF::ViewDisappeared{});  // stops polling, stays expanded
  h.clock->advance(5s);
  store->send(PF::OnAppear{});  // still expanded: reads at once and polls again
  store->receive(PF::LogTailLoaded{"second\n"});
  h.clock->advance(700ms);
  store->receive(PF::RefreshLogTail{});
  store->receive(PF::LogTailLoaded{"second\n"});
  store->send(PF::SetLogExpanded{false}, [](PF::State& s) {
    s.isLogExpanded = false;
    s.logTail.clear();
  });
  h.clock->advance(5s);
  store->finish();
}

TEST(ProjectFeatureLog, AppendingKeepsTheLastCharactersUnderTheCap) {
  struct Case {
    const char* name;
    std::string before;
    std::string line;
    std::size_t dropped;  // characters cut from the front
  };
  const std::string e = "e\u0301";  // one user-perceived character, three bytes
  std::vector<Case> cases = {
      {"fits exactly", std::string(119999 - 10, 'a'), std::string(10, 'b'), 0},
      {"six too many", std::string(120000 - 5, 'a'), std::string(10, 'b'), 6},
      {"grapheme clusters count once", [&] { std::string t; for (int i = 0; i < 60000; ++i) t += e; return t; }() +
                                          std::string(59995, 'a'), std::string(10, 'b'), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    auto state = h.state();
    state.logTail = c.before;
    PF::appendLog(state, c.line);
    std::string whole = c.before + c.line + "\n";
    std::string expected = whole;
    if (c.dropped) expected = c.name == std::string("grapheme clusters count once") ? whole.substr(c.dropped * e.size())
                                                                                    : whole.substr(c.dropped);
    EXPECT_EQ(state.logTail.size(), expected.size());
    EXPECT_TRUE(state.logTail == expected);
  }
}

TEST(ProjectFeatureLog, ClearingEmptiesTheConsoleTheIssuesAndTheFile) {
  ProjectHarness h;
  auto initial = h.state();
  writeLog(h, initial.project.id, "old");
  initial.logTail = "old\n";
  initial.statusMessage = "Build failed \u2014 see log.";
  initial.issues.append(BuildIssue{UUID::random(), IssueSeverity::error, "a.swift", 1, 1, "x"});
  auto store = h.store(initial);
  store->send(PF::ClearLogTapped{}, [](PF::State& s) {
    s.logTail.clear();
    s.issues = {};
    s.statusMessage.reset();
  });
  store->finish();
  EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), "");
}

TEST(ProjectFeatureLog, ABuildStreamingThroughAClearKeepsWritingWhereTheConsoleReads) {
  ProjectHarness h;
  auto [stream, feed] = EventStream<BuildEvent>::makeWithContinuation();
  auto held = std::make_shared<EventStream<BuildEvent>>(std::move(stream));
  h.deps.xcodeClient.build = [held](const BuildRequest&) { return std::move(*held); };
  auto initial = h.state();
  auto log = [&] { return LogStore::tail(h.deps.paths, initial.project.id); };
  auto store = h.store(initial);
  store->send(PF::BuildTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.startedAt = testing::testDate();
  });
  feed.yield(BuildEvent::output("before"));
  ASSERT_TRUE(testing::eventually([&] { return log() == "before\n"; }));
  store->send(PF::ClearLogTapped{});
  ASSERT_TRUE(testing::eventually([&] { return log().empty(); }));
  feed.yield(BuildEvent::output("after"));
  ASSERT_TRUE(testing::eventually([&] { return log() == "after\n"; }));
  store->send(PF::RefreshLogTail{});
  store->receive(PF::LogTailLoaded{"after\n"}, [](PF::State& s) { s.logTail = "after\n"; });
  store->send(PF::StopTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::cancelled;
    s.lastFinishedAt = testing::testDate();
    s.statusMessage = "Stopped.";
  });
  store->finish();
}

TEST(ProjectFeatureLog, TappedIssuesOpenTheirFileAtTheirLine) {
  ProjectHarness h;
  struct Opened {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> files;
    int projects = 0;
  };
  auto opened = std::make_shared<Opened>();
  h.deps.xcodeClient.openFile = [opened](const Project&, const std::string& path, std::optional<std::int64_t> line, std::stop_token) {
    std::lock_guard lock(opened->mutex);
    opened->files.emplace_back(path, line);
    return Result<XcodeClient::Done, XcodeError>(XcodeClient::Done{});
  };
  h.deps.xcodeClient.openInXcode = [opened](const Project&, std::stop_token) {
    std::lock_guard lock(opened->mutex);
    ++opened->projects;
    return Result<XcodeClient::Done, XcodeError>::failure(XcodeError{});  // dropped
  };
  auto initial = h.state();
  BuildIssue atLine{UUID::random(), IssueSeverity::error, "/src/A.swift", 12, 5, "x"};
  BuildIssue noLine{UUID::random(), IssueSeverity::warning, "/src/B.swift", std::nullopt, std::nullopt, "y"};
  BuildIssue noPath{UUID::random(), IssueSeverity::note, std::nullopt, std::nullopt, std::nullopt, "z"};
  for (const auto& issue : {atLine, noLine, noPath}) initial.issues.append(issue);
  auto store = h.store(initial);
  store->send(PF::IssueTapped{atLine.id});
  store->send(PF::IssueTapped{noLine.id});
  store->send(PF::IssueTapped{noPath.id});
  store->send(PF::IssueTapped{UUID::random()});
  store->send(PF::OpenInXcodeTapped{});
  store->finish();
  std::lock_guard lock(opened->mutex);
  std::vector<std::pair<std::string, std::optional<std::int64_t>>> expected = {{"/src/A.swift", 12}, {"/src/B.swift", std::nullopt}};
  std::sort(opened->files.begin(), opened->files.end());
  EXPECT_EQ(opened->files, expected);
  EXPECT_EQ(opened->projects, 1);
}

}  // namespace
}  // namespace corvale
