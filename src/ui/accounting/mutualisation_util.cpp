/*
 * Runs the modal window that manages cost sharing for an accounting year: it lists ledger lines to
 * share or already shared, prepares repayment requests, records payments and edits the parties.
 * Lance opens it, Connect loads the settings into FMutual, and Deconnect saves and releases them.
 * The panels' edits reach FMutual through SauveDansFMutual, notably when the settings tab is left.
 * A tab change goes through PageControl1Changing, which drops the grid and the payment frame, then
 * PageControl1Change, which builds the new page. The panel at position i shows party i, 0 being
 * the support.
 */
#include "ui/accounting/mutualisation_util.h"

#include "accounting/mutualisation/balance_mutualisation.h"
#include "accounting/mutualisation/objet_mutualisation.h"
#include "accounting/mutualisation/repayment_requests.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/accounting/cadre_paiement_factures.h"
#include "ui/accounting/mutualisation_partenaire.h"
#include "ui/exchange/send_mail_form.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"
#include "ui/widgets/dialog_combo_box_string.h"
#include "ui/widgets/grid_export.h"
#include "ui/widgets/grid_print.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>

namespace ardela::ui {

namespace {

using foundation::Money;
using foundation::Value;

// Counts partners without the support, so those added with the button take indexes up to 9 beside
// panel 0. The limit is tested when adding, not when loading.
constexpr int kMaxPartenaires = 9;
constexpr const char* kFormatMontant = "# ### ###.## €";

std::string Montant(Money montant)
{
    return foundation::FormatCurr(kFormatMontant, montant, foundation::FrenchFormatSettings());
}

// The shared ledger lines of the year, shared out already or not yet.
std::string ConditionOnglet(int Onglet)
{
    // The fragment holds no parameter, so RemplitEcritures can insert it into both of its queries
    // without shifting their placeholders.
    return Onglet == TUtilMutualisation::ongAMutualiser ? "(DateMutualisation is null)"
                                                        : "(DateMutualisation is not null)";
}

// The root is a LIKE pattern: "51%" picks the year's terminal accounts that start with 51. An
// entry may read "512 - Banque" while carrying "512" as its data, and it is the data that is read
// back on saving.
void RemplitListeComptes(QComboBox& liste, session::IBaseComptable& Base, const char* racine,
                         const std::string& choisi)
{
    liste.clear();
    // The blank entry has no data, which VerifierValeurs takes as an account still to be chosen.
    liste.addItem(QString());
    const auto comptes = Base.Connection().CreateMemory(
        "SELECT Numero, Intitule FROM plancomptableofficiel WHERE (Numero like :NUM)and (Exercice=:Exo) and "
        "(CompteTerminal=:Cpt)",
        {Value(racine), Value(Base.AnneeExercice()), Value(true)});
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        const std::string numero = comptes->FieldValue("Numero").ToTextOr("");
        liste.addItem(ToQString(numero + " - " + comptes->FieldValue("Intitule").ToTextOr("")),
                      ToQString(numero));
    }
    // An account that is absent from the list gives -1, raised here to 0, so the blank entry is
    // selected.
    liste.setCurrentIndex(std::max(0, liste.findData(ToQString(choisi))));
}

} // namespace

// Builds the widgets and links the signals but loads no data, which is left to Connect. The order
// of the addTab calls fixes the tab numbers, and these must agree with the ong constants that the
// other methods compare them with.
TUtilMutualisation::TUtilMutualisation(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), FBase(Base)
{
    setWindowTitle(QStringLiteral("Gestion de la \"Mutualisation\""));
    auto* principal = new QVBoxLayout(this);
    auto* entete = new QHBoxLayout;
    TypeGeneration = new QLabel(this);
    ERREUR = new QLabel(this);
    ERREUR->setStyleSheet(QStringLiteral("color: red"));
    ERREUR->hide();
    entete->addWidget(TypeGeneration, 1);
    entete->addWidget(ERREUR);
    img9 = new QPushButton(QStringLiteral("Aide en ligne"), this);
    connect(img9, &QPushButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });
    entete->addWidget(img9);
    principal->addLayout(entete);
    auto* menus = new QMenuBar(this);
    fAide = std::make_unique<TMenuAide>(&FBase, menus->addMenu(QStringLiteral("Aide")),
                                        session::TypeEcranAide::ea_Mutualisation, this);
    principal->setMenuBar(menus);
    PageControl1 = new QTabWidget(this);
    principal->addWidget(PageControl1);

    // Both ledger pages have the same structure and their widgets are indexed by tab number, which
    // lets RemplitEcritures serve either one.
    for (int onglet : {ongAMutualiser, ongMutualisees}) {
        auto* page = new QWidget(PageControl1);
        auto* disposition = new QGridLayout(page);
        Totaux[onglet] = new QLabel(page);
        Arbres[onglet] = new QTreeWidget(page);
        Arbres[onglet]->setHeaderHidden(true);
        PanneauxGrille[onglet] = new QWidget(page);
        // Passing the panel to the constructor installs the layout on it; the grid is added later
        // through layout().
        new QVBoxLayout(PanneauxGrille[onglet]);
        disposition->addWidget(Totaux[onglet], 0, 0, 1, 2);
        disposition->addWidget(Arbres[onglet], 1, 0);
        disposition->addWidget(PanneauxGrille[onglet], 1, 1);
        PageControl1->addTab(page, onglet == ongAMutualiser ? QStringLiteral("Ecritures à mutualiser")
                                                            : QStringLiteral("Ecritures mutualisées"));
    }

    auto* ddr = new QWidget(PageControl1);
    auto* dispositionDDR = new QVBoxLayout(ddr);
    PanneauRecapitulatif = new QWidget(ddr);
    new QVBoxLayout(PanneauRecapitulatif);
    dispositionDDR->addWidget(PanneauRecapitulatif, 1);
    CkVirement = new QCheckBox(
        QStringLiteral("Générer l'écriture de \"virement interne\" de remboursement du support"), ddr);
    CkVirement->setChecked(true);
    // The two radio buttons share a parent and so exclude each other, which is why reading RbEmail
    // is enough to know the choice.
    RbPapier = new QRadioButton(QStringLiteral("Préparer l'envoi par papier"), ddr);
    RbPapier->setChecked(true);
    RbEmail = new QRadioButton(QStringLiteral("Réaliser l'envoi par email"), ddr);
    BtGenere = new QPushButton(QStringLiteral("Générer les \"DDR\""), ddr);
    // Stays disabled until InitPageFacturation finds an amount to repay.
    BtGenere->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("Exporter en PDF"), ddr);
    Button3 = new QPushButton(QStringLiteral("Exporter vers tableur"), ddr);
    auto* boutons = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{CkVirement, RbPapier, RbEmail, BtGenere, Button1, Button3}) {
        boutons->addWidget(w);
    }
    dispositionDDR->addLayout(boutons);
    PageControl1->addTab(ddr, QStringLiteral("Demande de remboursement (\"DDR\")"));
    PanneauPaiements = new QWidget(PageControl1);
    new QVBoxLayout(PanneauPaiements);
    PageControl1->addTab(PanneauPaiements, QStringLiteral("Enregistrement des remboursements de \"DDR\""));

    auto* parametres = new QWidget(PageControl1);
    auto* dispositionParametres = new QVBoxLayout(parametres);
    auto* comptes = new QGridLayout;
    LbBanque = new QLabel(QStringLiteral("Banque de la mutualisation"), parametres);
    CbBanque = new QComboBox(parametres);
    LbCaisse = new QLabel(QStringLiteral("Caisse de la mutualisation"), parametres);
    CbCaisse = new QComboBox(parametres);
    comptes->addWidget(LbBanque, 0, 0);
    comptes->addWidget(CbBanque, 0, 1);
    comptes->addWidget(LbCaisse, 1, 0);
    comptes->addWidget(CbCaisse, 1, 1);
    dispositionParametres->addLayout(comptes);
    ZoneSupport = new QWidget(parametres);
    new QVBoxLayout(ZoneSupport);
    dispositionParametres->addWidget(ZoneSupport);
    auto* actions = new QHBoxLayout;
    LbNombre = new QLabel(parametres);
    BtAjoute = new QPushButton(QStringLiteral("Ajouter un partenaire"), parametres);
    btn1 = new QPushButton(QStringLiteral("Reprendre les informations depuis un autre compte"), parametres);
    actions->addWidget(LbNombre, 1);
    actions->addWidget(BtAjoute);
    actions->addWidget(btn1);
    dispositionParametres->addLayout(actions);
    auto* defilement = new QScrollArea(parametres);
    defilement->setWidgetResizable(true);
    auto* contenu = new QWidget(defilement);
    ListePartenaires = new QVBoxLayout(contenu);
    ListePartenaires->setSpacing(10);
    // The stretch must stay last to keep the panels packed at the top; CreePanneau inserts at
    // count() - 1, just before it.
    ListePartenaires->addStretch();
    defilement->setWidget(contenu);
    dispositionParametres->addWidget(defilement, 1);
    PageControl1->addTab(parametres, QStringLiteral("Paramètres"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Gestion des sorties"));

    // Connected after the tabs were added, because adding the first one already emits
    // currentChanged. The signal arrives once the new tab is current and does not say which one
    // was left, so ongletCourant_ keeps that number for PageControl1Changing.
    connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this] {
                const int nouveau = PageControl1->currentIndex();
                PageControl1Changing(ongletCourant_);
                ongletCourant_ = nouveau;
                PageControl1Change(nouveau);
            }));
    connect(BtAjoute, &QPushButton::clicked, this, Guarded([this] { AjoutePartenaireClick(); }));
    connect(btn1, &QPushButton::clicked, this, Guarded([this] { btn1Click(); }));
    connect(BtGenere, &QPushButton::clicked, this, Guarded([this] { GenereFacturationClick(); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { ExporteRecapitulatif(true); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { ExporteRecapitulatif(false); }));
    // These also fire while RemplitListeComptes fills the lists; the marks are settled by the last
    // check in ChargeParametres.
    connect(CbBanque, &QComboBox::currentIndexChanged, this, [this] { VerifierValeurs(); });
    connect(CbCaisse, &QComboBox::currentIndexChanged, this, [this] { VerifierValeurs(); });
}

TUtilMutualisation::~TUtilMutualisation() = default;

// Blocks until the window is closed. The result of exec is ignored, so the settings are saved
// whichever way the user closes it. An exception from Connect skips Deconnect and therefore the
// save.
void TUtilMutualisation::Lance(session::IBaseComptable& Base, QWidget* parent)
{
    TUtilMutualisation fenetre(Base, parent);
    fenetre.Connect();
    fenetre.exec();
    fenetre.Deconnect();
}

void TUtilMutualisation::Connect()
{
    FDDRAFaire = false;
    {
        // Blocked so that selecting the tab cannot run the change handler before FMutual is
        // loaded. The page is built by the explicit call at the end, after ChargeParametres.
        const QSignalBlocker bloque(PageControl1);
        PageControl1->setCurrentIndex(ongAMutualiser);
    }
    ongletCourant_ = ongAMutualiser;
    TypeGeneration->setText(ToQString(FBase.GetLibelleDerniereGeneration(false, false)));
    FSurPlanInterne = true;
    ChargeParametres({});
    PageControl1Change(ongAMutualiser);
}

// The settings go first because saving them may still read the panels and the current tab. The
// grid is released before FVue and fRecapitulatif, since it was connected to raw pointers to those
// tables.
void TUtilMutualisation::Deconnect()
{
    LibereParametres();
    FCadreGrille.reset();
    LiberePaiements();
    FVue.reset();
    fRecapitulatif.reset();
}

// Connect passes an empty key, btn1Click the key of the chosen account. The panel list must be
// empty on entry: CreePanneau appends, and positions have to equal party indexes.
void TUtilMutualisation::ChargeParametres(const std::string& UserKey)
{
    FMutual = std::make_unique<accounting::TObjetMutualisation>(FBase, UserKey);
    // The bound is inclusive because the support is not in the count: 3 partners give panels 0 to
    // 3.
    for (int i = 0; i <= FMutual->NbPartenaire(); ++i) {
        CreePanneau(i);
    }
    AfficheNombre();
    RemplitListeComptes(*CbBanque, FBase, "51%", FMutual->CompteBanqueMutualisation());
    RemplitListeComptes(*CbCaisse, FBase, "53%", FMutual->CompteCaisseMutualisation());
    VerifierValeurs();
}

// Saves the settings, then tears them down; a repeated call returns at once because FMutual is
// null. The panels are deleted before FMutual, to which they hold a raw pointer.
void TUtilMutualisation::LibereParametres()
{
    if (!FMutual) {
        return;
    }
    // When another tab is showing, PageControl1Changing has already taken over the edits as the
    // settings tab was left.
    if (PageControl1->currentIndex() == ongParametres) {
        SauveDansFMutual();
    }
    FMutual->Enregistre();
    for (auto* panneau : fTabPartenaireMutualisation) {
        delete panneau;
    }
    fTabPartenaireMutualisation.clear();
    FMutual.reset();
}

// Index must equal the current number of panels, as the new one is appended and Panneau finds it
// by position. Connect does not fire OnChangeValue, so callers run VerifierValeurs themselves once
// the panel exists.
TPartenaireMutualisation* TUtilMutualisation::CreePanneau(int Index)
{
    QWidget* hote = Index == 0 ? ZoneSupport : ListePartenaires->parentWidget();
    auto* panneau = new TPartenaireMutualisation(hote);
    panneau->setObjectName(ToQString("PartenaireMutualisation" + std::to_string(Index)));
    if (Index == 0) {
        ZoneSupport->layout()->addWidget(panneau);
    } else {
        ListePartenaires->insertWidget(ListePartenaires->count() - 1, panneau);
    }
    panneau->OnSupprimer = [this](int i) { OnSupressionPartenaire(i); };
    panneau->OnChangeValue = [this](TPartenaireMutualisation&) { VerifierValeurs(); };
    panneau->SetMutualisation(FMutual.get());
    panneau->SetNumeroFichier(Index);
    panneau->Connect(FBase);
    fTabPartenaireMutualisation.push_back(panneau);
    return panneau;
}

int TUtilMutualisation::NombrePanneaux() const
{
    return static_cast<int>(fTabPartenaireMutualisation.size());
}

// Gives null for an index out of range. Both deletion methods test for it, while the renumbering
// loop stays within the bounds.
TPartenaireMutualisation* TUtilMutualisation::Panneau(int Index) const
{
    return Index >= 0 && Index < NombrePanneaux()
               ? fTabPartenaireMutualisation[static_cast<std::size_t>(Index)]
               : nullptr;
}

void TUtilMutualisation::AfficheNombre()
{
    LbNombre->setText(
        ToQString("Nombre de structures partenaires : " + std::to_string(FMutual->NbPartenaire())));
}

// Uses the error state that each panel kept from its own last check and does not check the panels
// again. The warning sits above the tabs, so it can be seen from whichever page is open.
void TUtilMutualisation::VerifierValeurs()
{
    if (!FMutual) {
        return;
    }
    bool erreur = false;
    // A null message clears the mark left by an earlier run. The flag goes from false to true and
    // not back, so a single missing value is enough to show the warning.
    const auto marque = [&](QWidget& controle, const char* message) {
        controle.setToolTip(message != nullptr ? QString::fromUtf8(message) : QString());
        controle.setStyleSheet(message != nullptr ? QStringLiteral("color: red") : QString());
        erreur |= message != nullptr;
    };
    marque(*LbBanque, CbBanque->currentData().toString().isEmpty()
                          ? "Initialisez le compte de banque de la mutualisation"
                          : nullptr);
    marque(*LbCaisse, CbCaisse->currentData().toString().isEmpty()
                          ? "Initialisez le compte de caisse de la mutualisation"
                          : nullptr);
    for (auto* panneau : fTabPartenaireMutualisation) {
        marque(*panneau->LbTitre, panneau->EnErreur() ? "Erreur dans le partenaire" : nullptr);
    }
    ERREUR->setText(QStringLiteral("Erreur à corriger dans l'ergot \"Paramètres\""));
    ERREUR->setVisible(erreur);
}

// Copies the controls into FMutual without validating or storing them; Enregistre does the
// storing. Each panel must still hold the index of the party it shows, so this must not run
// between a removal in FMutual and the rebinding of the panels that follow.
void TUtilMutualisation::SauveDansFMutual()
{
    for (auto* panneau : fTabPartenaireMutualisation) {
        panneau->Sauve();
    }
    FMutual->SetCompteBanqueMutualisation(CbBanque->currentData().toString().toStdString());
    FMutual->SetCompteCaisseMutualisation(CbCaisse->currentData().toString().toStdString());
}

void TUtilMutualisation::AjoutePartenaireClick()
{
    if (FMutual->NbPartenaire() >= kMaxPartenaires) {
        foundation::Interaction().ShowMessage("Programme limité à " + std::to_string(kMaxPartenaires) +
                                              " partenaires");
        return;
    }
    // The count is raised first, so NbPartenaire is then the index of the new party: going from 3
    // to 4 partners creates panel 4, which is also the next position in the list.
    FMutual->AjoutePartenaire();
    CreePanneau(FMutual->NbPartenaire());
    AfficheNombre();
    VerifierValeurs();
}

void TUtilMutualisation::OnSupressionPartenaire(int Index)
{
    if (foundation::Interaction().MessageDialog({"Voulez-vous vraiment supprimer ce partenaire ?",
                                                 foundation::DialogType::Confirmation,
                                                 {foundation::Button::Yes, foundation::Button::No}}) !=
        foundation::Answer::Yes) {
        return;
    }
    // Hiding the panel at once also keeps its button from being clicked again before the queued
    // removal runs.
    if (auto* panneau = Panneau(Index)) {
        panneau->hide();
    }
    // the panel's own button is being handled: the panel goes once that is over
    QMetaObject::invokeMethod(
        this,
        [this, Index] {
            // The queued call does not pass through Guarded, and an exception must not escape into
            // Qt's event loop, so it is reported here.
            try {
                SupprimePartenaire(Index);
            } catch (const std::exception& e) {
                foundation::AfficheException(e);
            }
        },
        Qt::QueuedConnection);
}

// Index 0 is refused, which keeps the support at the head of the list. With partners 1, 2 and 3,
// removing 1 leaves the former panels 2 and 3 at positions 1 and 2, and the loop rebinds them to
// those indexes.
void TUtilMutualisation::SupprimePartenaire(int Index)
{
    auto* panneau = Panneau(Index);
    if (panneau == nullptr || Index == 0) {
        return;
    }
    // What every panel shows goes into its party first: the parties that follow then move down
    // with their edits, and their panels are bound to the index they now hold.
    SauveDansFMutual();
    // The list and FMutual are both shortened before the loop, so that j means the same party in
    // each when Connect reloads the panel.
    fTabPartenaireMutualisation.erase(fTabPartenaireMutualisation.begin() + Index);
    delete panneau;
    FMutual->SupprimePartenaire(Index);
    for (int j = Index; j < NombrePanneaux(); ++j) {
        auto* suivant = Panneau(j);
        suivant->setObjectName(ToQString("PartenaireMutualisation" + std::to_string(j)));
        suivant->SetNumeroFichier(j);
        suivant->Connect(FBase);
    }
    AfficheNombre();
    VerifierValeurs();
}

// Offers the keys of the accounts that have a sharing file and reloads the settings from the
// chosen one. An empty answer leaves the present settings untouched.
void TUtilMutualisation::btn1Click()
{
    QStringList cles;
    for (const auto& fichier : FBase.RestClient().RetrieveRows<data::TSQLFichierTexte>(
             data::kNomFichierLike, {Value("/USERS/%/Mutualisation")})) {
        // "/USERS/" then the user's key up to the next "/"
        const std::string nom =
            fichier.nomfichier.substr(std::min<std::size_t>(7, fichier.nomfichier.size()));
        // From "/USERS/ABC/Mutualisation", dropping 7 characters leaves "ABC/Mutualisation", and
        // the cut at the slash gives "ABC". The min above keeps substr from throwing on a name
        // shorter than 7 characters.
        cles << ToQString(nom.substr(0, nom.find('/')));
    }
    const QString cle = TDialogComboBoxString::Input(QStringLiteral("Reprise des informations de sélection"),
                                                     QStringLiteral("Sélectionnez le compte"), cles);
    if (cle.isEmpty()) {
        return;
    }
    // The present settings are stored before they are replaced, because LibereParametres calls
    // Enregistre. It also empties the panel list that ChargeParametres then fills.
    LibereParametres();
    ChargeParametres(cle.toStdString());
}

// Runs when the new tab is already current, so it must go by Ancien and not by currentIndex. The
// edits are copied to FMutual here so that a repayment page built next computes with them; they
// are not yet stored.
void TUtilMutualisation::PageControl1Changing(int Ancien)
{
    FCadreGrille.reset();
    LiberePaiements();
    if (Ancien == ongParametres && FMutual) {
        SauveDansFMutual();
    }
}

// The frame is disconnected while it is still alive and then destroyed. Without a frame the call
// does nothing, so it can be repeated.
void TUtilMutualisation::LiberePaiements()
{
    if (fCadrePaiementFactures) {
        fCadrePaiementFactures->DeConnect();
        fCadrePaiementFactures.reset();
    }
}

// Pages with a grid or a payment frame are rebuilt at each visit. The settings tab falls to the
// default case because its panels live from ChargeParametres to LibereParametres.
void TUtilMutualisation::PageControl1Change(int Index)
{
    switch (Index) {
    case ongAMutualiser:
    case ongMutualisees:
        RemplitEcritures(Index);
        break;
    case ongDDR:
        InitPageFacturation();
        break;
    case ongPaiements:
        fCadrePaiementFactures = std::make_unique<TCadrePaiementFactures>(PanneauPaiements);
        PanneauPaiements->layout()->addWidget(fCadrePaiementFactures.get());
        fCadrePaiementFactures->Connect(FBase);
        QApplication::processEvents();
        fCadrePaiementFactures->show();
        break;
    default:
        break;
    }
}

// Reads the same selection twice: as a table for the grid, and as typed rows for the tree and the
// totals. No grid may still be showing the old FVue when it is replaced, which
// PageControl1Changing ensures by dropping the grid first.
void TUtilMutualisation::RemplitEcritures(int Page)
{
    const std::string condition = ConditionOnglet(Page);
    const Value exercice(FBase.AnneeExercice());
    FVue = FBase.Connection().CreateMemory(
        "SELECT * FROM ECRITURE WHERE (Mutualisation=1) and ((Compte like '6%') or "
        "(Compte like '7%')) and (Exercice=:Exo) and " +
            condition,
        {exercice});
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(&FBase, PanneauxGrille[Page]);
    FCadreGrille->SetExportDirDefault(FBase.Fichiers().CheminExportDefault());
    FCadreGrille->SetChampsInitiaux("Numero,DateOperation,Libelle,MontantCredit,MontantDebit,Compte");
    PanneauxGrille[Page]->layout()->addWidget(FCadreGrille.get());
    FCadreGrille->Connect("Vue_EcritureMutualiser", FVue.get(), "VueMutualiser", false);

    // One node per internal account of the terminal chart, with its lines under it.
    std::map<std::string, std::string> intitules;
    for (const auto& compte : FBase.RestClient().RetrieveRows<data::TSQLPlanComptableInterne>(
             "(Exercice=?) and (CompteTerminal=?)", {exercice, Value(true)})) {
        intitules[compte.Numero] = compte.Intitule;
    }
    struct Noeud {
        Money Total;
        std::vector<std::string> Lignes;
    };
    std::map<std::string, Noeud> noeuds;
    Money depenses;
    Money recettes;
    const auto& format = foundation::FrenchFormatSettings();
    // The values follow the order of the question marks, true and then the year; the condition
    // placed between them adds none.
    for (const auto& ligne : FBase.RestClient().RetrieveRows<data::TSQLEcriture>(
             "(Mutualisation=?) and " + condition +
                 " and ((Compte like '7%') or (Compte like '6%')) and (Exercice=?) ORDER BY DateOperation",
             {Value(true), exercice})) {
        // The query admits accounts in 6 and 7, so a line that does not start with 6 is income.
        // Amounts count in their natural direction: 120 debit and 20 credit on a 6 account make an
        // expense of 100, 50 credit on a 7 account makes an income of 50, and the balance is then
        // -50.
        const bool charge = ligne.Compte.starts_with('6');
        const Money montant =
            charge ? ligne.MontantDebit - ligne.MontantCredit : ligne.MontantCredit - ligne.MontantDebit;
        (charge ? depenses : recettes) += montant;
        // The amount is already in the totals, so a line whose internal account is not among the
        // year's terminal accounts counts there without appearing in the tree.
        if (intitules.count(ligne.CompteInterne) == 0) {
            continue;
        }
        auto& noeud = noeuds[ligne.CompteInterne];
        noeud.Total += montant;
        std::string texte = foundation::FormatDateTime("dd/mm/yyyy", ligne.DateOperation, format) + " " +
                            ligne.Libelle + " " + " (Montant=" + Montant(montant) + ")";
        if (Page == ongMutualisees && ligne.DateMutualisation) {
            texte +=
                " Mutualisé le " + foundation::FormatDateTime("dd/mm/yyyy", *ligne.DateMutualisation, format);
        }
        noeud.Lignes.push_back(texte);
    }
    auto& arbre = *Arbres[Page];
    // The tree widget outlives a visit to the tab, so the nodes of the previous one must go first;
    // clear also deletes them.
    arbre.clear();
    // The map yields the accounts in text order, so "6061" comes before "61", while the lines
    // under an account keep the date order of the query. The title lookup finds an entry because
    // lines with an unknown account were skipped.
    for (const auto& [compte, noeud] : noeuds) {
        auto* haut = new QTreeWidgetItem(&arbre, {ToQString(compte + " : " + intitules[compte] +
                                                            " (Montant=" + Montant(noeud.Total) + ")")});
        for (const auto& texte : noeud.Lignes) {
            new QTreeWidgetItem(haut, {ToQString(texte)});
        }
    }
    Totaux[Page]->setText(ToQString("TOTAL DEPENSE = " + Montant(depenses) + "   " + "TOTAL RECETTE = " +
                                    Montant(recettes) + "   " + "SOLDE = " + Montant(recettes - depenses)));
}

// Runs on entering the tab and again after a successful generation, so that the figures and the
// button follow what was generated. FMutual must be loaded, as it is dereferenced here.
void TUtilMutualisation::InitPageFacturation()
{
    foundation::TProgress progress(5);
    progress.SetMsg(
        "Chargement en cours, veuillez patienter ... (\"TUtilMutualisation.InitPageFacturation\")");
    // After a generation no tab change has dropped the grid, so it is released here before the
    // table it shows is replaced.
    FCadreGrille.reset();
    fRecapitulatif = accounting::RepaymentSummary(FBase, *FMutual);
    progress.Inc(3);
    // Type is the first sort key, matching the grouping set on the grid below; the balance still
    // to be shared orders the rows within a type.
    fRecapitulatif->SortOn("Type;Ensemble_NonMutualise_Solde");
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(&FBase, PanneauRecapitulatif);
    FCadreGrille->SetExportDirDefault(FBase.Fichiers().CheminExportDefault());
    PanneauRecapitulatif->layout()->addWidget(FCadreGrille.get());
    FCadreGrille->Connect("RecapitulatifMutualisation", fRecapitulatif.get(), "RecapitulatifMutualisation",
                          false);
    const struct {
        const char* champ;
        const char* titre;
    } titres[] = {{"Reel_Solde", "Cumul du compte"},
                  {"Ensemble_Mutualise_Solde", "Cumul mutalisé"},
                  {"Ensemble_NonMutualise_Solde", "Cumul à mutualisé"},
                  {"Ensemble_Solde", "Total mutualisation"},
                  {"AC_Hors_Ensemble_Solde", "Total hors mutualisation"}};
    for (const auto& t : titres) {
        fRecapitulatif->FieldMarks(t.champ).DisplayLabel = t.titre;
    }
    FCadreGrille->SetGrouping({"Type"}, {{"Reel_Solde"},
                                         {"Ensemble_Mutualise_Solde"},
                                         {"Ensemble_NonMutualise_Solde"},
                                         {"Ensemble_Solde"},
                                         {"AC_Hors_Ensemble_Solde"}});
    FCadreGrille->SetFooterSummaries(
        {{"Ensemble_Mutualise_Solde"}, {"Ensemble_NonMutualise_Solde"}, {"Ensemble_Solde"}});
    progress.Inc(2);
    // A total of zero or less leaves nothing to request, so the button is then disabled.
    BtGenere->setEnabled(FMutual->TotalARembourser() > Money());
}

// Exports the grid currently held; without a grid, or if no file is chosen, nothing is written.
void TUtilMutualisation::ExporteRecapitulatif(bool Pdf)
{
    if (!FCadreGrille) {
        return;
    }
    const auto choisi = foundation::Interaction().ChooseFile({foundation::FileChoiceRequest::Mode::Save,
                                                              {},
                                                              Pdf ? "Fichier PDF|*.PDF" : "Fichier XLS|*.XLS",
                                                              FBase.Fichiers().CheminExportDefault(),
                                                              {}});
    if (!choisi) {
        return;
    }
    std::string fichier = *choisi;
    // An extension is added if the name has none: "etat" becomes "etat.PDF", while "etat.v2" is
    // kept because ".v2" already counts as one.
    if (std::filesystem::path(fichier).extension().empty()) {
        fichier += Pdf ? ".PDF" : ".xls";
    }
    if (Pdf) {
        ExporteEtatPdf(fichier);
    } else {
        FCadreGrille->ExportToFile(fichier, "xls");
    }
}

// Dereferences the grid without a test, so callers must make sure that one exists, as
// ExporteRecapitulatif and the ExporteEtat callback do.
void TUtilMutualisation::ExporteEtatPdf(const std::string& Fichier)
{
    TGridPdfPage page;
    page.Titre =
        "Etat de la mutualisation au " +
        foundation::FormatDateTime("dd/mm/yyyy", FBase.Maintenant(), foundation::FrenchFormatSettings());
    page.PiedGauche = FBase.NomBase();
    page.Paysage = true;
    WriteGridPdf(FCadreGrille->ExportTable(), Fichier, page);
}

// Generation works on FMutual, so the controls are copied into it first. The run object gets the
// two options and two callbacks for what needs the window: printing the grid and letting the user
// edit a mail.
void TUtilMutualisation::GenereFacturationClick()
{
    SauveDansFMutual();
    accounting::RepaymentRequests run(FBase, *FMutual);
    run.VirementInterne = CkVirement->isChecked();
    run.EnvoiEmail = RbEmail->isChecked();
    // False means that no file was written, there being no grid to print.
    run.ExporteEtat = [this](const std::string& chemin) {
        if (!FCadreGrille) {
            return false;
        }
        ExporteEtatPdf(chemin);
        return true;
    };
    // The mail comes by reference, and the sender, subject, text and signature are copied back
    // once the form closes, whatever its result, so the run sees what the user changed. The
    // recipient and the attachments are not copied back.
    run.EnvoieMail = [this](accounting::RepaymentMail& mail) {
        TSendMailForm fenetre(&FBase, this);
        fenetre.SetExpediteur(mail.Expediteur);
        fenetre.SetSujet(mail.Sujet);
        fenetre.SetTexte(mail.Texte);
        fenetre.SetSignature(mail.Signature);
        fenetre.SetCopieAExpediteur(true);
        fenetre.SetDestinataire(mail.Destinataire);
        for (const std::string& piece : mail.PiecesJointes) {
            fenetre.AddAttachementFile(piece);
        }
        fenetre.exec();
        mail.Expediteur = fenetre.Expediteur();
        mail.Sujet = fenetre.Sujet();
        mail.Texte = fenetre.Texte();
        mail.Signature = fenetre.Signature();
    };
    foundation::TProgress progress(1);
    const bool fait = run.Genere(&progress);
    // FMutual is stored whatever Genere returned, while the page is rebuilt after a success alone.
    FMutual->Enregistre();
    if (fait) {
        InitPageFacturation();
    }
}

// Makes the window available to the factory under its action name. The handler returns after the
// window has closed, with nullopt because Lance yields no value.
void RegisterUtilMutualisation(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionUtilMutualisation",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TUtilMutualisation::Lance(Base, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
