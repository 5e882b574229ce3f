/*
 * Points accounting lines against a statement, one at a time or as a selection. Connect loads the
 * lines of two fiscal years into a memory table; after that, the account, state and year choices
 * only change its local filter. The number of selected rows decides which side page is shown. The
 * button, the calendar and the multiple form each build a demand and hand it to Envoie, which has
 * it written by accounting::Pointe, copies the changed lines back into the memory table, then
 * refreshes the line panel and the balance. chargement_ holds back account changes until Connect
 * has everything in place.
 */
#include "ui/accounting/cadre_pointage.h"

#include "accounting/saisie/gere_pointage.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/shell/messages_ecran.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using accounting::TDemandePointage;
using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

// Proprietaire of the opening lines and of the lines brought pointed from before: never pointed here.
constexpr std::int64_t kProprietaireANouveau = 12;
constexpr std::int64_t kProprietaireAnterieurPointe = 13;
// Compared with a line's Origine field; a match is passed on to accounting::Pointe as
// DepuisVirement.
constexpr int kOrigineVirement = 4;

// The date fields show no date at their minimum.
const QDate kSansDate(1899, 12, 30);

// Builds a date editor that can be blank. Qt shows the special text when the date equals the
// minimum, so both are set to kSansDate. The text is one space because an empty string would
// switch the special display off. DateChamp reads this state back as no date.
QDateEdit* ChampDate(QWidget* parent, const char* nom)
{
    auto* champ = new QDateEdit(parent);
    champ->setObjectName(QString::fromLatin1(nom));
    champ->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    champ->setCalendarPopup(true);
    champ->setMinimumDate(kSansDate);
    champ->setSpecialValueText(QStringLiteral(" "));
    champ->setDate(kSansDate);
    return champ;
}

std::string Euros(Money montant, const char* format)
{
    return foundation::FormatCurr(format, montant, foundation::FrenchFormatSettings());
}

// Absence has two forms, a null field and a date value that stands for no date. Both become
// nullopt, so callers test one thing only.
std::optional<TDateTime> DateDe(const Value& valeur)
{
    if (valeur.IsNull()) {
        return std::nullopt;
    }
    const TDateTime date = valeur.ToDateTimeOr(TDateTime());
    return date.IsNoDate() ? std::nullopt : std::optional<TDateTime>(date);
}

// A text between single quotes for the local filter, each quote doubled.
std::string Cite(const std::string& texte)
{
    // For example l'eau becomes 'l''eau', so a quote inside the text does not end the literal
    // early.
    std::string cite = "'";
    for (const char c : texte) {
        cite += c;
        if (c == '\'') {
            cite += '\'';
        }
    }
    return cite + "'";
}

} // namespace

TCadrePointage::TCadrePointage(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadrePointage"));
    // The cast relies on the base frame giving PanelBoutton a horizontal layout; changing that
    // layout's type there would break this line.
    auto* haut = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    auto* groupeCompte = new QGroupBox(QStringLiteral("Compte à étudier"), PanelBoutton);
    auto* compte = new QVBoxLayout(groupeCompte);
    CompteCourant = new QComboBox(groupeCompte);
    CompteCourant->setObjectName(QStringLiteral("CompteCourant"));
    CompteCourant->setMinimumWidth(260);
    compte->addWidget(CompteCourant);
    auto* solde = new QHBoxLayout;
    solde->addWidget(new QLabel(QStringLiteral("Solde écritures pointées:"), groupeCompte));
    SoldeCompteLabel = new QLabel(groupeCompte);
    SoldeCompteLabel->setObjectName(QStringLiteral("SoldeCompte"));
    solde->addWidget(SoldeCompteLabel, 1);
    compte->addLayout(solde);
    haut->addWidget(groupeCompte);
    auto* groupeFiltre = new QGroupBox(PanelBoutton);
    groupeFiltre->setObjectName(QStringLiteral("RGPointage"));
    auto* filtre = new QVBoxLayout(groupeFiltre);
    const char* const choix[] = {"Afficher uniquement les écritures non pointées",
                                 "Afficher uniquement les écritures pointées",
                                 "Afficher toutes les écritures"};
    // The index matters: SetCompte reads 0 as lines not pointed and 1 as pointed lines, and adds
    // no condition for 2. Reordering the texts means changing the filter too.
    for (int i = 0; i < 3; ++i) {
        RGPointage[i] = new QRadioButton(QString::fromUtf8(choix[i]), groupeFiltre);
        filtre->addWidget(RGPointage[i]);
    }
    // Checked before the signals are connected further down, so the default choice does not start
    // a reload on a frame that has no table yet.
    RGPointage[0]->setChecked(true);
    AfficherNMoins1 = new QCheckBox(QStringLiteral("Afficher les écritures de l'exercice N-1"), groupeFiltre);
    AfficherNMoins1->setObjectName(QStringLiteral("AfficherNMoins1"));
    filtre->addWidget(AfficherNMoins1);
    haut->addWidget(groupeFiltre);
    BEtatRapprochement = new QPushButton(QStringLiteral("Etat de rapprochement"), PanelBoutton);
    BEtatRapprochement->setObjectName(QStringLiteral("BEtatRapprochement"));
    haut->addWidget(BEtatRapprochement, 0, Qt::AlignTop);
    haut->addStretch(1);

    // The side pages are the only item for now. Connect inserts the grid at position 0, to their
    // left, and this layout must stay a QHBoxLayout for the cast made there.
    auto* corps = new QHBoxLayout(PanelCadreGrille);
    corps->setContentsMargins(0, 0, 0, 0);
    Pages = new QStackedWidget(PanelCadreGrille);
    Pages->setObjectName(QStringLiteral("PageControl"));
    Pages->setFixedWidth(300);

    PagePointage = new QWidget(Pages);
    PagePointage->setObjectName(QStringLiteral("Pointage"));
    auto* une = new QVBoxLayout(PagePointage);
    une->addWidget(new QLabel(QStringLiteral("Relevé :"), PagePointage));
    Releve = new QComboBox(PagePointage);
    Releve->setObjectName(QStringLiteral("Releve"));
    // Editable, so a statement that is not in the list yet can be typed in.
    Releve->setEditable(true);
    une->addWidget(Releve);
    PointerCalendrier = new QCheckBox(QStringLiteral("Pointer avec le calendrier"), PagePointage);
    PointerCalendrier->setObjectName(QStringLiteral("PointerCalendrier"));
    PointerCalendrier->setChecked(true);
    PointerCalendrier->setToolTip(QStringLiteral(
        "Activez cette option pour pointer <b>automatiquement</b> les écritures lors du clic sur "
        "la date.<br><u>Attention</u> : Le relevé doit être indiqué."));
    une->addWidget(PointerCalendrier);
    DateValeur = new QCalendarWidget(PagePointage);
    DateValeur->setObjectName(QStringLiteral("DateValeur"));
    une->addWidget(DateValeur);
    auto* dateLigne = new QHBoxLayout;
    DateValeurEdit = ChampDate(PagePointage, "DateValeurEdit");
    dateLigne->addWidget(DateValeurEdit, 1);
    BPPointer = new QPushButton(QStringLiteral("Pointer"), PagePointage);
    BPPointer->setObjectName(QStringLiteral("BPPointer"));
    dateLigne->addWidget(BPPointer);
    une->addLayout(dateLigne);
    InfoLigne = new QLabel(PagePointage);
    InfoLigne->setObjectName(QStringLiteral("InfoLigne"));
    InfoLigne->setWordWrap(true);
    InfoLigne->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    une->addWidget(InfoLigne, 1);
    TypeGeneration = new QLabel(PagePointage);
    TypeGeneration->setObjectName(QStringLiteral("TypeGeneration"));
    TypeGeneration->setWordWrap(true);
    une->addWidget(TypeGeneration);
    Pages->addWidget(PagePointage);

    PageMultiple = new QWidget(Pages);
    PageMultiple->setObjectName(QStringLiteral("PointageMultiple"));
    auto* plusieurs = new QVBoxLayout(PageMultiple);
    MultiNombreLigne = new QLabel(PageMultiple);
    MultiNombreLigne->setObjectName(QStringLiteral("MultiNombreLigne"));
    plusieurs->addWidget(MultiNombreLigne);
    MultiMontant = new QLabel(PageMultiple);
    MultiMontant->setObjectName(QStringLiteral("MultiMontant"));
    MultiMontant->setWordWrap(true);
    plusieurs->addWidget(MultiMontant);
    plusieurs->addWidget(new QLabel(QStringLiteral("Rq : Cochez les informations à modifier"), PageMultiple));
    auto* choixMultiple = new QFormLayout;
    MultiAvecReleve = new QCheckBox(QStringLiteral("Relevé :"), PageMultiple);
    MultiReleveGene = new QComboBox(PageMultiple);
    MultiReleveGene->setObjectName(QStringLiteral("MultiReleveGene"));
    MultiReleveGene->setEditable(true);
    choixMultiple->addRow(MultiAvecReleve, MultiReleveGene);
    MultiAvecDate = new QCheckBox(QStringLiteral("Date valeur :"), PageMultiple);
    MultiDateValeur = ChampDate(PageMultiple, "MultiDateValeur");
    choixMultiple->addRow(MultiAvecDate, MultiDateValeur);
    MultiAvecPointage = new QCheckBox(QStringLiteral("Pointage :"), PageMultiple);
    auto* sens = new QHBoxLayout;
    MultiPointer = new QRadioButton(QStringLiteral("Pointer"), PageMultiple);
    MultiDepointer = new QRadioButton(QStringLiteral("Dépointer"), PageMultiple);
    sens->addWidget(MultiPointer);
    sens->addWidget(MultiDepointer);
    choixMultiple->addRow(MultiAvecPointage, sens);
    plusieurs->addLayout(choixMultiple);
    BPFaire = new QPushButton(QStringLiteral("Valider"), PageMultiple);
    BPFaire->setObjectName(QStringLiteral("BPFaire"));
    plusieurs->addWidget(BPFaire);
    plusieurs->addStretch(1);
    Pages->addWidget(PageMultiple);
    corps->addWidget(Pages);

    ActionPointer = new QAction(QStringLiteral("Pointer"), this);
    ActionDepointer = new QAction(QStringLiteral("Dépointer"), this);
    ActionVoirSaisie = new QAction(QStringLiteral("Voir la saisie"), this);
    ActionValider = new QAction(QStringLiteral("Valider"), this);
    connect(ActionPointer, &QAction::triggered, this, Guarded([this] { PointerCourante(true); }));
    connect(ActionDepointer, &QAction::triggered, this, Guarded([this] { PointerCourante(false); }));
    connect(ActionVoirSaisie, &QAction::triggered, this, Guarded([this] { VoirSaisie(); }));
    connect(ActionValider, &QAction::triggered, this, Guarded([this] { ValiderMultiple(); }));
    // the button runs the action of the line's state
    connect(BPPointer, &QPushButton::clicked, this, Guarded([this] {
                const bool pointee = SurLigne() && qTableEcriture->FieldValue("Pointer").ToBooleanOr(false);
                PointerCourante(!pointee);
            }));
    // The button goes through the action, so it and the menu entry share a single path to
    // ValiderMultiple.
    connect(BPFaire, &QPushButton::clicked, ActionValider, &QAction::trigger);
    connect(BEtatRapprochement, &QPushButton::clicked, this, Guarded([this] { EtatRapprochement(); }));
    // clicked comes from the person's mouse only. The selected date is also set from code each
    // time a line is shown, and listening to the selection change instead would point lines merely
    // by moving through them.
    connect(DateValeur, &QCalendarWidget::clicked, this,
            [this](const QDate& jour) { RunHandler([this, jour] { ClicCalendrier(jour); }); });
    connect(PointerCalendrier, &QCheckBox::toggled, this, Guarded([this] { ModeCalendrier(); }));
    // This signal also fires while Connect fills the list, when the first item becomes current;
    // ChangeCompte ignores it as long as chargement_ is set.
    connect(CompteCourant, &QComboBox::currentIndexChanged, this, Guarded([this] { ChangeCompte(); }));
    for (QRadioButton* radio : RGPointage) {
        // One change of choice toggles two radios, the one released and the one checked. Only the
        // checked one reloads, so the work is done once.
        connect(radio, &QRadioButton::toggled, this, Guarded([this, radio] {
                    if (radio->isChecked()) {
                        ChangeCompte();
                    }
                }));
    }
    connect(AfficherNMoins1, &QCheckBox::toggled, this, Guarded([this] { ChangeCompte(); }));
}

TCadrePointage::~TCadrePointage()
{
    // Left to Qt, the grid would be deleted as a child widget in the base destructor, after the
    // members and therefore after the table it reads. Deleting it here keeps it from outliving
    // qTableEcriture.
    delete FCadreGrille;
}

void TCadrePointage::Connect(session::IBaseComptable* Base,
                             const foundation::TArrayVarRec& InfoComplementaire)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, "TCadrePointage.Connect");
    }
    // A second Connect first releases the previous grid and table, since the grid is held by a raw
    // pointer that is overwritten below.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    // From here on, signals raised by filling and selecting in the account list do not reach
    // SetCompte, which needs a table, a grid and a connected frame.
    chargement_ = true;
    DateValeur->setSelectedDate(QDate::currentDate());
    Pages->setCurrentWidget(PagePointage);

    auto& contexte = Base->ContexteComptable();
    // The previous year is loaded together with the current one, so the N-1 box only has to change
    // the local filter. In the query, the test for a null proprietaire is needed because in SQL a
    // comparison with NULL is not true, and those lines would otherwise be lost.
    const auto precedent = session::TContexteComptableSimple::CreateNMoins1(contexte, 1);
    // the lines of the sector in the two years; the opening lines are not pointed here
    qTableEcriture = Base->Connection().CreateMemory(
        "SELECT * FROM Ecriture WHERE ((proprietaire IS NULL) OR ((proprietaire<>:o1) AND "
        "(proprietaire<>:o2))) "
        "AND ((Exercice=:e) OR (Exercice=:e1)) AND (Secteur=:s) ORDER BY DateOperation, ID",
        {Value(kProprietaireANouveau), Value(kProprietaireAnterieurPointe), Value(contexte.GetExerciceID()),
         Value(precedent->GetExerciceID()), Value(contexte.GetSecteurID())});
    qTableEcriture->AfterScroll = [this](data::TQDCustomDataSet&) { RafraichitLigne(); };

    // the bank and cash accounts that moved
    const auto* plan = contexte.PlanComptableOfficiel();
    // An account counts as moved when either total differs from zero, not when its balance does:
    // 100 debited and 100 credited leaves a balance of 0, yet the account is listed.
    const auto comptes = Base->Connection().CreateMemory(
        "SELECT numero,intitule FROM " + data::TSQLRecord::SQLTableNameOf(*plan) +
            " WHERE ((Numero LIKE :a) OR (Numero LIKE :b)) AND ((TotalDebit<>:z) OR (TotalCredit<>:z)) AND " +
            contexte.GetWhereClause({session::TContexteWhereClause::wcExercice,
                                     session::TContexteWhereClause::wcSecteurDefaut,
                                     session::TContexteWhereClause::wcUtilisateur}) +
            " ORDER BY numero",
        {Value("51%"), Value("53%"), Value(0)});
    CompteCourant->clear();
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        const std::string numero = comptes->FieldValue("numero").ToTextOr("");
        // The text shows number and title, while the item's data holds the number alone. SetCompte
        // and the search for the stored account work on the data.
        CompteCourant->addItem(ToQString(numero + " " + comptes->FieldValue("intitule").ToTextOr("")),
                               ToQString(numero));
    }

    FCadreGrille = new TCadreGrille_ArDeLaFC(Base, PanelCadreGrille);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcPointage);
    try {
        static_cast<QHBoxLayout*>(PanelCadreGrille->layout())->insertWidget(0, FCadreGrille, 1);
        FCadreGrille->Connect("Ecriture", qTableEcriture.get(), "CadrePointage", true);
    } catch (...) {
        // If the grid cannot be connected it is deleted and the pointer cleared, so the destructor
        // does not delete it twice and the null tests elsewhere stay valid.
        delete FCadreGrille;
        FCadreGrille = nullptr;
        throw;
    }
    // The grid's callbacks are plain functions, not Qt signals, so each one wraps its work in
    // RunHandler as the connections of the constructor do.
    FCadreGrille->OnSelectionChanger = [this](TCadreGrilleQuantumGrid&) {
        RunHandler([this] { ChangePage(); });
    };
    FCadreGrille->OnGrilleDblClick = [this](TCadreGrilleQuantumGrid&) {
        RunHandler([this] { VoirSaisie(); });
    };
    if (auto* setting = Base->BaseParametrageServeur()) {
        FEtatRapprochement = setting->GetEtatDefaut(
            static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_RAPPROCHEMENT));
    }
    // Must come before ChangeCompte below, which does nothing on a frame that is not connected.
    SetConnecter(true);
    show();

    const int stocke =
        CompteCourant->findData(ToQString(Base->Fichiers().InfoConfig().Texte("Pointage_CompteCourant")));
    // The account used last is taken up again. findData gives -1 when it is no longer listed; the
    // first account is used then, or no selection at all if the list is empty. With three accounts
    // and an unknown stored number, index 0 is chosen.
    CompteCourant->setCurrentIndex(stocke >= 0 ? stocke : (CompteCourant->count() > 0 ? 0 : -1));
    TypeGeneration->setText(ToQString(Base->GetLibelleDerniereGeneration(false, false)));

    const auto& droits = Base->Autorisations().Droits().DroitsCompta;
    // Without the edition right the side pages and the three actions that change lines are hidden.
    // The grid, the balance and the action that shows the saisie stay available.
    Pages->setVisible(droits.Contains(data::TDroitCompta::dcEdition));
    for (QAction* action : {ActionPointer, ActionDepointer, ActionValider}) {
        action->setVisible(droits.Contains(data::TDroitCompta::dcEdition));
    }
    // The signals held back so far are made up for by one explicit pass: calendar mode, then
    // account with its filter and balance, then the page that fits the selection.
    chargement_ = false;
    ModeCalendrier();
    ChangeCompte();
    ChangePage();
}

void TCadrePointage::DeConnect(bool)
{
    // The grid is deleted before the table it is connected to, and the pointer is cleared because
    // ChangePage, AddDefaultMenu and ValiderMultiple take null to mean there is no grid.
    delete FCadreGrille;
    FCadreGrille = nullptr;
    qTableEcriture.reset();
    hide();
    SetConnecter(false);
}

void TCadrePointage::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    // The menus and the grid may each be absent, for instance before Connect, so every addition is
    // tested separately. The grid's own entries go in before those of the frame.
    if (FCadreGrille != nullptr && MenuEdition() != nullptr && MenuAction() != nullptr) {
        FCadreGrille->AddMenuEdition(*this, *MenuEdition());
        FCadreGrille->AddMenuAction(*this, *MenuAction());
    }
    if (auto* edition = MenuEdition()) {
        CreateMenuFromAction(ActionValider, edition);
        AddSeparteur(edition);
    }
    if (auto* action = MenuAction()) {
        AddSeparteur(action);
        for (QAction* a : {ActionPointer, ActionDepointer, ActionVoirSaisie}) {
            CreateMenuFromAction(a, action);
        }
    }
}

bool TCadrePointage::SurLigne() const
{
    // Tells whether there is a current line to read. The pointing and display methods rely on it
    // before they touch a field of the table.
    return qTableEcriture && qTableEcriture->Active() && !qTableEcriture->IsEmpty();
}

void TCadrePointage::ChangeCompte()
{
    if (chargement_ || !Connecter()) {
        return;
    }
    // With no account selected the data is an empty string, and SetCompte still runs, so the lines
    // and the balance of the former account do not stay on screen.
    SetCompte(ToStdString(CompteCourant->currentData().toString()));
}

void TCadrePointage::SetCompte(const std::string& Compte)
{
    FCompte = Compte;
    // An empty account is not remembered, so the last real choice survives a session in which the
    // list was empty.
    if (!Compte.empty()) {
        Base()->Fichiers().InfoConfig().SetTexte("Pointage_CompteCourant", Compte);
    }
    // Builds the local filter piece by piece. Account 512 with the first choice, the N-1 box
    // unticked and year 2024 gives: (Compte='512') and (Pointer = 0) and (Exercice=2024). With the
    // third choice the Pointer part is absent, and with the box ticked the year part is.
    std::string filtre = "(Compte=" + Cite(Compte) + ") ";
    if (RGPointage[0]->isChecked()) {
        filtre += "and (Pointer = 0)";
    } else if (RGPointage[1]->isChecked()) {
        filtre += "and (Pointer = 1)";
    }
    if (!AfficherNMoins1->isChecked()) {
        filtre += " and (Exercice=" + std::to_string(Base()->AnneeExercice()) + ")";
    }
    // A row still in edit is abandoned before the filter changes and the cursor moves, so a
    // half-made change is not carried along.
    if (qTableEcriture->State() == data::TDataSetState::dsEdit ||
        qTableEcriture->State() == data::TDataSetState::dsInsert) {
        qTableEcriture->Cancel();
    }
    qTableEcriture->SetFilter(filtre);
    qTableEcriture->SetFiltered(true);
    qTableEcriture->First();
    // Called explicitly so that the panel is also emptied when the new filter leaves no line.
    RafraichitLigne();
    CalculSolde();
}

void TCadrePointage::CalculSolde()
{
    // The balance comes from the accounting side, not from the lines displayed. The three radio
    // choices therefore have no effect on it; only the account and the N-1 box do.
    fSoldeCompte =
        FCompte.empty() ? Money() : accounting::SoldePointe(*Base(), FCompte, AfficherNMoins1->isChecked());
    SoldeCompteLabel->setText(ToQString(Euros(fSoldeCompte, "### ### ##0.00 €")));
    // Only the list of the page on show is reloaded; ChangePage fills the other one when it
    // switches.
    ChargeReleves(Pages->currentWidget() == PagePointage ? Releve : MultiReleveGene);
}

void TCadrePointage::ChargeReleves(QComboBox* combo)
{
    std::vector<std::string> releves;
    accounting::TGereSaisie::GetListReleve(*Base(), FCompte, releves);
    // Clearing an editable combo also wipes its text. The text is saved and put back, which keeps
    // a statement name just typed even if no line carries it yet.
    const QString courant = combo->currentText();
    combo->clear();
    for (const auto& releve : releves) {
        combo->addItem(ToQString(releve));
    }
    combo->setCurrentText(courant);
}

std::optional<TDateTime> TCadrePointage::DateChamp(const QDateEdit* champ) const
{
    if (champ->date() <= kSansDate) {
        return std::nullopt;
    }
    return VersTDateTime(champ->date());
}

void TCadrePointage::RafraichitLigne()
{
    // Also covers the time when the table's controls are disabled, as the cursor then moves for
    // internal reasons. Nothing but the text is touched in that case, so the fields keep what the
    // person entered.
    if (!SurLigne() || qTableEcriture->ControlsDisabled()) {
        InfoLigne->clear();
        return;
    }
    const bool pointee = qTableEcriture->FieldValue("Pointer").ToBooleanOr(false);
    const auto dateValeur = DateDe(qTableEcriture->FieldValue("DateValeur"));
    const TDateTime operation = qTableEcriture->FieldValue("DateOperation").ToDateTimeOr(TDateTime());
    const std::string releve = qTableEcriture->FieldValue("Releve").ToTextOr("");
    const auto& format = foundation::FrenchFormatSettings();
    const auto jour = [&](std::optional<TDateTime> d) {
        return d ? foundation::FormatDateTime("dd/mm/yyyy", *d, format) : std::string();
    };
    InfoLigne->setText(
        ToQString("Libellé : " + qTableEcriture->FieldValue("Libelle").ToTextOr("") +
                  "\nDate opération : " + jour(operation) +
                  "\nInformation libre : " + qTableEcriture->FieldValue("Libre").ToTextOr("") + "\nDébit : " +
                  Euros(qTableEcriture->FieldValue("MontantDebit").ToMoneyOr(Money()), "# ### ##0.00 €") +
                  "\nCrédit : " +
                  Euros(qTableEcriture->FieldValue("MontantCredit").ToMoneyOr(Money()), "# ### ##0.00 €") +
                  "\nDate valeur : " + jour(dateValeur) + "\nRelevé : " + releve +
                  "\nPointée : " + (pointee ? "Oui" : "Non")));
    if (pointee) {
        // Unticking the box raises toggled, so ModeCalendrier swaps the calendar for the date
        // field. A pointed line has its inputs locked and offers only the button that undoes the
        // pointing.
        PointerCalendrier->setChecked(false);
        PointerCalendrier->setEnabled(false);
        Releve->setEnabled(false);
        DateValeurEdit->setEnabled(false);
        BPPointer->setText(QStringLiteral("Dépointer"));
        BPPointer->setVisible(true);
        return;
    }
    BPPointer->setText(QStringLiteral("Pointer"));
    PointerCalendrier->setEnabled(true);
    Releve->setEnabled(true);
    DateValeurEdit->setEnabled(true);
    BPPointer->setVisible(!PointerCalendrier->isChecked());
    // A line without a statement leaves the current text in place, so the same statement name
    // serves for several lines in a row without being typed again.
    if (!releve.empty()) {
        Releve->setCurrentText(ToQString(releve));
    }
    // The calendar gets the day that DateCalendrier derives from the value date and the operation
    // date. The plain field changes only when the line has a value date; otherwise it keeps the
    // date already entered.
    if (PointerCalendrier->isChecked()) {
        DateValeur->setSelectedDate(VersQDate(accounting::DateCalendrier(dateValeur, operation)));
    } else if (dateValeur) {
        DateValeurEdit->setDate(VersQDate(*dateValeur));
    }
}

void TCadrePointage::ModeCalendrier()
{
    const bool calendrier = PointerCalendrier->isChecked();
    DateValeur->setVisible(calendrier);
    DateValeurEdit->setVisible(!calendrier);
    // In calendar mode a click on a day does the pointing, so the button is needed only to undo a
    // line that is already pointed.
    BPPointer->setVisible(!calendrier ||
                          (SurLigne() && qTableEcriture->FieldValue("Pointer").ToBooleanOr(false)));
    if (calendrier && SurLigne()) {
        DateValeur->setSelectedDate(VersQDate(accounting::DateCalendrier(
            DateDe(qTableEcriture->FieldValue("DateValeur")),
            qTableEcriture->FieldValue("DateOperation").ToDateTimeOr(TDateTime()))));
    }
}

void TCadrePointage::ChangePage()
{
    if (FCadreGrille == nullptr) {
        return;
    }
    const auto ids = FCadreGrille->GetSelectedId();
    // Zero or one selected row means the single page; the multiple page starts at two.
    if (ids.size() < 2) {
        // Done only on the way back from the multiple page. The list is reloaded first and the
        // text set after it, so the statement entered for the selection carries over to the single
        // page.
        if (Pages->currentWidget() != PagePointage) {
            Pages->setCurrentWidget(PagePointage);
            ChargeReleves(Releve);
            Releve->setCurrentText(MultiReleveGene->currentText());
        }
        BPPointer->setDefault(true);
        return;
    }
    Money debit;
    Money credit;
    // Debits and credits are added up separately and not netted: rows with debits of 100 and 50
    // and one with a credit of 30 show 150 and 30.
    for (const Value& id : ids) {
        debit = debit + FCadreGrille->FieldValue(id, "MontantDebit").ToMoneyOr(Money());
        credit = credit + FCadreGrille->FieldValue(id, "MontantCredit").ToMoneyOr(Money());
    }
    MultiNombreLigne->setText(QStringLiteral("Nombre de ligne de la sélection  : %1").arg(ids.size()));
    MultiMontant->setText(
        ToQString("Montant total de la selection\nDébit : " + Euros(debit, "# ### #00.00 €") +
                  "\nCrédit : " + Euros(credit, "# ### #00.00 €")));
    // The fields are prepared only when the page is entered. Extending the selection from two rows
    // to three updates the totals above but keeps what was already filled in.
    if (Pages->currentWidget() != PageMultiple) {
        Pages->setCurrentWidget(PageMultiple);
        MultiReleveGene->clear();
        for (int i = 0; i < Releve->count(); ++i) {
            MultiReleveGene->addItem(Releve->itemText(i));
        }
        MultiReleveGene->setCurrentText(Releve->currentText());
        MultiDateValeur->setDate(DateValeurEdit->isVisible() ? DateValeurEdit->date()
                                                             : DateValeur->selectedDate());
    }
    BPFaire->setDefault(true);
}

void TCadrePointage::Envoie(const std::vector<std::int64_t>& IDs, const TDemandePointage& Demande,
                            bool DepuisVirement)
{
    // RelitLigne moves the cursor and lifts the filter, so the focused position is saved here and
    // restored on both exits. It is a row index, not an ID: when the line pointed drops out of the
    // filter, the line that takes its place gets the focus, ready to be pointed next.
    const int ligne = FCadreGrille->FocusedRowIndex();
    qTableEcriture->BeginUpdate();
    try {
        accounting::Pointe(*Base(), IDs, Demande, DepuisVirement);
        // The table is a copy in memory and does not see what Pointe wrote to the base, so each
        // line is read back one by one.
        for (const std::int64_t id : IDs) {
            RelitLigne(id);
        }
    } catch (...) {
        // Updates are switched on again before the error goes on to the caller, otherwise the
        // display would stay frozen after a refused demand.
        qTableEcriture->EndUpdate();
        FCadreGrille->SetFocusedRowIndex(ligne);
        throw;
    }
    qTableEcriture->EndUpdate();
    FCadreGrille->SetFocusedRowIndex(ligne);
    // Has to follow EndUpdate: while controls are disabled, RafraichitLigne would just empty the
    // text.
    RafraichitLigne();
    CalculSolde();
}

void TCadrePointage::RelitLigne(std::int64_t ID)
{
    data::TSQLEcriture ligne;
    // A line that cannot be read back leaves its copy in memory as it was.
    if (!Base()->RestClient().Retrieve(ID, ligne)) {
        return;
    }
    // the line may have left the filter: it is looked for among all of them
    const std::string filtre = qTableEcriture->Filter();
    qTableEcriture->SetFiltered(false);
    if (qTableEcriture->Locate("ID", {Value(ID)})) {
        qTableEcriture->Edit();
        // Only the four fields that describe the pointing are copied; the rest of the row stays as
        // loaded. An absent date is written as an empty value, which clears the former one after a
        // pointing is undone.
        qTableEcriture->SetFieldValue("Pointer", Value(ligne.Pointer));
        qTableEcriture->SetFieldValue("DateValeur", ligne.DateValeur ? Value(*ligne.DateValeur) : Value());
        qTableEcriture->SetFieldValue("Releve", Value(ligne.Releve));
        qTableEcriture->SetFieldValue("DatePointage",
                                      ligne.DatePointage ? Value(*ligne.DatePointage) : Value());
        qTableEcriture->Post();
    }
    // Put back whether or not the line was found. The filter is switched on in every case, which
    // fits because SetCompte has already set one by the time a line can be pointed.
    qTableEcriture->SetFilter(filtre);
    qTableEcriture->SetFiltered(true);
}

void TCadrePointage::PointerCourante(bool Pointer)
{
    // The actions are also in the menu and can be triggered while the multiple page is on show;
    // they do nothing there, since they concern one line only.
    if (Pages->currentWidget() != PagePointage || !SurLigne()) {
        return;
    }
    // Both values are read before the dialog and before Envoie, which moves the cursor.
    const std::int64_t id = qTableEcriture->FieldValue("ID").ToInt64();
    const bool virement = qTableEcriture->FieldValue("Origine").ToInt64Or(0) == kOrigineVirement;
    try {
        TDemandePointage demande;
        if (Pointer) {
            demande = accounting::DemandePointer(ToStdString(Releve->currentText().trimmed()),
                                                 DateChamp(DateValeurEdit));
        } else {
            const auto reponse = foundation::Interaction().MessageDialog(
                {"Souhaitez-vous effacer le relevé et la date de valeur ?",
                 foundation::DialogType::Confirmation, foundation::kButtonsYesNoCancel});
            // The line's present statement and value date go in with the answer, so the demand can
            // be built from them. No demand in return means nothing is sent and the line stays
            // pointed.
            const auto choisie =
                accounting::DemandeDepointer(reponse, qTableEcriture->FieldValue("Releve").ToTextOr(""),
                                             DateDe(qTableEcriture->FieldValue("DateValeur")));
            if (!choisie) {
                return;
            }
            demande = *choisie;
        }
        Envoie({id}, demande, virement);
    } catch (const accounting::EPointage& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Information});
    }
}

void TCadrePointage::ClicCalendrier(const QDate& jour)
{
    // The enabled state is tested as well because RafraichitLigne disables the box on a pointed
    // line; a click on a day then does not point that line a second time.
    if (!PointerCalendrier->isChecked() || !SurLigne() || !PointerCalendrier->isEnabled()) {
        return;
    }
    const std::string releve = ToStdString(Releve->currentText().trimmed());
    // The statement is checked before anything is built or sent, so a click without one changes
    // nothing in the base.
    if (releve.empty()) {
        foundation::Interaction().MessageDialog(
            {"Merci d'initialiser le nom du relevé", foundation::DialogType::Information});
        return;
    }
    const bool virement = qTableEcriture->FieldValue("Origine").ToInt64Or(0) == kOrigineVirement;
    Envoie({qTableEcriture->FieldValue("ID").ToInt64()},
           accounting::DemandePointer(releve, VersTDateTime(jour)), virement);
}

void TCadrePointage::ValiderMultiple()
{
    // ActionValider is reachable from the edition menu as well, so the page and the grid are
    // checked here and not left to the button's visibility.
    if (Pages->currentWidget() != PageMultiple || FCadreGrille == nullptr) {
        return;
    }
    using P = accounting::TChoixMultiple::Pointage;
    accounting::TChoixMultiple choix;
    // Each value travels with the state of its box, so DemandeMultiple can tell a field to be left
    // alone from one deliberately set to blank.
    choix.AvecReleve = MultiAvecReleve->isChecked();
    choix.Releve = ToStdString(MultiReleveGene->currentText().trimmed());
    choix.AvecDateValeur = MultiAvecDate->isChecked();
    choix.DateValeur = DateChamp(MultiDateValeur);
    choix.AvecPointage = MultiAvecPointage->isChecked();
    // With neither radio checked the choice is Aucun, even if the pointing box is ticked;
    // DemandeMultiple gets both facts.
    choix.Choix =
        MultiPointer->isChecked() ? P::Pointer : (MultiDepointer->isChecked() ? P::Depointer : P::Aucun);
    try {
        const auto demande = accounting::DemandeMultiple(choix);
        if (!demande) {
            return;
        }
        std::vector<std::int64_t> ids;
        bool virement = false;
        for (const Value& id : FCadreGrille->GetSelectedId()) {
            ids.push_back(id.ToInt64());
            // One matching line is enough to flag the whole request: if a single row out of five
            // has that origin, all five are sent with the flag set.
            virement = virement || FCadreGrille->FieldValue(id, "Origine").ToInt64Or(0) == kOrigineVirement;
        }
        // The IDs were gathered into a separate list first, because rereading the lines disturbs
        // the filter and with it the grid's selection.
        Envoie(ids, *demande, virement);
    } catch (const accounting::EPointage& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Information});
    }
}

void TCadrePointage::VoirSaisie()
{
    if (!SurLigne()) {
        return;
    }
    // The event is posted, not sent: it is handled once control is back in the event loop, after
    // the double click or menu action that led here has ended. Qt owns the event and deletes it. A
    // missing origin or number is passed as 0.
    QCoreApplication::postEvent(
        window(), new MessageEcran(kMsgVoirSaisie, qTableEcriture->FieldValue("Origine").ToInt64Or(0),
                                   qTableEcriture->FieldValue("NumeroSaisie").ToInt64Or(0)));
}

void TCadrePointage::EtatRapprochement()
{
    // The name of the report is read once, in Connect. When there is none, the person is told and
    // no preview is opened.
    if (FEtatRapprochement.empty()) {
        foundation::Interaction().MessageDialog(
            {"Initialisez l'état par défaut", foundation::DialogType::Information});
        return;
    }
    FCadreGrille->ReportPreviewAnyRecord(FEtatRapprochement);
}

void RegisterCadrePointage(FabriqueCadres& fabrique)
{
    // Screens are created through the factory from their number, so the frame is built only when
    // that screen is asked for.
    fabrique.Enregistre(TCadrePointage::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCadrePointage>(owner); });
}

} // namespace ardela::ui
