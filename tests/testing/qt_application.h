#pragma once

#include <QApplication>

namespace ardela::testing {

// The one Qt application of a UI test program, made on first use (offscreen in ctest).
inline QApplication& EnsureQtApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "ardela_tests_ui";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace ardela::testing
