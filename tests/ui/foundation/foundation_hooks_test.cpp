#include "ui/foundation/foundation_hooks.h"

#include "foundation/work/curseur_attente.h"
#include "foundation/work/main_thread_dispatcher.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <thread>

namespace ardela::ui {
namespace {

TEST(FoundationHooks, WaitingCursorIsTheOverrideCursor)
{
    FoundationHooks hooks;
    foundation::DebutCurseurAttente();
    foundation::DebutCurseurAttente();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    foundation::FinCurseurAttente();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    foundation::FinCurseurAttente();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A worker hands a task to the main thread while the main thread only runs its event loop:
// the wake hook makes the loop drain the dispatcher.
TEST(FoundationHooks, EventLoopRunsWhatWorkersHandOver)
{
    FoundationHooks hooks;
    foundation::MainThreadDispatcher& dispatcher = foundation::MainThreadDispatcher::Instance();
    QEventLoop loop;
    bool ranOnMainThread = false;
    std::thread worker([&] {
        dispatcher.Invoke([&] {
            ranOnMainThread = dispatcher.IsMainThread();
            loop.quit();
        });
    });
    loop.exec();
    worker.join();
    EXPECT_TRUE(ranOnMainThread);
}

} // namespace
} // namespace ardela::ui
