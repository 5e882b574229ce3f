#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QEvent;
class QLabel;
class QTimer;
class QWidget;

namespace ardela::ui {

// The idle count of the inactivity time-out, one tick a second: the caption counts down during
// the second quarter hour and the tick after the limit ends the session. No Qt, so the rule is
// tested on its own.
class InactivityCount {
public:
    static constexpr int kDebutDecompte = 886;
    static constexpr int kLimite = 1770;

    // One tick: true when the limit was already reached (the session must end); else the count
    // goes up by one.
    bool Tick();
    void Reset() { count_ = 0; }
    int Count() const { return count_; }
    // The caption for the count: the plain caption, then from kDebutDecompte on the seconds left.
    std::string Caption(const std::string& fCurrentCaption) const;

private:
    int count_ = 0;
};

// What paces the ticks: a one-second timer in the program, a hand-driven source in tests.
class ITickSource {
public:
    virtual ~ITickSource() = default;
    virtual void Start(std::function<void()> onTick) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

// The one-second timer of the program.
class QtTickSource : public ITickSource {
public:
    QtTickSource();
    ~QtTickSource() override;
    void Start(std::function<void()> onTick) override;
    void Stop() override;
    bool Active() const override;

private:
    std::unique_ptr<QTimer> JvThreadTimeOut;
};

// The dialog telling the user that the session ended for inactivity.
class TDialogTimeOut : public QDialog {
    Q_OBJECT
public:
    explicit TDialogTimeOut(QWidget* parent = nullptr);

    // Shows the dialog modally, centred on `fenetre` (when given), then ends the program's event
    // loops with exit code 0, so that the program finishes normally.
    static void execute(QWidget* fenetre);
    // The dialog of execute, without the end of the program.
    static void Montre(QWidget* fenetre);

    QLabel* Label1 = nullptr;
};

// The inactivity time-out of a main window. Any input of the application resets the count —
// keys, mouse buttons, moves and wheel — so that a user who types without touching the mouse is
// not cut off. At the limit the timer stops, the session is marked as closed by the time-out,
// `FermeBase` runs (the window closes the base and audits the logout), then the time-out dialog
// is shown and the program ends.
class Inactivite : public QObject {
    Q_OBJECT
public:
    using TCaption = std::function<QString()>;
    // Tells the user that the session ended and ends the program.
    using TAvertissement = std::function<void(QWidget* fenetre)>;

    // `fenetre` is the main window whose caption counts down; `captionCourante` gives its caption
    // without the count-down (it may change while the timer runs).
    Inactivite(QWidget& fenetre, TCaption captionCourante, std::function<void()> FermeBase,
               std::unique_ptr<ITickSource> source = std::make_unique<QtTickSource>(),
               TAvertissement avertit = &TDialogTimeOut::execute);
    ~Inactivite() override;
    Inactivite(const Inactivite&) = delete;
    Inactivite& operator=(const Inactivite&) = delete;

    // From the opening of a base to its closing; starting again begins a fresh count.
    void Start();
    void Stop();
    bool Active() const { return source_->Active(); }

    // The tick handler.
    void JvThreadTimeOutTimer();
    int Count() const { return count_.Count(); }
    // Set once the time-out closed the session; the closing of the hosted screen reads it.
    bool FermetureForceeOnTimeOut() const { return fFermetureForceeOnTimeOut; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& fenetre_;
    TCaption captionCourante_;
    std::function<void()> FermeBase_;
    std::unique_ptr<ITickSource> source_;
    TAvertissement avertit_;
    InactivityCount count_;
    bool fFermetureForceeOnTimeOut = false;
};

} // namespace ardela::ui
