#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace ardela::ui {

enum class TSpinnerType { stAscii1, stAscii2 };
enum class TSpinnerOption { soVisible = 0x1, soConcat = 0x2, soDisable = 0x4 };
Q_DECLARE_FLAGS(TSpinnerOptionSet, TSpinnerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSpinnerOptionSet)

// A text animation written into the caption (the "text" property) of a control, one frame
// per timer tick on the main thread.
class TSpinnerAscii : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 200;

    TSpinnerAscii(QWidget* control, QString frames, TSpinnerOptionSet options);

    void DoStart(); // fails when the control has no caption
    void DoStep();
    void DoStop(); // the control must still be alive

    int Interval() const { return timer_.interval(); }

private:
    QWidget* FControl;
    QString FText;
    QString FOldText;
    int FFrame = 0;
    TSpinnerOptionSet FOptions;
    QTimer timer_;
};

// One spinner at most per control. Main thread only.
class TSimpleSpinner {
public:
    static void Start(QWidget* control, TSpinnerType type, TSpinnerOptionSet options = {});
    static void Stop(QWidget* control);
    static TSpinnerAscii* Find(QWidget* control);
};

} // namespace ardela::ui
