// The QApplication that every widget test needs, made once on the main thread, and the check that
// each test leaves the application as it found it: no window and no queued call behind, which the
// next test of the same program would otherwise meet (a gesture for a dialog that never came runs
// on the next test's dialog, with references into a finished test).
#include "ui/test_scope.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ardela::testing {

namespace {
std::unique_ptr<QObject>& Scope()
{
    static std::unique_ptr<QObject> scope;
    return scope;
}
} // namespace

QObject& TestScope()
{
    if (!Scope()) {
        Scope() = std::make_unique<QObject>();
    }
    return *Scope();
}

} // namespace ardela::testing

namespace {

// Drops the calls queued without a context object (QTimer::singleShot(0, functor) and the like,
// which Qt posts to the main thread's object) and counts them.
class QueuedCallTrap : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && watched == QThread::currentThread()) {
            ++Count;
            return true;
        }
        return false;
    }
};

class LeftBehindCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override
    {
        ardela::testing::Scope().reset();
        QueuedCallTrap trap;
        QCoreApplication::instance()->installEventFilter(&trap);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::instance()->removeEventFilter(&trap);
        if (trap.Count > 0) {
            ADD_FAILURE() << "the test left " << trap.Count
                          << " queued call(s) without a context object; give the call an object that "
                             "lives as long as what it uses";
        }
        // a window owned by another goes with its owner
        std::string windows;
        QList<QPointer<QWidget>> laisses;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->parentWidget() == nullptr) {
                laisses.append(window);
            }
        }
        for (const QPointer<QWidget>& window : laisses) {
            if (window.isNull()) {
                continue;
            }
            windows += std::string(" ") + window->metaObject()->className() + "(\"" +
                       window->objectName().toStdString() + "\")";
            delete window.data();
        }
        if (!windows.empty()) {
            ADD_FAILURE() << "the test left these windows:" << windows;
        }
        // QCoreApplication::exit outside QApplication::exec makes every later event loop, hence
        // every modal dialog, return at once
        QEventLoop boucle;
        QTimer::singleShot(0, &boucle, [&boucle] { boucle.exit(1); });
        if (boucle.exec() != 1) {
            ADD_FAILURE() << "the test asked the application to quit outside QApplication::exec";
        }
    }
};

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "ardela_tests_ui";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new LeftBehindCheck);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
