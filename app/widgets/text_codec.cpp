/*
 * Converts game text between the code page chosen in the settings and Qt's Unicode strings, going
 * through UTF-8 in both directions.
 */
#include "app/widgets/text_codec.h"

#include "app/platform/settings.h"
#include "app/widgets/tool_context.h"

namespace vorn {

CodePage gameCodePage(const ToolContext& context) {
    return textCodePage(context.settings);
}

QString fromGameText(const CodePage& codePage, std::string_view bytes) {
    return QString::fromStdString(codePage.toUtf8(bytes));
}

FieldText toGameText(const CodePage& codePage, const QString& text, int32_t fieldSize) {
    const std::string utf8 = text.toStdString();
    // A positive size checks the text against the field's byte limit; 0 or below encodes it
    // without a limit.
    return fieldSize > 0 ? codePage.encodeForField(utf8, fieldSize) : codePage.encode(utf8);
}

}  // namespace vorn
