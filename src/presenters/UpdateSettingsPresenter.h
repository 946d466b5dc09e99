#pragma once

#include "runtime/Clock.h"

#include <optional>
#include <string>

namespace corvale {

// What the Updates tab of the settings window shows.
struct UpdateSettingsPresentation {
  bool automaticChecks = true;
  std::string lastChecked;  // "Never" until a check has ended
  std::string thisVersion;  // "1.4.2 (57)"
  std::string footer;
  bool checkNowEnabled = true;
  bool showsProgress = false;
  bool operator==(const UpdateSettingsPresentation&) const = default;
};

struct UpdateSettingsPresenter {
  // Fields of the update feature's state the tab reads.
  bool automaticChecks = true;
  std::optional<Date> lastCheckedAt;
  bool isChecking = false;
  // The running application and where its manifest comes from.
  std::string version;
  std::string build;
  std::string manifestURL;
  // Locale and time zone of "Last checked"; empty means the user's.
  std::string locale;
  std::string timeZone;

  UpdateSettingsPresentation present() const;
};

// The host of an absolute URL ("corvale.example.com" for https://corvale.example.com/corvale/appcast.json);
// empty when the text is no URL with a host.
std::string urlHost(const std::string& url);

}  // namespace corvale
