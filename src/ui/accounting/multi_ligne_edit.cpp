/*
 * Builds and drives the entry screen for the lines of one multi-line entry. The constructor makes
 * only the actions and the button bar; Connect creates the controller, builds the grid and the
 * tabbed pages around its table, then opens the entry. User actions go through Action to the
 * controller, which answers through two callbacks: one locks or unlocks the editors, the other
 * posts a message so that the list moves later. Rafraichit then copies the controller's state back
 * to actions, buttons, labels and totals. DeConnect may refuse to close by throwing, so Connect
 * can be stopped at its very first step.
 */
#include "ui/accounting/multi_ligne_edit.h"

#include "accounting/saisie/champs_saisie.h"
#include "accounting/saisie/gestion_saisie_dm.h"
#include "accounting/saisie/mode_saisie_montant.h"
#include "data/connection/qd_query.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/dialogue_param_tva.h"
#include "ui/accounting/menu_comptes.h"
#include "ui/accounting/pages_audit.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/ecran_parametrable.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"
#include "ui/widgets/db_currency_calc_edit.h"
#include "ui/widgets/label_clignotant.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using accounting::BoutonTVA;
using accounting::ControleurMultiligneEdit;
using accounting::Texte;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::Value;

// The screen's own request to move its list once the current handler is done.
constexpr int kMsgMouvement = kMsgVoirSaisie;

// A typed amount or rate; an empty or unreadable field reads as zero.
Money Lit(const QLineEdit& champ)
{
    // The zero fallback has an effect in both callers: in the converter an unreadable field counts
    // as the one to calculate, and in GenereTVA an unreadable rate reaches the controller as 0.
    // Spaces around the number are trimmed first, so " 20 " reads as 20.
    return Money::TryParse(champ.text().trimmed().toStdString()).value_or(Money());
}

QString Ecrit(Money valeur)
{
    // The pattern allows two decimals at most and does not pad with zeros, so a rate of 20 goes
    // back into its field as 20 and not as 20,00.
    return ToQString(foundation::FormatFloat("0.##", valeur.ToDouble(), foundation::FrenchFormatSettings()));
}

} // namespace

// The actions must exist before the buttons, because Bouton and BoutonEffacer receive them as
// arguments. Nothing that depends on the entry is built here: the grid, the pages and the
// counterpart panel wait for Connect, since their form depends on the kind of entry.
TMultiLigneEdit::TMultiLigneEdit(QWidget* owner) : TCadreSaisie(owner, "TMultiLigneEdit", kMsgMouvement)
{
    setObjectName(QStringLiteral("MultiLigneEdit"));
    CreeActions();
    BNouveau = Bouton(QStringLiteral("Nouveau"), ActionNouveau);
    BValider = Bouton(QStringLiteral("Valider"), ActionValider);
    BAnnuler = Bouton(QStringLiteral("Annuler"), ActionAnnuler);
    // One button serves two actions. Rafraichit changes its caption between Effacer and Restaurer
    // and computes its enabled state apart from the two actions.
    cxButton1 = BoutonEffacer(ActionSupprimer, ActionRestaurer);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    BDeverouiller = Bouton(QStringLiteral("Dévérouiller"), ActionDeverouiller);
    FinBoutonsGauche();
    BQuitter = Bouton(QStringLiteral("QUITTER"), ActionQuitter);
    BoutonAide();
}

// Repeats two steps of DeConnect, since the screen can be destroyed while still connected. The
// menus were built on modules obtained through the controller, so they go before it.
TMultiLigneEdit::~TMultiLigneEdit()
{
    NeSuitPlus();
    menus_.clear();
}

// Creates the screen's own actions and wires them. ActionValider and ActionAnnuler are not created
// here, only connected, so they must already exist when this runs.
void TMultiLigneEdit::CreeActions()
{
    const auto cree = [this](const QString& caption, const QString& raccourci) {
        return CreeAction(caption, {}, raccourci);
    };
    ActionNouveau = cree(QStringLiteral("Nouveau"), QStringLiteral("Ctrl+N"));
    ActionSupprimer = cree(QStringLiteral("Effacer"), {});
    ActionRestaurer = cree(QStringLiteral("Restaurer"), {});
    ActionDeverouiller = cree(QStringLiteral("Dévérouiller"), QStringLiteral("Ctrl+D"));
    ActionQuitter = cree(QStringLiteral("QUITTER"), {});
    ActionAVerifier = cree(QStringLiteral("Marquer la saisie comme devant être vérifiée"), {});
    ActionValidationComptable = cree(QStringLiteral("Bloquer les modifications (Validation comptable)"), {});
    ActionInverserSensLigneCourante =
        cree(QStringLiteral("Inverser le sens (débit <-> crédit) de la ligne courante"), {});
    ActionInverserSensTouteLigne = cree(
        QStringLiteral("Inverser les sens (débit <-> crédit) de toute les lignes de la multi-lignes"), {});
    actionParametreTVA = cree(QStringLiteral("Paramétrage des comptes"), {});
    actChangeSecteurLigneCourante = cree(QStringLiteral("Change de secteur l'écriture courante"), {});
    connect(actChangeSecteurLigneCourante, &QAction::triggered, this, [this] {
        Action("TMultiLigneEdit.actChangeSecteurLigneCouranteExecute", [this] {
            // The controller receives the sector dialog as a callback, so it decides if and when
            // to put the question and needs no knowledge of the user interface.
            controleur_->ChangeSecteurLigneCourante([this](const std::string& question) {
                return TDialogChoixSecteurForm::DemandeUnSecteur(&Base()->RestClient(),
                                                                 Base()->ContexteUtilisateur(), question);
            });
        });
    });
    connect(ActionNouveau, &QAction::triggered, this, [this] { Nouveau(); });
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    // Annuler and Effacer both end in Supprimer(), which passes the controller no sign of which
    // one was used; the controller has only its own state to tell them apart.
    connect(ActionAnnuler, &QAction::triggered, this, [this] { Supprimer(); });
    connect(ActionSupprimer, &QAction::triggered, this, [this] { Supprimer(); });
    connect(ActionRestaurer, &QAction::triggered, this, [this] { Restaurer(); });
    connect(ActionDeverouiller, &QAction::triggered, this, [this] { Deverouiller(); });
    connect(ActionQuitter, &QAction::triggered, this, [this] { Quitter(); });
    connect(ActionAVerifier, &QAction::triggered, this, [this] {
        Action("TMultiLigneEdit.ActionAVerifierExecute", [this] { controleur_->AVerifier(); });
    });
    connect(ActionValidationComptable, &QAction::triggered, this, [this] {
        Action("TMultiLigneEdit.ActionValidationComptableExecute",
               [this] { controleur_->ValidationComptable(); });
    });
    connect(ActionInverserSensLigneCourante, &QAction::triggered, this, [this] {
        Action("TMultiLigneEdit.ActionInverserSensLigneCouranteExecute",
               [this] { controleur_->InverseLigneCourante(); });
    });
    connect(ActionInverserSensTouteLigne, &QAction::triggered, this, [this] {
        Action("TMultiLigneEdit.ActionInverserSensTouteLigneExecute", [this] {
            // The grid's filter is dropped only when the controller reports that the lines were
            // inverted; otherwise the user keeps the current view.
            if (controleur_->InverseToutesLignes() && FCadreGrille) {
                FCadreGrille->DeFiltre();
            }
        });
    });
    connect(actionParametreTVA, &QAction::triggered, this, [this] {
        Action("TMultiLigneEdit.actionParametreTVAExecute", [this] {
            TDialogueParamTVA::Execute(*Base(), this);
            // The captions of the VAT buttons come from the controller and Rafraichit does not
            // renew them, so they are read again here, whatever the outcome of the dialog.
            RafraichitTVA();
        });
    });
}

// Opens the screen on an entry. The order matters: the controller comes first because the pages
// take their tables from it, the widgets come next, then the data bindings and the server's screen
// settings, and only then is the entry opened with controleur_->Connect. Rafraichit comes near the
// end, once all the widgets it touches exist.
void TMultiLigneEdit::Connect(session::IBaseComptable* Base,
                              const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        // The close is not forced, so the controller may refuse it. DeConnect then throws EAbort,
        // and this call stops before it has replaced anything.
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    // Both arguments are optional: an absent or unreadable number becomes 0. With a single
    // argument of 42, multiligne is 42 and saisie is 0.
    const session::TID multiligne = InfoComplementaire.size() > 0 ? InfoComplementaire[0].ToInt64Or(0) : 0;
    const session::TID saisie = InfoComplementaire.size() > 1 ? InfoComplementaire[1].ToInt64Or(0) : 0;
    controleur_ = std::make_unique<ControleurMultiligneEdit>(*Base, multiligne, saisie);
    // AppliqueVerrouillage uses Libre, GBTVA and TabControl1 without testing them for null, so the
    // controller must not call this before the pages are built further down.
    controleur_->OnVerrouillage = [this](bool verrouille) { AppliqueVerrouillage(verrouille); };
    controleur_->OnMouvement = [this] {
        // The post returns at once and the move takes place when the event loop runs again. Qt
        // takes ownership of the event and discards it if the screen is destroyed first.
        QCoreApplication::postEvent(this, new MessageEcran(kMsgMouvement, 0, 0));
    };
    // These references point into the current controller and serve only during this call. The
    // handlers that outlive it go through controleur_ instead, because another Connect replaces
    // the controller.
    auto& gere = controleur_->Gere();
    auto& table = controleur_->Table();
    const auto type = controleur_->Type();
    // This choice shapes the whole screen: the counterpart panel and the debit/credit tabs exclude
    // each other, and Label5 takes its text from the kind of entry in one case and from the
    // selected tab in the other.
    const bool avecContrePartie = ControleurMultiligneEdit::AvecContrePartie(type);

    auto* disposition = new QVBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(4, 4, 4, 4);
    PanelContrepartie = new QWidget(PanelCadreGrille);
    PanelContrepartie->setObjectName(QStringLiteral("PanelContrepartie"));
    auto* contrePartie = new QGridLayout(PanelContrepartie);
    LabelContrepartie = new QLabel(PanelContrepartie);
    // The last text also serves every kind not named here; for a kind without a counterpart it
    // stays unseen, because the whole panel is hidden below.
    LabelContrepartie->setText(
        type == TMultiLigneType::MultiLigneDepense
            ? QStringLiteral("Entrez ici le compte de trésorerie sur lequel sera prélevée votre dépense")
        : type == TMultiLigneType::MultiLigneFacture || type == TMultiLigneType::MultiLigneDevis
            ? QStringLiteral("Entrez ici le compte de tiers de votre client")
            : QStringLiteral("Entrez ici le compte de trésorerie sur lequel sera versée votre recette"));
    contrePartie->addWidget(LabelContrepartie, 0, 0, 1, 2);
    contrePartie->addWidget(
        new QLabel(QStringLiteral("(il s'agit du même compte pour toutes les lignes décrites ci-dessous)"),
                   PanelContrepartie),
        1, 0, 1, 2);
    // The combo needs both tables. If one is missing, ContrePartie stays null, which is why the
    // other methods test it before use.
    if (auto* bis = gere.TableSaisieBis(); bis != nullptr && gere.TableTresorerie() != nullptr) {
        ContrePartie = new TComboCompte(*bis, "CodeArticle", *gere.TableTresorerie(), "Numero", "Intitule",
                                        PanelContrepartie);
        ContrePartie->setObjectName(QStringLiteral("ContrePartie"));
        ContrePartie->setMinimumContentsLength(30);
        contrePartie->addWidget(ContrePartie, 2, 0, 1, 2);
        // Qt emits activated only for a choice made by the user, so filling or redrawing the combo
        // from code does not start a change of counterpart.
        connect(ContrePartie, &QComboBox::activated, this, [this] {
            // The account is read before the Cancel below, which may bring the bound combo back to
            // its former value.
            const std::string compte = ContrePartie->currentData().toString().toStdString();
            Action("TMultiLigneEdit.ContrePartieExit", [this, compte] {
                // A pending edit on the second dataset is dropped first: the change of counterpart
                // is made by the controller, not by posting this dataset.
                if (auto* b = controleur_->Gere().TableSaisieBis();
                    b != nullptr && b->State() != data::TDataSetState::dsBrowse) {
                    b->Cancel();
                }
                const std::string libre = Libre != nullptr
                                              ? Texte(controleur_->Multiligne().TableMultiLigne(), "Libre")
                                              : std::string();
                controleur_->ChangeContrePartie(compte, libre);
            });
            // Runs after the action, so that the combo shows what the controller kept and not
            // merely what was clicked.
            ContrePartie->Redessine();
        });
    }
    PanelContrepartie->setVisible(avecContrePartie);
    disposition->addWidget(PanelContrepartie);

    TabControl1 = new QTabBar(PanelCadreGrille);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The tab index is passed as it is to ChoisitOnglet and compared with nothing else, so the
    // order is a contract with the controller: 0 is debit, 1 is credit. Onglet() gives an index in
    // the same order.
    TabControl1->addTab(QStringLiteral("Débit / Dépense"));
    TabControl1->addTab(QStringLiteral("Crédit / Recette"));
    TabControl1->setVisible(!avecContrePartie);
    disposition->addWidget(TabControl1);

    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(Base, PanelCadreGrille);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcCompta);
    FCadreGrille->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    FCadreGrille->AddLookupField("Adherent", gere.GetAdherentLookup());
    FCadreGrille->Connect("Saisie", &table, "CadreMultiLigneEdit", false);
    // The preference is read here and written back by DeConnect, so the choice to show deleted
    // lines carries over to the next opening.
    FCadreGrille->SetShowSupprime(Base->Fichiers().InfoConfig().Booleen("VoirComptaSupprime"));
    // Without the right to edit the accounts, a double click on a line is not connected at all.
    if (Base->ContexteUtilisateur().EditerCompta()) {
        connect(FCadreGrille->DBView(), &QAbstractItemView::doubleClicked, ActionDeverouiller,
                [this] { ActionDeverouiller->trigger(); });
    }
    disposition->addWidget(FCadreGrille.get(), 1);

    PageControlUnePage = new QTabWidget(PanelCadreGrille);
    PageControlUnePage->setObjectName(QStringLiteral("PageControlUnePage"));
    PageControlUnePage->addTab(CreePageNormale(), QStringLiteral("Normale"));
    PageControlUnePage->addTab(CreePageAvancee(), QStringLiteral("Avancée"));
    PageControlUnePage->addTab(CreePageOutils(), QStringLiteral("Outils"));
    pageAudit_ = new QWidget(PageControlUnePage);
    pageAudit_->setObjectName(QStringLiteral("TsAudit"));
    auto* dispositionAudit = new QVBoxLayout(pageAudit_);
    audit_ = new PagesAudit(*Base, "saisie", false, pageAudit_);
    dispositionAudit->addWidget(audit_->Onglets());
    PageControlUnePage->addTab(pageAudit_, QStringLiteral("Audit"));
    // Both levels of tabs trigger the same refresh: the audit content depends on the outer page
    // being shown and on the inner tab chosen.
    connect(PageControlUnePage, &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    connect(audit_->Onglets(), &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    disposition->addWidget(PageControlUnePage);

    // A generic lambda, because the editors are of different classes that offer the same two
    // setters. All of them are bound to the controller's table and therefore follow its current
    // line.
    const auto lie = [&](auto* editeur, const char* champ) {
        editeur->SetDataSource(&table);
        editeur->SetDataField(champ);
    };
    lie(Libelle, "Libelle");
    lie(Libre, "Libre");
    lie(MontantEuro, "Montant");
    MontantEuro->SetDisplayFormat(accounting::TModeSaisieMontant::kFormatAffichage);
    lie(InfoCompte, "InfoCompte");
    std::vector<std::string> lignes;
    Base->Fichiers().LoadFromFile(lignes, "MultiLigneEditIntitule.Txt");
    Libelle->SetItems(lignes);
    Base->Fichiers().LoadFromFile(lignes, "MultiLigneEditInfoCompl.Txt");
    Libre->SetItems(lignes);
    // CodeArticleOff and ContrePartie may be null here if their tables were missing; the other
    // null arguments are components this screen does not have. The popup modules requested just
    // below are looked up by combo, so this call comes first.
    gere.InitComposantCommun(CodeArticleOff, nullptr, ContrePartie, nullptr, nullptr, nullptr, true);
    for (TComboCompte* combo : {CodeArticleOff, ContrePartie}) {
        if (auto* module = combo != nullptr ? gere.PopupMenu(combo) : nullptr) {
            menus_.push_back(std::make_unique<TMenuComptes>(*module, combo));
            module->UpdateDataSet();
        }
    }
    // Without an amount mode, the editor keeps its own default for typing the decimal separator.
    if (auto* mode = gere.ModeMontant()) {
        MontantEuro->SetSaisieVirgule(mode->AvecVirgule());
    }
    connect(TabControl1, &QTabBar::currentChanged, this, [this](int onglet) {
        Action("TMultiLigneEdit.TabControl1Change", [this, onglet] {
            controleur_->ChoisitOnglet(onglet);
            // The label is taken from Onglet() and not from the index clicked, so it follows the
            // controller even if the controller did not accept the tab.
            Label5->setText(TabControl1->tabText(controleur_->Onglet()));
        });
    });
    Suit(table);
    if (auto* reglages = Base->BaseParametrageServeur()) {
        EcranParametrableWidget ecran(*this);
        // The screen settings are optional: a failure is reported and the opening goes on with the
        // layout as built.
        try {
            reglages->InitEcran(ecran, "MultiLigneEdit");
        } catch (const std::exception& e) {
            SignaleEchec("TMultiLigneEdit.Connect", e);
        }
    }
    controleur_->Connect(saisie);
    if (!avecContrePartie) {
        // Placing the tab would otherwise emit currentChanged and send the controller's own choice
        // back to it through ChoisitOnglet as if the user had clicked. The label must then be set
        // by hand, since the handler that normally does it is silenced.
        const QSignalBlocker silence(TabControl1);
        TabControl1->setCurrentIndex(controleur_->Onglet());
        Label5->setText(TabControl1->tabText(controleur_->Onglet()));
    } else {
        Label5->setText(type == TMultiLigneType::MultiLigneDepense ? QStringLiteral("Débit")
                                                                   : QStringLiteral("Crédit"));
    }
    PageControlUnePage->setCurrentIndex(0);
    RafraichitTVA();
    SetConnecter(true);
    Rafraichit();
    FCadreGrille->setFocus();
}

// Builds the page with the editors of the current line on the left and the totals on the right.
// Label5 starts as "?" until Connect knows the side, debit or credit. The controller must exist,
// because the account combo takes its list and its table from it.
QWidget* TMultiLigneEdit::CreePageNormale()
{
    auto& gere = controleur_->Gere();
    auto* page = new QWidget(PageControlUnePage);
    page->setObjectName(QStringLiteral("TSNormal"));
    auto* grille = new QGridLayout(page);
    grille->setContentsMargins(6, 6, 6, 6);
    grille->setVerticalSpacing(4);
    Libelle = new DBComboTexte(page);
    Libelle->setObjectName(QStringLiteral("Libelle"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Libellé :"), page), 0, 0);
    grille->addWidget(Libelle, 0, 1, 1, 2);
    Libre = new DBComboTexte(page);
    Libre->setObjectName(QStringLiteral("Libre"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Saisie libre :"), page), 1, 0);
    grille->addWidget(Libre, 1, 1, 1, 2);
    Label5 = new QLabel(QStringLiteral("?"), page);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grille->addWidget(Label5, 2, 0);
    auto* poste = new QVBoxLayout;
    poste->addWidget(new QLabel(QStringLiteral("Poste (affectation sur plan comptable officiel) :"), page));
    // If there is no list of accounts, the caption stays on the page without a combo and
    // CodeArticleOff stays null.
    if (auto* liste = gere.TablePosteOff()) {
        CodeArticleOff =
            new TComboCompte(controleur_->Table(), "CodeArticle", *liste, "Numero", "Intitule", page);
        CodeArticleOff->setObjectName(QStringLiteral("CodeArticleOff"));
        CodeArticleOff->setMinimumContentsLength(24);
        poste->addWidget(CodeArticleOff);
    }
    grille->addLayout(poste, 2, 1, 1, 2);
    MontantEuro = new TDBCurrencyCalcEdit(page);
    MontantEuro->setObjectName(QStringLiteral("MontantEuro"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Montant en Euro :"), page), 3, 0);
    grille->addWidget(MontantEuro, 3, 1);
    InfoCompte = new DBLineEdit(page);
    InfoCompte->setObjectName(QStringLiteral("InfoCompte"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("Information bordereau"), page), 4, 0);
    grille->addWidget(InfoCompte, 4, 1, 1, 2);
    auto* etat = new QHBoxLayout;
    StatusLigne = new QLabel(page);
    StatusLigne->setObjectName(QStringLiteral("StatusLigne"));
    Secteur = new QLabel(page);
    Secteur->setObjectName(QStringLiteral("Secteur"));
    VerifierLabel = new TLabelClignotant(QStringLiteral("A vérifier"), page);
    VerifierLabel->setObjectName(QStringLiteral("VerifierLabel"));
    VerifierLabel->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    VerifierLabel->hide();
    etat->addWidget(StatusLigne);
    etat->addSpacing(12);
    etat->addWidget(Secteur);
    etat->addSpacing(12);
    etat->addWidget(VerifierLabel);
    etat->addStretch();
    grille->addLayout(etat, 5, 0, 1, 3);
    GroupBox2 = new QGroupBox(QStringLiteral("Totaux :"), page);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // Without this, the group box would not paint the Window colour that RafraichitTotaux changes,
    // and the red warning would not show.
    GroupBox2->setAutoFillBackground(true);
    auto* totaux = new QGridLayout(GroupBox2);
    TotalDebit = new QLabel(GroupBox2);
    TotalCredit = new QLabel(GroupBox2);
    Difference = new QLabel(GroupBox2);
    NumeroPiece = new QLabel(GroupBox2);
    Statut = new QLabel(GroupBox2);
    int rang = 0;
    for (const auto& [texte, label] : {std::pair{QStringLiteral("Débit :"), TotalDebit},
                                       std::pair{QStringLiteral("Crédit :"), TotalCredit},
                                       std::pair{QStringLiteral("Différence :"), Difference},
                                       std::pair{QStringLiteral("N° de piéce"), NumeroPiece},
                                       std::pair{QStringLiteral("Statut"), Statut}}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totaux->addWidget(new QLabel(texte, GroupBox2), rang, 0);
        totaux->addWidget(label, rang, 1);
        ++rang;
    }
    // The totals take the fourth column and span the six rows filled on the left, 0 to 5; a row
    // added there needs a larger span here.
    grille->addWidget(GroupBox2, 0, 3, 6, 1);
    grille->setColumnStretch(1, 2);
    grille->setColumnStretch(2, 1);
    // Collects the widgets that AppliqueVerrouillage enables and disables together. An editor left
    // out of this list would stay usable on a locked line.
    editeurs_ = {Libelle, Libre, MontantEuro, InfoCompte};
    if (CodeArticleOff != nullptr) {
        editeurs_.push_back(CodeArticleOff);
    }
    return page;
}

// Builds the VAT page: a rate, taken as a percentage and set to 20 at first, and one button for
// each kind of VAT line. The buttons have no text until RafraichitTVA runs.
QWidget* TMultiLigneEdit::CreePageAvancee()
{
    auto* page = new QWidget(PageControlUnePage);
    page->setObjectName(QStringLiteral("TSAvancee"));
    auto* disposition = new QVBoxLayout(page);
    GBTVA = new QGroupBox(QStringLiteral("Génération de ligne de TVA"), page);
    GBTVA->setObjectName(QStringLiteral("GBTVA"));
    auto* grille = new QGridLayout(GBTVA);
    TauxTVA = new QLineEdit(QStringLiteral("20"), GBTVA);
    TauxTVA->setObjectName(QStringLiteral("TauxTVA"));
    TauxTVA->setMaximumWidth(80);
    grille->addWidget(EtiquetteChamp(QStringLiteral("Taux :"), GBTVA), 0, 0);
    grille->addWidget(TauxTVA, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("%"), GBTVA), 0, 2);
    int colonne = 0;
    // The order must match the array in RafraichitTVA, which pairs captions and buttons by
    // position. Swapping two entries in one place only would put a caption on a button that
    // generates another kind of VAT.
    for (const auto& [nom, bouton] : {std::pair{"ActionGenereTVAFranceAchat", BoutonTVA::FranceAchat},
                                      std::pair{"ActionGenereTVAFranceVente", BoutonTVA::FranceVente},
                                      std::pair{"ActionGenereTVAEurope", BoutonTVA::Europe},
                                      std::pair{"ActionGenereTVAMonde", BoutonTVA::Monde}}) {
        auto* b = new QPushButton(GBTVA);
        b->setObjectName(QString::fromUtf8(nom));
        b->setMinimumHeight(44);
        // Copied to a plain variable because C++17 does not let a lambda capture a structured
        // binding.
        const BoutonTVA choix = bouton;
        connect(b, &QPushButton::clicked, this, [this, choix] { GenereTVA(choix); });
        grille->addWidget(b, 1, colonne++, 1, 1);
        BoutonsTVA.push_back(b);
    }
    auto* parametres = new QPushButton(QStringLiteral("Paramétrage des comptes"), GBTVA);
    connect(parametres, &QPushButton::clicked, actionParametreTVA, &QAction::trigger);
    grille->addWidget(parametres, 0, 3);
    disposition->addWidget(GBTVA);
    disposition->addStretch();
    return page;
}

// Builds the converter page. The fields start at zero, which marks a value to calculate: 100 in HT
// and 20 in TVA with TTC left at 0 asks for TTC. They are tied to no dataset, so the converter
// does not alter the entry.
QWidget* TMultiLigneEdit::CreePageOutils()
{
    auto* page = new QWidget(PageControlUnePage);
    page->setObjectName(QStringLiteral("PageOutils"));
    auto* disposition = new QVBoxLayout(page);
    auto* groupe = new QGroupBox(QStringLiteral("Conversion HT / TTC / TVA"), page);
    groupe->setToolTip(QStringLiteral("Laisser zéro dans le champ à calculer"));
    auto* grille = new QGridLayout(groupe);
    ConvHT = new QLineEdit(QStringLiteral("0"), groupe);
    ConvHT->setObjectName(QStringLiteral("ConvHT"));
    ConvTVA = new QLineEdit(QStringLiteral("0"), groupe);
    ConvTVA->setObjectName(QStringLiteral("ConvTVA"));
    ConvTTC = new QLineEdit(QStringLiteral("0"), groupe);
    ConvTTC->setObjectName(QStringLiteral("ConvTTC"));
    grille->addWidget(EtiquetteChamp(QStringLiteral("HT :"), groupe), 0, 0);
    grille->addWidget(ConvHT, 0, 1);
    grille->addWidget(EtiquetteChamp(QStringLiteral("TVA (%) :"), groupe), 0, 2);
    grille->addWidget(ConvTVA, 0, 3);
    grille->addWidget(EtiquetteChamp(QStringLiteral("TTC :"), groupe), 0, 4);
    grille->addWidget(ConvTTC, 0, 5);
    auto* calculer = new QPushButton(QStringLiteral("Calculer"), groupe);
    calculer->setObjectName(QStringLiteral("Calculer"));
    connect(calculer, &QPushButton::clicked, this, [this] { Calculer(); });
    grille->addWidget(calculer, 0, 6);
    disposition->addWidget(groupe);
    disposition->addStretch();
    return page;
}

// Closes the screen, or throws EAbort and leaves it connected as it was. The controller object is
// kept after a close; it is replaced by the next Connect or freed with the screen.
void TMultiLigneEdit::DeConnect(bool Forcee)
{
    if (!Connecter() || !controleur_) {
        return;
    }
    // A base that is no longer valid forces the close, even if the caller did not ask for it. For
    // example, Forcee false with Valide() false passes true.
    if (!controleur_->DeConnect(Forcee || !Base()->Valide())) {
        throw foundation::EAbort();
    }
    // Saving the preference needs a valid base, and a failure is only reported, so it cannot keep
    // the screen from closing.
    if (FCadreGrille && Base()->Valide()) {
        try {
            Base()->Fichiers().InfoConfig().SetBooleen("VoirComptaSupprime", FCadreGrille->ShowSupprime());
        } catch (const std::exception& e) {
            SignaleEchec("TMultiLigneEdit.DeConnect", e);
        }
    }
    NeSuitPlus();
    menus_.clear();
    hide();
    // Set last: when the controller refuses, the exception leaves before this line and Connecter()
    // still tells the truth.
    SetConnecter(false);
}

// Adds the screen's entries to the menus made by the base class. Either menu may be absent, and
// the grid exists only after Connect, hence the separate tests.
void TMultiLigneEdit::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* edition = MenuEdition();
    auto* action = MenuAction();
    if (edition != nullptr) {
        // The grid's edit entries are added only if the action menu exists too, although they go
        // into the edit menu.
        if (FCadreGrille && action != nullptr) {
            FCadreGrille->AddMenuEdition(*this, *edition);
        }
        for (QAction* a :
             {ActionNouveau, ActionValider, ActionAnnuler, ActionSupprimer, ActionDeverouiller}) {
            CreateMenuFromAction(a, edition);
        }
        AddSeparteur(edition);
        AddDetailAction(QStringLiteral("Aller à la grille"), {}, edition, FCadreGrille.get(), {});
        AddDetailAction(QStringLiteral("Aller à la zone de saisie"), {}, edition, Libelle, {});
        // The shortcut Ctrl+O is offered only if the counterpart combo was built, so its target is
        // a real widget.
        if (ContrePartie != nullptr) {
            AddDetailAction(QStringLiteral("Aller à la trésorerie"), {}, edition, ContrePartie,
                            QStringLiteral("Ctrl+O"));
        }
        AddDetailAction(QStringLiteral("Aller au champ montant"), {}, edition, MontantEuro,
                        QStringLiteral("Ctrl+M"));
    }
    if (action != nullptr) {
        if (FCadreGrille) {
            FCadreGrille->AddMenuAction(*this, *action);
        }
        action->menuAction()->setVisible(true);
        AddSeparteur(action);
        CreateMenuFromAction(ActionAVerifier, action);
        CreateMenuFromAction(ActionValidationComptable, action);
        AddSeparteur(action);
        CreateMenuFromAction(ActionInverserSensLigneCourante, action);
        CreateMenuFromAction(ActionInverserSensTouteLigne, action);
        CreateMenuFromAction(actChangeSecteurLigneCourante, action);
    }
}

// Starts a new line. The filter is removed first, because it could hide the new line in the grid,
// and the Normale page is brought forward because Libelle, which takes the focus, is on it.
void TMultiLigneEdit::Nouveau()
{
    Action("TMultiLigneEdit.ActionNouveauExecute", [this] {
        if (FCadreGrille) {
            FCadreGrille->DeFiltre();
        }
        PageControlUnePage->setCurrentIndex(0);
        controleur_->Nouveau();
    });
    // Left until the action has run, since a disabled widget cannot take the focus and Libelle is
    // disabled while the lines are locked.
    Libelle->setFocus();
    Libelle->lineEdit()->selectAll();
}

void TMultiLigneEdit::Valider()
{
    Action("TMultiLigneEdit.ActionValiderExecute", [this] {
        // The guard lives in an optional because the grid may not exist. It is released when the
        // lambda ends, also if Valider throws, so the grid is not left in its update state.
        std::optional<foundation::UpdateGuard<TCadreGrilleQuantumGrid>> miseAJour;
        if (FCadreGrille) {
            miseAJour.emplace(*FCadreGrille);
        }
        controleur_->Valider();
    });
    // Puts the focus where the next line starts, but only if the controller now allows a new one.
    if (BNouveau->isEnabled()) {
        BNouveau->setFocus();
    }
}

void TMultiLigneEdit::Supprimer()
{
    Action("TMultiLigneEdit.ActionSupprimerExecute", [this] { controleur_->Supprimer(); });
}

void TMultiLigneEdit::Restaurer()
{
    Action("TMultiLigneEdit.ActionRestaurerExecute", [this] { controleur_->Restaurer(); });
}

void TMultiLigneEdit::Deverouiller()
{
    Action("TMultiLigneEdit.ActionDeverouillerExecute", [this] {
        // The focus moves only if the controller agreed to unlock and the Normale page is in
        // front; a user who unlocks from another page stays there.
        if (controleur_->Deverouiller() && PageControlUnePage->currentIndex() == 0) {
            Libelle->setFocus();
        }
    });
}

// Leaves for the list without disconnecting the screen itself. The number is copied before the
// hand-over, so it does not depend on what RetourListe does with the screen. Without a callback,
// the main window receives the number in a posted message.
void TMultiLigneEdit::Quitter()
{
    if (!controleur_) {
        return;
    }
    const session::TID numero = controleur_->Numero();
    if (RetourListe) {
        RetourListe(numero);
    } else {
        QCoreApplication::postEvent(window(), new MessageEcran(kMsgVoirMultiligne, 0, numero));
    }
}

void TMultiLigneEdit::GenereTVA(BoutonTVA Bouton)
{
    Action("TMultiLigneEdit.ActionGenereTVAExecute", [this, Bouton] {
        // The filter is dropped only if lines were generated, so that they can be seen beside the
        // one they come from.
        if (controleur_->GenereTVA(Bouton, Lit(*TauxTVA)) && FCadreGrille) {
            FCadreGrille->DeFiltre();
        }
    });
}

void TMultiLigneEdit::Calculer()
{
    Action("TMultiLigneEdit.BtCalculerClick", [this] {
        const auto resultat =
            ControleurMultiligneEdit::Convertit({Lit(*ConvHT), Lit(*ConvTVA), Lit(*ConvTTC)});
        // With no result, the three fields stay as typed. With one, all three are rewritten, so
        // zero must be put back in a field before it can be calculated again.
        if (resultat) {
            ConvHT->setText(Ecrit(resultat->HT));
            ConvTVA->setText(Ecrit(resultat->Taux));
            ConvTTC->setText(Ecrit(resultat->TTC));
        }
    });
}

// Applies the lock to the widgets. Editors and navigation are opposites: while a line is unlocked,
// the grid, the tabs and the counterpart panel are disabled, so the user cannot move to another
// line in the middle of an edit.
void TMultiLigneEdit::AppliqueVerrouillage(bool Verrouille)
{
    if (!controleur_) {
        return;
    }
    const bool edition = Base()->ContexteUtilisateur().EditerCompta();
    for (QWidget* w : editeurs_) {
        w->setEnabled(!Verrouille);
    }
    if (PanelContrepartie != nullptr) {
        PanelContrepartie->setEnabled(edition && !controleur_->ContrePartieVerrouillee() && Verrouille);
    }
    const bool cloturee = controleur_->Faits().Cloturee;
    // Comes after the loop above because Libre is in editeurs_ and this replaces the state just
    // given. A closed entry disables it in every case; otherwise it stays usable on a locked line
    // if there is a line and the user may edit.
    Libre->setEnabled(!cloturee && (!Verrouille || (!controleur_->Table().IsEmpty() && edition)));
    GBTVA->setEnabled(edition && !controleur_->Table().IsEmpty() && !cloturee);
    if (FCadreGrille) {
        FCadreGrille->setEnabled(Verrouille);
    }
    TabControl1->setEnabled(Verrouille);
    // Told last, so that the account menus see the new enabled state of their combos.
    for (auto& menu : menus_) {
        menu->EtatChange();
    }
}

void TMultiLigneEdit::RafraichitTVA()
{
    const BoutonTVA boutons[] = {BoutonTVA::FranceAchat, BoutonTVA::FranceVente, BoutonTVA::Europe,
                                 BoutonTVA::Monde};
    for (std::size_t i = 0; i < BoutonsTVA.size(); ++i) {
        // A carriage return in a caption becomes a line feed, which a Qt button shows as a line
        // break: "A\rB" takes two lines.
        BoutonsTVA[i]->setText(
            ToQString(controleur_->CaptionTVA(boutons[i])).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
}

void TMultiLigneEdit::RafraichitTotaux()
{
    auto& c = *controleur_;
    TotalDebit->setText(ToQString(c.TexteDebit()));
    TotalCredit->setText(ToQString(c.TexteCredit()));
    Difference->setText(ToQString(c.TexteDifference()));
    NumeroPiece->setText(ToQString(Texte(c.Multiligne().TableMultiLigne(), "NumeroPiece")));
    Statut->setText(ToQString(c.TexteStatusEntete()));
    QPalette palette = GroupBox2->palette();
    palette.setColor(QPalette::Window,
                     c.Desequilibre() ? QColor(Qt::red) : this->palette().color(QPalette::Window));
    GroupBox2->setPalette(palette);
}

// Brings every action, button and label in line with the controller. It does nothing before the
// first Connect. A call made while one is running is dropped, not queued, because changing the
// widgets can lead back here.
void TMultiLigneEdit::Rafraichit()
{
    if (!controleur_ || rafraichit_) {
        return;
    }
    rafraichit_ = true;
    // Clears the flag on every way out; after an exception without it, later refreshes would all
    // be ignored.
    const foundation::ScopeGuard fin([this] { rafraichit_ = false; });
    auto& c = *controleur_;
    const auto actions = c.Actions();
    ActionNouveau->setEnabled(actions.Nouveau);
    ActionValider->setEnabled(actions.Valider);
    // Annuler follows Valider: both are available under the same condition.
    ActionAnnuler->setEnabled(actions.Valider);
    // Effacer also stays available during entry, when the controller may not offer deletion
    // itself.
    ActionSupprimer->setEnabled(actions.Effacer || c.EnSaisie());
    ActionRestaurer->setEnabled(actions.Restaurer);
    ActionDeverouiller->setEnabled(actions.Deverouiller);
    ActionValidationComptable->setEnabled(actions.ValidationComptable);
    ActionAVerifier->setEnabled(actions.AVerifier);
    ActionAVerifier->setText(c.AVerifierAffiche()
                                 ? QStringLiteral("Marquer la saisie comme vérifiée")
                                 : QStringLiteral("Marquer la saisie comme devant être vérifiée"));
    ActionInverserSensLigneCourante->setEnabled(actions.Inverser);
    ActionInverserSensTouteLigne->setEnabled(actions.Inverser);
    ActionInverserSensLigneCourante->setVisible(c.Type() == TMultiLigneType::MultiLigneClassique);
    ActionInverserSensTouteLigne->setVisible(c.Type() == TMultiLigneType::MultiLigneClassique);
    actChangeSecteurLigneCourante->setEnabled(actions.Deverouiller);
    const bool restaurer = c.BoutonRestaurer();
    cxButton1->setText(restaurer ? QStringLiteral("Restaurer") : QStringLiteral("Effacer"));
    // In restore mode the button asks for more than the action: with Restaurer true and Nouveau
    // false, ActionRestaurer is enabled but the button is not. In the other mode it copies
    // ActionSupprimer, which must have been updated above.
    cxButton1->setEnabled(restaurer ? actions.Restaurer && actions.Nouveau : ActionSupprimer->isEnabled());
    BNouveau->setEnabled(actions.Nouveau);
    BValider->setEnabled(actions.Valider);
    BAnnuler->setEnabled(actions.Valider);
    BDeverouiller->setEnabled(actions.Deverouiller);
    StatusLigne->setText(ToQString(c.TexteStatusLigne()));
    Secteur->setText(ToQString(c.TexteSecteur()));
    const bool verifier = c.AVerifierAffiche();
    VerifierLabel->setVisible(verifier);
    VerifierLabel->SetClignote(verifier);
    if (ContrePartie != nullptr) {
        ContrePartie->Redessine();
    }
    RafraichitTotaux();
    // During entry the lock is left as OnVerrouillage last set it; applying it here could take the
    // editors away from the user.
    if (!c.EnSaisie()) {
        AppliqueVerrouillage(c.Verrouille());
    }
    RafraichitAudit();
}

// Reloads the audit page only while it is in front, so moving through the lines costs nothing for
// a hidden page. The tab handlers in Connect make up for it when the page is shown.
void TMultiLigneEdit::RafraichitAudit()
{
    if (!controleur_ || audit_ == nullptr || PageControlUnePage->currentWidget() != pageAudit_) {
        return;
    }
    auto& c = *controleur_;
    const auto& table = c.Table();
    // An empty table or a line still being inserted has no stored ID to look up, so 0 is passed
    // for both.
    audit_->Rafraichit({table.IsEmpty() || c.EnInsertion() ? 0 : table.FieldValue("ID").ToInt64Or(0),
                        c.FiltreEcritures(), c.MessagesVisibles(), c.FiltreMessages()});
}

void RegisterMultiLigneEdit(FabriqueCadres& fabrique)
{
    // The number is the key under which the factory knows this screen; code that opens it must use
    // the same one.
    fabrique.Enregistre(11, [](QWidget* owner) { return std::make_unique<TMultiLigneEdit>(owner); });
}

} // namespace ardela::ui
