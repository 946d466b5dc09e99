#pragma once

// The desktop's workspace, injected into views: web pages, mail and file reveals go through here, never through
// QDesktopServices in a view, so tests record the calls instead of opening a browser.
//   Workspace workspace = Workspace::live();            // the app
//   Workspace workspace{[&](auto url) { opened.push_back(url); }, [&](auto path) { revealed.push_back(path); }};
// Opening a project or a file in Xcode is a project action (openInXcodeTapped, issueTapped), not a workspace call.

#include <functional>
#include <string>

namespace corvale {

struct Workspace {
  // Opens a URL (https:, mailto:) with the user's default program; a failure is not reported.
  std::function<void(const std::string& url)> openURL;
  // Shows the file's folder with the file selected where the platform can; the path is passed as stored.
  std::function<void(const std::string& path)> revealFile;

  static Workspace live();
};

}  // namespace corvale
