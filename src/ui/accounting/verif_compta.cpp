/*
 * Shows the accounting synthesis of the year: journal totals, trial balance, two result summaries,
 * closed periods and a light for the message level. The constructor builds empty labels and
 * registers them by name in composants_; initialise then reads the amounts from the base and
 * writes them through those names. kJournaux and kBalance serve both steps, so a row added there
 * is built and filled together. The amounts stay blank until initialise runs, and it can be called
 * again to refresh them. The calculations are in free functions that need no window: Resume,
 * PeriodesCloturees and MontantSynthese.
 */
#include "ui/accounting/verif_compta.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_action.h"
#include "data/connection/qd_connection.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/date_texts.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/ecriture_ecran.h"
#include "ui/foundation/qt_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

using foundation::Money;
using foundation::Value;

// One journal line: the text shown, the Numero of the summary row to read, then the names of the
// three labels that receive its amounts.
struct LigneJournal {
    const char* Libelle;
    const char* Resume;
    const char* Debit;
    const char* Credit;
    const char* Difference;
};
// The label names are keys of a std::map, so their exact case counts, as in Jsal_Credit. The order
// here is the order of the lines on screen.
constexpr LigneJournal kJournaux[] = {
    {"A nouveau", "journalANouveau", "JAN_Debit", "JAN_Credit", "JAN_Difference"},
    {"Banques", "journalBanque", "JBQ_Debit", "JBQ_Credit", "JBQ_Difference"},
    {"Caisse", "journalCaisse", "JCA_Debit", "JCA_Credit", "JCA_Difference"},
    {"Achats", "journalAchats", "JHA_Debit", "JHA_Credit", "JHA_Difference"},
    {"Ventes", "journalVentes", "JVT_Debit", "JVT_Credit", "JVT_Difference"},
    {"OD", "journalOD", "JOD_Debit", "JOD_Credit", "JOD_Difference"},
    {"Salaire", "journalPayes", "JSal_Debit", "Jsal_Credit", "JSal_Difference"},
    {"TOTAL :", "Journaux", "JGL_Debit", "JGL_Credit", "JGL_Difference"},
};

// One trial-balance line. Composants follows the column titles: debits, credits, debit balance,
// credit balance; initialise fills them by these same positions.
struct LigneBalance {
    const char* Libelle;
    const char* Resume;
    const char* Composants[4];
};
constexpr LigneBalance kBalance[] = {
    {"Comptes de Bilan", "BalanceCompteBilan", {"CB_Debit", "CB_credit", "CB_SDebit", "CB_SCredit"}},
    {"Comptes de Gestion", "BalanceCompteGestion", {"CG_Debit", "CG_Credit", "CG_SDebit", "CG_SCredit"}},
    {"Total général", "Balance", {"TG_Debit", "TG_Credit", "TG_SDebit", "TG_SCredit"}},
};

// The summary row of the user's internal chart that the generation keeps under that name; a
// missing row reads as zeros.
data::TSQLPlanComptableInterneUser LigneResume(session::IBaseComptable& base, const std::string& nom)
{
    // The row is looked up for the year, the sector and the user together; with no user the ID 0
    // is searched. What Retrieve returns is not tested: a search that finds nothing leaves the
    // record as constructed.
    data::TSQLPlanComptableInterneUser ligne;
    const auto* utilisateur = base.Utilisateur();
    base.RestClient().Retrieve("(Exercice=?) and (Secteur=?) and (Utilisateur=?) and (Numero like ?)",
                               {Value(base.AnneeExercice()), Value(base.SecteurCourant()),
                                Value(utilisateur != nullptr ? utilisateur->ID : 0), Value(nom)},
                               ligne);
    return ligne;
}

QLabel* Titre(const char* texte, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(texte), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Balances two sides by putting their difference on the smaller one, so that both totals come out
// equal. With 100 and 80, ResultatDroite is 20 and both totals are 100. With 80 and 100,
// ResultatGauche is 20 and both totals are again 100. Equal sides give a zero result and Benefice
// stays false.
TResume Resume(Money Gauche, Money Droite)
{
    TResume resume;
    resume.Gauche = Gauche;
    resume.Droite = Droite;
    const Money difference = Gauche - Droite;
    resume.Benefice = Gauche > Droite;
    if (difference > Money()) {
        resume.ResultatDroite = difference;
        resume.TotalGauche = Gauche;
        resume.TotalDroite = Droite + difference;
    } else {
        // The difference is zero or negative here, so it is negated for display and subtracted to
        // raise the left total: 80 - (-20) = 100.
        resume.ResultatGauche = -difference;
        resume.TotalGauche = Gauche - difference;
        resume.TotalDroite = Droite;
    }
    return resume;
}

// A year from 1 January to 31 December gives thirteen items: N-1, then twelve months. With a
// closed period ending on 31 March, January to March are checked, since 1 March comes before that
// end and 1 April does not. If Debut is not before Fin, the N-1 item stands alone.
std::vector<TPeriodeCloturee> PeriodesCloturees(foundation::TDateTime Debut, foundation::TDateTime Fin,
                                                bool ExerciceNMoins1Cloture,
                                                foundation::TDateTime FinPeriodeCloture)
{
    std::vector<TPeriodeCloturee> periodes{{"Exercice N-1", ExerciceNMoins1Cloture}};
    for (auto date = Debut; date < Fin; date = foundation::IncMonth(date)) {
        // The name carries no year, so a period of more than twelve months shows the same month
        // name twice.
        const int mois = foundation::DecodeDate(date).Month;
        periodes.push_back({foundation::NomMois(mois), date < FinPeriodeCloture});
    }
    return periodes;
}

std::string MontantSynthese(Money Montant)
{
    if (Montant.IsZero()) {
        return {};
    }
    // the picture's unused digit places stay blank; the label is aligned on its own
    const std::string texte =
        foundation::FormatCurr("# ### ### ##0.00 €", Montant, foundation::FrenchFormatSettings());
    // If the text were all blanks, find_first_not_of would give npos and substr would throw; the
    // min brings it back to the size, which yields an empty text.
    return texte.substr(std::min(texte.find_first_not_of(' '), texte.size()));
}

TVerifCompta::TVerifCompta(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VerifCompta"));
    auto* colonnes = new QHBoxLayout(this);
    auto* gauche = new QVBoxLayout;
    colonnes->addLayout(gauche, 3);
    // Creates an amount label and registers it under its name. Names must be unique over the whole
    // frame: a repeated one would replace the first in the map, and that first label would no
    // longer be filled.
    const auto composant = [this](const std::string& nom, QWidget* groupe) {
        auto* label = new QLabel(groupe);
        label->setObjectName(ToQString(nom));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(120);
        composants_[nom] = label;
        return label;
    };

    auto* journaux = new QGroupBox(QStringLiteral("Journaux"), this);
    auto* grilleJ = new QGridLayout(journaux);
    grilleJ->addWidget(Titre("Montant des\r\nDébits", journaux), 0, 1);
    grilleJ->addWidget(Titre("Montant des\r\nCrédits", journaux), 0, 2);
    grilleJ->addWidget(Titre("Différence\r\nDébits/Crédits", journaux), 0, 3);
    // Row 0 holds the column titles.
    int ligne = 1;
    for (const auto& journal : kJournaux) {
        grilleJ->addWidget(new QLabel(QString::fromUtf8(journal.Libelle), journaux), ligne, 0);
        grilleJ->addWidget(composant(journal.Debit, journaux), ligne, 1);
        grilleJ->addWidget(composant(journal.Credit, journaux), ligne, 2);
        grilleJ->addWidget(composant(journal.Difference, journaux), ligne, 3);
        ++ligne;
    }
    gauche->addWidget(journaux);

    auto* balance = new QGroupBox(QStringLiteral("Balance"), this);
    auto* grilleB = new QGridLayout(balance);
    const char* const titres[] = {"Somme des\r\nDébits", "Somme des\r\nCrédits", "Solde\r\nDébiteur",
                                  "Solde\r\nCréditeur"};
    for (int i = 0; i < 4; ++i) {
        grilleB->addWidget(Titre(titres[i], balance), 0, i + 1);
    }
    ligne = 1;
    for (const auto& solde : kBalance) {
        grilleB->addWidget(new QLabel(QString::fromUtf8(solde.Libelle), balance), ligne, 0);
        for (int i = 0; i < 4; ++i) {
            grilleB->addWidget(composant(solde.Composants[i], balance), ligne, i + 1);
        }
        ++ligne;
    }
    gauche->addWidget(balance);

    // the two summaries: a side's rows, the result row and the general totals
    const auto resume = [&](const char* titre, const char* ligne1, const char* ligne2, const char* gaucheNom,
                            const char* droiteNom, const char* reGauche, const char* reDroite,
                            const char* tgGauche, const char* tgDroite, QLabel*& libelleResultat) {
        // The left amount sits in column 1 and the right one in column 2, each on its own row, so
        // the result and total rows below line up under both sides.
        auto* groupe = new QGroupBox(QString::fromUtf8(titre), this);
        auto* grille = new QGridLayout(groupe);
        grille->addWidget(new QLabel(QString::fromUtf8(ligne1), groupe), 0, 0);
        grille->addWidget(composant(gaucheNom, groupe), 0, 1);
        grille->addWidget(new QLabel(QString::fromUtf8(ligne2), groupe), 1, 0);
        grille->addWidget(composant(droiteNom, groupe), 1, 2);
        // Handed back through the reference because its text differs: Label17 changes with the
        // result in initialise, whereas the balance-sheet label gets a fixed text just after the
        // call.
        libelleResultat = new QLabel(groupe);
        grille->addWidget(libelleResultat, 2, 0);
        grille->addWidget(composant(reGauche, groupe), 2, 1);
        grille->addWidget(composant(reDroite, groupe), 2, 2);
        grille->addWidget(new QLabel(QStringLiteral("Totaux généraux"), groupe), 3, 0);
        grille->addWidget(composant(tgGauche, groupe), 3, 1);
        grille->addWidget(composant(tgDroite, groupe), 3, 2);
        gauche->addWidget(groupe);
    };
    resume("Résumé du compte d'exploitation", "Produits", "Charges", "Produit", "Charge", "RE_Produit",
           "RE_Charge", "TG_Produit", "TG_Charge", Label17);
    Label17->setObjectName(QStringLiteral("Label17"));
    QLabel* resultatBilan = nullptr;
    resume("Résumé du compte du bilan", "Actif", "Passif", "Actif", "Passif", "RE_Actif", "RE_Passif",
           "TG_Actif", "TG_Passif", resultatBilan);
    resultatBilan->setText(QStringLiteral("Résultat d'exploitation"));
    gauche->addStretch(1);

    auto* droite = new QVBoxLayout;
    colonnes->addLayout(droite, 1);
    auto* messages = new QGroupBox(this);
    auto* feux = new QHBoxLayout(messages);
    EditRapport = new QPushButton(QStringLiteral("Voir les messages"), messages);
    EditRapport->setObjectName(QStringLiteral("EditRapport"));
    feux->addWidget(EditRapport);
    // The three arrays go together by position: image, object name and the field that receives the
    // button.
    const int images[] = {32, 33, 31};
    const char* const noms[] = {"FeuRouge", "FeuOrange", "FeuVert"};
    QPushButton** boutons[] = {&FeuRouge, &FeuOrange, &FeuVert};
    // The lights are created hidden; initialise shows the one that matches the level.
    for (int i = 0; i < 3; ++i) {
        *boutons[i] = new QPushButton(messages);
        (*boutons[i])->setObjectName(QString::fromLatin1(noms[i]));
        (*boutons[i])->setFlat(true);
        (*boutons[i])->setIcon(ImageFeu(images[i]));
        (*boutons[i])->setIconSize(QSize(32, 32));
        (*boutons[i])->hide();
        feux->addWidget(*boutons[i]);
    }
    droite->addWidget(messages);
    auto* PanelPeriode = new QGroupBox(QStringLiteral("Périodes cloturées :"), this);
    PanelPeriode->setObjectName(QStringLiteral("PanelPeriode"));
    auto* periodes = new QVBoxLayout(PanelPeriode);
    Periode = new QListWidget(PanelPeriode);
    Periode->setObjectName(QStringLiteral("Periode"));
    periodes->addWidget(Periode);
    droite->addWidget(PanelPeriode, 1);
    // the check marks are the base's: a click puts them back
    connect(Periode, &QListWidget::itemChanged, this, [this] { RemplitPeriodes(); });
}

// Gives null for an unknown name, unlike the filling in initialise, which throws.
QLabel* TVerifCompta::Composant(const std::string& Nom) const
{
    const auto trouve = composants_.find(Nom);
    return trouve != composants_.end() ? trouve->second : nullptr;
}

void TVerifCompta::RemplitPeriodes()
{
    // Setting the flags and the check state emits itemChanged, which is connected to this very
    // method; without the blocker it would call itself while filling.
    const QSignalBlocker bloque(Periode);
    Periode->clear();
    for (const auto& periode : periodes_) {
        auto* item = new QListWidgetItem(ToQString(periode.Nom), Periode);
        // Checkable, so that the box is drawn as active, but not selectable.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(periode.Cloturee ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads everything again and rewrites every amount label, then the periods and the light. Niveau
// comes from the caller and decides nothing but the light.
void TVerifCompta::initialise(session::IBaseComptable& Base, foundation::TNiveauErreur Niveau)
{
    FBase = &Base;
    QElapsedTimer duree;
    duree.start();
    // at() throws on a name that the constructor did not register, so a misspelt component stops
    // the filling instead of passing unnoticed.
    const auto montre = [this](const char* nom, Money montant) {
        composants_.at(nom)->setText(ToQString(MontantSynthese(montant)));
    };
    for (const auto& journal : kJournaux) {
        const auto ligne = LigneResume(Base, journal.Resume);
        montre(journal.Debit, ligne.TotalDebit);
        montre(journal.Credit, ligne.TotalCredit);
        // The sign is dropped: debits of 100 and credits of 80 show 20, as would the reverse. A
        // balanced journal gives zero, hence a blank label.
        const Money difference = ligne.TotalCredit - ligne.TotalDebit;
        montre(journal.Difference, difference.IsNegative() ? -difference : difference);
    }
    for (const auto& solde : kBalance) {
        const auto ligne = LigneResume(Base, solde.Resume);
        montre(solde.Composants[0], ligne.TotalDebit);
        montre(solde.Composants[1], ligne.TotalCredit);
        montre(solde.Composants[2], ligne.SoldeDebit);
        montre(solde.Composants[3], ligne.SoldeCredit);
    }
    // Accounts 7 are the products and accounts 6 the charges, in that order, so Benefice means
    // that the products exceed the charges.
    const auto exploitation =
        Resume(Base.GetValuePO("SoldeCourant", "7"), Base.GetValuePO("SoldeCourant", "6"));
    montre("Produit", exploitation.Gauche);
    montre("Charge", exploitation.Droite);
    // A profit appears on the charges' line and a loss on the products' line, since the result
    // goes to the smaller side.
    montre("RE_Produit", exploitation.ResultatGauche);
    montre("RE_Charge", exploitation.ResultatDroite);
    montre("TG_Produit", exploitation.TotalGauche);
    montre("TG_Charge", exploitation.TotalDroite);
    Label17->setText(exploitation.Benefice ? QStringLiteral("Résultat (bénéfice)")
                                           : QStringLiteral("Résultat (déficit)"));
    // Both balances come from summary rows of the user's internal chart, not from GetValuePO.
    // Benefice is not read for this summary.
    const auto bilan =
        Resume(LigneResume(Base, "Actif").SoldeCourant, LigneResume(Base, "Passif").SoldeCourant);
    montre("Actif", bilan.Gauche);
    montre("Passif", bilan.Droite);
    montre("RE_Actif", bilan.ResultatGauche);
    montre("RE_Passif", bilan.ResultatDroite);
    montre("TG_Actif", bilan.TotalGauche);
    montre("TG_Passif", bilan.TotalDroite);

    // Last year counts as closed when the audit trail holds at least one closing record for it.
    // Without an audit trail, or with no list returned, it shows as open.
    bool clotureNMoins1 = false;
    if (auto* piste = Base.Autorisations().PisteAudit()) {
        const auto cloture =
            piste->GetRecords(&data::TPAClotureExercice::StaticClass(), Base.AnneeExercice() - 1, {}, {});
        clotureNMoins1 = cloture != nullptr && !cloture->empty();
    }
    // Kept in a member because RemplitPeriodes rebuilds the list from it again after a click.
    periodes_ = PeriodesCloturees(Base.DebutExercice(), Base.FinExercice(), clotureNMoins1,
                                  Base.DateFinPeriodeCloture());
    RemplitPeriodes();
    // Lets the window draw the new figures now; user input is held back so that no click can
    // re-enter the frame during the filling.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // All three are hidden first, otherwise the light of an earlier call would stay on beside the
    // new one.
    for (QPushButton* feu : {FeuRouge, FeuOrange, FeuVert}) {
        feu->hide();
    }
    switch (Niveau) {
    case foundation::TNiveauErreur::neWarning:
        FeuOrange->show();
        break;
    case foundation::TNiveauErreur::neError:
        FeuRouge->show();
        break;
    // Plain information is no cause for alarm and gets the same green light as no message at all.
    case foundation::TNiveauErreur::neNone:
    case foundation::TNiveauErreur::neInformation:
        FeuVert->show();
        break;
    }
    // There may be no log manager, in which case the duration is simply not written.
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, "Durée " + std::to_string(duree.elapsed()) + "ms");
    }
}

} // namespace ardela::ui
