/*
 * Shows accounting entries in a grid above tabbed edit pages and turns buttons, menus and
 * shortcuts into calls on a ControleurMultiligne. The constructor makes only actions and buttons;
 * Connect creates the controller, grid and pages and binds the editors to the controller's table,
 * so it must run before the handlers have anything to act on. The controller changes the data, and
 * Rafraichit reads its state back into enabled flags, texts and colours. In return the controller
 * calls back for locking, list moves and the opening of an entry. DeConnect ends the tracking of
 * the table and may refuse to close.
 */
#include "ui/accounting/multi_ligne.h"

#include "accounting/exercices/gestion_a_nouveaux.h"
#include "accounting/saisie/champs_saisie.h"
#include "accounting/saisie/choisir_un_compte.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/serialisation/component_stream.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/services/signature_service_ardela.h"
#include "ui/accounting/clipboard_multiligne.h"
#include "ui/accounting/nouvelle_multiligne.h"
#include "ui/accounting/pages_audit.h"
#include "ui/exchange/import_export_abf_form.h"
#include "ui/foundation/patience_auto.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/nature_forme_don.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/ecran_parametrable.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"
#include "ui/widgets/label_clignotant.h"
#include "ui/widgets/vortan_group_box.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using accounting::ControleurMultiligne;
using accounting::PeriodeRegul;
using foundation::Answer;
using foundation::TMultiLigneType;
using foundation::Value;

// The screen's own request to move its list once the current handler is done.
constexpr int kMsgMouvement = kMsgVoirMultiligne;

void Informe(const std::string& texte)
{
    foundation::Interaction().MessageDialog(
        {texte, foundation::DialogType::Information, foundation::kButtonsOk});
}

// An insertion whose ledger lines wait still put its entries in; the person was told.
bool Insere(const std::function<bool()>& insertion)
{
    try {
        return insertion();
    } catch (const foundation::EAbort&) {
        // Importer and Coller then refresh the table and go to the last row instead of showing
        // their refusal. Other exceptions pass through: Importer relies on that for its file
        // error, while Coller catches it inside the insertion.
        return true;
    }
}

} // namespace

TMultiLigne::TMultiLigne(QWidget* owner) : TCadreSaisie(owner, "TMultiLigne", kMsgMouvement)
{
    setObjectName(QStringLiteral("MultiLigne"));
    // Comes first because the buttons below are built on these actions.
    CreeActions();
    BNouveau = Bouton(QStringLiteral("Nouveau"), ActionNouveau);
    BValider = Bouton(QStringLiteral("Valider"), ActionValider);
    BAnnuler = Bouton(QStringLiteral("Annuler"), ActionAnnuler);
    // One button for two actions; Rafraichit switches its text and its enabling.
    cxButton1 = BoutonEffacer(ActionSupprimer, ActionRestaurer);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    BDeverouiller = Bouton(QStringLiteral("Dévérouiller"), ActionDeverouiller);
    BEditer = Bouton(QStringLiteral("Editer"), ActionEditer);
    BOuvrir = Bouton(QStringLiteral("Ouvrir"), actionOuvrirPiece);
    FinBoutonsGauche();
    BoutonAide();
}

TMultiLigne::~TMultiLigne()
{
    // The tracking set up by Suit holds a reference to the controller's Gere(), so it has to end
    // here, while controleur_ is still alive.
    NeSuitPlus();
}

// The lambdas capture this and read controleur_ at the moment of the click, so they keep working
// when a later Connect puts another controller in place. Short commands call the controller
// directly inside Action; longer ones have a method of their own.
void TMultiLigne::CreeActions()
{
    ActionNouveau = CreeAction(QStringLiteral("Nouveau"), QStringLiteral("Ajouter une écriture"),
                               QStringLiteral("Ctrl+N"));
    ActionSupprimer =
        CreeAction(QStringLiteral("Effacer"), QStringLiteral("Supprimer l'écriture courante"), {});
    ActionRestaurer =
        CreeAction(QStringLiteral("Restaurer"), QStringLiteral("Restaure l'écriture courante"), {});
    ActionDeverouiller = CreeAction(QStringLiteral("Dévérouiller"),
                                    QStringLiteral("Dévérouiller la ligne comptable pour la modifier"),
                                    QStringLiteral("Ctrl+D"));
    ActionEditer = CreeAction(QStringLiteral("Editer"), QStringLiteral("Editer"), QStringLiteral("Ctrl+E"));
    ActionAVerifier = CreeAction(QStringLiteral("Marquer la saisie comme devant être vérifiée"), {}, {});
    ActionValidationComptable =
        CreeAction(QStringLiteral("Bloquer les modifications (Validation comptable)"), {}, {});
    ActionChangerTypeML = CreeAction(QStringLiteral("Convertir en Débit/Crédit"), {}, {});
    ActionChangerTypeFacture = CreeAction(QStringLiteral("Convertir en facture"), {}, {});
    ActionCopierMultiligne = CreeAction(QStringLiteral("Copier des multi-lignes"), {}, {});
    ActionCollerMultiligne = CreeAction(QStringLiteral("Coller des multi-lignes"), {}, {});
    ActionExporterMultiligne = CreeAction(QStringLiteral("Exporter des multi-lignes"), {}, {});
    ActionImporterMultiligne = CreeAction(QStringLiteral("Importer des multi-lignes"), {}, {});
    actGenerationForcee =
        CreeAction(QStringLiteral("ASSISTANCE : Generation forcée de la multi-ligne courante"), {}, {});
    actUpdateANouveaux = CreeAction(QStringLiteral("Mettre à jour les A Nouveaux"), {}, {});
    connect(actUpdateANouveaux, &QAction::triggered, this,
            [this] { Action("TMultiLigne.actUpdateANouveauxExecute", [this] { MetAJourANouveaux(); }); });
    connect(ActionCopierMultiligne, &QAction::triggered, this, [this] { Copier(); });
    connect(ActionCollerMultiligne, &QAction::triggered, this, [this] { Coller(); });
    actionOuvrirPiece = CreeAction(QStringLiteral("Ouvrir"), {}, {});
    connect(actionOuvrirPiece, &QAction::triggered, this, [this] { OuvrirPiece(); });
    connect(ActionExporterMultiligne, &QAction::triggered, this, [this] { Exporter(); });
    connect(ActionImporterMultiligne, &QAction::triggered, this, [this] { Importer(); });
    connect(actGenerationForcee, &QAction::triggered, this, [this] {
        Action("TMultiLigne.actGenerationForceeExecute", [this] { controleur_->GenerationForcee(); });
    });
    connect(ActionNouveau, &QAction::triggered, this, [this] { Nouveau(); });
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    // Cancel and delete share one method: the screen does not tell a draft being typed from a
    // saved entry and leaves that to the controller.
    connect(ActionAnnuler, &QAction::triggered, this, [this] { Supprimer(); });
    connect(ActionSupprimer, &QAction::triggered, this, [this] { Supprimer(); });
    connect(ActionRestaurer, &QAction::triggered, this, [this] { Restaurer(); });
    connect(ActionDeverouiller, &QAction::triggered, this, [this] { Deverouiller(); });
    connect(ActionEditer, &QAction::triggered, this, [this] { Editer(); });
    connect(ActionAVerifier, &QAction::triggered, this,
            [this] { Action("TMultiLigne.ActionAVerifierExecute", [this] { controleur_->AVerifier(); }); });
    connect(ActionValidationComptable, &QAction::triggered, this, [this] {
        Action("TMultiLigne.ActionValidationComptableExecute",
               [this] { controleur_->ValidationComptable(); });
    });
    connect(ActionChangerTypeML, &QAction::triggered, this, [this] {
        Action("TMultiLigne.ActionChangerTypeMLExecute",
               [this] { controleur_->Gere().Convert2DebitCredit(); });
    });
    connect(ActionChangerTypeFacture, &QAction::triggered, this, [this] {
        Action("TMultiLigne.ActionChangerTypeFactureExecute",
               [this] { controleur_->Gere().Convert2Facture(); });
    });
}

// Sets the controller's callbacks, then builds the grid and pages, binds the fields, starts the
// tracking and applies the settings; the controller's own Connect comes near the end. An open
// screen is closed first, without force: if the controller refuses, DeConnect throws EAbort before
// anything here has been replaced.
void TMultiLigne::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    controleur_ = std::make_unique<ControleurMultiligne>(*Base);
    controleur_->OnVerrouillage = [this](bool verrouille) { AppliqueVerrouillage(verrouille); };
    controleur_->OnMouvement = [this] {
        // postEvent takes ownership of the event, hence no delete, and delivers it from the event
        // loop; a direct call would move the list while the controller is still at work.
        QCoreApplication::postEvent(this, new MessageEcran(kMsgMouvement, 0, 0));
    };
    controleur_->OnNouvelleEntree = [this](session::TID numero) {
        // OuvreEdition, when set, takes over the opening; otherwise the number travels to the
        // window in a posted message. Editer() uses this same callback for an existing entry.
        if (OuvreEdition) {
            OuvreEdition(numero);
        } else {
            QCoreApplication::postEvent(window(), new MessageEcran(kMsgVoirMultiligneEdit, numero, 0));
        }
    };
    auto& table = controleur_->Table();
    auto* disposition = new QVBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(4, 4, 4, 4);
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(Base, PanelCadreGrille);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcMultiligne);
    FCadreGrille->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    FCadreGrille->SetChampsInitiaux("Numero,DateOperation,Libelle,NumeroPiece,TotalDebit,TotalCredit,Status");
    FCadreGrille->Connect("MultiLigne", &table, "CadreMultiLigne", false);
    // Read here and written back by DeConnect, so the choice to show deleted entries carries over
    // to the next opening.
    FCadreGrille->SetShowSupprime(Base->Fichiers().InfoConfig().Booleen("VoirComptaSupprime"));
    // Goes through the action and not straight to Editer(), because QAction::trigger() does
    // nothing on an action disabled with setEnabled(false).
    connect(FCadreGrille->DBView(), &QAbstractItemView::doubleClicked, ActionEditer,
            [this] { ActionEditer->trigger(); });
    JvPageControl1 = new QTabWidget(PanelCadreGrille);
    JvPageControl1->setObjectName(QStringLiteral("JvPageControl1"));
    // Normale has to be created before Avancée: CreePageNormale assigns editeurs_ afresh and
    // CreePageAvancee appends to it. The other way round, the period dates and buttons would drop
    // out of the list that AppliqueVerrouillage locks.
    JvPageControl1->addTab(CreePageNormale(), QStringLiteral("Normale"));
    JvPageControl1->addTab(CreePageAvancee(), QStringLiteral("Avancée"));
    pageAudit_ = new QWidget(JvPageControl1);
    pageAudit_->setObjectName(QStringLiteral("tsAudit"));
    auto* dispositionAudit = new QVBoxLayout(pageAudit_);
    audit_ = new PagesAudit(*Base, "multiligne", true, pageAudit_);
    dispositionAudit->addWidget(audit_->Onglets());
    JvPageControl1->addTab(pageAudit_, QStringLiteral("Audit"));
    // Connected only once the tabs are in, since QTabWidget emits currentChanged when its first
    // page is added; Rafraichit would then run before DureeRegul and the audit page exist.
    connect(JvPageControl1, &QTabWidget::currentChanged, this, [this] { Rafraichit(); });
    connect(audit_->Onglets(), &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    disposition->addWidget(FCadreGrille.get(), 1);
    disposition->addWidget(JvPageControl1);

    // Generic because the editors are of different widget classes. It can only be used after both
    // pages have created them.
    const auto lie = [&](auto* editeur, const char* champ) {
        editeur->SetDataSource(&table);
        editeur->SetDataField(champ);
    };
    lie(Libelle, "Libelle");
    lie(Libre, "Libre");
    lie(NumeroPiece, "NumeroPiece");
    lie(NumeroFacture, "NumeroFacture");
    lie(DBDateEdit2, "DateOperation");
    // Keeps the operation date within the open fiscal year. The payment and period dates get no
    // such range here.
    DBDateEdit2->SetPlage(Base->DebutExercice(), Base->FinExercice());
    lie(JvDBDateEdit1, "DatePaiement");
    lie(InfoCompte, "InfoCompte");
    lie(DebutPeriode, "DebutPeriode");
    lie(FinPeriode, "FinPeriode");
    lie(AllEcritures, "Allecritures");
    std::vector<std::string> lignes;
    // The same vector serves both lists, so Libelle has to take its items before the second load
    // changes it.
    Base->Fichiers().LoadFromFile(lignes, "MultiLigneIntitule.Txt");
    Libelle->SetItems(lignes);
    Base->Fichiers().LoadFromFile(lignes, "MultiLigneInfoCompl.Txt");
    Libre->SetItems(lignes);
    // The lambda lets the tracking ask whether Gere() is in an update. It refers to this
    // controller's Gere(), which is why DeConnect and the destructor call NeSuitPlus before the
    // controller goes.
    Suit(controleur_->Gere().TableMultiLigne(), [&gere = controleur_->Gere()] { return gere.IsOnUpdate(); });
    // The server's screen settings are optional: without them the step is skipped, and a failure
    // is reported while the connection goes on.
    if (auto* reglages = Base->BaseParametrageServeur()) {
        EcranParametrableWidget ecran(*this);
        try {
            reglages->InitEcran(ecran, "MultiLigne");
        } catch (const std::exception& e) {
            SignaleEchec("TMultiLigne.Connect", e);
        }
    }
    JvPageControl1->setCurrentIndex(0);
    // The lock callback uses editors such as Libre without a null test, so they must exist by now.
    // SetConnecter follows, so that an exception here leaves the screen marked as not connected.
    controleur_->Connect();
    SetConnecter(true);
    Rafraichit();
    FCadreGrille->setFocus();
}

// Creates the main page with its member editors still unbound; Connect binds them once both pages
// exist. The three fields of the Pointage box are local variables, so they are bound here.
QWidget* TMultiLigne::CreePageNormale()
{
    auto* page = new QWidget(JvPageControl1);
    page->setObjectName(QStringLiteral("TSNormal"));
    auto* grille = new QGridLayout(page);
    grille->setContentsMargins(6, 6, 6, 6);
    grille->setVerticalSpacing(4);
    Libelle = new DBComboTexte(page);
    Libelle->setObjectName(QStringLiteral("Libelle"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Libellé :"), page), 0, 0);
    grille->addWidget(Libelle, 0, 1, 1, 3);
    Libre = new DBComboTexte(page);
    Libre->setObjectName(QStringLiteral("Libre"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Saisie libre :"), page), 1, 0);
    grille->addWidget(Libre, 1, 1, 1, 3);
    NumeroPiece = new DBLineEdit(page);
    NumeroPiece->setObjectName(QStringLiteral("NumeroPiece"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("N° Pièce :"), page), 2, 0);
    grille->addWidget(NumeroPiece, 2, 1);
    NumeroFacture = new DBLineEdit(page);
    NumeroFacture->setObjectName(QStringLiteral("NumeroFacture"));
    // The number is display only; AppliqueVerrouillage also keeps the field disabled in either
    // lock state.
    NumeroFacture->setReadOnly(true);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Facture n° : "), page), 2, 2);
    grille->addWidget(NumeroFacture, 2, 3);
    DBDateEdit2 = new DBDateEdit(page);
    DBDateEdit2->setObjectName(QStringLiteral("DBDateEdit2"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Date opération :"), page), 3, 0);
    grille->addWidget(DBDateEdit2, 3, 1);
    JvDBDateEdit1 = new DBDateEdit(page);
    JvDBDateEdit1->setObjectName(QStringLiteral("JvDBDateEdit1"));
    JvDBDateEdit1->setToolTip(
        QStringLiteral("Dans le cas d'une facture (forunisseur ou client) date à laquelle le "
                       "réglement à eu lieu (facultatif)"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Date paiement :"), page), 3, 2);
    grille->addWidget(JvDBDateEdit1, 3, 3);
    InfoCompte = new DBLineEdit(page);
    InfoCompte->setObjectName(QStringLiteral("InfoCompte"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Info. bordereau"), page), 4, 0);
    grille->addWidget(InfoCompte, 4, 1, 1, 3);
    auto* etat = new QHBoxLayout;
    VerifierLabel = new TLabelClignotant(QStringLiteral("A vérifier"), page);
    VerifierLabel->setObjectName(QStringLiteral("VerifierLabel"));
    VerifierLabel->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    VerifierLabel->hide();
    FormeNatureDon = new QPushButton(QStringLiteral("Nature/forme du don"), page);
    FormeNatureDon->setObjectName(QStringLiteral("FormeNatureDon"));
    connect(FormeNatureDon, &QPushButton::clicked, this, [this] {
        Action("TMultiLigne.FormeNatureDonClick", [this] {
            auto* reglages = Base()->BaseParametrageServeur();
            if (reglages != nullptr) {
                // The controller receives the dialog as a function: it supplies the two values,
                // the dialog edits them by reference and its bool goes back to the controller.
                // Without server settings the click does nothing.
                controleur_->ModifieFormeNatureDon([reglages](int& forme, int& nature) {
                    return TNatureFormeDon::ChoisirFormeNatureDon(*reglages, forme, nature);
                });
            }
        });
    });
    etat->addWidget(VerifierLabel);
    etat->addStretch();
    etat->addWidget(FormeNatureDon);
    grille->addLayout(etat, 5, 0, 1, 4);
    auto* informations = new QGroupBox(QStringLiteral("Informations"), page);
    auto* dispositionInfo = new QHBoxLayout(informations);
    DescriptionLigneLabel = new QLabel(informations);
    DescriptionLigneLabel->setObjectName(QStringLiteral("DescriptionLigneLabel"));
    DescriptionLigneLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PanelInfo = new QLabel(informations);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->setAutoFillBackground(true);
    PanelInfo->setMargin(4);
    dispositionInfo->addWidget(DescriptionLigneLabel, 2);
    dispositionInfo->addWidget(PanelInfo, 1);
    grille->addWidget(informations, 6, 0, 1, 3);
    GBPointage = new TVortanGroupBox(page);
    GBPointage->setObjectName(QStringLiteral("GBPointage"));
    GBPointage->SetCaption(QStringLiteral("Pointage"));
    auto* pointage = new QGridLayout(GBPointage);
    auto* pointer = new DBCheckBox(GBPointage);
    pointer->setText(QStringLiteral("Pointée"));
    auto* releve = new DBLineEdit(GBPointage);
    auto* dateValeur = new DBDateEdit(GBPointage);
    auto& table = controleur_->Table();
    // The pairs are typed on DBLienChamp, the common base of the check box, line edit and date
    // edit, so that one loop can bind all three.
    for (auto [editeur, champ] : std::initializer_list<std::pair<DBLienChamp*, const char*>>{
             {pointer, "Pointer"}, {releve, "Releve"}, {dateValeur, "DateValeur"}}) {
        editeur->SetDataSource(&table);
        editeur->SetDataField(champ);
    }
    pointage->addWidget(pointer, 0, 0, 1, 2);
    pointage->addWidget(EtiquetteChamp(QStringLiteral("Relevé :"), GBPointage), 1, 0);
    pointage->addWidget(releve, 1, 1);
    pointage->addWidget(EtiquetteChamp(QStringLiteral("Date valeur :"), GBPointage), 2, 0);
    pointage->addWidget(dateValeur, 2, 1);
    // Disabling a group box disables its children, so these fields only display. They are not in
    // editeurs_, and unlocking an entry leaves them as they are.
    GBPointage->setEnabled(false);
    grille->addWidget(GBPointage, 6, 3);
    grille->setColumnStretch(1, 2);
    grille->setColumnStretch(3, 1);
    // The widgets that follow the lock. NumeroFacture and AllEcritures stay out because
    // AppliqueVerrouillage has a rule of its own for each. Assigning instead of appending means
    // that a second Connect keeps no pointers to earlier pages.
    editeurs_ = {Libelle, Libre, NumeroPiece, DBDateEdit2, JvDBDateEdit1, InfoCompte};
    return page;
}

QWidget* TMultiLigne::CreePageAvancee()
{
    auto* page = new QWidget(JvPageControl1);
    page->setObjectName(QStringLiteral("TabAvance"));
    auto* disposition = new QVBoxLayout(page);
    auto* groupe = new QGroupBox(QStringLiteral("Régul. inter exercice"), page);
    auto* grille = new QGridLayout(groupe);
    DebutPeriode = new DBDateEdit(groupe);
    DebutPeriode->setObjectName(QStringLiteral("DebutPeriode"));
    FinPeriode = new DBDateEdit(groupe);
    FinPeriode->setObjectName(QStringLiteral("FinPeriode"));
    DureeRegul = new QLabel(groupe);
    DureeRegul->setObjectName(QStringLiteral("DureeRegul"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Début periode :"), groupe), 0, 0);
    grille->addWidget(DebutPeriode, 0, 1);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Fin période :"), groupe), 1, 0);
    grille->addWidget(FinPeriode, 1, 1);
    grille->addWidget(DureeRegul, 0, 2, 2, 1);
    auto* boutons = new QHBoxLayout;
    for (const auto& [texte, bouton] :
         {std::pair{QStringLiteral("Trimestre Avant"), PeriodeRegul::TrimestreAvant},
          std::pair{QStringLiteral("Semestre"), PeriodeRegul::Semestre},
          std::pair{QStringLiteral("Annuel"), PeriodeRegul::Annuel},
          std::pair{QStringLiteral("Trimestre Aprés"), PeriodeRegul::TrimestreApres}}) {
        auto* b = new QPushButton(texte, groupe);
        // A plain copy for the lambda: `bouton` refers into the temporary list of this loop, which
        // is gone when the click comes, and standard C++ before C++20 does not allow a structured
        // binding to be captured.
        const PeriodeRegul choix = bouton;
        connect(b, &QPushButton::clicked, this, [this, choix] { Periode(choix); });
        boutons->addWidget(b);
        // The period buttons write into the entry, so they are locked together with the fields.
        editeurs_.push_back(b);
    }
    grille->addLayout(boutons, 2, 0, 1, 3);
    disposition->addWidget(groupe);
    AllEcritures = new DBCheckBox(page);
    AllEcritures->setObjectName(QStringLiteral("AllEcritures"));
    AllEcritures->setText(QStringLiteral("Générer toutes les écritures"));
    connect(AllEcritures, &DBCheckBox::Coche, this, [this] {
        // When the controller does not confirm the new tick, true is written to the field and not
        // to the widget, so that table and box stay in step.
        if (controleur_ && !controleur_->ConfirmeAllEcritures(AllEcritures->isChecked())) {
            controleur_->Table().SetFieldValue("Allecritures", Value(true));
        }
    });
    disposition->addWidget(AllEcritures);
    disposition->addStretch();
    // Puts the period back in order when one of its dates is left: that date stays and the other
    // moves one day past it. With a start of 15 March and an end of 10 March, leaving the start
    // sets the end to 16 March, while leaving the end sets the start to 9 March. Equal dates are
    // moved as well, since only an end later than the start passes the test.
    const auto aLaSortie = [this](DBDateEdit* quitte, bool debut) {
        connect(quitte, &QDateEdit::editingFinished, this, [this, debut] {
            auto& table = controleur_->Table();
            // editingFinished also comes when the focus leaves without any change, so nothing may
            // be written outside entry.
            if (!controleur_->EnSaisie()) {
                return;
            }
            const Value d = table.FieldValue("DebutPeriode");
            const Value f = table.FieldValue("FinPeriode");
            if (d.HoldsNoValue() || f.HoldsNoValue() || f.ToDateTime() > d.ToDateTime()) {
                return;
            }
            if (debut) {
                table.SetFieldValue("FinPeriode", Value(d.ToDateTime() + 1.0));
            } else {
                table.SetFieldValue("DebutPeriode", Value(f.ToDateTime() - 1.0));
            }
        });
    };
    editeurs_.push_back(DebutPeriode);
    editeurs_.push_back(FinPeriode);
    aLaSortie(DebutPeriode, true);
    aLaSortie(FinPeriode, false);
    return page;
}

// Derives both dates of the period from the operation date and overwrites what they held. Without
// an operation date, or outside entry, the button has no effect.
void TMultiLigne::Periode(PeriodeRegul Bouton)
{
    Action("TMultiLigne.BtPeriodeClick", [this, Bouton] {
        auto& table = controleur_->Table();
        const Value operation = table.FieldValue("DateOperation");
        if (operation.HoldsNoValue() || !controleur_->EnSaisie()) {
            return;
        }
        const auto [debut, fin] = ControleurMultiligne::Periode(operation.ToDateTime(), Bouton);
        table.SetFieldValue("DebutPeriode", Value(debut));
        table.SetFieldValue("FinPeriode", Value(fin));
    });
}

void TMultiLigne::DeConnect(bool Forcee)
{
    if (!Connecter() || !controleur_) {
        return;
    }
    // A base that is no longer valid makes the closing a forced one. Otherwise the controller may
    // refuse, and EAbort tells the caller that the screen stays open; this therefore comes before
    // any other step of the closing.
    if (!controleur_->DeConnect(Forcee || !Base()->Valide())) {
        throw foundation::EAbort();
    }
    // Losing this option must not prevent the closing, so a failure is only reported. On an
    // invalid base the write is not attempted.
    if (FCadreGrille && Base()->Valide()) {
        try {
            Base()->Fichiers().InfoConfig().SetBooleen("VoirComptaSupprime", FCadreGrille->ShowSupprime());
        } catch (const std::exception& e) {
            SignaleEchec("TMultiLigne.DeConnect", e);
        }
    }
    // controleur_ is not released here: it lives until the next Connect replaces it or the screen
    // is destroyed. Connecter(), not the pointer, tells whether the screen is open.
    NeSuitPlus();
    hide();
    SetConnecter(false);
}

// The inherited call comes first; either menu can still be null after it, so each block tests its
// own. The order of the calls is the order of the lines in the menu.
void TMultiLigne::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* edition = MenuEdition();
    auto* action = MenuAction();
    if (edition != nullptr) {
        for (QAction* a : {ActionEditer, ActionNouveau, ActionValider, ActionAnnuler, ActionSupprimer}) {
            CreateMenuFromAction(a, edition);
        }
        if (FCadreGrille && action != nullptr) {
            FCadreGrille->AddMenuEdition(*this, *edition);
        }
        CreateMenuFromAction(ActionDeverouiller, edition);
        AddDetailAction(QStringLiteral("Aller à la zone de saisie"), {}, edition, Libelle,
                        QStringLiteral("Ctrl+S"));
    }
    if (action != nullptr) {
        if (FCadreGrille) {
            FCadreGrille->AddMenuAction(*this, *action);
        }
        action->menuAction()->setVisible(true);
        CreateMenuFromAction(ActionCopierMultiligne, action);
        CreateMenuFromAction(ActionCollerMultiligne, action);
        AddSeparteur(action);
        CreateMenuFromAction(ActionExporterMultiligne, action);
        CreateMenuFromAction(ActionImporterMultiligne, action);
        AddSeparteur(action);
        CreateMenuFromAction(ActionChangerTypeML, action);
        CreateMenuFromAction(ActionChangerTypeFacture, action);
        AddSeparteur(action);
        CreateMenuFromAction(actUpdateANouveaux, action);
        AddSeparteur(action);
        CreateMenuFromAction(ActionAVerifier, action);
        CreateMenuFromAction(ActionValidationComptable, action);
        // Decided while the menu is being built, so it depends on the base connected at that
        // moment; without a base the forced generation is not offered.
        if (Base() != nullptr && Base()->IsMembreAssistance()) {
            AddSeparteur(action);
            CreateMenuFromAction(actGenerationForcee, action);
        }
    }
}

void TMultiLigne::Nouveau()
{
    Action("TMultiLigne.ActionNouveauExecute", [this] {
        // ChoixType, when set, replaces the dialog. Otherwise the controller's own ChoixType gets
        // a function that opens it, and a dialog left without a choice gives nullopt, so that the
        // zero value of `type` is not taken for an answer.
        const auto choix =
            ChoixType
                ? ChoixType
                : ControleurMultiligne::ChoixType(
                      [this](const std::string& libelle,
                             foundation::TMultiLigneTypeOption offerts) -> std::optional<TMultiLigneType> {
                          TMultiLigneType type{};
                          if (!TNouvelleMultiLigne::ChoisieMultiligne(*Base(), libelle, type, offerts,
                                                                      this)) {
                              return std::nullopt;
                          }
                          return type;
                      });
        const auto secteur = [this](const std::string& question) {
            return TDialogChoixSecteurForm::DemandeUnSecteur(&Base()->RestClient(),
                                                             Base()->ContexteUtilisateur(), question);
        };
        JvPageControl1->setCurrentIndex(0);
        if (FCadreGrille) {
            // Done before the insertion, because a filter still in place could hide the new row.
            FCadreGrille->DeFiltre();
        }
        controleur_->Nouveau(secteur, choix);
    });
    // Outside Action, so the label gets the focus once Action returns, whether or not an entry was
    // created.
    Libelle->setFocus();
}

void TMultiLigne::Valider()
{
    Action("TMultiLigne.ActionValiderExecute", [this] {
        // The guard holds the grid until the lambda ends, also when Valider throws. The optional
        // allows for a screen without a grid, where there is nothing to guard.
        std::optional<foundation::UpdateGuard<TCadreGrilleQuantumGrid>> miseAJour;
        if (FCadreGrille) {
            miseAJour.emplace(*FCadreGrille);
        }
        controleur_->Valider();
    });
}

void TMultiLigne::Supprimer()
{
    Action("TMultiLigne.ActionSupprimerExecute", [this] { controleur_->Supprimer(); });
}

void TMultiLigne::Restaurer()
{
    Action("TMultiLigne.ActionRestaurerExecute", [this] { controleur_->Restaurer(); });
}

void TMultiLigne::Deverouiller()
{
    Action("TMultiLigne.ActionDeverouillerExecute", [this] {
        // A refused unlocking leaves the focus where it was.
        if (controleur_->Deverouiller()) {
            Libelle->setFocus();
        }
    });
}

void TMultiLigne::Editer()
{
    Action("TMultiLigne.ActionEditerExecute", [this] {
        // Asked again here because the enabled flag of the action dates from the last Rafraichit.
        if (controleur_->Actions().Editer) {
            controleur_->OnNouvelleEntree(controleur_->Gere().Numero());
        }
    });
}

// Generates the entries that carry balances forward into the current year. Rights, previous year
// and sector are checked before the question, so nothing is created until they hold. The result is
// true only when GenereMultiligne succeeds; a refusal or a cancelled question gives false.
bool TMultiLigne::MetAJourANouveaux()
{
    auto& base = *Base();
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              "TMultiLigne.actUpdateANouveauxExecute")) {
        return false;
    }
    auto& contexte = base.ContexteComptable();
    if (!contexte.ExisteExerciceNMoins1(base.RestClient())) {
        Informe(ControleurMultiligne::kRefusPremierExercice);
        return false;
    }
    // Only sector 1 is accepted: with sector 2 current, the message appears and nothing is
    // generated.
    if (base.SecteurCourant() != 1) {
        Informe(ControleurMultiligne::kRefusSecteur);
        return false;
    }
    const Answer creer = foundation::Interaction().MessageDialog(
        {"Si des comptes manquent sur le plan " + std::to_string(base.AnneeExercice()) +
             ", voulez-vous que ArDeLa les créer automatiquement ?\r(si non, il vous sera demandé de les "
             "ré-affecter manuellement)",
         foundation::DialogType::Confirmation, foundation::kButtonsYesNoCancel});
    // Yes and No both go on; Cancel stops here. Yes leaves OnInvalideCompte unset, while No
    // installs the handler below.
    if (creer != Answer::Yes && creer != Answer::No) {
        return false;
    }
    session::TSignatureServiceArDeLa signataire(base.Services());
    accounting::TGestionANouveaux aNouveaux(base.RestClient(), base.RestBaseParametrage(), contexte,
                                            signataire);
    if (creer == Answer::No) {
        // Asks for a replacement from the official chart, listed by number. Nouveau is both the
        // output of the dialog and the reply to the generator, so a cancelled choice empties it
        // and leaves no half-chosen account. The captured base outlives aNouveaux, which is local.
        aNouveaux.OnInvalideCompte = [&base](accounting::TGestionANouveaux&, const std::string& Compte,
                                             std::string& Nouveau) {
            Informe("Le compte " + Compte +
                    " n'a pas été trouvé dans votre exercice, merci d'indiquer un compte de remplacement.");
            auto& plan = base.ContexteComptable();
            const auto comptes = data::CreateView(
                base.Connection(), "SELECT numero, intitule FROM " +
                                       data::TSQLRecord::SQLTableNameOf(*plan.PlanComptableOfficiel()) +
                                       " WHERE " + plan.GetPlanComptableOfficielWhere(true) +
                                       " ORDER BY numero");
            std::string intitule;
            if (!accounting::ChoisiUnCompte(base, *comptes, intitule, Nouveau)) {
                Nouveau.clear();
            }
        };
    }
    // Has the service generate the entry of the given number. The text, such as "la multiligne
    // 42", names that entry if GenereOuSignale has to report a failure.
    aNouveaux.OnGenere = [&base](session::TID numero) {
        accounting::GenereOuSignale(base, "la multiligne " + std::to_string(numero),
                                    [&] { base.Services().GenereMultiligne(numero, false); });
    };
    if (!aNouveaux.GenereMultiligne(false)) {
        return false;
    }
    // The entries were made by aNouveaux and not through Gere(), so the screen's data is read
    // again before success is announced.
    controleur_->Gere().Refresh();
    Informe(ControleurMultiligne::kANouveauxFaits);
    return true;
}

// Gives the ids that Copier and Exporter work on. The rows selected in the grid come first; with
// none selected, the current entry stands in, so entry 42 alone gives {42}. With no current entry
// either, the list is empty.
std::vector<session::TID> TMultiLigne::Selection() const
{
    std::vector<session::TID> ids;
    for (const auto& id : FCadreGrille->GetSelectedId()) {
        ids.push_back(id.ToInt64Or(0));
    }
    if (ids.empty() && controleur_->Courant()) {
        ids.push_back(controleur_->Gere().Numero());
    }
    return ids;
}

void TMultiLigne::Copier()
{
    Action("TMultiLigne.ActionCopierMultiligneExecute",
           [this] { CopyToClipboard(ClipboardEx(), *Base(), Selection()); });
}

void TMultiLigne::Exporter()
{
    Action("TMultiLigne.ActionExporterMultiligneExecute", [this] {
        foundation::TArDeLaBinFile fichier;
        // The entries are packed before the export form is called, so a failure in reading them
        // comes up first. A false answer from the form ends without a message.
        accounting::SaveToBinFile(*Base(), Selection(), fichier);
        if (TImportExportABFForm::ExportArDeLaBF(fichier)) {
            Informe("Exportation réussi");
        }
    });
}

void TMultiLigne::OuvrirPiece()
{
    Action("TMultiLigne.actionOuvrirPieceExecute", [this] { OuvreFichierLocal(controleur_->OuvrePiece()); });
}

void TMultiLigne::Importer()
{
    Action("TMultiLigne.ActionImporterMultiligneExecute", [this] {
        foundation::TArDeLaBinFile fichier;
        bool importe = false;
        try {
            // A false answer here ends without a message. From this point on, a failed load and a
            // damaged file both leave `importe` false and share one error box.
            if (!TImportExportABFForm::ImportArDeLaBF(fichier,
                                                      {foundation::TArDeLaBinFileDataType::abfMultiligne})) {
                return;
            }
            importe = Insere([&] {
                // Lives only for the load, so the waiting window is gone before the error box or
                // the refresh below.
                const TPatienceAuto patience(QStringLiteral("Import de multi-ligne(s) en cours..."), this);
                return accounting::LoadFromBinFile(controleur_->Gere(), *Base(), &fichier);
            });
        } catch (const foundation::EVortanBinFileException&) {
            // a file damaged beyond its header: the same refusal as a file of no entries
            importe = false;
        }
        if (!importe) {
            foundation::Interaction().MessageDialog(
                {"Les informations du fichier importé ne sont pas valides.", foundation::DialogType::Error,
                 foundation::kButtonsOk});
            return;
        }
        // Refresh precedes Last: the imported entries have to be in the table before the last row
        // can be one of them.
        controleur_->Table().Refresh();
        controleur_->Last();
    });
}

void TMultiLigne::Coller()
{
    Action("TMultiLigne.ActionCollerMultiligneExecute", [this] {
        const bool colle = Insere([this] {
            // Caught inside the insertion, so that Insere sees a plain false. An EAbort still
            // reaches Insere and counts as a paste that worked.
            try {
                return PasteFromClipboard(ClipboardEx(), controleur_->Gere(), *Base());
            } catch (const foundation::EVortanBinFileException&) {
                // bytes that are no list of entries: the same refusal as an empty clipboard
                return false;
            }
        });
        if (!colle) {
            foundation::Interaction().MessageDialog({"Les informations du presses-papier ne sont pas valide.",
                                                     foundation::DialogType::Error, foundation::kButtonsOk});
            return;
        }
        controleur_->Table().Refresh();
        controleur_->Last();
    });
}

// Grid and editors work in opposition. Locked is browsing: the grid is enabled and the fields are
// not. Unlocked is entry: the grid is disabled, so the person cannot pick another row there while
// typing. The controller calls this through OnVerrouillage, and Rafraichit does so outside entry.
void TMultiLigne::AppliqueVerrouillage(bool Verrouille)
{
    for (QWidget* w : editeurs_) {
        w->setEnabled(!Verrouille);
    }
    if (FCadreGrille) {
        FCadreGrille->setEnabled(Verrouille);
    }
    // a payment date or free information goes on a saved draft without unlocking its header
    const bool surBrouillon = Verrouille && controleur_ && Base()->ContexteUtilisateur().EditerCompta() &&
                              controleur_->Courant() && controleur_->Gere().IsModifiable();
    // Both widgets are in editeurs_ as well, so their rule must come after the loop to override
    // it. For a locked, modifiable entry and a person with the right to edit, the loop disables
    // them and these lines enable them again.
    Libre->setEnabled(!Verrouille || surBrouillon);
    JvDBDateEdit1->setEnabled(!Verrouille || surBrouillon);
    // Being unlocked is not enough: the type of the entry has to allow the change too.
    AllEcritures->setEnabled(!Verrouille && controleur_ &&
                             ControleurMultiligne::AllEcrituresModifiable(controleur_->Gere().Typer()));
    NumeroFacture->setEnabled(false);
}

void TMultiLigne::Rafraichit()
{
    // rafraichit_ stops nested runs, as a signal raised by the updates below may lead back here.
    // The ScopeGuard clears it on every way out, exceptions included; otherwise one failure would
    // block later refreshes.
    if (!controleur_ || rafraichit_) {
        return;
    }
    rafraichit_ = true;
    const foundation::ScopeGuard fin([this] { rafraichit_ = false; });
    auto& c = *controleur_;
    auto& gere = c.Gere();
    const auto actions = c.Actions();
    ActionNouveau->setEnabled(actions.Nouveau);
    ActionValider->setEnabled(actions.Valider);
    ActionAnnuler->setEnabled(actions.Valider);
    // Stays enabled during entry even when Effacer is false, because Supprimer() also serves to
    // cancel.
    ActionSupprimer->setEnabled(actions.Effacer || c.EnSaisie());
    ActionRestaurer->setEnabled(actions.Restaurer);
    ActionDeverouiller->setEnabled(actions.Deverouiller);
    ActionEditer->setEnabled(actions.Editer);
    ActionValidationComptable->setEnabled(actions.ValidationComptable);
    ActionAVerifier->setEnabled(actions.AVerifier);
    ActionAVerifier->setText(ToQString(c.CaptionAVerifier()));
    ActionChangerTypeML->setEnabled(gere.CanConvert2DebitCredit());
    ActionChangerTypeFacture->setEnabled(gere.CanConvert2Facture());
    ActionCopierMultiligne->setEnabled(actions.Copier && !c.EnSaisie());
    // The clipboard is examined at this moment, so content copied later counts from the next
    // refresh.
    ActionCollerMultiligne->setEnabled(actions.Importer && !c.EnSaisie() &&
                                       CanPasteFromClipboard(ClipboardEx()));
    ActionExporterMultiligne->setEnabled(actions.Copier && !c.EnSaisie());
    ActionImporterMultiligne->setEnabled(actions.Importer && !c.EnSaisie());
    actGenerationForcee->setEnabled(c.Courant() && !c.EnSaisie());
    actUpdateANouveaux->setEnabled(!c.EnSaisie());
    const bool restaurer = c.BoutonRestaurer();
    cxButton1->setText(restaurer ? QStringLiteral("Restaurer") : QStringLiteral("Effacer"));
    // The "Effacer" case borrows the state of ActionSupprimer, set above, and so includes the
    // entry case.
    cxButton1->setEnabled(restaurer ? actions.Restaurer : ActionSupprimer->isEnabled());
    BNouveau->setEnabled(actions.Nouveau);
    BValider->setEnabled(actions.Valider);
    BAnnuler->setEnabled(actions.Valider);
    BDeverouiller->setEnabled(actions.Deverouiller);
    BEditer->setEnabled(actions.Editer);
    FormeNatureDon->setEnabled(actions.Deverouiller);
    QPalette palette = PanelInfo->palette();
    // The local variable hides the method, hence this->palette(): it gives the screen's normal
    // background back once the entry balances. The colour shows because CreePageNormale turned on
    // autoFillBackground.
    palette.setColor(QPalette::Window,
                     c.Desequilibre() ? QColor(Qt::red) : this->palette().color(QPalette::Window));
    PanelInfo->setPalette(palette);
    PanelInfo->setText(ToQString(c.TexteInformations()));
    const bool surEntree = !c.Table().IsEmpty() && !c.EnInsertion();
    if (surEntree) {
        // Must run before the name is read below, so that the button for opening the document
        // reflects the current row.
        gere.MAJNomPieceComptableCourante();
    }
    const bool piece = surEntree && !c.EnSaisie() && !gere.NomPieceComptableCourante().empty();
    actionOuvrirPiece->setEnabled(piece);
    BOuvrir->setEnabled(piece);
    const bool verifier = c.AVerifierAffiche();
    VerifierLabel->setVisible(verifier);
    VerifierLabel->SetClignote(verifier);
    // Only the carriage returns go: "a\r\nb" becomes "a\nb" and keeps its line break.
    DescriptionLigneLabel->setText(ToQString(c.TexteDescription()).replace(QLatin1Char('\r'), QString()));
    DureeRegul->setText(ToQString(ControleurMultiligne::TexteDuree(c.Table().FieldValue("DebutPeriode"),
                                                                   c.Table().FieldValue("FinPeriode"))));
    // During entry the lock is left to the controller's OnVerrouillage.
    if (!c.EnSaisie()) {
        AppliqueVerrouillage(c.Verrouille());
    }
    RafraichitAudit();
}

void TMultiLigne::RafraichitAudit()
{
    // The audit lists are loaded only while their tab is in front. A tab change calls Rafraichit,
    // which ends here, so a page skipped while hidden is filled when it is shown.
    if (!controleur_ || audit_ == nullptr || JvPageControl1->currentWidget() != pageAudit_) {
        return;
    }
    auto& c = *controleur_;
    // Without a current entry the number passed is 0.
    audit_->Rafraichit(
        {c.Courant() ? c.Gere().Numero() : 0, c.FiltreEcritures(), c.MessagesVisibles(), c.FiltreMessages()});
}

void RegisterMultiLigne(FabriqueCadres& fabrique)
{
    // Registers the maker under number 10. What it returns has actions and buttons only, and
    // Connect has to follow before it can show entries.
    fabrique.Enregistre(10, [](QWidget* owner) { return std::make_unique<TMultiLigne>(owner); });
}

} // namespace ardela::ui
