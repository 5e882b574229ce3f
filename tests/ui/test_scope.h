#pragma once

class QObject;

namespace ardela::testing {

// The context object of the calls that a widget test queues for a window that may or may not
// come (QTimer::singleShot(0, &TestScope(), …)): it is deleted once the test ends, and with it
// what is still queued, so that nothing of a test reaches the next.
QObject& TestScope();

} // namespace ardela::testing
