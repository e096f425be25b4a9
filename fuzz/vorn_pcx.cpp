// PCX images from memory: any input reads or is refused; what reads writes back to the same image.
#include <cstdint>
#include <cstdlib>

#include "core/vorn/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::companion;
    PcxImage img;
    if (PcxImage::decode({data, size}, img) != PcxResult::Ok) return 0;
    PcxImage again;
    if (PcxImage::decode(img.encode(), again) != PcxResult::Ok) std::abort();
    if (again.width() != img.width() || again.height() != img.height() || again.pixels() != img.pixels() ||
        again.palette() != img.palette())
        std::abort();
    img.usedPart({0, 0, img.width(), img.height()}, 253, PcxImage::Background::Above);
    return 0;
}
