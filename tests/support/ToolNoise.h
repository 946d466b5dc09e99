#pragma once

#include <string>

namespace corvale::testing {

// A log line simctl writes to standard error, for example on its first call after an Xcode update, ahead of
// the answer it prints to standard output.
inline const std::string simctlRelocatedLine =
    "2026-12-13 09:14:03.512 simctl[48213:2215063] CoreSimulator detected relocation or version change.  Framework "
    "path (/Applications/Xcode.app/Contents/Developer/Library/PrivateFrameworks/CoreSimulator.framework) and version "
    "(1010.10) does not match existing job path (/Library/Developer/PrivateFrameworks/CoreSimulator.framework/"
    "Versions/A/XPCServices/com.apple.CoreSimulator.CoreSimulatorService.xpc) and version (993.7).  Attempting to "
    "remove the stale service in order to add the expected version.";

}  // namespace corvale::testing
