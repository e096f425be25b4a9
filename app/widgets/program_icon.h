#pragma once

#include <QIcon>

namespace vorn {

// The program's icon, compiled into it: every window shows it in its title bar and task bar entry.
QIcon programIcon();

}  // namespace vorn
