/*
 * Installs three process-wide hooks when the object is made and replaces them with empty ones when
 * it goes. A wake from a worker thread only posts a call, so the drain itself runs later, once the
 * main thread's event loop delivers it.
 */
#include "ui/foundation/foundation_hooks.h"

#include "foundation/work/curseur_attente.h"
#include "foundation/work/main_thread_dispatcher.h"
#include "foundation/work/progress.h"

#include <QApplication>
#include <QCursor>

namespace ardela::ui {

using foundation::MainThreadDispatcher;

FoundationHooks::FoundationHooks()
{
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();
    // Called from worker threads: a queued call on the application object runs the drain in
    // the main thread's event loop.
    dispatcher.SetWakeHook([] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { MainThreadDispatcher::Instance().Drain(); },
            Qt::QueuedConnection);
    });
    foundation::ProgressPump::SetHook([] { QCoreApplication::processEvents(); });
    foundation::SetCurseurAttenteHook([](bool attente) {
        if (attente) {
            // Qt stacks override cursors: each call with true needs its own call with false before
            // the normal cursor returns.
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        } else {
            QApplication::restoreOverrideCursor();
        }
    });
}

FoundationHooks::~FoundationHooks()
{
    foundation::SetCurseurAttenteHook({});
    foundation::ProgressPump::SetHook({});
    MainThreadDispatcher::Instance().SetWakeHook({});
}

} // namespace ardela::ui
