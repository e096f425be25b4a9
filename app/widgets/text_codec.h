#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/code_page.h"

namespace vorn {

struct ToolContext;

// Text in the game's files is bytes in the game's code page (the setting TextCodePage); windows show
// Unicode. Every text a window takes from a model or gives back goes through these.
CodePage gameCodePage(const ToolContext& context);
QString fromGameText(const CodePage& codePage, std::string_view bytes);
// The text for a field of `fieldSize` bytes with its NUL (0: no limit); refused when the code page
// cannot hold it or it is too long.
FieldText toGameText(const CodePage& codePage, const QString& text, int32_t fieldSize = 0);

}  // namespace vorn
