#pragma once

namespace vorn::platform {

// Whether the file system takes "Art" and "ART" for one name (Windows) or two.
bool namesIgnoreCase();

}  // namespace vorn::platform
