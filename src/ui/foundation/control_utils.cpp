#include "ui/foundation/control_utils.h"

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

} // namespace ardela::ui
