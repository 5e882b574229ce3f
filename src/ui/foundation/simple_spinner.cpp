/*
 * Animates a control's caption from a timer and keeps the running animations in one map keyed by
 * control. Starting first stops any animation already on that control, then starts the new one and
 * records it; stopping undoes what the options changed and removes the entry. A control destroyed
 * meanwhile removes its own entry through its destroyed signal. The map has no lock, so all calls
 * belong on the main thread.
 */
#include "ui/foundation/simple_spinner.h"

#include "foundation/errors/error.h"

#include <map>
#include <memory>

namespace ardela::ui {

namespace {

constexpr char kCaptionProperty[] = "text";

const QString& FramesOf(TSpinnerType type)
{
    static const QString bar = QStringLiteral("|/-\\");
    static const QString arrows = QStringLiteral("←↖↑↗→↘↓↙");
    switch (type) {
    case TSpinnerType::stAscii1:
        return bar;
    case TSpinnerType::stAscii2:
        return arrows;
    }
    throw foundation::Error("Type Spinner non géré");
}

struct Registered {
    std::unique_ptr<TSpinnerAscii> spinner;
    QMetaObject::Connection onDestroyed;
};

std::map<QWidget*, Registered>& Registry()
{
    static std::map<QWidget*, Registered> registry;
    return registry;
}

} // namespace

TSpinnerAscii::TSpinnerAscii(QWidget* control, QString frames, TSpinnerOptionSet options)
    : FControl(control), FText(std::move(frames)), FOptions(options)
{
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TSpinnerAscii::DoStep);
}

void TSpinnerAscii::DoStart()
{
    // Tested before anything is changed, so a control without the property is left as it was when
    // this throws.
    if (FControl->metaObject()->indexOfProperty(kCaptionProperty) < 0) {
        throw foundation::Error(FControl->objectName().toStdString() + " n'a pas de proprité Caption");
    }
    FOldText = FOptions.testFlag(TSpinnerOption::soConcat) ? FControl->property(kCaptionProperty).toString()
                                                           : QString();
    if (FOptions.testFlag(TSpinnerOption::soVisible)) {
        FControl->setVisible(true);
    }
    if (FOptions.testFlag(TSpinnerOption::soDisable)) {
        FControl->setEnabled(false);
    }
    // Shows a frame at once instead of after the first interval.
    DoStep();
    timer_.start();
}

void TSpinnerAscii::DoStep()
{
    // The index moves before the frame is drawn, so a new spinner starts on the second character:
    // "|/-\" shows "/", "-", "\", then "|" as 3 + 1 wraps to 0.
    FFrame = (FFrame + 1) % FText.size();
    const QString separator = FOldText.isEmpty() ? QString() : QStringLiteral(" ");
    FControl->setProperty(kCaptionProperty, FOldText + separator + FText.at(FFrame));
}

void TSpinnerAscii::DoStop()
{
    timer_.stop();
    if (FOptions.testFlag(TSpinnerOption::soConcat)) {
        FControl->setProperty(kCaptionProperty, FOldText);
    }
    if (FOptions.testFlag(TSpinnerOption::soVisible)) {
        FControl->setVisible(false);
    }
    if (FOptions.testFlag(TSpinnerOption::soDisable)) {
        FControl->setEnabled(true);
    }
    FControl->update();
}

void TSimpleSpinner::Start(QWidget* control, TSpinnerType type, TSpinnerOptionSet options)
{
    // Restores the caption of a running spinner that kept it, so the new one does not save a text
    // that already ends in a frame.
    Stop(control);
    auto spinner = std::make_unique<TSpinnerAscii>(control, FramesOf(type), options);
    spinner->DoStart();
    // A control being destroyed is half gone: its spinner is dropped without touching it.
    auto onDestroyed =
        QObject::connect(control, &QObject::destroyed, [control] { Registry().erase(control); });
    // Recorded only after a successful start: if DoStart throws, the map holds nothing for this
    // control.
    Registry()[control] = Registered{std::move(spinner), onDestroyed};
}

void TSimpleSpinner::Stop(QWidget* control)
{
    auto found = Registry().find(control);
    if (found == Registry().end()) {
        return;
    }
    // The connection is not tied to the map entry's life, so it must be cut before the entry goes.
    QObject::disconnect(found->second.onDestroyed);
    found->second.spinner->DoStop();
    Registry().erase(found);
}

TSpinnerAscii* TSimpleSpinner::Find(QWidget* control)
{
    auto found = Registry().find(control);
    return found == Registry().end() ? nullptr : found->second.spinner.get();
}

} // namespace ardela::ui
