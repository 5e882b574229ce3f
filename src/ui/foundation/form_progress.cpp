/*
 * Shows the advance of a job in a small window, fed either by a TProgress or by the function from
 * AutoProgressEvent; both paths end in ProgressEvent, which shows the window on demand and updates
 * bar, text and running state. The Auto functions share one window through shared_. That window
 * closes itself when the position reaches the maximum and schedules its own deletion; once it is
 * gone, the next request makes a new one.
 */
#include "ui/foundation/form_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

// A QPointer turns null by itself when the window is deleted, by whatever route, and the code
// tests it for that.
QPointer<TFormProgress> TFormProgress::shared_;

namespace {

constexpr int kMinPercent = 0;
constexpr int kMaxPercent = 100;

QLabel* CentredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TFormProgress::TFormProgress(QWidget* AOwner)
    : WorkDialog(AOwner), TitreTexte(CentredLabel(QStringLiteral("Patience..."), this)),
      LabelTexte(CentredLabel(QString(), this)), ProgressBar1(new QProgressBar(this)),
      BPCancel(new QPushButton(QStringLiteral("Annuler"), this))
{
    setWindowTitle(QStringLiteral("Patience..."));
    ProgressBar1->setRange(kMinPercent, kMaxPercent);
    ProgressBar1->setValue(kMinPercent);
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->setAlignment(Qt::AlignCenter);
    BPCancel->setVisible(false);
    BPCancel->setEnabled(false);
    connect(BPCancel, &QPushButton::clicked, this, &TFormProgress::AnnulationDemandee);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitreTexte);
    layout->addWidget(LabelTexte);
    layout->addWidget(ProgressBar1);
    layout->addWidget(BPCancel, 0, Qt::AlignHCenter);

    SetTexte(QStringLiteral("Patience..."));
    setFixedSize(kWidth, FittedHeight());
}

TFormProgress::~TFormProgress()
{
    // Set before the owner is touched, so that a progress call arriving during destruction returns
    // at once instead of showing the window again.
    destroying_ = true;
    if (QWidget* owner = parentWidget()) {
        owner->raise();
        owner->activateWindow();
    }
}

foundation::TProgress& TFormProgress::Progress()
{
    if (!FProgress) {
        FProgress = std::make_shared<foundation::TProgress>(1);
        // AutoProgress gives the TProgress out as a shared_ptr, so it can outlive the window; the
        // guarded pointer turns later calls into no-ops.
        FProgress->SetOnProgress(
            [window = QPointer<TFormProgress>(this)](int position, int maximum, const std::string& msg) {
                if (window) {
                    window->ProgressEvent(position, maximum, msg);
                }
            });
    }
    return *FProgress;
}

void TFormProgress::ProgressEvent(int Position, int Maximum, const std::string& Msg)
{
    if (destroying_) {
        return;
    }
    if (isVisible()) {
        raise();
    } else {
        show();
        // Runs pending events so that the new window can paint before control returns to the job.
        QCoreApplication::processEvents();
    }
    // The product is computed in 64 bits: 30,000,000 of 40,000,000 passes through 3,000,000,000,
    // too large for a 32-bit int, and gives 75. A zero maximum shows 1 instead of dividing by
    // zero.
    const int percent = Maximum != 0 ? static_cast<int>(std::int64_t{Position} * 100 / Maximum) : 1;
    // A value out of range, such as 150 for 3 of 2, leaves the bar where it was.
    if (percent >= kMinPercent && percent <= kMaxPercent) {
        ProgressBar1->setValue(percent);
    }
    if (!Msg.empty()) {
        const QString text = QString::fromStdString(Msg);
        if (text != Texte()) {
            SetTexte(text);
            QCoreApplication::processEvents();
        }
    }
    const bool finished = Position == Maximum;
    SetWorkRunning(!finished);
    if (FAutoClose && finished) {
        // Queued so that the window does not close in the middle of this call; it closes when
        // events are next processed.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

QString TFormProgress::Titre() const
{
    return TitreTexte->text();
}

void TFormProgress::SetTitre(const QString& value)
{
    TitreTexte->setText(value);
}

QString TFormProgress::Texte() const
{
    return LabelTexte->text();
}

void TFormProgress::SetTexte(const QString& value)
{
    LabelTexte->setText(value);
}

bool TFormProgress::VisibleButton() const
{
    // isHidden reflects the button's own setting. isVisible would also be false whenever the
    // window itself is not shown.
    return !BPCancel->isHidden();
}

void TFormProgress::SetVisibleButton(bool value)
{
    if (value == VisibleButton()) {
        return;
    }
    BPCancel->setVisible(value);
    BPCancel->setEnabled(value);
    // The window height is fixed, so it has to be recomputed when the button appears or goes.
    setFixedHeight(FittedHeight());
}

int TFormProgress::BarPercent() const
{
    return ProgressBar1->value();
}

int TFormProgress::FittedHeight() const
{
    return VisibleButton() ? BPCancel->sizeHint().height() + kHeightAroundButton : kHeightWithoutButton;
}

void TFormProgress::showEvent(QShowEvent* event)
{
    // With the cancel button the fitted height is kept, so the button is never cut off.
    setFixedSize(kWidth, VisibleButton() ? FittedHeight() : kShownHeight);
    SetWorkRunning(true);
    WorkDialog::showEvent(event);
}

void TFormProgress::closeEvent(QCloseEvent* event)
{
    WorkDialog::closeEvent(event);
    // The base class may refuse the close, so its verdict is read first. deleteLater is needed
    // because the object is still running its own event handler.
    if (event->isAccepted() && FAutoClose) {
        deleteLater();
    }
}

TFormProgress& TFormProgress::Shared(const QString& Titre)
{
    // The title is applied only on creation; an existing window keeps the one it has, which is why
    // AutoProgressEvent sets it again.
    if (!shared_) {
        shared_ = new TFormProgress(nullptr);
        shared_->FAutoClose = true;
        shared_->SetTitre(Titre);
    }
    return *shared_;
}

std::shared_ptr<foundation::TProgress> TFormProgress::AutoProgress(const QString& Titre)
{
    TFormProgress& window = Shared(Titre);
    // Called for its side effect: it creates FProgress, which would otherwise still be null on a
    // new window.
    window.Progress();
    return window.FProgress;
}

foundation::TProgressEvent TFormProgress::AutoProgressEvent(const QString& Titre)
{
    Shared(Titre).SetTitre(Titre);
    // Nothing is captured. The window is looked up at each call, so the function may outlive it
    // and will feed a newer shared window if there is one.
    return [](int position, int maximum, const std::string& msg) {
        if (!shared_) {
            return;
        }
        shared_->ProgressEvent(position, maximum, msg);
        // Processing events here lets the queued close run even if the job does not return to the
        // event loop at once. The pointer is tested again because events handled inside
        // ProgressEvent may have deleted the window.
        if (shared_ && shared_->FAutoClose && position == maximum) {
            QCoreApplication::processEvents();
        }
    };
}

void TFormProgress::FreeAutoProgress()
{
    // Deletes immediately, not through the event loop; without a window the pointer is null and
    // nothing happens.
    delete shared_.data();
}

TFormProgress* TFormProgress::SharedWindow()
{
    return shared_.data();
}

} // namespace ardela::ui
