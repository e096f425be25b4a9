#include <QApplication>

#include "app/shell/startup.h"
#include "tools/tool_list.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setApplicationName("VORN");
    QCoreApplication::setApplicationVersion(VORN_VERSION);
    // The program ends through its shutdown sequence only, also while every window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    vorn::ShellOptions options;
    options.program = vorn::ProgramInfo::current();
    options.arguments = QCoreApplication::arguments().mid(1);
    options.toolList = vorn::toolList();
    vorn::Shell shell(std::move(options));
    if (!shell.start()) return shell.exitCode();
    return QApplication::exec();
}
