/*
 * Builds a small fixed-size window, a busy bar above a centred text, and shows it from its own
 * constructor.
 */
#include "ui/foundation/patience_auto.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ardela::ui {

TPatienceAuto::TPatienceAuto(const QString& Titre, QWidget* mainForm)
    : txtTitreTexte(new QLabel(QStringLiteral("Patience..."), this))
{
    setWindowTitle(QStringLiteral("Patience ..."));
    txtTitreTexte->setAlignment(Qt::AlignCenter);
    auto* waiting = new QProgressBar(this);
    waiting->setRange(0, 0); // no measurable step: the toolkit's busy animation
    waiting->setTextVisible(false);
    waiting->setStyleSheet(QStringLiteral("QProgressBar { background: #FFFBF0; }"
                                          "QProgressBar::chunk { background: #000080; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(waiting);
    layout->addWidget(txtTitreTexte);
    setFixedSize(kWidth, kHeight);
    if (mainForm != nullptr) {
        // Needs the fixed size set just before: at 350 by 90 the inner centre is (174, 44), so a
        // main window centred on (500, 400) puts the corner at (326, 356).
        move(mainForm->frameGeometry().center() - rect().center());
    }
    SetWorkRunning(true);
    txtTitreTexte->setText(Titre);
    show();
}

QString TPatienceAuto::Titre() const
{
    return txtTitreTexte->text();
}

void TPatienceAuto::SetTitre(const QString& value)
{
    txtTitreTexte->setText(value);
    txtTitreTexte->repaint();
    // Pending events run here, so other handlers may execute before the setter returns.
    QCoreApplication::processEvents();
}

} // namespace ardela::ui
