#include "app/widgets/program_icon.h"

// The resources of a static library are registered by hand, outside any namespace.
static void registerIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace vorn {

QIcon programIcon() {
    registerIcons();
    return QIcon(QStringLiteral(":/icons/vorn.png"));
}

}  // namespace vorn
