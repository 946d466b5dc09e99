#include "HelperMode.h"

namespace fakexcode {

int runHelper(int, char**) { return 0; }

}  // namespace fakexcode
