#pragma once

namespace fakexcode {

// The process runner's test helper: writes given bytes in chunks with pauses, floods, stays silent, exits with a
// chosen status, or runs until signalled. Arguments follow `fake-xcode helper`.
int runHelper(int argc, char** argv);

}  // namespace fakexcode
