#pragma once

namespace vorn::cli {

// The process's exit status, set by whatever a command runs (0 done, 1 a finding or a write that
// failed, 2 refused input).
int& exitCode();

}  // namespace vorn::cli
