#pragma once

#include "Context.h"
#include "Scenario.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace fakexcode {

// The project xcodebuild was pointed at.
struct Container {
  std::filesystem::path path;         // absolute, as given to -project or -workspace
  bool workspace = false;
  std::string name;                   // Shop for Shop.xcodeproj, Shop.xcworkspace and Shop.xcodeproj/project.xcworkspace
  std::filesystem::path projectFile;  // the .xcodeproj (PROJECT_FILE_PATH); empty when a workspace names none
  std::filesystem::path identity;     // the path DerivedData's folder name is made from
};

// One build, settings query or archive of one scheme.
struct BuildPlan {
  const Context* context = nullptr;
  Container container;
  Scenario scenario;
  std::string scheme;
  std::string configuration = "Debug";
  std::string platform = "iphoneos";  // iphonesimulator, iphoneos or macosx
  std::string action = "build";

  // An iOS app built for the Mac (macosx, as a Mac app, with its own build folders).
  bool macCatalyst() const { return platform == "macosx" && scenario.macCatalyst; }

  // Where Xcode keeps build data: its custom location setting (absolute, or relative to the folder holding the
  // project) when one is set, else <home>/Library/Developer/Xcode/DerivedData.
  std::filesystem::path derivedDataRoot() const;
  // <derivedDataRoot>/<name>-<28 letters from the project's path>, as Xcode names it
  // (white space in the name as "_"), so the -project listing and the -workspace build of one project meet in the
  // same folder.
  std::filesystem::path derivedDataFolder() const;
  std::filesystem::path productsFolder() const;  // Build/Products/Debug-iphonesimulator
  std::filesystem::path sourceRoot() const;      // SRCROOT: the folder holding the .xcodeproj
};

// The resolved settings of one target, sorted by name, as -showBuildSettings -json prints them.
nlohmann::json buildSettings(const BuildPlan& plan, const Target& target);

// The products of a successful build: each app with its Info.plist, executable and PlugIns/*.appex, the
// standalone extensions and frameworks, and the app's entitlements (.xcent) among the intermediates.
void writeBuildProducts(const BuildPlan& plan);

// A successful archive: <path>.xcarchive with Info.plist, Products/Applications/<App>.app and dSYMs.
void writeArchive(const BuildPlan& plan, std::filesystem::path archivePath);

// What any build or package resolution leaves in DerivedData: the folder, its info.plist naming the project the
// folder's name comes from (WorkspacePath: the .xcodeproj for a project or its inner workspace),
// and SourcePackages/Package.resolved copied from the project's shared pin file when it has one.
void touchDerivedData(const BuildPlan& plan);

// What clean removes: the Build folder of the project's DerivedData.
void cleanProducts(const BuildPlan& plan);

}  // namespace fakexcode
