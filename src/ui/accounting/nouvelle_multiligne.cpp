/*
 * Asks the user which kind of multi-line entry to create and hands the kind back to the caller.
 * The list returned by Ordre drives the whole dialog: the constructor builds one radio per kind in
 * that order, and Choix turns the ticked radio's position back into a kind. ChoisieMultiligne runs
 * the sequence: show the dialog, read the choice, then let Enregistre store the amount-copy
 * option. Cancelling leaves the base's copy settings as they were.
 */
#include "ui/accounting/nouvelle_multiligne.h"

#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::TMultiLigneType;

namespace {

// The libelle is used for the duplicate kind alone, quoted inside its caption. A kind without a
// case here gets an empty caption, so one added to Ordre needs its own case too.
QString Caption(TMultiLigneType type, const std::string& libelle)
{
    switch (type) {
    case TMultiLigneType::MultiLigneRecette:
        return QStringLiteral("Ventiler une recette sur plusieurs comptes");
    case TMultiLigneType::MultiLigneDepense:
        return QStringLiteral("Ventiler une facture sur plusieurs comptes");
    case TMultiLigneType::MultiLigneClassique:
        return QStringLiteral("Ventiler une OD en débit/crédit (recette, dépense, paye...)");
    case TMultiLigneType::MultiLigneDupliquer:
        return ToQString("Dupliquer la multi-lignes \"" + libelle + "\"");
    case TMultiLigneType::MultiLigneBordereau:
        return QStringLiteral("Saisir un bordereau de remise de chéque en banque");
    case TMultiLigneType::MultiLigneFacture:
        return QStringLiteral("Saisir une facture");
    case TMultiLigneType::MultiLigneANouveau:
        return QStringLiteral("Ventiler en débit/crédit les à nouveaux");
    case TMultiLigneType::MultiLigneDevis:
        return QStringLiteral("Réaliser un devis");
    default:
        return {};
    }
}

} // namespace

const std::vector<TMultiLigneType>& TNouvelleMultiLigne::Ordre()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Inserting a kind moves its radio and its meaning together, since both are read
    // from here.
    static const std::vector<TMultiLigneType> ordre{
        TMultiLigneType::MultiLigneRecette,   TMultiLigneType::MultiLigneDepense,
        TMultiLigneType::MultiLigneClassique, TMultiLigneType::MultiLigneDupliquer,
        TMultiLigneType::MultiLigneBordereau, TMultiLigneType::MultiLigneFacture,
        TMultiLigneType::MultiLigneANouveau,  TMultiLigneType::MultiLigneDevis};
    return ordre;
}

TNouvelleMultiLigne::TNouvelleMultiLigne(session::IBaseComptable& Base, const std::string& Libelle,
                                         foundation::TMultiLigneTypeOption Offerts, QWidget* parent)
    : QDialog(parent), base_(Base)
{
    setObjectName(QStringLiteral("NouvelleMultiLigne"));
    setWindowTitle(QStringLiteral("Création d'une multi-lignes"));
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(new QLabel(QStringLiteral("Vous souhaitez :"), this));
    CBRecopierMontant = new QCheckBox(QStringLiteral("Recopier les montants des saisies"), this);
    CBRecopierMontant->setObjectName(QStringLiteral("CBRecopierMontant"));
    // Read from the same C_OPERATION_NULL settings that Enregistre writes, so the choice saved
    // with one duplicate is proposed again for the next.
    CBRecopierMontant->setChecked(Base.GetTypeRecopie(foundation::TTypeOperation::C_OPERATION_NULL)
                                      .Contains(session::TRecopie::TRMontant));
    CBRecopierMontant->setEnabled(false);
    for (const auto type : Ordre()) {
        auto* radio = new QRadioButton(Caption(type, Libelle), this);
        radio->setEnabled(Offerts.Contains(type));
        disposition->addWidget(radio);
        if (type == TMultiLigneType::MultiLigneDupliquer) {
            auto* retrait = new QHBoxLayout;
            retrait->addSpacing(24);
            retrait->addWidget(CBRecopierMontant);
            disposition->addLayout(retrait);
        }
        // The signal fires for the radio switched off as well as for the one switched on. Asking
        // Choix each time, rather than using the signal's own value, leaves the box enabled only
        // while the duplicate radio is the ticked one.
        connect(radio, &QRadioButton::toggled, this,
                [this] { CBRecopierMontant->setEnabled(Choix() == TMultiLigneType::MultiLigneDupliquer); });
        Radios.push_back(radio);
    }
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* valider = new QPushButton(QStringLiteral("VALIDER"), this);
    valider->setDefault(true);
    auto* annuler = new QPushButton(QStringLiteral("ANNULER"), this);
    boutons->addWidget(valider);
    boutons->addWidget(annuler);
    disposition->addLayout(boutons);
    connect(valider, &QPushButton::clicked, this, &QDialog::accept);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
}

TMultiLigneType TNouvelleMultiLigne::Choix() const
{
    // Radios and Ordre share their indexes: with Radios[3] ticked, Ordre()[3] gives
    // MultiLigneDupliquer.
    for (std::size_t i = 0; i < Radios.size(); ++i) {
        if (Radios[i]->isChecked()) {
            return Ordre()[i];
        }
    }
    return TMultiLigneType::MultiLigneClassique;
}

void TNouvelleMultiLigne::Enregistre()
{
    if (Choix() != TMultiLigneType::MultiLigneDupliquer) {
        return;
    }
    // The current set is read, changed by one flag and written back, so the other copy options in
    // it are kept.
    auto recopie = base_.GetTypeRecopie(foundation::TTypeOperation::C_OPERATION_NULL);
    if (CBRecopierMontant->isChecked()) {
        recopie.Include(session::TRecopie::TRMontant);
    } else {
        recopie.Exclude(session::TRecopie::TRMontant);
    }
    base_.SetTypeRecopie(foundation::TTypeOperation::C_OPERATION_NULL, recopie);
}

bool TNouvelleMultiLigne::ChoisieMultiligne(session::IBaseComptable& Base, const std::string& Libelle,
                                            TMultiLigneType& Type, foundation::TMultiLigneTypeOption Offerts,
                                            QWidget* parent)
{
    // Set before the dialog opens, so after a cancel the caller's variable holds the classic kind
    // and not its earlier value; the returned bool tells the two outcomes apart.
    Type = TMultiLigneType::MultiLigneClassique;
    TNouvelleMultiLigne dialogue(Base, Libelle, Offerts, parent);
    if (dialogue.exec() != QDialog::Accepted) {
        return false;
    }
    Type = dialogue.Choix();
    dialogue.Enregistre();
    return true;
}

} // namespace ardela::ui
