/*
 * A function-local static int, shared by every caller, starting at 0.
 */
#include "cli/exit_code.h"

namespace vorn::cli {

int& exitCode() {
    static int code = 0;
    return code;
}

}  // namespace vorn::cli
