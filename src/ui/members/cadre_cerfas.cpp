/*
 * Shows the fiscal receipts of one year with their donation lines, and lets the person fix the
 * chosen ones for good or refresh their e-mail addresses. Charge fills liste_ and the grid in the
 * same order, so a grid row number is also an index into liste_. A change of mode, selection or
 * current row leads to ModeSelectionChange, which recomputes selection_, the counters and the fix
 * button. The two actions run inside Action, which deals with their errors, and once confirmed
 * they end in a new Charge, so the screen shows what is stored.
 */
#include "ui/members/cadre_cerfas.h"

#include "accounting/generation/niveau_messages.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "session/services/client_rest_service_ardela.h"
#include "ui/shell/fabrique_cadres.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <unordered_set>

namespace ardela::ui {

using data::TID;
using foundation::Value;

namespace {

QString Q(const std::string& texte)
{
    return QString::fromStdString(texte);
}

// Amounts keep the French format whatever the current settings are, unlike the dates of the detail
// grid.
QString Montant(foundation::Money montant)
{
    return Q(foundation::FormatCurr("0.00 €", montant, foundation::FrenchFormatSettings()));
}

QString OuiNon(bool valeur)
{
    return valeur ? QStringLiteral("Oui") : QStringLiteral("Non");
}

// Replaces the whole content of a grid with read-only cells. The table owns the items given to
// setItem and deletes the former ones.
void Remplit(QTableWidget& table, const QStringList& entetes, const std::vector<QStringList>& lignes)
{
    table.clearContents();
    // The columns must exist before their labels: Qt ignores labels beyond the column count.
    table.setColumnCount(static_cast<int>(entetes.size()));
    table.setHorizontalHeaderLabels(entetes);
    table.setRowCount(static_cast<int>(lignes.size()));
    for (int r = 0; r < static_cast<int>(lignes.size()); ++r) {
        for (int c = 0; c < static_cast<int>(lignes[r].size()); ++c) {
            auto* item = new QTableWidgetItem(lignes[r][c]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table.setItem(r, c, item);
        }
    }
    table.resizeColumnsToContents();
}

// Whether the donor of the receipt asked for receipts by e-mail.
bool ParMail(data::TSQLRest& rest, const data::TSQLHistoriqueDonSynthese& recu)
{
    // A receipt with a person follows that person's choice alone; the family is asked only when
    // there is no person. A donor that cannot be read counts as not wanting e-mail.
    if (recu.Personne.value > 0) {
        data::TSQLPersonne personne;
        return rest.Retrieve(recu.Personne.value, personne) && personne.EnvoiCerfaByMail;
    }
    data::TSQLFamille famille;
    return recu.Famille.value > 0 && rest.Retrieve(recu.Famille.value, famille) && famille.EnvoiCerfaByMail;
}

const char* const kAttention =
    "ATTENTION :\n"
    "  * Toutes les opérations réalisées à partir de cet écran sont IRREVERSIBLES (quelle que soit la "
    "raison)\n"
    "  * Les reçus non fixés affichés sont le résultat de la dernière génération des écritures : générez "
    "d'abord les écritures sur toutes les lignes, tout l'exercice fiscal et la date d'opération.\n"
    "  * Pour un reçu en cours d'année (décès, mariage), utilisez l'action de l'écran Personne ; le reçu "
    "pourra ensuite être imprimé depuis cet écran.";

} // namespace

// Builds the page in three numbered steps: the choice of the receipts with the two grids, the
// counters to check, then the actions with the warning below. No data is read until Connect.
TCadreCerfas::TCadreCerfas(QWidget* owner) : TFrameCadreDetail(owner)
{
    auto* page = new QVBoxLayout(PanelCadreGrille);

    auto* etape1 = new QGroupBox(
        QStringLiteral("1) Selectionner les reçus fiscaux sur lesquels vous voulez travailler"));
    auto* modes = new QHBoxLayout(etape1);
    auto* groupe = new QButtonGroup(this);
    // Takes the member pointer by reference, so the new button is stored in the field as well as
    // in the exclusive group.
    const auto mode = [&](QRadioButton*& bouton, const char* nom, const QString& texte, int tag) {
        bouton = new QRadioButton(texte, etape1);
        bouton->setObjectName(QString::fromUtf8(nom));
        groupe->addButton(bouton, tag);
        modes->addWidget(bouton);
    };
    mode(ModeSelection0, "ModeSelection0",
         QStringLiteral("Utiliser l'ensemble des reçus fiscaux listés dans la grille"), 0);
    mode(ModeSelection1, "ModeSelection1", QStringLiteral("Utiliser la sélection multiple que j'ai faite"),
         1);
    mode(ModeSelection2, "ModeSelection2", QStringLiteral("Utiliser uniquemment l'élément courant"), 2);
    // idClicked is raised by a click and not by setChecked, so checking a button in code needs a
    // call to ModeSelectionChange afterwards, as Charge makes.
    connect(groupe, &QButtonGroup::idClicked, this, [this] { ModeSelectionChange(); });
    page->addWidget(etape1);

    auto* grilles = new QSplitter(Qt::Vertical, PanelCadreGrille);
    ViewCerfa = new QTableWidget(grilles);
    ViewCerfa->setObjectName(QStringLiteral("ViewCerfa"));
    ViewCerfa->setSelectionBehavior(QAbstractItemView::SelectRows);
    ViewCerfa->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ViewCerfaDetail = new QTableWidget(grilles);
    ViewCerfaDetail->setObjectName(QStringLiteral("ViewCerfaDetail"));
    connect(ViewCerfa, &QTableWidget::itemSelectionChanged, this, [this] { ModeSelectionChange(); });
    // The detail lines follow the current row in all modes. In Multiple mode the set depends on
    // the highlighted rows, whose changes have their own signal above, so nothing is recomputed
    // here.
    connect(ViewCerfa, &QTableWidget::currentCellChanged, this, [this] {
        ChargeLignes();
        if (Mode() != members::TModeSelection::Multiple) {
            ModeSelectionChange();
        }
    });
    page->addWidget(grilles, 1);

    auto* etapes = new QHBoxLayout;
    auto* etape2 = new QGroupBox(QStringLiteral("2) Vérifier que la sélection est correcte"));
    auto* comptes = new QVBoxLayout(etape2);
    // The order matters: ModeSelectionChange gives the label at position i the text at position i
    // of the computed display, so a label added here needs its text at the same place there.
    for (const char* nom :
         {"lblNbEnregistrement", "lblNbEnregistrementFixe", "lblNbEnregistrementNoFixe",
          "lblNbEnregistrementAvecEMail", "lblNbEnregistrementSansEMail", "lblNbCerfaANePasEnvoyer"}) {
        auto* label = new QLabel(etape2);
        label->setObjectName(QString::fromUtf8(nom));
        comptes->addWidget(label);
        Comptes.push_back(label);
    }
    comptes->addStretch();
    etapes->addWidget(etape2);

    auto* etape3 = new QGroupBox(QStringLiteral("3) Choisir l'action à faire sur ce(s) reçu(s ) fiscaux"));
    auto* actions = new QVBoxLayout(etape3);
    btnFixeCerfa = new QPushButton(etape3);
    btnFixeCerfa->setObjectName(QStringLiteral("btnFixeCerfa"));
    // its two long lines must not widen the main window
    btnFixeCerfa->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(btnFixeCerfa, &QPushButton::clicked, this, [this] { FixeCerfas(); });
    actions->addWidget(btnFixeCerfa);
    auto* outils = new QGroupBox(QStringLiteral("Outils"), etape3);
    auto* outilsLayout = new QVBoxLayout(outils);
    btn2 = new QPushButton(QStringLiteral("\"Corriger\" les adresses mails des reçus"), outils);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setToolTip(
        QStringLiteral("Reprendre sur la fiche de la famille ou de la personne l'adresse mail courante"));
    connect(btn2, &QPushButton::clicked, this, [this] { CorrigeEmails(); });
    outilsLayout->addWidget(btn2);
    actions->addWidget(outils);
    actions->addStretch();
    etapes->addWidget(etape3, 1);

    auto* memo = new QPlainTextEdit(QString::fromUtf8(kAttention), PanelCadreGrille);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setStyleSheet(QStringLiteral("color: red;"));
    // About six lines are shown; the rest of the warning is reached by scrolling.
    memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 6);
    page->addLayout(etapes);
    page->addWidget(memo);
}

TCadreCerfas::~TCadreCerfas() = default;

void TCadreCerfas::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    // A second Connect first drops the receipts of the former base.
    if (Connecter()) {
        DeConnect(false);
    }
    // The parent goes first because Charge reads Base().
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    // Checked before loading, so that the first counters cover the whole list.
    ModeSelection0->setChecked(true);
    Charge();
    // Set last: if loading throws, the frame is not marked as connected.
    SetConnecter(true);
}

void TCadreCerfas::DeConnect(bool /*Forcee*/)
{
    // The list is emptied before the grids because removing rows can raise the grid signals: their
    // handlers then find no receipt, and ChargeLignes sends no query.
    liste_.clear();
    selection_.clear();
    ViewCerfa->setRowCount(0);
    ViewCerfaDetail->setRowCount(0);
    SetConnecter(false);
}

void TCadreCerfas::Charge()
{
    auto& base = *Base();
    auto& rest = base.RestClient();
    // the receipts of the calendar year the fiscal year starts in, and the lines of that same year
    std::string where = "(ExerciceCivil=?) and (Annule=?)";
    std::vector<Value> params{Value(std::int64_t{foundation::YearOf(base.DebutExercice())}), Value(false)};
    // A current sector of 0 or 1 adds no condition, so receipts of all sectors are listed. The
    // value is appended in step with its question mark, as parameters are matched by position.
    if (base.SecteurCourant() > 1) {
        where += " and (Secteur=?)";
        params.emplace_back(base.SecteurCourant());
    }
    const auto recus =
        rest.RetrieveRows<data::TSQLHistoriqueDonSynthese>(where + " ORDER BY ClasserSous", params);
    // The list is complete before the grid is refilled, since the signals raised meanwhile look
    // rows up in it. Sorting the grid on its own would break the match between row and receipt,
    // and the wrong receipts could be fixed; the order comes from the query.
    liste_.clear();
    std::vector<QStringList> lignes;
    for (const auto& r : recus) {
        liste_.push_back({r.ID, r.Fixe, r.Pasrecufiscal, r.Email});
        // The last column calls ParMail, which reads the donor's record for each receipt. A
        // receipt without a person is shown as belonging to the family.
        lignes.push_back({QString::number(r.ID), QString::number(r.ExerciceCivil), Q(r.Intitule),
                          Q(r.ClasserSous), Q(r.CodePostal), Q(r.Ville), Montant(r.MontantTotal),
                          OuiNon(r.Pasrecufiscal), OuiNon(r.Emis), OuiNon(r.Fixe), Q(r.Email),
                          r.Personne.value <= 0 ? QStringLiteral("sur Famil.") : QStringLiteral("sur Pers."),
                          ParMail(rest, r) ? QStringLiteral("OUI") : QStringLiteral("NON")});
    }
    Remplit(*ViewCerfa,
            {"ID", "Exercicecivil", "Intitule", "ClasserSous", "CodePostal", "Ville", "MontantTotal",
             "pasrecufiscal", "Emis", "Fixe", "Email", "TypeCerfa", "CerfaParMail"},
            lignes);
    // NoUpdate makes the first row current without selecting it, so Multiple mode does not start
    // with a receipt the person did not pick. An empty list gets row -1, which means no current
    // cell.
    ViewCerfa->setCurrentCell(liste_.empty() ? -1 : 0, 0, QItemSelectionModel::NoUpdate);
    // Called directly because currentCellChanged is not raised when the current cell stays the
    // same, for instance when both the old and the new list are empty.
    ChargeLignes();
    ModeSelectionChange();
}

void TCadreCerfas::ChargeLignes()
{
    const TID id = Courant();
    std::vector<QStringList> lignes;
    // Without a current receipt no query is sent and the grid is left with its headers alone.
    if (id > 0) {
        for (const auto& l : Base()->RestClient().RetrieveRows<data::TSQLHistoriqueDon>(
                 "(IDSynthese=?) and (Annule=?) ORDER BY DateOperation", {Value(id), Value(false)})) {
            // A donation line without a receipt number, or with 0, shows a blank cell.
            const auto numero = l.NumCerfa.value_or(0);
            lignes.push_back({QString::number(l.ID),
                              Q(foundation::DateToStr(l.DateOperation, foundation::CurrentFormatSettings())),
                              Q(l.Libelle), Montant(l.Montant), OuiNon(l.Fixe),
                              numero > 0 ? QString::number(numero) : QString()});
        }
    }
    Remplit(*ViewCerfaDetail, {"ID", "DateOperation", "Libelle", "Montant", "Fixe", "NumCerfa"}, lignes);
}

// Tout is what remains when neither of the other buttons is checked.
members::TModeSelection TCadreCerfas::Mode() const
{
    if (ModeSelection1->isChecked()) {
        return members::TModeSelection::Multiple;
    }
    return ModeSelection2->isChecked() ? members::TModeSelection::Courant : members::TModeSelection::Tout;
}

// Gives 0 when no row is current or when the row lies beyond the list, as can happen while the
// grid is being refilled; callers take 0 as no receipt.
TID TCadreCerfas::Courant() const
{
    const int ligne = ViewCerfa->currentRow();
    return ligne >= 0 && ligne < static_cast<int>(liste_.size()) ? liste_[static_cast<std::size_t>(ligne)].ID
                                                                 : 0;
}

// Hands the displayed, highlighted and current receipts to IdsSelection, which makes the set for
// the mode. The counters and the button text are derived from that one set, so the numbers shown
// match what FixeCerfas will start from.
void TCadreCerfas::ModeSelectionChange()
{
    std::vector<TID> affiches;
    for (const auto& recu : liste_) {
        affiches.push_back(recu.ID);
    }
    std::vector<TID> choisis;
    // selectedRows returns just the rows selected across all columns, which the row selection
    // behaviour of the grid provides.
    for (const auto& index : ViewCerfa->selectionModel()->selectedRows()) {
        if (index.row() < static_cast<int>(liste_.size())) {
            choisis.push_back(liste_[static_cast<std::size_t>(index.row())].ID);
        }
    }
    const auto mode = Mode();
    selection_ = members::IdsSelection(liste_, mode, affiches, choisis, Courant());
    comptes_ = members::ComptesSelection(liste_, selection_);
    const auto affichage = members::AffichageSelection(comptes_);
    for (std::size_t i = 0; i < Comptes.size(); ++i) {
        Comptes[i]->setText(Q(affichage.Comptes[i]));
    }
    // The texts arrive with carriage returns as line breaks, while a button breaks its lines on a
    // newline.
    const auto lignes = [](const std::string& texte) { return Q(texte).replace('\r', '\n').trimmed(); };
    btnFixeCerfa->setText(lignes(affichage.Fixer.Texte));
    btnFixeCerfa->setEnabled(affichage.Fixer.Actif);
    // the whole grid needs no highlight: every row is in the set
    ViewCerfa->setStyleSheet(mode == members::TModeSelection::Tout
                                 ? QStringLiteral("QTableWidget { selection-background-color: transparent; "
                                                  "selection-color: palette(text); }")
                                 : QString());
}

// Runs the work of a button and stops its standard exceptions here, before they reach the Qt event
// loop. An EAbort ends the work silently. Other errors go to the log manager under the given name,
// or to a message when there is no log manager.
void TCadreCerfas::Action(const char* nom, const std::function<void()>& travail)
{
    try {
        travail();
    } catch (const foundation::EAbort&) {
        // the engine told the person already
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur(nom, e);
        } else {
            foundation::AfficheException(e);
        }
    }
}

void TCadreCerfas::FixeCerfas()
{
    Action("TCadreCerfas.btnFixeCerfaClick", [this] {
        auto& base = *Base();
        auto& interaction = foundation::Interaction();
        // Only the error level stops the work: a warning level, the orange light of the message,
        // lets it go on.
        if (accounting::NiveauMessages(base) == foundation::TNiveauErreur::neError) {
            interaction.ShowMessage(
                "Génération des reçus fiscaux impossible car votre comptabilité présente un "
                "feu rouge.\rMerci de corriger les messages d'erreur afin d'obtenir un feu "
                "vert ou orange à la génération des écritures");
            return;
        }
        // The ids are copied before the question is asked, so the reload at the end cannot alter
        // the loop. With nothing to fix, the method ends before any question.
        const auto aFixer = members::IdsAFixer(liste_, selection_);
        if (aFixer.empty() ||
            interaction.MessageDialog({members::QuestionFixer(static_cast<int>(aFixer.size())),
                                       foundation::DialogType::Confirmation,
                                       {foundation::Button::Ok, foundation::Button::Cancel}}) !=
                foundation::Answer::Ok) {
            return;
        }
        // Disables the frame so that its buttons cannot start a second run during the loop.
        setEnabled(false);
        // the receipts fixed before a failure stay fixed: the screen shows them as they now are
        const foundation::ScopeGuard recharge([this] {
            // Runs on success and on failure alike. After an exception the guard fires while the
            // lambda unwinds, so the frame is usable and reloaded before Action reports the error.
            setEnabled(true);
            Charge();
        });
        // One service call for each receipt, with no common transaction: if the third of five
        // fails, the first two stay fixed and the last two are not tried.
        for (const TID id : aFixer) {
            base.Services().FinaliseCerfaSynthese(id);
        }
    });
}

// Works on the receipts of the year, not on the selection: the mode, the highlighted rows and the
// current sector play no part, and cancelled receipts are read too.
void TCadreCerfas::CorrigeEmails()
{
    Action("TCadreCerfas.btn2Click", [this] {
        if (foundation::Interaction().MessageDialog(
                {"Cet utilitaire initialise le courriel de référence du reçu.\r"
                 "à partir de la fiche de la famille s'il s'agit d'un reçu fiscal édité pour la famille (ou "
                 "à "
                 "défaut sur le premier courriel trouvé dans les personnes ayant fait un don)\r"
                 "à partir de la fiche de la personne s'il s'agit d'un reçu issu d'une même personne (ou à "
                 "défaut sur la famille).\rVoulez-vous continuer?",
                 foundation::DialogType::Confirmation,
                 {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
            return;
        }
        auto& base = *Base();
        auto& rest = base.RestClient();
        // Declared before the transaction and therefore destroyed after it: the reload happens
        // once the change is committed or undone, and does not read rows still in progress.
        const foundation::ScopeGuard recharge([this] { Charge(); });
        // the receipts of the year as one change: all corrected or none
        data::TScopedTransaction transaction(rest);
        for (auto& recu : rest.RetrieveRows<data::TSQLHistoriqueDonSynthese>(
                 "(ExerciceCivil=?)", {Value(std::int64_t{foundation::YearOf(base.DebutExercice())})})) {
            // Only receipts for which AutoInitEmail answers true are written, and the update names
            // the single column Email, so the other columns of the receipt are not rewritten.
            if (recu.AutoInitEmail(rest)) {
                rest.Update(recu, {"Email"});
            }
        }
        // Reached only if no receipt failed; an exception before this point leaves the transaction
        // uncommitted.
        transaction.Commit();
    });
}

// Hands the factory a function under the number of this screen; the frame itself, with its
// widgets, is built when that function is called.
void RegisterCadreCerfas(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(TCadreCerfas::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCadreCerfas>(owner); });
}

} // namespace ardela::ui
