/*
 * Drives one entry screen for three kinds of accounting operation: receipt, expense and transfer.
 * Connect builds a controller for the kind, then the pages, the list and the bindings, in that
 * order, because each step uses what the one before it made. Editors write straight into the
 * controller's table, while buttons and menu actions go to the controller, which answers through
 * two callbacks: one locks or unlocks the editors, the other posts a message back to the screen.
 * Rafraichit then redraws buttons, labels and tabs from the controller's state, and
 * ChangementCompte redraws what depends on the chosen accounts. Two sets filled from the screen
 * settings, disabled controls and hidden controls, are consulted whenever a control is enabled or
 * shown, so that unlocking does not undo a setting.
 */
#include "ui/accounting/recette_depense.h"

#include "accounting/saisie/champs_saisie.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_query.h"
#include "data/model/records_accounting.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/ecran_aide_imputation.h"
#include "ui/accounting/menu_comptes.h"
#include "ui/data/record_change_frame.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/nature_forme_don.h"
#include "ui/members/personne_detail.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/session/ecran_parametrable.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"
#include "ui/widgets/db_currency_calc_edit.h"
#include "ui/widgets/dialog_combo_box_string.h"
#include "ui/widgets/label_clignotant.h"
#include "ui/widgets/vortan_group_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ardela::ui {

namespace {

using accounting::ControleurRecetteDepense;
using foundation::TTypeOperation;
using foundation::Value;

// The screen's own request to move its list once the current handler is done.
constexpr int kMsgMouvement = kMsgVoirSaisie;

} // namespace

// Makes just what can exist without an accounting base: the actions and the button bar. The pages
// wait for Connect, since their editors need the controller's tables. CreeActions must run before
// the buttons, which are handed the action pointers.
TRecetteDepense::TRecetteDepense(QWidget* owner, TTypeOperation TypeUtilisation)
    : TCadreSaisie(owner, "TRecetteDepense", kMsgMouvement), type_(TypeUtilisation)
{
    setObjectName(QStringLiteral("RecetteDepense"));
    CreeActions();
    BNouveau = Bouton(QStringLiteral("Nouveau"), ActionNouveau);
    BValider = Bouton(QStringLiteral("Valider"), ActionValider);
    BAnnuler = Bouton(QStringLiteral("Annuler"), ActionAnnuler);
    SBEffacer = BoutonEffacer(ActionSupprimer, ActionRestaurer);
    BDeverouiller = Bouton(QStringLiteral("Dévérouiller"), ActionDeverouiller);
    FinBoutonsGauche();
    BAide = BoutonAide();
}

// Calls Delie and not DeConnect: DeConnect may refuse with EAbort when an edit is pending, which a
// destructor must not let out. Delie is enough to drop the menus while the controller they were
// built on still exists.
TRecetteDepense::~TRecetteDepense()
{
    Delie();
}

// Creates the actions and wires them to the handlers. ActionValider and ActionAnnuler are
// connected here but not created here, so they must already exist when this runs.
void TRecetteDepense::CreeActions()
{
    ActionNouveau = CreeAction(QStringLiteral("Nouveau"), QStringLiteral("Ajouter une écriture"),
                               QStringLiteral("Ctrl+N"));
    ActionSupprimer = CreeAction(QStringLiteral("Effacer"), QStringLiteral("Supprimer l'écriture courante"),
                                 QStringLiteral("Ctrl+Del"));
    ActionRestaurer =
        CreeAction(QStringLiteral("Restaurer"), QStringLiteral("Restaure l'écriture courante"), {});
    ActionDeverouiller = CreeAction(QStringLiteral("Dévérouiller"),
                                    QStringLiteral("Dévérouiller la ligne comptable pour la modifier"),
                                    QStringLiteral("Ctrl+D"));
    ActionAVerifier =
        CreeAction(QStringLiteral("Marquer la saisie comme devant être vérifiée"),
                   QStringLiteral("Marquer la saisie comme devant être vérifiée"), QStringLiteral("Ctrl+W"));
    ActionValidationComptable =
        CreeAction(QStringLiteral("Bloquer les modifications (Validation comptable)"),
                   QStringLiteral("Empêche la modification de la saisie (validation comptable)"), {});
    ActionRangerPiece = CreeAction(QStringLiteral("Ranger pièce"), QStringLiteral("Ranger pièce"), {});
    ActionOuvrirPiece = CreeAction(QStringLiteral("Ouvrir pièce"), QStringLiteral("Ouvrir pièce"), {});
    connect(ActionNouveau, &QAction::triggered, this, [this] { Nouveau(); });
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    // Cancel and delete share one handler. The controller's state makes the difference: during an
    // entry Supprimer abandons the edit, otherwise it acts on the current row.
    connect(ActionAnnuler, &QAction::triggered, this, [this] { Supprimer(); });
    connect(ActionSupprimer, &QAction::triggered, this, [this] { Supprimer(); });
    connect(ActionRestaurer, &QAction::triggered, this, [this] {
        Action("TRecetteDepense.ActionRestaurerExecute", [this] { controleur_->Restaurer(); });
    });
    connect(ActionDeverouiller, &QAction::triggered, this, [this] { Deverouiller(); });
    connect(ActionAVerifier, &QAction::triggered, this, [this] { AVerifier(); });
    connect(ActionValidationComptable, &QAction::triggered, this, [this] { ValidationComptable(); });
    connect(ActionRangerPiece, &QAction::triggered, this, [this] { RangerPiece(); });
    connect(ActionOuvrirPiece, &QAction::triggered, this, [this] { OuvrirPiece(); });
}

// Opens the screen on a base. The controller comes first because the page builders and the list
// read its tables; Lie comes after the pages because it binds their editors; the controller is
// connected once its callbacks and the editors are ready; the settings come last, as they act on
// finished controls. SetConnecter(true) is reached after all of that, so an exception on the way
// leaves the screen marked as not connected.
void TRecetteDepense::Connect(session::IBaseComptable* Base,
                              const foundation::TArrayVarRec& InfoComplementaire)
{
    // A screen already open is closed first, without force. If the person refuses to leave the
    // edit, DeConnect throws EAbort here, before anything of the current connection has been
    // replaced.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    controleur_ = std::make_unique<ControleurRecetteDepense>(*Base, type_);
    // Emptied before the test on the settings base: without one, both lists stay empty and
    // TexteDon answers its "nc" text instead of labels of an earlier base.
    LB_FormeDon.clear();
    LB_NatureDon.clear();
    if (auto* reglages = Base->BaseParametrageServeur()) {
        reglages->GetConstanteSerieListObject(1, LB_FormeDon);
        reglages->GetConstanteSerieListObject(2, LB_NatureDon);
    }
    // The lock is applied at once, inside the controller's call, so the editors are in the right
    // state when that call returns.
    controleur_->OnVerrouillage = [this](bool verrouille) { AppliqueVerrouillage(verrouille); };
    controleur_->OnMouvement = [this] {
        // The event is allocated with new because postEvent takes ownership of it and the event
        // loop deletes it. Events still waiting when the screen is destroyed are removed by Qt, so
        // a late message cannot reach a dead screen.
        QCoreApplication::postEvent(this, new MessageEcran(kMsgMouvement, 0, 0));
    };
    auto* disposition = new QVBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(4, 4, 4, 4);
    Pages = new QTabWidget(PanelCadreGrille);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->addTab(CreePageNormale(), QStringLiteral("Normale"));
    Pages->addTab(CreePageAvancee(), QStringLiteral("Avancée"));
    Pages->addTab(CreePageInformation(), QStringLiteral("Information"));
    // The order of these tabs matters: RafraichitAudit recognises the audit page by its index, 3,
    // and the handlers return to the normal page by index 0.
    Pages->addTab(CreePageAudit(), QStringLiteral("Audit"));
    // Connected after the tabs are added, because adding the first tab to an empty QTabWidget
    // already emits currentChanged, at a time when the other pages do not exist yet.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    ConstruitGrille();
    disposition->addWidget(FCadreGrille.get(), 1);
    disposition->addWidget(Pages);
    Lie();
    controleur_->Connect();
    AppliqueParametrage();
    Pages->setCurrentIndex(0);
    SetConnecter(true);
    Rafraichit();
}

// Builds the main page on a grid of four columns, with ligne as the next free row. Some controls
// depend on the base or on the operation kind: the internal account, the member row and the
// analytic combos may be absent, which is why the other methods test these pointers before using
// them.
QWidget* TRecetteDepense::CreePageNormale()
{
    auto& gere = controleur_->Gere();
    auto& table = gere.TableSaisie();
    auto* page = new QWidget(Pages);
    auto* grille = new QGridLayout(page);
    grille->setContentsMargins(6, 6, 6, 6);
    grille->setHorizontalSpacing(6);
    grille->setVerticalSpacing(4);
    const bool virement = type_ == TTypeOperation::C_OPERATION_VIREMENT;
    int ligne = 0;

    DateOperation = new DBDateEdit(page);
    DateOperation->setObjectName(QStringLiteral("DateOperation"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Date de l'opération :"), page), ligne, 0);
    grille->addWidget(DateOperation, ligne, 1);
    MontantEuro = new TDBCurrencyCalcEdit(page);
    MontantEuro->setObjectName(QStringLiteral("MontantEuro"));
    LabelVirgule = new QLabel(page);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Montant :"), page), ligne, 2);
    auto* montant = new QHBoxLayout;
    montant->addWidget(MontantEuro, 1);
    montant->addWidget(LabelVirgule);
    grille->addLayout(montant, ligne, 3);
    ++ligne;

    Libelle = new DBComboTexte(page);
    Libelle->setObjectName(QStringLiteral("Libelle"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Libellé :"), page), ligne, 0);
    grille->addWidget(Libelle, ligne, 1, 1, 3);
    ++ligne;

    // Makes the "?" button of one account combo. The click handler captures the combo pointer by
    // value, so it stays valid after this function returns; a capture by reference would point to
    // a dead parameter.
    const auto aide = [&](TComboCompte* combo) {
        auto* b = new QToolButton(page);
        b->setText(QStringLiteral("?"));
        b->setToolTip(QStringLiteral("Aide à l'imputation"));
        connect(b, &QToolButton::clicked, this, [this, combo] {
            Action("TRecetteDepense.AideImputation",
                   [this, combo] { TEcranAideImputation::Execute(*this->Base(), combo, this); });
        });
        return b;
    };
    // Adds one full account row: caption, combo and, if asked for, a help button. The combo is
    // passed by reference so that the member itself is filled, and it is filled before aide
    // receives it. A null bouton means a row without help. The row counter moves on here, so
    // callers must not increment it again.
    const auto compte = [&](TComboCompte*& combo, const char* nom, const char* champ,
                            data::TQDCustomDataSet* liste, const QString& caption, QToolButton** bouton) {
        combo = new TComboCompte(table, champ, *liste, "Numero", "Intitule", page);
        combo->setObjectName(QString::fromUtf8(nom));
        combo->setMinimumContentsLength(16);
        // The width hint follows the minimum of 16 characters and not the longest entry, so a long
        // account title cannot widen the whole page.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        grille->addWidget(EtiquetteChamp(caption, page), ligne, 0);
        auto* rangee = new QHBoxLayout;
        rangee->addWidget(combo, 1);
        if (bouton != nullptr) {
            *bouton = aide(combo);
            rangee->addWidget(*bouton);
        }
        grille->addLayout(rangee, ligne, 1, 1, 3);
        ++ligne;
    };
    // A transfer uses the same two fields as a receipt or an expense: CodeArticle holds the source
    // account and ModePaiement the destination. The captions alone differ.
    compte(CodeArticleOff, "CodeArticleOff", "CodeArticle", gere.TablePosteOff(),
           virement ? QStringLiteral("Compte \"Source\" :")
                    : QStringLiteral("Poste (affectation sur plan comptable officiel) :"),
           &AideCompte);
    if (gere.GereCompteInterne() != nullptr) {
        // Kept in a member because the combo works on this list by reference and Lie later hands
        // the same object to the keeper of internal accounts. A second list of the same links
        // would not follow the keeper's filter.
        liensInternes_ = Base()->TableLienOfficielInterne();
        compte(CodeArticleInterne, "CodeArticleInterne", "CompteInterne", liensInternes_.get(),
               QStringLiteral("Poste (affectation sur plan comptable interne) :"), nullptr);
    }
    compte(ModePai, "ModePai", "ModePaiement", gere.TableTresorerie(),
           virement ? QStringLiteral("Compte \"Destination\" :") : QStringLiteral("Trésorerie :"),
           &AideTresorerie);

    NumPiece = new DBLineEdit(page);
    NumPiece->setObjectName(QStringLiteral("NumPiece"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("N° de pièce :"), page), ligne, 0);
    grille->addWidget(NumPiece, ligne, 1);
    auto* etat = new QHBoxLayout;
    Status = new QLabel(page);
    Status->setObjectName(QStringLiteral("Status"));
    Secteur = new QLabel(page);
    Secteur->setObjectName(QStringLiteral("Secteur"));
    VerifierLabel = new TLabelClignotant(QStringLiteral("A vérifier"), page);
    VerifierLabel->setObjectName(QStringLiteral("VerifierLabel"));
    VerifierLabel->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    // Hidden from the start; Rafraichit shows it and makes it blink when the current entry is to
    // be verified.
    VerifierLabel->hide();
    etat->addWidget(Status);
    etat->addSpacing(12);
    etat->addWidget(Secteur);
    etat->addSpacing(12);
    etat->addWidget(VerifierLabel);
    etat->addStretch();
    grille->addLayout(etat, ligne, 2, 1, 2);
    ++ligne;

    // The member row exists when the base offers a member table and the operation is not a
    // transfer. Otherwise the combo, its label, the donation button and text and the "+" button
    // are not built, and the code that uses them has to accept their absence.
    if (auto* membres = gere.TableAdherent();
        membres != nullptr && type_ != TTypeOperation::C_OPERATION_VIREMENT) {
        Adherents = new TComboCompte(table, "Adherent", *membres, "Numero", "Nom", page);
        Adherents->setObjectName(QStringLiteral("Adherents"));
        Adherents->SetAutresColonnes({"Prenom", "adresse1", "ville"});
        // Widens the drop-down list, not the combo, to leave room for the extra columns of first
        // name, address and town.
        Adherents->view()->setMinimumWidth(400);
        // a member chosen brings its statement information, after a question when it replaces one
        connect(Adherents, &QComboBox::activated, this, [this] {
            Action("TRecetteDepense.AdherentsChange", [this] {
                if (controleur_->Gere().UpdateInfoCompteAdherent()) {
                    RafraichitAdherent();
                }
            });
        });
        LabelAdherent = EtiquetteChamp(QStringLiteral("Adhérent :"), page);
        grille->addWidget(LabelAdherent, ligne, 0);
        auto* rangee = new QHBoxLayout;
        rangee->addWidget(Adherents, 1);
        FormeNatureDon = new QPushButton(QStringLiteral("Don"), page);
        FormeNatureDon->setObjectName(QStringLiteral("FormeNatureDon"));
        FormeNatureDon->setToolTip(QStringLiteral("Forme et nature du don"));
        FormeNatureDon->setStyleSheet(QStringLiteral("background-color: #FFFF80;"));
        connect(FormeNatureDon, &QPushButton::clicked, this, [this] { ModifieFormeNatureDon(); });
        lblMemTionDon = new QLabel(page);
        lblMemTionDon->setObjectName(QStringLiteral("lblMemTionDon"));
        AjoutePersonne = new QToolButton(page);
        AjoutePersonne->setObjectName(QStringLiteral("AjoutePersonne"));
        AjoutePersonne->setText(QStringLiteral("+"));
        AjoutePersonne->setToolTip(QStringLiteral("Saisie d'une personne"));
        connect(AjoutePersonne, &QToolButton::clicked, this, [this] { SaisitPersonne(); });
        rangee->addWidget(AjoutePersonne);
        rangee->addWidget(FormeNatureDon);
        rangee->addWidget(lblMemTionDon);
        grille->addLayout(rangee, ligne, 1, 1, 3);
        ++ligne;
    }
    InfoCompte = new DBLineEdit(page);
    InfoCompte->setObjectName(QStringLiteral("InfoCompte"));
    LabelInfoCompte = EtiquetteChamp(QStringLiteral("Information bordereau :"), page);
    grille->addWidget(LabelInfoCompte, ligne, 0);
    grille->addWidget(InfoCompte, ligne, 1, 1, 3);
    ++ligne;
    Libre1 = new DBComboTexte(page);
    Libre1->setObjectName(QStringLiteral("Libre1"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Information libre :"), page), ligne, 0);
    grille->addWidget(Libre1, ligne, 1, 1, 3);
    ++ligne;

    Lanalytique = new TVortanGroupBox(page);
    Lanalytique->setObjectName(QStringLiteral("Lanalytique"));
    Lanalytique->SetCaption(QStringLiteral("Analytique"));
    auto* ana = new QGridLayout(Lanalytique);
    // One line per analytic plan. The index counts from 0 for the enumeration and the vectors, but
    // from 1 for PlanAnalytique, the field and the object names: i = 0 gives plan 1, field
    // "CodeAnalytique1" and button "AjoutAnalytique1".
    for (int i = 0; i < 3; ++i) {
        std::string nom;
        // Reading the plan's label may throw. The screen still opens then, under a default name:
        // "Analytique 2" for i = 1.
        try {
            nom = Base()->getC_LABEL_PLAN_ANALYTIQUES(static_cast<foundation::TPlanAnalytiques>(i));
        } catch (const std::exception&) {
            nom = "Analytique " + std::to_string(i + 1);
        }
        auto* label = EtiquetteChamp(ToQString(nom + " :"), Lanalytique);
        LabelsAnalytique.push_back(label);
        auto* liste = gere.PlanAnalytique(i + 1);
        TComboCompte* combo = nullptr;
        if (liste != nullptr) {
            combo = new TComboCompte(table, "CodeAnalytique" + std::to_string(i + 1), *liste, "Numero",
                                     "Intitule", Lanalytique);
            combo->setObjectName(ToQString("CodeAnalytique" + std::to_string(i + 1)));
            ana->addWidget(label, i, 0);
            ana->addWidget(combo, i, 1);
            auto* ajout = new QPushButton(QStringLiteral("Ajouter"), Lanalytique);
            ajout->setObjectName(ToQString("AjoutAnalytique" + std::to_string(i + 1)));
            ajout->setFlat(true);
            ajout->setCursor(Qt::PointingHandCursor);
            ajout->setStyleSheet(QStringLiteral("QPushButton { text-decoration: underline; } "
                                                "QPushButton:enabled { color: #0645AD; }"));
            connect(ajout, &QPushButton::clicked, this, [this, i] { AjouteAnalytique(i); });
            ana->addWidget(ajout, i, 2);
            // This vector holds the buttons that exist and is not indexed by plan. If the second
            // plan has no list, the button of the third one sits at index 1; the handler therefore
            // captures i and does not look up a position.
            AjoutAnalytique.push_back(ajout);
        }
        // Pushed even when null, so that the position in the vector stays the plan's index. Lie
        // reads entries 0 to 2 without testing the size, and AjouteAnalytique indexes by plan.
        CodeAnalytique.push_back(combo);
    }
    ana->setColumnStretch(1, 1);
    grille->addWidget(Lanalytique, ligne, 0, 1, 4);
    ++ligne;
    JvDBMutualisation = new DBCheckBox(page);
    JvDBMutualisation->setObjectName(QStringLiteral("JvDBMutualisation"));
    JvDBMutualisation->setText(QStringLiteral("Mutualisée le :"));
    DateMutualisation = new QLabel(page);
    DateMutualisation->setObjectName(QStringLiteral("DateMutualisation"));
    auto* mutualisation = new QHBoxLayout;
    mutualisation->addWidget(JvDBMutualisation);
    mutualisation->addWidget(DateMutualisation);
    mutualisation->addStretch();
    grille->addLayout(mutualisation, ligne, 1, 1, 3);
    grille->setColumnStretch(1, 2);
    grille->setColumnStretch(3, 1);
    return page;
}

// Builds the page of payment and currency fields. The currency combo depends on the settings base;
// without one its pointer is tested again below and its cell stays empty.
QWidget* TRecetteDepense::CreePageAvancee()
{
    auto* page = new QWidget(Pages);
    auto* disposition = new QVBoxLayout(page);
    auto* groupe = new TVortanGroupBox(page);
    groupe->setObjectName(QStringLiteral("GBComptabiliteSpecifique"));
    groupe->SetCaption(QStringLiteral("Comptabilité spécifique (BNC ou BA)"));
    groupe->setToolTip(
        QStringLiteral("<b>BNC (Bénéfices Non Commerciaux) : </b><br>le régime des activité libérales sous "
                       "forme<br>individuelle."
                       "<br><b>BA (Bénéfices Agricoles) :</b><br>le régime des activités agricoles."));
    auto* grille = new QGridLayout(groupe);
    DateReglement = new DBDateEdit(groupe);
    DateReglement->setObjectName(QStringLiteral("DateReglement"));
    ModeReglement = new DBComboTexte(groupe);
    ModeReglement->setObjectName(QStringLiteral("ModeReglement"));
    ModeReglement->SetItems({"Espéce", "Chéque", "Virement", "Carte bancaire", "Autre"});
    MontantDevise = new TDBCurrencyCalcEdit(groupe);
    MontantDevise->setObjectName(QStringLiteral("MontantDevise"));
    // the currencies of the reference base, by their code
    if (auto* reglages = Base()->BaseParametrageServeur()) {
        Devise = new TComboCompte(controleur_->Table(), "Devise", reglages->Devises(), "AlphabeticCode",
                                  "Pays", groupe);
        Devise->setObjectName(QStringLiteral("Devise"));
        Devise->SetAutresColonnes({"CurrencyName"});
        Devise->setMinimumContentsLength(16);
        Devise->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The follower installed in Lie watches just the two account fields, so a choice of
        // currency has to ask for the refresh itself.
        connect(Devise, &QComboBox::activated, this, [this] { ChangementCompte(); });
    }
    grille->addWidget(EtiquetteChamp(QStringLiteral("Date de règlement :"), groupe), 0, 0);
    grille->addWidget(DateReglement, 0, 1);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Mode de règlement :"), groupe), 0, 2);
    grille->addWidget(ModeReglement, 0, 3);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Montant en devise :"), groupe), 1, 0);
    grille->addWidget(MontantDevise, 1, 1);
    if (Devise != nullptr) {
        grille->addWidget(EtiquetteChamp(QStringLiteral("Devise :"), groupe), 1, 2);
        grille->addWidget(Devise, 1, 3);
    }
    disposition->addWidget(groupe);
    disposition->addStretch();
    return page;
}

// Builds the page that shows the bank statement, value date and reconciliation mark of the entry,
// for reading.
QWidget* TRecetteDepense::CreePageInformation()
{
    auto* page = new QWidget(Pages);
    auto* grille = new QGridLayout(page);
    Releve = new DBLineEdit(page);
    Releve->setObjectName(QStringLiteral("Releve"));
    DateValeur = new DBDateEdit(page);
    DateValeur->setObjectName(QStringLiteral("DateValeur"));
    OpPointer = new DBCheckBox(page);
    OpPointer->setObjectName(QStringLiteral("OpPointer"));
    OpPointer->setText(QStringLiteral("Pointée"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Relevé :"), page), 0, 0);
    grille->addWidget(Releve, 0, 1);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Date de valeur :"), page), 1, 0);
    grille->addWidget(DateValeur, 1, 1);
    grille->addWidget(OpPointer, 2, 1);
    grille->setRowStretch(3, 1);
    grille->setColumnStretch(2, 1);
    // the bank reconciliation's data, set by the reconciliation screen only
    for (QWidget* w : {static_cast<QWidget*>(Releve), static_cast<QWidget*>(DateValeur),
                       static_cast<QWidget*>(OpPointer)}) {
        // These three are also left out of editeurs_ in Lie, so unlocking the entry does not
        // enable them again. Adding one of them to that list would make it editable.
        w->setEnabled(false);
    }
    return page;
}

// Builds the audit tabs as empty pages. Their content is created by RafraichitAudit when a tab is
// first looked at, so opening the screen does not pay for history, ledger and message queries.
QWidget* TRecetteDepense::CreePageAudit()
{
    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("tsAudit"));
    auto* disposition = new QVBoxLayout(page);
    pgcAudit = new QTabWidget(page);
    pgcAudit->setObjectName(QStringLiteral("pgcAudit"));
    pageHistorique_ = new QWidget(pgcAudit);
    // The layout is not lost: built with a widget as parent, it installs itself on that widget,
    // which owns it. RafraichitAudit gets it back through layout().
    new QVBoxLayout(pageHistorique_);
    pageEcritures_ = new QWidget(pgcAudit);
    new QVBoxLayout(pageEcritures_);
    pageMessages_ = new QWidget(pgcAudit);
    new QVBoxLayout(pageMessages_);
    pgcAudit->addTab(pageHistorique_, QStringLiteral("Historique"));
    pgcAudit->addTab(pageEcritures_, QStringLiteral("Ecritures"));
    // Must stay at index 2, the position RafraichitAudit uses to show or hide this tab.
    pgcAudit->addTab(pageMessages_, QStringLiteral("Messages"));
    connect(pgcAudit, &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    disposition->addWidget(pgcAudit);
    return page;
}

// Builds the list of entries above the pages, on the same table as the editors, so that the row
// selected in the list is the row they show.
void TRecetteDepense::ConstruitGrille()
{
    auto* base = Base();
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(base, PanelCadreGrille);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcCompta);
    FCadreGrille->SetExportDirDefault(base->Fichiers().CheminExportDefault());
    FCadreGrille->AddLookupField("Adherent", controleur_->Gere().GetAdherentLookup());
    // The last name given differs by operation kind through its suffix, so receipts, expenses and
    // transfers do not share one grid name.
    FCadreGrille->Connect("Saisie", &controleur_->Table(),
                          std::string("Cadre") + ControleurRecetteDepense::Donnees(type_).SuffixeGrille,
                          false);
    // Restores the choice of showing deleted entries that DeConnect wrote under the same key.
    FCadreGrille->SetShowSupprime(base->Fichiers().InfoConfig().Booleen("VoirComptaSupprime"));
    // A double click unlocks the row, and it is wired just for users with the accounting edit
    // right. It triggers the action instead of calling the method, so list, button and menu take
    // one path.
    if (base->Autorisations().Droits().DroitsCompta.Contains(data::TDroitCompta::dcEdition)) {
        connect(FCadreGrille->DBView(), &QAbstractItemView::doubleClicked, ActionDeverouiller,
                [this] { ActionDeverouiller->trigger(); });
    }
}

// Binds the editors to the table, fills the suggestion lists, attaches the account menus and
// starts following field changes. It needs the pages already built and is undone by Delie.
void TRecetteDepense::Lie()
{
    auto& gere = controleur_->Gere();
    auto& table = gere.TableSaisie();
    // Generic over the editor type, as the editors share these two setters but are of different
    // classes. A null editor is skipped.
    const auto lie = [&](auto* editeur, const char* champ) {
        if (editeur != nullptr) {
            editeur->SetDataSource(&table);
            editeur->SetDataField(champ);
        }
    };
    lie(DateOperation, "DateOperation");
    // Gives the date editor the first and last day of the fiscal year as its range.
    DateOperation->SetPlage(Base()->DebutExercice(), Base()->FinExercice());
    lie(Libelle, "Libelle");
    lie(MontantEuro, "Montant");
    MontantEuro->SetDisplayFormat(accounting::TModeSaisieMontant::kFormatAffichage);
    lie(NumPiece, "Numeropiece");
    lie(InfoCompte, "InfoCompte");
    lie(Libre1, "Libre");
    lie(JvDBMutualisation, "Mutualisation");
    lie(DateReglement, "DateReglement");
    lie(ModeReglement, "ModeReglement");
    lie(MontantDevise, "MontantDevise");
    lie(Releve, "Releve");
    lie(DateValeur, "DateValeur");
    lie(OpPointer, "Pointer");
    std::vector<std::string> lignes;
    Base()->Fichiers().LoadFromFile(lignes, controleur_->FichierIntitules());
    Libelle->SetItems(lignes);
    Base()->Fichiers().LoadFromFile(lignes, controleur_->FichierInfoCompl());
    Libre1->SetItems(lignes);

    // Relies on CreePageNormale having pushed three entries, null ones included, for the analytic
    // plans.
    gere.InitComposantCommun(CodeArticleOff, CodeArticleInterne, ModePai, CodeAnalytique[0],
                             CodeAnalytique[1], CodeAnalytique[2], true);
    // the keeper filters the very links that the internal-account lookup lists
    if (auto* interne = gere.GereCompteInterne(); interne != nullptr && liensInternes_) {
        interne->SetTablePosteInterne(liensInternes_);
    }
    for (TComboCompte* combo : {CodeArticleOff, CodeArticleInterne, ModePai, CodeAnalytique[0],
                                CodeAnalytique[1], CodeAnalytique[2]}) {
        // A combo that was not built, or for which the controller has no menu module, gets no
        // menu.
        if (auto* module = combo != nullptr ? gere.PopupMenu(combo) : nullptr) {
            menus_.push_back(std::make_unique<TMenuComptes>(*module, combo));
            // the accounts are offered from the start, not only once the menu's timer fired
            module->UpdateDataSet();
        }
    }
    if (auto* mode = gere.ModeMontant()) {
        MontantEuro->SetSaisieVirgule(mode->AvecVirgule());
        menuMontant_ = std::make_unique<TMenuMontant>(*mode, MontantEuro, LabelVirgule);
        // The comma mode is read again from the mode object at each click instead of being kept in
        // a copy here, so the amount editor follows the menu's current state.
        connect(menuMontant_->ItemVirgule(), &QAction::triggered, this,
                [this, mode] { MontantEuro->SetSaisieVirgule(mode->AvecVirgule()); });
    }
    // the member lookup needs the accounting edit right
    if (Adherents != nullptr && !Base()->ContexteUtilisateur().EditerCompta()) {
        Adherents->setEnabled(false);
    }
    // The widgets that the lock switches on and off, rebuilt at each connection so that no pointer
    // from an earlier one remains. The analytic group stands for its combos and buttons, since
    // disabling a Qt parent disables its children. The donation and "+" buttons are left out
    // because Rafraichit decides on them separately.
    editeurs_.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{
             DateOperation, Libelle, CodeArticleOff, CodeArticleInterne, ModePai, MontantEuro, NumPiece,
             Adherents, InfoCompte, Libre1, Lanalytique, JvDBMutualisation, DateReglement, ModeReglement,
             MontantDevise, Devise, AideCompte, AideTresorerie}) {
        if (w != nullptr) {
            editeurs_.push_back(w);
        }
    }
    // Covers account changes during an entry, whatever wrote the field: a combo, a menu or the
    // program. Outside an entry Rafraichit calls ChangementCompte itself.
    Suit(table, {}, [this](data::TQDCustomDataSet& dataSet, int field) {
        if (field == dataSet.FindField("CodeArticle") || field == dataSet.FindField("ModePaiement")) {
            ChangementCompte();
        }
    });
}

// Undoes what Lie attached. Following stops first, so that no field change arrives while the menus
// are being dropped. The menus refer to modules obtained through the controller and must go before
// it is destroyed or replaced.
void TRecetteDepense::Delie()
{
    NeSuitPlus();
    menus_.clear();
    menuMontant_.reset();
}

// Closes the screen, or throws EAbort if the controller refuses, so that the caller's own closing
// stops too. Nothing has been changed on the screen at that point. A second call returns at once,
// because the connected flag is already false.
void TRecetteDepense::DeConnect(bool Forcee)
{
    if (!Connecter() || !controleur_) {
        return;
    }
    // a base already closed takes no save: the pending edit is cancelled
    if (!controleur_->DeConnect(Forcee || !Base()->Valide())) {
        // the person keeps the screen with its edit
        throw foundation::EAbort();
    }
    if (FCadreGrille && Base()->Valide()) {
        // Saving this preference must not prevent the close, so a failure is logged and goes no
        // further.
        try {
            Base()->Fichiers().InfoConfig().SetBooleen("VoirComptaSupprime", FCadreGrille->ShowSupprime());
        } catch (const std::exception& e) {
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->LogActionErreur("TRecetteDepense.DeConnect", e);
            }
        }
    }
    Delie();
    hide();
    SetConnecter(false);
}

// Adds the list's own entries first, then the screen's, to the menus built by the base class.
// Either menu may be absent and is then skipped.
void TRecetteDepense::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* edition = MenuEdition();
    auto* action = MenuAction();
    if (FCadreGrille && edition != nullptr && action != nullptr) {
        FCadreGrille->AddMenuEdition(*this, *edition);
        FCadreGrille->AddMenuAction(*this, *action);
    }
    if (edition != nullptr) {
        // ActionRestaurer is not in this list; it is reached through the erase button, which
        // received both actions in the constructor.
        for (QAction* a :
             {ActionNouveau, ActionValider, ActionAnnuler, ActionSupprimer, ActionDeverouiller}) {
            CreateMenuFromAction(a, edition);
        }
        AddSeparteur(edition);
        // Transfers have no member combo to jump to, so the shortcut is offered for receipts and
        // expenses.
        if (type_ == TTypeOperation::C_OPERATION_RECETTE || type_ == TTypeOperation::C_OPERATION_DEPENSE) {
            AddDetailAction(QStringLiteral("Aller au champ adhérent"), {}, edition, Adherents,
                            QStringLiteral("Ctrl+A"));
        }
        AddDetailAction(QStringLiteral("Aller au champ montant"), {}, edition, MontantEuro,
                        QStringLiteral("Ctrl+M"));
        AddDetailAction(QStringLiteral("Aller au champ libellé"), {}, edition, Libelle,
                        QStringLiteral("Ctrl+L"));
    }
    if (action != nullptr) {
        AddSeparteur(action);
        for (QAction* a :
             {ActionAVerifier, ActionValidationComptable, ActionRangerPiece, ActionOuvrirPiece}) {
            CreateMenuFromAction(a, action);
        }
    }
}

// Starts a new entry. The controller asks for a sector, when it needs one, through the function
// passed to it, and receives 0 when none was chosen.
void TRecetteDepense::Nouveau()
{
    Action("TRecetteDepense.ActionNouveauExecute", [this] {
        // A DemandeSecteur set from outside answers in place of the dialog, which allows an entry
        // to be created without showing one.
        const auto demande =
            DemandeSecteur ? DemandeSecteur : [this](const std::string& question) -> session::TID {
            std::vector<std::pair<std::string, session::TID>> secteurs;
            for (const session::TID id : Base()->ContexteUtilisateur().GetSecteurIDAutorise()) {
                // Ids 0 and 1 are not offered: with 1, 4 and 7 authorised, the dialog lists the
                // names of 4 and 7.
                if (id > 1) {
                    secteurs.emplace_back(Base()->SecteurNameByID(id), id);
                }
            }
            std::vector<std::string> noms;
            for (const auto& s : secteurs) {
                noms.push_back(s.first);
            }
            QStringList liste;
            for (const auto& nom : noms) {
                liste.push_back(ToQString(nom));
            }
            const QString choisi =
                TDialogComboBoxString::Input(QStringLiteral("Secteur"), ToQString(question), liste);
            // The dialog returns a name, while the controller wants an id. Both vectors were
            // filled in the same order, so the position of the name gives the id: the second name
            // leads to secteurs[1].second. An empty or unknown answer gives 0.
            const auto trouve = std::find(noms.begin(), noms.end(), choisi.toStdString());
            return trouve != noms.end() && !choisi.isEmpty()
                       ? secteurs[static_cast<std::size_t>(trouve - noms.begin())].second
                       : 0;
        };
        if (FCadreGrille) {
            // The filter is lifted first, since a new row that does not match it would not appear
            // in the list.
            FCadreGrille->DeFiltre();
        }
        // While this flag is set, ChangementCompte does not write the usual form and nature of a
        // donation into the row being initialised. The guard lowers it on every way out, an
        // exception included; left raised, it would suppress these defaults for later entries too.
        fInitNouveau = true;
        const foundation::ScopeGuard fin([this] { fInitNouveau = false; });
        if (controleur_->Nouveau(demande)) {
            Pages->setCurrentIndex(0);
        }
    });
    Libelle->setFocus();
    // Puts the caret before any label already filled in.
    Libelle->lineEdit()->setCursorPosition(0);
}

void TRecetteDepense::Valider()
{
    Action("TRecetteDepense.ActionValiderExecute", [this] {
        // the amount control that the screen settings disabled or hid, not the tab shown
        controleur_->MontantSansQuestion =
            desactivesParametrage_.contains(MontantEuro) || cachesParametrage_.contains(MontantEuro);
        // The guard is wrapped in an optional because there may be no list to hold. It is released
        // when the lambda ends, after the save, even if the save throws.
        std::optional<foundation::UpdateGuard<TCadreGrilleQuantumGrid>> miseAJour;
        if (FCadreGrille) {
            miseAJour.emplace(*FCadreGrille);
        }
        controleur_->Valider();
    });
    Pages->setCurrentIndex(0);
    // After a successful save the next entry can be started from the keyboard. If the button is
    // disabled, for instance because the entry is still open, the focus stays where it was.
    if (BNouveau->isEnabled()) {
        BNouveau->setFocus();
    }
}

void TRecetteDepense::Supprimer()
{
    Action("TRecetteDepense.ActionSupprimerExecute", [this] {
        // Read before the call, because the controller leaves the entry state during it. After a
        // cancelled edit the accounts may be back to their former values, so the controls that
        // depend on them are redrawn.
        const bool annulation = controleur_->EnSaisie();
        controleur_->Supprimer();
        if (annulation) {
            ChangementCompte();
        }
    });
}

void TRecetteDepense::Deverouiller()
{
    Action("TRecetteDepense.ActionDeverouillerExecute", [this] {
        if (controleur_->Deverouiller()) {
            Pages->setCurrentIndex(0);
            // The list of internal accounts depends on the current row, so it is brought up to
            // date once the row is open for editing.
            controleur_->Gere().UpdateComboCmptInterne();
        }
    });
    Libelle->setFocus();
}

void TRecetteDepense::AVerifier()
{
    Action("TRecetteDepense.ActionAVerifierExecute", [this] { controleur_->AVerifier(); });
}

void TRecetteDepense::ValidationComptable()
{
    Action("TRecetteDepense.ActionValidationComptableExecute",
           [this] { controleur_->ValidationComptable(); });
}

void TRecetteDepense::RangerPiece()
{
    Action("TRecetteDepense.RangePieceClick", [this] { controleur_->RangerPiece(); });
}

// Opens the document attached to the current entry. Rafraichit enables the action for a stored row
// outside an entry, and when the path is not empty.
void TRecetteDepense::OuvrirPiece()
{
    Action("TRecetteDepense.ActionOuvrirPieceExecute",
           [this] { OuvreFichierLocal(controleur_->PieceCourante()); });
}

void TRecetteDepense::ModifieFormeNatureDon()
{
    Action("TRecetteDepense.FormeNatureDonClick", [this] {
        auto* reglages = Base()->BaseParametrageServeur();
        if (reglages == nullptr) {
            return;
        }
        // The dialog runs inside the controller's call: it receives both ranks by reference and
        // returns whether the person made a choice. The text is then read back from the table, so
        // it is right after a refusal as well.
        controleur_->Gere().NodifieFormeNatureDon([reglages](int& forme, int& nature) {
            return TNatureFormeDon::ChoisirFormeNatureDon(*reglages, forme, nature);
        });
        lblMemTionDon->setText(ToQString(TexteDon()));
    });
}

// Lets the person pick or create a member, then puts that member in the entry. An answer of 0
// means that nothing was chosen and leaves the row as it was.
void TRecetteDepense::SaisitPersonne()
{
    Action("TRecetteDepense.AjoutePersonneClick", [this] {
        auto& table = controleur_->Table();
        const std::int64_t courant = table.FieldValue("Adherent").ToInt64Or(0);
        const std::int64_t choisi = TSaisiePersonne::GetPersonne(*Base(), courant, this);
        if (choisi == 0) {
            return;
        }
        // The member list is reloaded before the field is written: someone just created is not in
        // it yet, and the combo could not show the name that goes with the number.
        controleur_->Gere().RefreshAdherent();
        Adherents->Redessine();
        table.SetFieldValue("Adherent", Value(choisi));
        if (controleur_->Gere().UpdateInfoCompteAdherent()) {
            RafraichitAdherent();
        }
    });
}

// Creates an analytic account and assigns it to the entry. Plan counts from 0, the list and the
// field from 1: Plan = 1 uses CodeAnalytique[1], PlanAnalytique(2) and field "CodeAnalytique2". An
// empty code means that no account was created. The combo needs no null test, since its button is
// built together with it.
void TRecetteDepense::AjouteAnalytique(int Plan)
{
    Action("TRecetteDepense.AjouteAnalytiqueClick", [this, Plan] {
        const std::string code = Base()->AjouteCompteAna(static_cast<foundation::TPlanAnalytiques>(Plan));
        if (code.empty()) {
            return;
        }
        if (auto* liste = controleur_->Gere().PlanAnalytique(Plan + 1)) {
            liste->Refresh();
        }
        auto* combo = CodeAnalytique[static_cast<std::size_t>(Plan)];
        combo->Redessine();
        auto& table = controleur_->Table();
        // A row that is just being viewed has to be put in edit before a field can be written; one
        // already in entry must keep its state.
        if (!controleur_->EnSaisie()) {
            table.Edit();
        }
        table.SetFieldValue("CodeAnalytique" + std::to_string(Plan + 1), Value(code));
    });
}

// Puts the member's details in the combo's tooltip.
void TRecetteDepense::RafraichitAdherent()
{
    if (Adherents == nullptr) {
        return;
    }
    const auto& table = controleur_->Table();
    // A first row being inserted counts as a row although the table may still be empty. With
    // neither, a null value is passed in place of a field read.
    const bool ligne = !table.IsEmpty() || controleur_->EnInsertion();
    Adherents->setToolTip(ToQString(
        controleur_->Gere().UpdateHintAdherent(ligne ? table.FieldValue("Adherent") : Value::Null())));
}

// Turns the stored ranks into two lines of text, form then nature. Ranks start at 1 and the lists
// at 0: form 2 and nature 1 give LB_FormeDon[1] and LB_NatureDon[0]. If one of the two is missing
// or beyond its list, both lines read "nc"; a form of 4 in a list of three does that.
std::string TRecetteDepense::TexteDon() const
{
    const auto& table = controleur_->Table();
    const bool ligne = !table.IsEmpty() || controleur_->EnInsertion();
    const auto forme = ligne ? table.FieldValue("FormeDon").ToInt64Or(0) : 0;
    const auto nature = ligne ? table.FieldValue("NatureDon").ToInt64Or(0) : 0;
    if (forme < 1 || nature < 1 || static_cast<std::size_t>(forme) > LB_FormeDon.size() ||
        static_cast<std::size_t>(nature) > LB_NatureDon.size()) {
        return "nc\nnc";
    }
    return LB_FormeDon[static_cast<std::size_t>(forme - 1)].first + "\n" +
           LB_NatureDon[static_cast<std::size_t>(nature - 1)].first;
}

// Switches between reading and entry. The general rule is applied to all the editors first, then
// the narrower ones for the free text, the member and the internal account; reversing the order
// would let the general rule overwrite them.
void TRecetteDepense::AppliqueVerrouillage(bool Verrouille)
{
    for (QWidget* w : editeurs_) {
        // Unlocking leaves disabled what the screen settings disabled.
        w->setEnabled(!Verrouille && !desactivesParametrage_.contains(w));
    }
    if (Libre1 != nullptr && !Verrouille) {
        // During an insertion the row is not asked whether it may be modified; for an existing row
        // that answer decides.
        Libre1->setEnabled(Base()->ContexteUtilisateur().EditerCompta() &&
                           (controleur_->EnInsertion() || controleur_->Gere().IsModifiable(nullptr)));
    }
    if (Adherents != nullptr && !Base()->ContexteUtilisateur().EditerCompta()) {
        Adherents->setEnabled(false);
    }
    if (FCadreGrille) {
        // The list is the opposite of the editors: it is usable while they are locked, so the
        // person cannot move to another row in the middle of an entry.
        FCadreGrille->setEnabled(Verrouille);
    }
    if (auto* interne = controleur_->Gere().GereCompteInterne(); interne != nullptr && !Verrouille) {
        interne->Enable();
    }
    for (auto& menu : menus_) {
        menu->EtatChange();
    }
}

// Redraws what depends on the accounts of the current row: member, donation, internal account and
// analytic controls. It runs both when rows are browsed and when an account changes during an
// entry, so it must write to the table in the second case only where the row is in edit.
void TRecetteDepense::ChangementCompte()
{
    if (!controleur_) {
        return;
    }
    auto& gere = controleur_->Gere();
    gere.AutoLibelle();
    // Either test is enough: a named donation or any other account kept by name brings up the
    // member controls.
    const bool nominatif = gere.IsCourantDonNominatif(nullptr) || gere.IsCourantNominatif(nullptr);
    if (Adherents != nullptr) {
        Montre(Adherents, nominatif);
        Montre(LabelAdherent, nominatif);
        Montre(AjoutePersonne, nominatif);
    }
    LabelInfoCompte->setText(nominatif ? QStringLiteral("Adhérent et information bordereau :")
                                       : QStringLiteral("Information bordereau :"));
    Montre(FormeNatureDon, nominatif);
    Montre(lblMemTionDon, nominatif);
    if (nominatif) {
        RafraichitAdherent();
    }
    // Three conditions must hold: the account is kept by name, no new entry is being initialised,
    // and the row is in edit. Without the last one, merely browsing the list would try to write
    // into the rows.
    if (nominatif && !fInitNouveau && controleur_->EnSaisie()) {
        // the treasury account tells the usual form and nature of the donation
        foundation::TFormeDon forme{};
        foundation::TNatureDon nature{};
        if (gere.InitFormeNatureDon(controleur_->Table(), forme, nature)) {
            // Writing these two fields does not call this method again, because the follower in
            // Lie reacts to CodeArticle and ModePaiement alone. Writing one of those here would
            // make it recurse.
            controleur_->Table().SetFieldValue("FormeDon", Value(accounting::Rang(forme)));
            controleur_->Table().SetFieldValue("NatureDon", Value(accounting::Rang(nature)));
        }
    }
    if (lblMemTionDon != nullptr) {
        // Done after the defaults are written, so the text shows the new form and nature.
        lblMemTionDon->setText(ToQString(TexteDon()));
    }
    gere.UpdateComboCmptInterne();
    std::string lucratif;
    // Without a row there is no account to examine, and the analytic group is hidden without
    // asking.
    const bool analytique = !controleur_->Table().IsEmpty() || controleur_->EnInsertion()
                                ? gere.IsCourantAnalytique(lucratif, nullptr)
                                : false;
    Montre(Lanalytique, analytique);
    // Pooling is shown when the account is analytic and the base uses it, so these two controls
    // can be hidden while the group above them is visible.
    const bool mutualisation = analytique && Base()->UtiliseMutualisation();
    Montre(JvDBMutualisation, mutualisation);
    Montre(DateMutualisation, mutualisation);
}

// Applies the configured appearance of this operation kind. Without a screen name an error is
// shown, and without a settings base the screen keeps its default appearance.
void TRecetteDepense::AppliqueParametrage()
{
    const std::string nom = ControleurRecetteDepense::NomEcranParametrage(type_);
    if (nom.empty()) {
        foundation::Interaction().MessageDialog({"Erreur Type Ecran : Conactez l'asistance",
                                                 foundation::DialogType::Error, foundation::kButtonsOk});
        return;
    }
    auto* reglages = Base()->BaseParametrageServeur();
    if (reglages == nullptr) {
        return;
    }
    EcranParametrableWidget ecran(*this);
    // Records each setting instead of relying on the widget's state, which the lock and the
    // account changes keep altering. "Visible" goes to the hidden set, another property to the
    // disabled set; true takes the control out and false puts it in. An amount set to "Visible" =
    // false thus enters cachesParametrage_, and Valider finds it there.
    ecran.OnEtat = [this](QWidget& composant, const std::string& propriete, bool valeur) {
        auto& ensemble = propriete == "Visible" ? cachesParametrage_ : desactivesParametrage_;
        if (valeur) {
            ensemble.erase(&composant);
        } else {
            ensemble.insert(&composant);
        }
    };
    try {
        reglages->InitEcran(ecran, nom);
    } catch (const std::exception& e) {
        // a setting the screen cannot take is told; the screen opens with the others
        SignaleEchec("TRecetteDepense.Connect", e);
    }
    // the settings spoke while the screen was locked: the mode has the last word
    AppliqueVerrouillage(controleur_->Verrouille());
}

// Shows a control if the caller wants it and the settings did not hide it: a setting can hide
// more, not reveal. A null control is accepted, for those that were not built.
void TRecetteDepense::Montre(QWidget* composant, bool visible)
{
    if (composant != nullptr) {
        composant->setVisible(visible && !cachesParametrage_.contains(composant));
    }
}

// Brings buttons, labels and tabs in line with the controller.
void TRecetteDepense::Rafraichit()
{
    if (!controleur_ || rafraichit_) {
        return;
    }
    // What is done below can set off changes that ask for another refresh; such a nested call
    // returns at once. The guard lowers the flag even after an exception, without which the screen
    // would stop refreshing.
    rafraichit_ = true;
    const foundation::ScopeGuard fin([this] { rafraichit_ = false; });
    auto& c = *controleur_;
    const auto actions = c.Actions();
    ActionNouveau->setEnabled(actions.Nouveau);
    // Stays available during an entry even if the row cannot be deleted, because the same action
    // then cancels the edit.
    ActionSupprimer->setEnabled(actions.Effacer || c.EnSaisie());
    ActionRestaurer->setEnabled(actions.Restaurer);
    ActionDeverouiller->setEnabled(actions.Deverouiller);
    ActionValider->setEnabled(actions.Valider);
    ActionAnnuler->setEnabled(actions.Valider);
    ActionValidationComptable->setEnabled(actions.ValidationComptable);
    ActionAVerifier->setEnabled(actions.AVerifier);
    ActionAVerifier->setText(ToQString(c.CaptionAVerifier()));
    const bool restaurer = c.BoutonRestaurer();
    SBEffacer->setText(restaurer ? QStringLiteral("Restaurer") : QStringLiteral("Effacer"));
    // Reads the state given to ActionSupprimer above, so that line has to come first.
    SBEffacer->setEnabled(restaurer ? actions.Restaurer : ActionSupprimer->isEnabled());
    BNouveau->setEnabled(actions.Nouveau);
    BValider->setEnabled(actions.Valider);
    BAnnuler->setEnabled(actions.Valider);
    BDeverouiller->setEnabled(actions.Deverouiller);
    if (AjoutePersonne != nullptr) {
        AjoutePersonne->setEnabled(actions.AjoutePersonne);
    }
    // True for a stored row only: a row being inserted has no document to file or open yet.
    const bool ligne = !c.Table().IsEmpty() && !c.EnInsertion();
    ActionRangerPiece->setEnabled(ligne && actions.Deverouiller);
    if (FormeNatureDon != nullptr) {
        // the dialog puts a modifiable row in edit, or takes the row being edited
        FormeNatureDon->setEnabled((actions.Deverouiller || actions.Valider) &&
                                   !desactivesParametrage_.contains(FormeNatureDon));
    }
    ActionOuvrirPiece->setEnabled(ligne && !c.EnSaisie() && !c.PieceCourante().empty());
    Status->setText(ToQString(c.TexteStatus()));
    Secteur->setText(ToQString(c.TexteSecteur()));
    const bool verifier = c.AVerifierAffiche();
    Montre(VerifierLabel, verifier);
    VerifierLabel->SetClignote(verifier);
    // The field is not read from an empty table; such a table is shown like an entry that has not
    // been pooled.
    const Value mutualise = c.Table().IsEmpty() ? Value::Null() : c.Table().FieldValue("DateMutualisation");
    DateMutualisation->setText(mutualise.HoldsNoValue() ? QStringLiteral("(Non Mutualisée)")
                                                        : ToQString("(" + mutualise.ToTextOr("") + ")"));
    // Skipped during an entry, where the follower in Lie already calls it on a change of account.
    // Calling it at each refresh would write the usual form and nature again over those the person
    // had chosen.
    if (!c.EnSaisie()) {
        ChangementCompte();
    }
    RafraichitAudit();
}

// Fills the audit tab in front, for the current row. Nothing is loaded while another main page is
// shown; both tab changes and Rafraichit call this method, so the content catches up when the page
// is opened.
void TRecetteDepense::RafraichitAudit()
{
    if (!controleur_ || Pages == nullptr || Pages->currentWidget() != Pages->widget(3)) {
        return;
    }
    auto& c = *controleur_;
    auto* base = Base();
    // Comes before the current page is read, since hiding the messages tab while it is in front
    // makes Qt select another one.
    pgcAudit->setTabVisible(2, c.MessagesVisibles());
    // An id of 0 stands for no stored row, whether the table is empty or the row is still being
    // inserted.
    const TID id = c.Table().IsEmpty() || c.EnInsertion() ? 0 : c.Table().FieldValue("ID").ToInt64Or(0);
    QWidget* page = pgcAudit->currentWidget();
    if (page == pageHistorique_) {
        if (FHistorique == nullptr) {
            FHistorique = new TRecordChangeFrame(pageHistorique_, *base);
            FHistorique->SetTableName("saisie");
            pageHistorique_->layout()->addWidget(FHistorique);
        }
        // Going through 0 makes the next SetId a change of id even when the row is the same, as
        // after a save that added to its history.
        if (FHistorique->id() == id) {
            FHistorique->SetId(0);
        }
        FHistorique->SetId(id);
    } else if (page == pageEcritures_) {
        // The ledger table and its grid are made once, for the whole fiscal year. Later calls
        // refresh the table and change its filter to the current entry.
        if (!FCadreGrille_Ecriture) {
            fEcriture = data::CreateTable(base->Connection(), "Ecriture", "Exercice=:exo",
                                          {Value(base->AnneeExercice())});
            FCadreGrille_Ecriture = std::make_unique<TCadreGrille_ArDeLaFC>(base, pageEcritures_);
            FCadreGrille_Ecriture->SetConfiguration(TGrilleConfiguration::gcEcriture);
            FCadreGrille_Ecriture->SetChampsInitiaux(
                "Numero,DateOperation,Compte,Libelle,MontantDebit,MontantCredit,Journal");
            pageEcritures_->layout()->addWidget(FCadreGrille_Ecriture.get());
            FCadreGrille_Ecriture->Connect("ecriture", fEcriture.get(), "CadreEcriture_Ecriture", false);
        }
        fEcriture->Refresh();
        fEcriture->SetFilter(c.FiltreEcritures());
        fEcriture->SetFiltered(true);
    } else if (page == pageMessages_) {
        // Rebuilt each time, unlike the ledger, because the condition on the messages is part of
        // the table's creation. The grid is destroyed before the table it displays is replaced;
        // the other order would leave it attached to a destroyed table.
        fCadreLog.reset();
        fLog = data::CreateTable(base->Connection(), "LogGeneration", c.FiltreMessages(),
                                 {Value(base->AnneeExercice()), Value(base->SecteurCourant())});
        fCadreLog = std::make_unique<TCadreGrille_ArDeLaFC>(base, pageMessages_);
        fCadreLog->SetConfiguration(TGrilleConfiguration::gcLoGMessageGeneration);
        fCadreLog->SetChampsInitiaux("Message,NiveauErreur");
        pageMessages_->layout()->addWidget(fCadreLog.get());
        fCadreLog->Connect("LogGeneration", fLog.get(), "CadreLogGeneration", false);
    }
}

// Registers one class under three screen numbers, which differ by the operation kind given to the
// constructor.
void RegisterRecetteDepense(FabriqueCadres& fabrique)
{
    const std::pair<int, TTypeOperation> ecrans[] = {{3, TTypeOperation::C_OPERATION_RECETTE},
                                                     {4, TTypeOperation::C_OPERATION_DEPENSE},
                                                     {8, TTypeOperation::C_OPERATION_VIREMENT}};
    for (const auto& ecran : ecrans) {
        // Copied so that each registered function keeps its own kind: the functions are called
        // later, when the loop and its array no longer exist.
        const TTypeOperation kind = ecran.second;
        fabrique.Enregistre(
            ecran.first, [kind](QWidget* owner) { return std::make_unique<TRecetteDepense>(owner, kind); });
    }
}

} // namespace ardela::ui
