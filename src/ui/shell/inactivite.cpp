/*
 * Ends the session after a long spell without input. Inactivite filters the events of the whole
 * application and resets its count at each input, while a tick source calls its handler once a
 * second. The handler advances the count and refreshes the window title; past the limit it stops
 * the ticks, closes the base and shows the dialog that ends the program.
 */
#include "ui/shell/inactivite.h"

#include "foundation/messages/interaction.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <utility>

namespace ardela::ui {

namespace {

constexpr int kIntervalleMs = 1000;
// Used in the dialog's text only. The real delay comes from InactivityCount::kLimite, so changing
// one calls for a look at the other.
constexpr int kMinutesAffichees = 30;

// Every kind of event a person makes: any of them proves that someone is at the keyboard.
bool IsSaisieUtilisateur(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

bool InactivityCount::Tick()
{
    // The test comes before the increment: the tick that brings the count to 1770 still returns
    // false, and the next returns true. The count then stays there until Reset.
    if (count_ >= kLimite) {
        return true;
    }
    ++count_;
    return false;
}

std::string InactivityCount::Caption(const std::string& fCurrentCaption) const
{
    // At 885 the title is still plain; at 886 it shows 884s, and at 1770 it shows 0s.
    if (count_ < kDebutDecompte) {
        return fCurrentCaption;
    }
    return fCurrentCaption + "      Timeout dans " + std::to_string(kLimite - count_) + "s";
}

QtTickSource::QtTickSource() : JvThreadTimeOut(std::make_unique<QTimer>())
{
    JvThreadTimeOut->setInterval(kIntervalleMs);
}

// Defined here because the header only declares QTimer, and unique_ptr needs the full type to
// delete it.
QtTickSource::~QtTickSource() = default;

void QtTickSource::Start(std::function<void()> onTick)
{
    // Drops the handler of an earlier Start; otherwise both would run and the count would go up
    // twice a second.
    JvThreadTimeOut->disconnect();
    QObject::connect(JvThreadTimeOut.get(), &QTimer::timeout, JvThreadTimeOut.get(), std::move(onTick));
    JvThreadTimeOut->start();
}

void QtTickSource::Stop()
{
    JvThreadTimeOut->stop();
}

bool QtTickSource::Active() const
{
    return JvThreadTimeOut->isActive();
}

TDialogTimeOut::TDialogTimeOut(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("DialogTimeOut"));
    setWindowTitle(QStringLiteral("Déconnexion automatique"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->setText(
        QStringLiteral("Vous avez été deconnecté suite à une inactivité de plus de %1 mn pour des "
                       "raisons de sécurité (NF552)")
            .arg(kMinutesAffichees));
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(Label1);
    disposition->addWidget(boutons);
}

void TDialogTimeOut::Montre(QWidget* fenetre)
{
    TDialogTimeOut dialogue;
    if (fenetre != nullptr) {
        // The size must be settled first, since the centring uses the dialog's own rectangle.
        dialogue.adjustSize();
        dialogue.move(fenetre->frameGeometry().center() - dialogue.rect().center());
    }
    dialogue.exec();
}

void TDialogTimeOut::execute(QWidget* fenetre)
{
    Montre(fenetre);
    QCoreApplication::exit(0);
}

Inactivite::Inactivite(QWidget& fenetre, TCaption captionCourante, std::function<void()> FermeBase,
                       std::unique_ptr<ITickSource> source, TAvertissement avertit)
    : fenetre_(fenetre), captionCourante_(std::move(captionCourante)), FermeBase_(std::move(FermeBase)),
      source_(std::move(source)), avertit_(std::move(avertit))
{
    QCoreApplication::instance()->installEventFilter(this);
}

Inactivite::~Inactivite()
{
    // The tick handler holds a pointer to this object, so ticks must end before its members go.
    source_->Stop();
}

void Inactivite::Start()
{
    count_.Reset();
    source_->Start([this] { JvThreadTimeOutTimer(); });
}

void Inactivite::Stop()
{
    source_->Stop();
}

void Inactivite::JvThreadTimeOutTimer()
{
    if (!count_.Tick()) {
        fenetre_.setWindowTitle(QString::fromStdString(count_.Caption(captionCourante_().toStdString())));
        return;
    }
    // Stopped first because the message boxes below run their own event loops, where another tick
    // would close the base a second time.
    source_->Stop();
    // Set before FermeBase_ so that code run by the closing can already read it.
    fFermetureForceeOnTimeOut = true;
    fenetre_.setWindowTitle(captionCourante_());
    // The session ends even when the base cannot be closed cleanly.
    try {
        FermeBase_();
    } catch (const std::exception& e) {
        foundation::Interaction().ShowMessage(e.what());
    }
    avertit_(&fenetre_);
}

bool Inactivite::eventFilter(QObject* watched, QEvent* event)
{
    if (IsSaisieUtilisateur(event->type())) {
        count_.Reset();
    }
    // Input is only observed, not consumed: the event goes on to its receiver. The title loses its
    // countdown at the next tick.
    return QObject::eventFilter(watched, event);
}

} // namespace ardela::ui
