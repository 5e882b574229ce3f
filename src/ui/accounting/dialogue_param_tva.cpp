/*
 * Lets the user choose the accounts used for VAT on sales and purchases. Each combo is filled from
 * the year's chart with items of the form "number : label"; SetTVA selects the item for each
 * stored account, and Valider cuts the number out of the text again and stores the settings. Both
 * directions walk the table returned by Champs, so the combos must exist before SetTVA runs.
 */
#include "ui/accounting/dialogue_param_tva.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/config/info_config.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

// Pairs a combo with the settings member it edits. The pointer to member lets loading and storing
// share one loop over the same table.
struct TDialogueParamTVA::Champ {
    QComboBox* combo;
    std::string session::TTVAConfig::*compte;
};

namespace {

QComboBox* Combo(session::IBaseComptable& base, const char* nom, const char* filtre, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromUtf8(nom));
    // The text can be typed as well as picked, and Valider reads the text, not the index. Typed
    // text has to keep the "number : label" form, since CompteDe finds no account without a colon.
    combo->setEditable(true);
    combo->setMinimumContentsLength(40);
    // Only terminal accounts of the open exercise are offered. The values are given in the order
    // of the parameters: the year for :Exo, then the pattern for :Filtre, so "44571%" lists the
    // accounts whose number starts with 44571.
    const auto comptes = data::CreateQuery(
        base.Connection(),
        "SELECT Numero || ' : ' || Intitule AS Texte FROM PlanComptableOfficiel WHERE (CompteTerminal=1) and "
        "(Exercice=:Exo) and (Numero like :Filtre)",
        {foundation::Value(base.AnneeExercice()), foundation::Value(std::string(filtre))});
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        combo->addItem(ToQString(comptes->FieldValue("Texte").ToTextOr("")));
    }
    return combo;
}

} // namespace

TDialogueParamTVA::TDialogueParamTVA(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), base_(Base)
{
    setObjectName(QStringLiteral("DialogueParamTVA"));
    setWindowTitle(QStringLiteral("Paramétrage des comptes de TVA"));
    auto* disposition = new QVBoxLayout(this);
    // Builds one titled box with a label and a combo per row. The combos are created under the
    // dialog and move into the box here, which then owns them.
    const auto groupe = [&](const QString& titre, const std::vector<std::pair<QString, QComboBox*>>& lignes) {
        auto* g = new QGroupBox(titre, this);
        auto* grille = new QGridLayout(g);
        int rang = 0;
        for (const auto& [texte, combo] : lignes) {
            combo->setParent(g);
            grille->addWidget(new QLabel(texte, g), rang, 0);
            grille->addWidget(combo, rang, 1);
            ++rang;
        }
        disposition->addWidget(g);
    };
    cbbVenteFrance = Combo(Base, "cbbVenteFrance", "44571%", this);
    cbbAchatFrance = Combo(Base, "cbbAchatFrance", "4456%", this);
    cbbAchatEuropeCredit = Combo(Base, "cbbAchatEuropeCredit", "4452%", this);
    cbbAchatEuropeDebit = Combo(Base, "cbbAchatEuropeDebit", "4456%", this);
    cbbAchatMondeCredit = Combo(Base, "cbbAchatMondeCredit", "4452%", this);
    cbbAchatMondeDebit = Combo(Base, "cbbAchatMondeDebit", "4456%", this);
    groupe(QStringLiteral("Vente en France"),
           {{QStringLiteral("Taxes sur le chiffre d'affaires collectées (44571*)"), cbbVenteFrance}});
    groupe(QStringLiteral("Achat en France"),
           {{QStringLiteral("Taxes sur le chiffre d'affaires déductibles (4456*)"), cbbAchatFrance}});
    groupe(QStringLiteral("Achat en Europe (Hors France)"),
           {{QStringLiteral("Taxes sur le chiffre due  intracommunautaire (4452*)"), cbbAchatEuropeCredit},
            {QStringLiteral("Taxes sur le chiffre d'affaires déductible  intracommunautaire (44566*)"),
             cbbAchatEuropeDebit}});
    groupe(QStringLiteral("Achat hors Europe"),
           {{QStringLiteral("Taxes sur le chiffre due  hors communauté Européenne (4452*)"),
             cbbAchatMondeCredit},
            {QStringLiteral("Taxes sur le chiffre d'affaires déductible hors communauté Européenne (44566*)"),
             cbbAchatMondeDebit}});
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* valider = new QPushButton(QStringLiteral("Valider"), this);
    valider->setDefault(true);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(valider);
    boutons->addWidget(annuler);
    disposition->addLayout(boutons);
    // The box closes only once Valider has returned, thus after the settings were handed over for
    // storing.
    connect(valider, &QPushButton::clicked, this, [this] {
        Valider();
        accept();
    });
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because SetTVA searches the items of all six combos.
    SetTVA(Base.Fichiers().InfoConfig().TVAConfig());
}

TDialogueParamTVA::~TDialogueParamTVA() = default;

std::vector<TDialogueParamTVA::Champ> TDialogueParamTVA::Champs() const
{
    using T = session::TTVAConfig;
    return {{cbbVenteFrance, &T::VenteFrance},
            {cbbAchatFrance, &T::AchatFrance},
            {cbbAchatEuropeCredit, &T::AchatEuropeCredit},
            {cbbAchatEuropeDebit, &T::AchatEuropeDebit},
            {cbbAchatMondeCredit, &T::AchatMondeCredit},
            {cbbAchatMondeDebit, &T::AchatMondeDebit}};
}

int TDialogueParamTVA::IndexCompte(const std::vector<std::string>& Items, const std::string& Compte)
{
    for (std::size_t i = 0; i < Items.size(); ++i) {
        // Compares only as many characters as the account has, so "44571" finds "44571 : TVA
        // collectée". An item shorter than the account is compared whole and does not match.
        if (foundation::SameText(std::string_view(Items[i]).substr(0, Compte.size()), Compte)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TDialogueParamTVA::CompteDe(const std::string& Texte)
{
    const auto deuxPoints = Texte.find(':');
    // "44571 : TVA collectée" gives "44571". The first colon decides, so a label may contain
    // others.
    return deuxPoints == std::string::npos ? std::string() : foundation::Trim(Texte.substr(0, deuxPoints));
}

void TDialogueParamTVA::SetTVA(std::unique_ptr<session::TTVAConfig> Valeur)
{
    // The dialog takes ownership and the previous settings are destroyed, so a reference obtained
    // earlier from TVA() is no longer valid.
    fTVA = std::move(Valeur);
    for (const auto& champ : Champs()) {
        std::vector<std::string> items;
        for (int i = 0; i < champ.combo->count(); ++i) {
            items.push_back(champ.combo->itemText(i).toStdString());
        }
        // Clears what the previous settings showed; an account found in no item gives -1 again and
        // leaves the combo blank.
        champ.combo->setCurrentIndex(-1);
        champ.combo->setCurrentIndex(IndexCompte(items, (*fTVA).*champ.compte));
    }
}

void TDialogueParamTVA::Valider()
{
    // Changes the settings object in place, so whatever it holds beyond these six accounts goes
    // back as it was loaded.
    for (const auto& champ : Champs()) {
        (*fTVA).*champ.compte = CompteDe(champ.combo->currentText().toStdString());
    }
    base_.Fichiers().InfoConfig().SetTVAConfig(*fTVA);
}

// Returns nothing to the caller: a validated dialog has already stored its settings, a cancelled
// one has changed none.
void TDialogueParamTVA::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    TDialogueParamTVA dialogue(Base, parent);
    dialogue.exec();
}

} // namespace ardela::ui
