#include "core/platform/system_codec.h"

namespace vorn::platform {

// A system without a converter: only the program's own Windows-1252 table is there.
std::unique_ptr<SystemCodec> openSystemCodec(int) {
    return nullptr;
}

}  // namespace vorn::platform
