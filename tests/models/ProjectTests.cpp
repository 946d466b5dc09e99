#include "models/Project.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using nlohmann::json;

const char* const kID = "5B8D8F1E-3C7A-4B2E-9F10-0A1B2C3D4E5F";

Project minimalProject() {
  Project project;
  project.id = *UUID::parse(kID);
  project.name = "Demo";
  project.path = "/Users/me/Demo/Demo.xcodeproj";
  project.configuration = "Debug";
  return project;
}

Project fullProject() {
  Project project = minimalProject();
  project.scheme = "Demo";
  project.destinationUDID = "A1B2C3D4-0000-1111-2222-333344445555";
  project.attachOnRun = false;
  project.iconPath = "/Users/me/Demo/Assets.xcassets/AppIcon.appiconset/icon.png";
  project.cachedSchemes = std::vector<std::string>{"Demo", "Demo Tests"};
  project.cachedConfigurations = std::vector<std::string>{"Debug", "Release"};
  project.cachedSimulatorNeeds = std::vector<std::string>{};
  return project;
}

json minimalObject() {
  return json{{"id", kID}, {"name", "Demo"}, {"path", "/Users/me/Demo/Demo.xcodeproj"}, {"configuration", "Debug"}};
}

TEST(ProjectJSON, AbsentOptionalsAreOmittedNotNull) {
  json object = minimalProject();
  EXPECT_EQ(object, minimalObject());
}

TEST(ProjectJSON, RoundTripKeepsEveryField) {
  for (const Project& project : {minimalProject(), fullProject()}) {
    json object = project;
    auto decoded = decodeProject(json::parse(object.dump()));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, project) << object.dump();
  }
  // An empty cached list is a value, not an absence.
  json object = fullProject();
  EXPECT_EQ(object.at("cachedSimulatorNeeds"), json::array());
  EXPECT_EQ(object.at("attachOnRun"), false);
}

TEST(ProjectJSON, IdIsWrittenUpperCaseAndReadInEitherCase) {
  Project project = minimalProject();
  project.id = *UUID::parse("5b8d8f1e-3c7a-4b2e-9f10-0a1b2c3d4e5f");
  EXPECT_EQ(json(project).at("id"), kID);

  json object = minimalObject();
  object["id"] = "5b8d8f1e-3c7a-4b2e-9f10-0a1b2c3d4e5f";
  auto decoded = decodeProject(object);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->id.uuidString(), kID);
}

TEST(ProjectJSON, LenientWhereOptional) {
  json object = minimalObject();
  object["color"] = "red";
  object["attachOnRun"] = nullptr;
  object["scheme"] = nullptr;
  object["cachedSchemes"] = nullptr;
  auto decoded = decodeProject(object);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, minimalProject());
}

TEST(ProjectJSON, StrictFailures) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
  };
  std::vector<Case> cases = {
      {"no id", [](json& o) { o.erase("id"); }},
      {"no name", [](json& o) { o.erase("name"); }},
      {"no path", [](json& o) { o.erase("path"); }},
      {"no configuration", [](json& o) { o.erase("configuration"); }},
      {"null configuration", [](json& o) { o["configuration"] = nullptr; }},
      {"id not a UUID", [](json& o) { o["id"] = "not-a-uuid"; }},
      {"id with braces", [](json& o) { o["id"] = std::string("{") + kID + "}"; }},
      {"id as number", [](json& o) { o["id"] = 42; }},
      {"name as number", [](json& o) { o["name"] = 7; }},
      {"attachOnRun as text", [](json& o) { o["attachOnRun"] = "true"; }},
      {"attachOnRun as number", [](json& o) { o["attachOnRun"] = 1; }},
      {"scheme as array", [](json& o) { o["scheme"] = json::array({"Demo"}); }},
      {"cachedSchemes as text", [](json& o) { o["cachedSchemes"] = "Demo"; }},
      {"cachedConfigurations holding a number", [](json& o) { o["cachedConfigurations"] = json::array({"Debug", 1}); }},
      {"cachedSimulatorNeeds holding null", [](json& o) { o["cachedSimulatorNeeds"] = json::array({nullptr}); }},
  };
  for (const auto& c : cases) {
    json object = minimalObject();
    c.change(object);
    EXPECT_FALSE(decodeProject(object)) << c.what;
    // One bad entry makes the whole list undecodable.
    EXPECT_FALSE(decodeProjects(json::array({minimalObject(), object}))) << c.what;
  }
  EXPECT_FALSE(decodeProject(json::array()));
  EXPECT_FALSE(decodeProject(json("Demo")));
}

TEST(ProjectJSON, ListKeepsOrderAndAcceptsEmpty) {
  auto empty = decodeProjects(json::parse("[]"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(decodeProjects(json::object()));

  Project second = fullProject();
  second.id = UUID::random();
  auto decoded = decodeProjects(json::array({json(fullProject()), json(second)}));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, (std::vector<Project>{fullProject(), second}));
}

TEST(Project, WorkspaceAndMacDestination) {
  struct Case {
    std::string path;
    bool workspace;
  };
  for (const auto& c : std::vector<Case>{{"/a/App.xcworkspace", true},
                                         {"/a/App.xcodeproj", false},
                                         {"/a/App.XCWorkspace", false},
                                         {".xcworkspace", true},
                                         {"/a/App.xcworkspace/", false}}) {
    Project project = minimalProject();
    project.path = c.path;
    EXPECT_EQ(project.isWorkspace(), c.workspace) << c.path;
  }
  Project project = minimalProject();
  EXPECT_FALSE(project.isMacDestination());
  project.destinationUDID = "corvale.destination.mac";
  EXPECT_TRUE(project.isMacDestination());
}

}  // namespace
}  // namespace corvale
