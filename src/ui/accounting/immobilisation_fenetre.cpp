/*
 * Lets the user edit fixed assets, their components and their depreciation tables, then post,
 * print or export them. Data flows down a chain: scrolling the asset list fills immo_ and reloads
 * the components, and scrolling those fills composante_ and reloads the table. Typing moves the
 * asset or the component from Consultation to Edition through Modifie; validation reads the fields
 * back, lets the accounting functions check them, saves and reloads the list. The states etatImmo_
 * and etatComposante_ decide which buttons work, whether a scroll may replace the record and
 * whether the tab may change.
 */
#include "ui/accounting/immobilisation_fenetre.h"

#include "accounting/charts/compte_au_plan.h"
#include "accounting/immobilisations/comptes_proposes.h"
#include "accounting/immobilisations/gestion_immobilisation.h"
#include "accounting/immobilisations/regles_immobilisation.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/display_text.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "session/config/info_config.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/immobilisation_cadre_ecriture.h"
#include "ui/accounting/immobilisation_champs.h"
#include "ui/accounting/ligne_en_saisie.h"
#include "ui/accounting/selecteur_compte_interne.h"
#include "ui/data/record_change_frame.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/preview_report_of_code.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace ardela::ui {

using namespace champs;
using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

namespace {

const foundation::TFormatSettings& Francais()
{
    return foundation::FrenchFormatSettings();
}

// Both method combos of the component page are filled here, so they offer the same keys. The key
// is stored as item data, which Selectionne and Cle rely on.
void ChoixMethodes(QComboBox* combo)
{
    // the keys of the reference base's list of methods; their labels are the program's own
    for (const std::int32_t methode : {data::kMethodeLineaire, data::kMethodeDegressif,
                                       data::kMethodeNonAmortie, data::kMethodeExceptionnelle}) {
        combo->addItem(QString::fromStdString(data::LibelleMethodeAmortissement(methode)), methode);
    }
}

// An unknown key gives index -1 from findData, which leaves the combo without a selection; Cle
// then reads 0 from the empty data.
void Selectionne(QComboBox* combo, int cle)
{
    combo->setCurrentIndex(combo->findData(cle));
}

int Cle(const QComboBox* combo)
{
    return combo->currentData().toInt();
}

} // namespace

// saisieComposante_ is made in the initializer list because CreePageComposante hands its data set
// to the internal account selector. The actions come before the pages, whose button rows use them,
// and the first load comes last, once the fields it may fill exist.
TGereImmobilisationsV2::TGereImmobilisationsV2(QWidget* owner, session::IBaseComptable& Base)
    : TEditeurMaitreDetail(owner, Base, "Gestion des immobilisations"),
      saisieComposante_(std::make_unique<LigneEnSaisie>(
          data::TSQLComposante::StaticClass(), std::initializer_list<const char*>{"CompteInterneImmo"}))
{
    // Binds a member function to a button action, so that a handler is named once beside its
    // caption.
    const auto action = [this](const char* caption, void (TGereImmobilisationsV2::*handler)()) {
        return Action(caption, [this, handler] { (this->*handler)(); });
    };
    ActionNouvelleImmo = action("Nouvelle", &TGereImmobilisationsV2::NouvelleImmobilisation);
    ActionValiderImmo = action("Valider", &TGereImmobilisationsV2::ValiderImmobilisation);
    ActionAnnulerImmo = action("Annuler", &TGereImmobilisationsV2::AnnulerImmobilisation);
    ActionEffacerImmo = action("Effacer", &TGereImmobilisationsV2::EffacerImmobilisation);
    ActionNouvelleComposante = action("Nouvelle", &TGereImmobilisationsV2::NouvelleComposante);
    ActionValiderComposante = action("Valider", &TGereImmobilisationsV2::ValiderComposante);
    ActionAnnulerComposante = action("Annuler", &TGereImmobilisationsV2::AnnulerComposante);
    ActionEffacerComposante = action("Effacer", &TGereImmobilisationsV2::EffacerComposante);
    ActionCalculerTableau = action("Calculer Tableau", &TGereImmobilisationsV2::CalculerTableau);

    MenuEtats = Menus->addMenu(QStringLiteral("Etats"));
    ActionImprimerImmobilisation = MenuEtats->addAction(QStringLiteral("Imprimer l'immobilisation  :"));
    ActionImprimerTableau =
        MenuEtats->addAction(QStringLiteral("Imprimer le tableau des immobilisations annuelles"));
    // The caption is rebuilt as the menu opens, so it carries the name held by immo_ at that
    // moment without being refreshed on each scroll.
    connect(MenuEtats, &QMenu::aboutToShow, this,
            [this] { ActionImprimerImmobilisation->setText(ToQString("Imprimer \"" + immo_.Nom + "\"")); });
    connect(ActionImprimerImmobilisation, &QAction::triggered, this,
            Traitant([this] { ImprimerImmobilisation(); }));
    connect(ActionImprimerTableau, &QAction::triggered, this, Traitant([this] { ImprimerTableau(); }));
    ActionExportCSV =
        Menus->addMenu(QStringLiteral("Export"))->addAction(QStringLiteral("Immobilisation (format csv)"));
    connect(ActionExportCSV, &QAction::triggered, this, Traitant([this] { ExporteCSV(); }));
    AjouteAide(session::TypeEcranAide::ea_Immobilisation);
    Onglets = new QTabWidget(this);
    Disposition->addWidget(Onglets);
    PageImmobilisation = CreePageImmobilisation();
    PageComposante = CreePageComposante();
    PageTableau = new QWidget(Onglets);
    auto* tableau = new QVBoxLayout(PageTableau);
    auto* calcul = new QToolButton(PageTableau);
    calcul->setDefaultAction(ActionCalculerTableau);
    tableau->addWidget(calcul);
    GrilleTableau =
        Grille(PageTableau,
               "DateDebut,DateOperation,ValeurAchat,Taux,ValeurAmmortissment,ValeurResiduel,NumeroSaisie");
    // Both callbacks refresh the typing field under the grid, as its content and its enabled state
    // depend on the focused line.
    tableau_ = std::make_unique<ListeMaitreDetail>(
        FBase, GrilleTableau, "LigneImmobilisation", "ligneimmobilisation", [this] { AfficheLigneTableau(); },
        [this] { AfficheLigneTableau(); });
    tableau->addWidget(GrilleTableau);
    auto* saisie = new QFormLayout;
    tableau->addLayout(saisie);
    EditAmortissementAnnuel = new QLineEdit(PageTableau);
    saisie->addRow(QStringLiteral("Amortissement annuel"), EditAmortissementAnnuel);
    // The amount is saved on the Enter key. Leaving the field by another way saves nothing.
    connect(EditAmortissementAnnuel, &QLineEdit::returnPressed, this,
            Traitant([this] { SaisitAmortissement(); }));
    PageEcritures = new QWidget(Onglets);
    // A layout given a parent installs itself on it, so the result need not be kept. The history
    // page's layout stays empty until AfficheHistorique adds its frames.
    new QVBoxLayout(PageEcritures);
    PageEcrituresToutes = new QWidget(Onglets);
    new QVBoxLayout(PageEcrituresToutes);
    PageHistorique = new QWidget(Onglets);
    new QHBoxLayout(PageHistorique);
    Onglets->addTab(PageImmobilisation, QStringLiteral("Informations génériques"));
    Onglets->addTab(PageComposante, QStringLiteral("Composantes"));
    Onglets->addTab(PageTableau, QStringLiteral("Tableau d'amortissement"));
    Onglets->addTab(PageEcritures, QStringLiteral("Ecritures"));
    Onglets->addTab(PageEcrituresToutes,
                    QStringLiteral("Ecritures d'amortissement pour toutes les immobilisations"));
    Onglets->addTab(PageHistorique, QStringLiteral("Historique"));
    // Connected after the tabs are added, because adding the first tab to an empty QTabWidget
    // already emits currentChanged, which would run ChangePage during construction.
    connect(Onglets, &QTabWidget::currentChanged, this, [this](int index) { ChangePage(index); });

    // 0 stands for no particular asset to return to.
    ChargeImmobilisations(0);
}

TGereImmobilisationsV2::~TGereImmobilisationsV2() = default;

std::optional<std::int64_t> TGereImmobilisationsV2::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    return Montre<TGereImmobilisationsV2>(Base, parent);
}

QWidget* TGereImmobilisationsV2::CreePageImmobilisation()
{
    auto* page = new QWidget(Onglets);
    auto* disposition = new QHBoxLayout(page);
    GrilleImmobilisation = Grille(page, "Numero,Nom,Lieu,ValeurAchat,Sortie");
    immobilisations_ = std::make_unique<ListeMaitreDetail>(
        FBase, GrilleImmobilisation, "Immobilisation", "immobilisation", [this] { ScrollImmobilisation(); },
        Traitant([this] { ScrollImmobilisation(); }));
    disposition->addWidget(GrilleImmobilisation, 1);
    auto* droite = new QVBoxLayout;
    disposition->addLayout(droite, 1);
    Boutons(page, droite, {ActionNouvelleImmo, ActionValiderImmo, ActionAnnulerImmo, ActionEffacerImmo});
    auto* champs = new QFormLayout;
    droite->addLayout(champs);
    EditNom = new QLineEdit(page);
    EditNom->setMaxLength(150);
    EditLieu = new QLineEdit(page);
    EditLieu->setMaxLength(150);
    ComboTypeImmo = new QComboBox(page);
    // the keys of the reference base's list of kinds; their labels are the program's own
    for (const std::int32_t type : {data::kTypeImmoUnePeriode, data::kTypeImmoTroisPeriodes}) {
        // The kind's key goes in as item data; LitImmobilisation stores that key in TypeImmo, not
        // the position in the list.
        ComboTypeImmo->addItem(QString::fromStdString(data::LibelleTypeImmo(type)), type);
    }
    EditValeurAchat = new QLineEdit(page);
    EditCommentaire = new QPlainTextEdit(page);
    CheckSortie = new QCheckBox(QStringLiteral("Sortie de l'inventaire"), page);
    LabelResume = new QLabel(page);
    champs->addRow(QStringLiteral("Nom :"), EditNom);
    champs->addRow(QStringLiteral("Lieu :"), EditLieu);
    champs->addRow(QStringLiteral("Type :"), ComboTypeImmo);
    champs->addRow(QStringLiteral("Valeur d'achat totale (€) : "), EditValeurAchat);
    champs->addRow(QStringLiteral("Commentaire :"), EditCommentaire);
    champs->addRow(CheckSortie);
    champs->addRow(QStringLiteral("Résumé des informations :"), LabelResume);
    // textEdited is emitted for typing, not for setText. The comment, checkbox and combo signals
    // below also fire when the program changes the value, which is why Modifie tests affichage_.
    for (auto* edit : {EditNom, EditLieu, EditValeurAchat}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(false); });
    }
    connect(EditCommentaire, &QPlainTextEdit::textChanged, this, [this] { Modifie(false); });
    connect(CheckSortie, &QCheckBox::toggled, this, [this] { Modifie(false); });
    connect(ComboTypeImmo, &QComboBox::currentIndexChanged, this, [this] { Modifie(false); });
    return page;
}

QWidget* TGereImmobilisationsV2::CreePageComposante()
{
    auto* page = new QWidget(Onglets);
    auto* disposition = new QHBoxLayout(page);
    GrilleComposante = Grille(page, "Numero,Nom,DateAchat,ValeurAchat");
    composantes_ = std::make_unique<ListeMaitreDetail>(
        FBase, GrilleComposante, "Composante", "composante", [this] { ScrollComposante(); },
        Traitant([this] { ScrollComposante(); }));
    disposition->addWidget(GrilleComposante, 1);
    auto* droite = new QVBoxLayout;
    disposition->addLayout(droite, 1);
    Boutons(page, droite,
            {ActionNouvelleComposante, ActionValiderComposante, ActionAnnulerComposante,
             ActionEffacerComposante});
    auto* champs = new QFormLayout;
    droite->addLayout(champs);
    // Makes a text field of the component page with its row and its change tracking. A length of 0
    // sets no limit, as for the dates and the amount, whose form is checked when they are read.
    const auto ligne = [&](const char* caption, int longueur) {
        auto* edit = new QLineEdit(page);
        if (longueur > 0) {
            edit->setMaxLength(longueur);
        }
        champs->addRow(QString::fromUtf8(caption), edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(true); });
        return edit;
    };
    const auto duree = [&](const char* caption) {
        auto* spin = new QDoubleSpinBox(page);
        spin->setDecimals(0);
        // QDoubleSpinBox brings a value outside its range back to the nearest bound: a duration of
        // 250 would show as 200, and that is what LitComposante would read.
        spin->setRange(1, 200);
        champs->addRow(QString::fromUtf8(caption), spin);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { Modifie(true); });
        return spin;
    };
    const auto methode = [&](const char* caption) {
        auto* combo = new QComboBox(page);
        ChoixMethodes(combo);
        champs->addRow(QString::fromUtf8(caption), combo);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { Modifie(true); });
        return combo;
    };
    EditNomComposante = ligne("Nom :", 150);
    EditDateAchat = ligne("Date de début d'immobilisation :", 0);
    EditValeurComposante = ligne("Valeur immobilisée :", 0);
    ComboMethode = methode("Méthode :");
    SpinDuree = duree("Durée (années) :");
    LabelTaux = new QLabel(page);
    champs->addRow(QStringLiteral("Taux :"), LabelTaux);
    GroupeTroisPeriodes = new QWidget(page);
    auto* trois = new QFormLayout(GroupeTroisPeriodes);
    champs->addRow(GroupeTroisPeriodes);
    EditDatePeriode1 = new QLineEdit(GroupeTroisPeriodes);
    EditDatePeriode2 = new QLineEdit(GroupeTroisPeriodes);
    ComboMethode2 = new QComboBox(GroupeTroisPeriodes);
    ChoixMethodes(ComboMethode2);
    SpinDuree2 = new QDoubleSpinBox(GroupeTroisPeriodes);
    SpinDuree2->setDecimals(0);
    // Unlike the first duration, this one may be 0, so a component without a second duration shows
    // as it is stored.
    SpinDuree2->setRange(0, 200);
    trois->addRow(QStringLiteral("Entre"), EditDatePeriode1);
    trois->addRow(QStringLiteral("Aprés"), EditDatePeriode2);
    trois->addRow(QStringLiteral("Méthode :"), ComboMethode2);
    trois->addRow(QStringLiteral("Durée (années) :"), SpinDuree2);
    for (auto* edit : {EditDatePeriode1, EditDatePeriode2}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { Modifie(true); });
    }
    EditCompteImmo = ligne("Compte d'immobilisation :", 20);
    auto* labelInterne = new QLabel(QStringLiteral("Compte interne :"), page);
    // The selector works on the data set of saisieComposante_, the same one that AfficheComposante
    // loads and LitComposante reads back. The chosen internal account travels through it rather
    // than through a text field.
    GereCompteInterneImmo = std::make_unique<SelecteurCompteInterne>(FBase, FBase.TableLienOfficielInterne(),
                                                                     saisieComposante_->DataSet(),
                                                                     "CompteInterneImmo", labelInterne, page);
    champs->addRow(labelInterne, GereCompteInterneImmo->Combo());
    // activated is emitted for a choice by the user, not when Positionne or other code moves the
    // combo, so showing a component does not count as a change.
    connect(GereCompteInterneImmo->Combo(), &QComboBox::activated, this, [this] { Modifie(true); });
    // editingFinished also comes when the field merely loses focus; QuitteCompteImmo therefore
    // looks at the state before acting.
    connect(EditCompteImmo, &QLineEdit::editingFinished, this, Traitant([this] { QuitteCompteImmo(); }));
    EditCompteDebit = ligne("Compte de dotation (68) :", 20);
    EditCompteCredit = ligne("Compte d'amortissement (28) :", 20);
    EditAnalytique1 = ligne("Code analytique 1 :", 20);
    EditAnalytique2 = ligne("Code analytique 2 :", 20);
    EditAnalytique3 = ligne("Code analytique 3 :", 20);
    // The three account lists are read once, when the page is built; accounts created while the
    // window is open are not proposed.
    ProposeComptes(EditCompteImmo, accounting::ComptesImmobilisation(FBase));
    ProposeComptes(EditCompteDebit, accounting::ComptesDotation(FBase));
    ProposeComptes(EditCompteCredit, accounting::ComptesAmortissement(FBase));
    return page;
}

void TGereImmobilisationsV2::ExporteCSV()
{
    auto choisi = foundation::Interaction().ChooseFile({foundation::FileChoiceRequest::Mode::Save,
                                                        {},
                                                        "Fichier CSV|*.CSV",
                                                        FBase.Fichiers().CheminExportDefault(),
                                                        {}});
    if (!choisi) {
        return;
    }
    // The extension is added when the name has none: "actifs" becomes "actifs.csv", while
    // "actifs.txt" is kept as chosen.
    if (std::filesystem::path(*choisi).extension().empty()) {
        *choisi += ".csv";
    }
    session::TVirtuelBaseMemoire::GetExportImmo(FBase)->SaveToCSV(*choisi, nullptr);
}

// Numero names the asset to come back to, as after a save. It is passed by value, so a scroll that
// resets immo_ during the load does not alter it.
void TGereImmobilisationsV2::ChargeImmobilisations(std::int32_t Numero)
{
    immobilisations_->Charge("SELECT * FROM Immobilisation ORDER BY Numero", {}, Numero);
}

// The query takes the asset from immo_, which must be filled before this call.
void TGereImmobilisationsV2::ChargeComposantes(std::int32_t Numero)
{
    composantes_->Charge("SELECT * FROM Composante WHERE Numero_immobilisation=:n ORDER BY Numero",
                         {Value(immo_.Numero)}, Numero);
}

// Needs both immo_ and composante_ loaded, since a line belongs to an asset and a component. The
// order by DateDebut gives the grid positions that AfficheLigneTableau and SaisitAmortissement
// work with.
void TGereImmobilisationsV2::ChargeTableau()
{
    tableau_->Charge("SELECT * FROM LigneImmobilisation WHERE (NImmobilisation=:i) and "
                     "(NComposante=:c) ORDER BY DateDebut",
                     {Value(immo_.Numero), Value(composante_.Numero)}, std::nullopt);
}

void TGereImmobilisationsV2::ScrollImmobilisation()
{
    // During an insertion immo_ holds a record absent from the list; reading the focused row would
    // lose what is being entered. Callers that want a reload must first leave Insertion.
    if (etatImmo_ == Etat::Insertion) {
        return;
    }
    // Starting from a blank record keeps the previous asset's values from lingering when there is
    // no row to read; ID then stays 0, which the rest of the window takes as "no asset".
    immo_ = data::TSQLImmobilisation();
    immobilisations_->Relit(immo_);
    etatImmo_ = Etat::Consultation;
    // Worked out before AfficheImmobilisation, which uses it to enable the kind combo. The test on
    // ID comes first, so no query runs without an asset.
    FImmobilisationEffacable =
        immo_.ID != 0 && accounting::ImmobilisationEffacable(FBase.RestClient(), immo_.Numero);
    AfficheImmobilisation();
    Onglets->setTabText(Onglets->indexOf(PageEcritures),
                        ToQString("Ecritures d'amortissement pour : " + immo_.Nom));
    // Comes last, as the component query filters on the number just loaded.
    ChargeComposantes(0);
}

void TGereImmobilisationsV2::ScrollComposante()
{
    // Same rule as for assets: a component being inserted is not in the list, so a scroll must not
    // overwrite it.
    if (etatComposante_ == Etat::Insertion) {
        return;
    }
    composante_ = data::TSQLComposante();
    composantes_->Relit(composante_);
    etatComposante_ = Etat::Consultation;
    // This flag governs more than deletion: it also opens the dates, amount and methods to
    // editing, the calculation of the table and the typing of an annual amount. It must be current
    // before the display and the table load below.
    FComposanteEffacable =
        composante_.ID != 0 && accounting::ComposanteEffacable(FBase.RestClient(), composante_.Numero);
    AfficheComposante();
    ChargeTableau();
}

void TGereImmobilisationsV2::AfficheImmobilisation()
{
    // While this flag is up, Modifie ignores the signals raised by filling the fields; otherwise
    // showing an asset would put it in Edition. A return added before the flag is lowered would
    // make later typing go unnoticed.
    affichage_ = true;
    EditNom->setText(ToQString(immo_.Nom));
    EditLieu->setText(ToQString(immo_.Lieu));
    Selectionne(ComboTypeImmo, immo_.TypeImmo);
    EditValeurAchat->setText(TexteMontant(immo_.ValeurAchat));
    EditCommentaire->setPlainText(ToQString(immo_.Commentaire));
    CheckSortie->setChecked(immo_.Sortie);
    // The summary is asked for by asset number and not worked out from the fields. CalculerTableau
    // and SaisitAmortissement therefore call this method again after changing the table.
    const auto resume = accounting::Resume(FBase, immo_.Numero);
    const auto montant = [](Money m) {
        return foundation::FormatFloat("### ### ##0.00 €", m.ToDouble(), Francais());
    };
    LabelResume->setText(ToQString("Au " + foundation::DateToStr(FBase.DebutExercice(), Francais()) +
                                   "\nValeur restante à amortir " + montant(resume.ValeurRestante) +
                                   "\nValeur à amortir sur l'exercice " + montant(resume.ValeurAAmortir)));
    // The kind decides whether components show the three-period group, so it is open to change for
    // a new asset or one that can still be erased.
    ComboTypeImmo->setEnabled(FImmobilisationEffacable || etatImmo_ == Etat::Insertion);
    affichage_ = false;
}

void TGereImmobilisationsV2::AfficheComposante()
{
    // Raised for the same reason as in AfficheImmobilisation: the combos and spin boxes emit their
    // signals on program changes too.
    affichage_ = true;
    const auto& c = composante_;
    EditNomComposante->setText(ToQString(c.Nom));
    EditDateAchat->setText(TexteDate(c.DateAchat));
    EditValeurComposante->setText(TexteMontant(c.ValeurAchat));
    Selectionne(ComboMethode, c.TypeImmobilisation1);
    SpinDuree->setValue(c.Duree1);
    LabelTaux->setText(ToQString(foundation::DisplayRate(c.Taux1)));
    EditDatePeriode1->setText(TexteDate(c.DatePeriode1));
    EditDatePeriode2->setText(TexteDate(c.DatePeriode2));
    Selectionne(ComboMethode2, c.TypeImmobilisation2);
    SpinDuree2->setValue(c.Duree2);
    // The kind belongs to the asset, so this display depends on immo_ as well as on composante_.
    GroupeTroisPeriodes->setVisible(immo_.TypeImmo == data::kTypeImmoTroisPeriodes);
    EditCompteImmo->setText(ToQString(c.CompteImmo));
    // Loads the row behind the internal account combo, so it comes before Positionne, which sets
    // that combo for the official account.
    saisieComposante_->Charge(c, etatComposante_ != Etat::Consultation);
    GereCompteInterneImmo->Positionne(c.CompteImmo);
    EditCompteDebit->setText(ToQString(c.CompteDebit));
    EditCompteCredit->setText(ToQString(c.CompteCredit));
    EditAnalytique1->setText(ToQString(c.CodeAnalytique1));
    EditAnalytique2->setText(ToQString(c.CodeAnalytique2));
    EditAnalytique3->setText(ToQString(c.CodeAnalytique3));
    // the method and duration of a component with posted entries stay as they are
    const bool modifiable = FComposanteEffacable || etatComposante_ == Etat::Insertion;
    // The name, the accounts and the analytic codes are left out of this list, so they stay
    // editable even when the component has posted entries.
    for (QWidget* w : std::initializer_list<QWidget*>{EditDateAchat, EditValeurComposante, ComboMethode,
                                                      SpinDuree, GroupeTroisPeriodes}) {
        w->setEnabled(modifiable);
    }
    // Must follow the loop, which has just enabled or disabled SpinDuree with the others. A
    // modifiable component of the non-depreciated method ends with its duration disabled.
    SpinDuree->setEnabled(modifiable && Cle(ComboMethode) != data::kMethodeNonAmortie);
    affichage_ = false;
}

// The purchase value is left out because its text may be unreadable; ValiderImmobilisation reads
// it separately and can stop there.
void TGereImmobilisationsV2::LitImmobilisation()
{
    immo_.Nom = Texte(EditNom);
    immo_.Lieu = Texte(EditLieu);
    immo_.TypeImmo = Cle(ComboTypeImmo);
    immo_.Commentaire = EditCommentaire->toPlainText().toStdString();
    immo_.Sortie = CheckSortie->isChecked();
}

// Returns false once a field is refused, its message already shown. The amount and dates are read
// first, so a refusal leaves the name, methods, durations and accounts of composante_ as they
// were. A date already accepted is kept in the record, and the next validation reads the fields
// again.
bool TGereImmobilisationsV2::LitComposante()
{
    auto& c = composante_;
    const auto date = [](const QLineEdit* edit, TDateTime& cible) {
        const auto lu = LitDate(edit);
        if (lu) {
            cible = *lu;
        }
        return lu.has_value();
    };
    const auto valeur = LitMontant(EditValeurComposante);
    if (!valeur) {
        return false;
    }
    // The || stops at the first wrong date, so the user gets one message at a time.
    if (!date(EditDateAchat, c.DateAchat) || !date(EditDatePeriode1, c.DatePeriode1) ||
        !date(EditDatePeriode2, c.DatePeriode2)) {
        return false;
    }
    // the periods of a heritage asset are chosen as years
    for (TDateTime* periode : {&c.DatePeriode1, &c.DatePeriode2}) {
        // A period typed as 15/06/2010 is stored as 01/01/2010. "No date" is left alone, since it
        // has no year to keep.
        if (immo_.TypeImmo == data::kTypeImmoTroisPeriodes && !periode->IsNoDate()) {
            *periode = foundation::EncodeDate(foundation::YearOf(*periode), 1, 1);
        }
    }
    c.ValeurAchat = *valeur;
    c.Nom = Texte(EditNomComposante);
    c.TypeImmobilisation1 = Cle(ComboMethode);
    c.Duree1 = SpinDuree->value();
    c.TypeImmobilisation2 = Cle(ComboMethode2);
    c.Duree2 = SpinDuree2->value();
    c.CompteImmo = Texte(EditCompteImmo);
    // Brings back the internal account, which has no text field of its own on the page.
    saisieComposante_->Lit(c);
    c.CompteDebit = Texte(EditCompteDebit);
    c.CompteCredit = Texte(EditCompteCredit);
    c.CodeAnalytique1 = Texte(EditAnalytique1);
    c.CodeAnalytique2 = Texte(EditAnalytique2);
    c.CodeAnalytique3 = Texte(EditAnalytique3);
    return true;
}

// The composante argument tells which of the two records the signal concerns; the asset and the
// component keep separate states.
void TGereImmobilisationsV2::Modifie(bool composante)
{
    if (affichage_) {
        return;
    }
    auto& etat = composante ? etatComposante_ : etatImmo_;
    // An existing record goes from Consultation to Edition. An insertion stays an insertion, and
    // without a record (ID 0) typing changes no state, so the Valider button stays off.
    if (etat == Etat::Consultation && (composante ? composante_.ID != 0 : immo_.ID != 0)) {
        etat = Etat::Edition;
    }
    // Puts the row behind the internal account combo in edit mode along with the component.
    if (composante && etat != Etat::Consultation) {
        saisieComposante_->Edite();
    }
    MetAJourActions();
}

void TGereImmobilisationsV2::QuitteCompteImmo()
{
    // Merely passing through the field while consulting must not touch the internal account.
    if (etatComposante_ != Etat::Consultation) {
        GereCompteInterneImmo->CompteOfficielQuitte(Texte(EditCompteImmo));
    }
}

// The state and the flag are set before the display, which reads them to enable the kind combo,
// and before the page change, since ChangePage also looks at the state.
void TGereImmobilisationsV2::NouvelleImmobilisation()
{
    immo_ = accounting::NouvelleImmobilisation(FBase.RestClient());
    etatImmo_ = Etat::Insertion;
    FImmobilisationEffacable = true;
    AfficheImmobilisation();
    Onglets->setCurrentWidget(PageImmobilisation);
    EditNom->setFocus();
}

// Each early return leaves the state and the fields as they are, so the user can correct the entry
// and validate again.
void TGereImmobilisationsV2::ValiderImmobilisation()
{
    LitImmobilisation();
    const auto valeur = LitMontant(EditValeurAchat);
    if (!valeur) {
        return;
    }
    immo_.ValeurAchat = *valeur;
    if (const auto manque = accounting::ValeurManquanteImmobilisation(immo_)) {
        Message(*manque);
        return;
    }
    accounting::EnregistreImmobilisation(FBase, immo_);
    // Set before the reload: ScrollImmobilisation returns at once in Insertion, and the saved
    // asset would not be read back from the list.
    etatImmo_ = Etat::Consultation;
    ChargeImmobilisations(immo_.Numero);
    // The history frames exist once their page has been opened; before that there is nothing to
    // refresh.
    if (FHistorique != nullptr) {
        AfficheHistorique();
    }
}

void TGereImmobilisationsV2::AnnulerImmobilisation()
{
    // The order matters: in Insertion the scroll would return without doing anything. Reading the
    // focused row again is what discards the typed values.
    etatImmo_ = Etat::Consultation;
    ScrollImmobilisation();
}

void TGereImmobilisationsV2::EffacerImmobilisation()
{
    // A new asset is not in the list yet, so erasing it amounts to cancelling the entry; no
    // confirmation is asked.
    if (etatImmo_ == Etat::Insertion) {
        AnnulerImmobilisation();
        return;
    }
    if (immo_.ID == 0) {
        return;
    }
    // Posted entries block the deletion outright here, whereas EffacerComposante lets the user go
    // on after an extra confirmation.
    if (!FImmobilisationEffacable) {
        Erreur("Vous ne pouvez pas effacer cette immobilisation, des saisies comptables existent.");
        return;
    }
    if (!Confirme("Confirmer la suppression ?")) {
        return;
    }
    accounting::EffaceImmobilisation(FBase, immo_);
    ChargeImmobilisations(0);
}

void TGereImmobilisationsV2::NouvelleComposante()
{
    // A component refers to its asset, so an asset must be loaded first. MetAJourActions also
    // turns the button off while the asset is unsaved.
    if (immo_.ID == 0) {
        return;
    }
    composante_ = accounting::NouvelleComposante(FBase.RestClient(), immo_, FBase.DebutExercice());
    etatComposante_ = Etat::Insertion;
    // A new component has no posted entry, so its date, amount and method start out editable.
    FComposanteEffacable = true;
    AfficheComposante();
    Onglets->setCurrentWidget(PageComposante);
}

// The checks follow an order: fields, declining rate, rules of the asset's kind, then accounts
// against the chart. The first refusal shows its message and stops before anything is saved,
// leaving the component in its current state.
void TGereImmobilisationsV2::ValiderComposante()
{
    if (!LitComposante()) {
        return;
    }
    auto& c = composante_;
    // the declining rate follows the duration and the purchase date
    if (c.TypeImmobilisation1 == data::kMethodeDegressif && !c.DateAchat.IsNoDate()) {
        // The rate comes from the check itself and is stored in Taux1 before PrepareComposante
        // receives the component. For the other methods this step leaves Taux1 untouched.
        const auto taux = accounting::ValideDureeDegressif(c.DateAchat, c.Duree1);
        if (taux.Refus) {
            Message(*taux.Refus);
            return;
        }
        c.Taux1 = taux.Taux;
    }
    if (const auto refus = accounting::PrepareComposante(c, immo_.TypeImmo)) {
        Message(*refus);
        return;
    }
    // Each number goes with the caption of its account, so a refusal can be tied to one of the
    // three fields.
    if (const auto refus =
            accounting::RefusComptesHorsPlan(FBase, {{"Compte d'immobilisation", c.CompteImmo},
                                                     {"Compte de dotation", c.CompteDebit},
                                                     {"Compte d'amortissement", c.CompteCredit}})) {
        Message(*refus);
        return;
    }
    accounting::EnregistreComposante(FBase, c);
    etatComposante_ = Etat::Consultation;
    // c is a reference to composante_, which a scroll resets; the number is copied into the
    // parameter first, so the reload still looks for the saved component.
    ChargeComposantes(c.Numero);
    if (FHistorique != nullptr) {
        AfficheHistorique();
    }
}

void TGereImmobilisationsV2::AnnulerComposante()
{
    etatComposante_ = Etat::Consultation;
    ScrollComposante();
}

void TGereImmobilisationsV2::EffacerComposante()
{
    // A component being entered or changed must first be validated or cancelled.
    if (composante_.ID == 0 || etatComposante_ != Etat::Consultation) {
        return;
    }
    // With posted entries two confirmations are asked in a row, without them just the one below. A
    // refusal at either stops the deletion.
    if (!FComposanteEffacable &&
        !Confirme(
            "Normalement vous ne pouvez pas effacer cette composante, car des saisies comptables existent\r"
            "Voulez-vous by-passer cette sécurité quand même  ?")) {
        return;
    }
    if (!Confirme("Confirmer la suppression ?")) {
        return;
    }
    accounting::EffaceComposante(FBase, composante_);
    ChargeComposantes(0);
}

void TGereImmobilisationsV2::CalculerTableau()
{
    // A table whose component has posted entries is not calculated again, so its lines keep
    // matching what was posted.
    if (!FComposanteEffacable || composante_.ID == 0) {
        return;
    }
    // The calculation works on composante_ in memory. The button is off while the component is
    // being edited, so these are the values last loaded or saved, not text still in the fields.
    const accounting::TExerciceCourant exercice{FBase.DebutExercice(), FBase.FinExercice()};
    accounting::EnregistreTableauAmortissement(FBase.RestClient(),
                                               accounting::CalculTableauAmortissement(exercice, composante_),
                                               immo_.Numero, composante_.Numero);
    ChargeTableau();
    // The asset's page is shown again for its summary, whose remaining and yearly amounts follow
    // the table.
    AfficheImmobilisation();
}

void TGereImmobilisationsV2::ChangePage(int index)
{
    QWidget* page = Onglets->widget(index);
    // The entries frame is closed at each page change, even one that is then turned back, and is
    // built afresh on opening an entries page.
    FermeCadreEcriture();
    // the page of the unsaved data comes back without being left again
    const auto revient = [this](QWidget* retour, const char* message) {
        Message(message);
        // Without the blocker, setting the tab back would emit currentChanged and enter ChangePage
        // again from within itself.
        const QSignalBlocker bloque(Onglets);
        Onglets->setCurrentWidget(retour);
    };
    // Unsaved data holds the user on its own page. The asset is tested before the component, and
    // returning here keeps the requested page from being loaded.
    if (page != PageImmobilisation && etatImmo_ != Etat::Consultation) {
        revient(PageImmobilisation,
                "Valider les informations de votre immobilisation avant de changer d'ergo");
        return;
    }
    if (page != PageComposante && etatComposante_ != Etat::Consultation) {
        revient(PageComposante, "Valider les informations de votre composante avant de changer d'ergo");
        return;
    }
    if (page == PageEcritures || page == PageEcrituresToutes) {
        // The first entries page is limited to the current asset; the second passes no number,
        // which covers them all.
        const std::optional<std::int32_t> une =
            page == PageEcritures ? std::optional<std::int32_t>(immo_.Numero) : std::nullopt;
        OuvreCadreEcriture(page, une, accounting::TTypeCadreEcriture::CadreImmobilisation);
    }
    if (page == PageTableau) {
        // Reloaded on each visit, because the lines may have changed on the entries pages.
        ChargeTableau();
    }
    if (page == PageHistorique) {
        AfficheHistorique();
    }
}

void TGereImmobilisationsV2::AfficheHistorique()
{
    // The two frames are made on the first visit, and FHistorique doubles as the mark of that
    // visit for the methods that save. PageHistorique owns both.
    if (FHistorique == nullptr) {
        FHistorique = new TRecordChangeFrame(PageHistorique, FBase);
        FHistorique->SetTableName("Immobilisation");
        FHistorique2 = new TRecordChangeFrame(PageHistorique, FBase);
        FHistorique2->SetTableName("Composante");
        PageHistorique->layout()->addWidget(FHistorique);
        PageHistorique->layout()->addWidget(FHistorique2);
    }
    // The history is followed by ID, not by the number shown in the lists, and the IDs are set
    // before the reload that uses them.
    FHistorique->SetId(immo_.ID);
    FHistorique2->SetId(composante_.ID);
    FHistorique->Reload();
    FHistorique2->Reload();
}

void TGereImmobilisationsV2::AfficheLigneTableau()
{
    // typed only for a one-period asset of the exceptional method, never on the last line
    const int ligne = GrilleTableau->FocusedRecordIndex();
    // With five lines, positions 0 to 3 can be typed and position 4 cannot; a table of one line
    // offers none. No focused line (-1) disables the field and empties it.
    const bool saisissable = immo_.TypeImmo == data::kTypeImmoUnePeriode &&
                             composante_.TypeImmobilisation1 == data::kMethodeExceptionnelle &&
                             FComposanteEffacable && ligne >= 0 && ligne + 1 < GrilleTableau->RecordCount();
    EditAmortissementAnnuel->setEnabled(saisissable);
    EditAmortissementAnnuel->setText(
        ligne < 0 ? QString()
                  : ToQString(GrilleTableau->FieldValueIndex(ligne, "ValeurAmmortissment")
                                  .ToMoney()
                                  .ToString(Francais())));
}

void TGereImmobilisationsV2::SaisitAmortissement()
{
    // The position is kept before the reload, which may move the focus.
    const int ligne = GrilleTableau->FocusedRecordIndex();
    const auto montant = LitMontant(EditAmortissementAnnuel);
    if (!EditAmortissementAnnuel->isEnabled() || ligne < 0 || !montant) {
        return;
    }
    // The line is designated by its position in the grid rather than by a key, so the grid must
    // still show the lines in the order ChargeTableau read them.
    accounting::SaisitAmortissementExceptionnel(FBase.RestClient(), immo_.Numero, composante_.Numero,
                                                static_cast<std::size_t>(ligne), *montant);
    ChargeTableau();
    // the focus comes back to the line typed
    GrilleTableau->SetFocusedRowIndex(ligne);
    // Shown last, once the table holds the new amount, to bring the summary up to date.
    AfficheImmobilisation();
}

void TGereImmobilisationsV2::ImprimerImmobilisation()
{
    // The pattern has no wildcard, so for asset 12 the filter "Numero Like '12'" keeps that number
    // alone and not 112 or 120. The report's code comes from the configuration.
    if (!PreviewReportOfCode(FBase.Etats(), FBase.Fichiers().InfoConfig().Immo_Etat(),
                             "Numero Like '" + std::to_string(immo_.Numero) + "'", {})) {
        throw EReportNotFound();
    }
}

void TGereImmobilisationsV2::ImprimerTableau()
{
    // No filter is passed here, so the report is not narrowed to the current asset.
    if (!PreviewReportOfCode(FBase.Etats(), FBase.Fichiers().InfoConfig().AmortTableau_Etat(), {}, {})) {
        throw EReportNotFound();
    }
}

bool TGereImmobilisationsV2::SelectionneImmobilisation(std::int32_t Numero)
{
    return immobilisations_->Selectionne(Numero);
}

bool TGereImmobilisationsV2::SelectionneComposante(std::int32_t Numero)
{
    return composantes_->Selectionne(Numero);
}

// Derives the buttons from the two states and the loaded records alone, so it can be called at any
// time. Valider and Annuler are the opposite of consultation, for the asset and for the component
// alike.
void TGereImmobilisationsV2::MetAJourActions()
{
    const bool immoConsultee = etatImmo_ == Etat::Consultation;
    const bool composanteConsultee = etatComposante_ == Etat::Consultation;
    ActionNouvelleImmo->setEnabled(immoConsultee);
    ActionValiderImmo->setEnabled(!immoConsultee);
    ActionAnnulerImmo->setEnabled(!immoConsultee);
    // Stays on during an insertion although ID may be 0, since EffacerImmobilisation then acts as
    // a cancel.
    ActionEffacerImmo->setEnabled(immo_.ID != 0 || etatImmo_ == Etat::Insertion);
    // an asset is printed once saved
    ActionImprimerImmobilisation->setEnabled(immo_.ID != 0 && immoConsultee);
    // Needs a loaded asset with nothing pending on either side, so that one entry is finished
    // before another begins.
    ActionNouvelleComposante->setEnabled(immo_.ID != 0 && immoConsultee && composanteConsultee);
    ActionValiderComposante->setEnabled(!composanteConsultee);
    ActionAnnulerComposante->setEnabled(!composanteConsultee);
    ActionEffacerComposante->setEnabled(composante_.ID != 0 && composanteConsultee);
    ActionCalculerTableau->setEnabled(FComposanteEffacable && composante_.ID != 0 && composanteConsultee);
    // Locked while either record is unsaved: moving to another asset would reload the components
    // and replace what is being typed.
    GrilleImmobilisation->setEnabled(immoConsultee && composanteConsultee);
}

// Ties the window to its action name in the factory. The lambda captures nothing and gets the base
// and the parent when the action is run, so registration needs no open base.
void RegisterGereImmobilisations(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire("ActionUtilitaireGestionImmobilisation",
                                  [](session::IBaseComptable& Base, QWidget* parent) {
                                      return TGereImmobilisationsV2::Execute(Base, parent);
                                  });
}

} // namespace ardela::ui
