/*
 * Small helpers that switch child widgets on or off together and fit a window to its screen.
 */
#include "ui/foundation/control_utils.h"

#include <QScreen>
#include <QWidget>

namespace ardela::ui {

void ActiveControles(QWidget* parent, bool actif, bool recursif)
{
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setEnabled(actif);
        if (recursif) {
            ActiveControles(child, actif, true);
        }
    }
}

void TailleDansEcran(QWidget& fenetre)
{
    QSize taille = fenetre.sizeHint();
    if (const QScreen* ecran = fenetre.screen()) {
        taille = taille.boundedTo(ecran->availableGeometry().size());
    }
    // The minimum is applied last and wins: a hint of 1500 on a 1280 screen with a minimum of 1300
    // gives 1300.
    fenetre.resize(taille.expandedTo(fenetre.minimumSizeHint()));
}

} // namespace ardela::ui
