#include "ui/screens/calendrier_ardela.h"

namespace ardela::ui {

TCalendrierArDeLa::TCalendrierArDeLa(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalendrierArDeLa"));
    if (parent != nullptr) {
        setGeometry(parent->rect());
    }
    show();
    connected_ = true;
}

} // namespace ardela::ui
