/*
 * Asks where a grid filter is to be saved, under which name and, for support members, for which
 * base type. Affiche drives it all: it builds the dialog, fills the base types, runs it modally
 * and copies the answers out on OK. The numbers returned travel as item data in the two lists, not
 * as positions.
 */
#include "ui/lists/sauve_filtre.h"

#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ardela::ui {

namespace {

// The base types offered to support members.
constexpr int kSerieTypeBase = 15;

} // namespace

TSauveFiltre::TSauveFiltre(bool membreAssistance, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sauvegarde d'un filtrage"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* grille = new QGridLayout(this);
    ComboBox1 = new QComboBox(this);
    Edit1 = new QLineEdit(this);
    ComboBox2 = new QComboBox(this);
    Label3 = new QLabel(QStringLiteral("Type de base : "), this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Annuler"), this);
    grille->addWidget(new QLabel(QStringLiteral("Où sauvegarder ce filtre :"), this), 0, 0);
    grille->addWidget(ComboBox1, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("Nom du filtre :"), this), 1, 0);
    grille->addWidget(Edit1, 1, 1);
    grille->addWidget(Label3, 2, 0);
    grille->addWidget(ComboBox2, 2, 1);
    grille->addWidget(Button1, 3, 0);
    grille->addWidget(Button2, 3, 1);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The places are told apart by their data, since this extra item shifts the positions: index 0
    // gives 1 for a support member and 2 for the others.
    if (membreAssistance) {
        ComboBox1->addItem(QStringLiteral("Filtres par défaut de la base de paramétrage du serveur"), 1);
    }
    ComboBox1->addItem(QStringLiteral("Filtres par défaut de la base courant"), 2);
    ComboBox1->addItem(QStringLiteral("Filtres uniquement sur mon profil"), 3);
    ComboBox1->setCurrentIndex(0);
    Label3->setVisible(membreAssistance);
    ComboBox2->setVisible(membreAssistance);
}

void TSauveFiltre::AjouteTypeBase(const std::string& nom, long long numero)
{
    ComboBox2->addItem(QString::fromStdString(nom), numero);
    // Each addition selects the first type again, so the order of the calls decides the default.
    ComboBox2->setCurrentIndex(0);
}

int TSauveFiltre::TypeSauvegarde() const
{
    return ComboBox1->currentData().toInt();
}

int TSauveFiltre::TypeBase() const
{
    // Visibility is asked relative to the dialog because exec has hidden it by the time the answer
    // is read: plain isVisible would then be false and the type would come back as 0. An empty
    // list has index -1 and gives 0 too.
    return ComboBox2->isVisibleTo(this) && ComboBox2->currentIndex() >= 0 ? ComboBox2->currentData().toInt()
                                                                          : 0;
}

std::string TSauveFiltre::NomFiltre() const
{
    return Edit1->text().toStdString();
}

bool TSauveFiltre::Affiche(session::IBaseComptable& Base, int& TypeSauvegarde, int& TypeBase,
                           std::string& NomFiltre)
{
    const bool assistance = Base.IsMembreAssistance();
    TSauveFiltre dialogue(assistance, QApplication::activeWindow());
    if (assistance) {
        // Without a reference base the list stays empty, and the dialog still opens.
        if (auto* setting = Base.BaseParametrageServeur()) {
            session::TListeObjets types;
            setting->GetConstanteSerieListObject(kSerieTypeBase, types);
            for (const auto& [nom, numero] : types) {
                dialogue.AjouteTypeBase(nom, numero);
            }
        }
    }
    // NomFiltre goes both ways: the name received is proposed and the typed one replaces it.
    dialogue.Edit1->setText(QString::fromStdString(NomFiltre));
    // On cancel the three references keep the caller's values.
    if (dialogue.exec() != QDialog::Accepted) {
        return false;
    }
    TypeSauvegarde = dialogue.TypeSauvegarde();
    TypeBase = dialogue.TypeBase();
    NomFiltre = dialogue.NomFiltre();
    return true;
}

} // namespace ardela::ui
