/*
 * Builds a bare frame that hides its button panel, fills its parent and marks itself connected at
 * once.
 */
#include "ui/screens/calendrier_ardela.h"

namespace ardela::ui {

TCalendrierArDeLa::TCalendrierArDeLa(QWidget* parent) : TFrameCadreDetail(parent)
{
    setObjectName(QStringLiteral("CalendrierArDeLa"));
    PanelBoutton->hide();
    if (parent != nullptr) {
        setGeometry(parent->rect());
    }
    show();
    SetConnecter(true);
}

} // namespace ardela::ui
