/*
 * Lets the user pick one form and one nature of donation from two lists and hands both values back
 * to the caller. Connect fills the lists from the settings, the setters preselect the caller's
 * values, and Confirme copies the choice out through two pointers set by ChoisirFormeNatureDon. In
 * the lists 0 is an empty choice, which is read back as -1.
 */
#include "ui/members/nature_forme_don.h"

#include "foundation/messages/interaction.h"
#include "session/reference/setting_base.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace ardela::ui {

namespace {

void Remplit(QListWidget& liste, session::TSettingBase& reglages, int serie)
{
    session::TListeObjets objets;
    // Read before the list is cleared, so a failing read leaves the former items in place.
    reglages.GetConstanteSerieListObject(serie, objets);
    liste.clear();
    for (const auto& [texte, valeur] : objets) {
        auto* item = new QListWidgetItem(QString::fromStdString(texte), &liste);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(valeur));
    }
}

int Valeur(const QListWidget& liste)
{
    const auto* item = liste.currentItem();
    // A list can keep a current item that is no longer selected, for example after a Ctrl+click,
    // so both are tested. An item holding 3 gives 3; one holding 0 gives -1.
    if (item == nullptr || !item->isSelected()) {
        return -1;
    }
    const auto valeur = item->data(Qt::UserRole).toLongLong();
    return valeur == 0 ? -1 : static_cast<int>(valeur);
}

void Selectionne(QListWidget& liste, int valeur)
{
    // The old selection goes first, so a value that no item holds leaves nothing selected rather
    // than the previous choice.
    liste.setCurrentRow(-1);
    liste.clearSelection();
    if (valeur == 0) {
        return;
    }
    for (int i = 0; i < liste.count(); ++i) {
        if (liste.item(i)->data(Qt::UserRole).toLongLong() == valeur) {
            liste.setCurrentRow(i);
            return;
        }
    }
}

} // namespace

TNatureFormeDon::TNatureFormeDon(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NatureFormeDon"));
    setWindowTitle(QStringLiteral("Type de \"participation\""));
    auto* grille = new QGridLayout(this);
    grille->addWidget(new QLabel(QStringLiteral("Forme du don :"), this), 0, 0);
    grille->addWidget(new QLabel(QStringLiteral("Nature du don :"), this), 0, 1);
    LB_FormeDon = new QListWidget(this);
    LB_NatureDon = new QListWidget(this);
    grille->addWidget(LB_FormeDon, 1, 0);
    grille->addWidget(LB_NatureDon, 1, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(Button1);
    boutons->addWidget(Button2);
    grille->addLayout(boutons, 2, 0, 1, 2);
    connect(Button1, &QPushButton::clicked, this, &TNatureFormeDon::Confirme);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TNatureFormeDon::Connect(session::TSettingBase& Reglages)
{
    Remplit(*LB_FormeDon, Reglages, 1);
    Remplit(*LB_NatureDon, Reglages, 2);
}

int TNatureFormeDon::FormeDon() const
{
    return Valeur(*LB_FormeDon);
}

int TNatureFormeDon::NatureDon() const
{
    return Valeur(*LB_NatureDon);
}

void TNatureFormeDon::SetFormeDon(int Valeur)
{
    Selectionne(*LB_FormeDon, Valeur);
}

void TNatureFormeDon::SetNatureDon(int Valeur)
{
    Selectionne(*LB_NatureDon, Valeur);
}

void TNatureFormeDon::Confirme()
{
    const int forme = FormeDon();
    const int nature = NatureDon();
    // Written before the check, so a refused "OK" also reaches the caller: form 2 with no nature
    // gives 2 and -1, then the message. The pointers are null when the dialog is opened without
    // ChoisirFormeNatureDon.
    if (formeDon_ != nullptr && natureDon_ != nullptr) {
        *formeDon_ = forme;
        *natureDon_ = nature;
    }
    if (forme >= 0 && nature >= 0) {
        accept();
        return;
    }
    foundation::Interaction().MessageDialog(
        {kChoixIncomplet, foundation::DialogType::Information, foundation::kButtonsOk});
}

bool TNatureFormeDon::ChoisirFormeNatureDon(session::TSettingBase& Reglages, int& FormeDon, int& NatureDon)
{
    TNatureFormeDon dialogue;
    // The lists must be filled before the setters, which search the existing items. The pointers
    // to the caller's variables stay valid because exec returns before this function does.
    dialogue.Connect(Reglages);
    dialogue.SetFormeDon(FormeDon);
    dialogue.SetNatureDon(NatureDon);
    dialogue.formeDon_ = &FormeDon;
    dialogue.natureDon_ = &NatureDon;
    return dialogue.exec() == QDialog::Accepted;
}

} // namespace ardela::ui
