/*
 * Builds the screen that lists the ledger lines of the last generation and lets the user narrow
 * them by account. The constructor creates the permanent widgets, while Connect adds the grids,
 * tables and analytic tree that depend on a base, and DeConnect removes them through Libere. For
 * the official and internal charts, a click in a grid or tree moves the shared balance table to an
 * account, then SelectionPlan reads that current record to fill the balance panel and query the
 * lines. The analytic tree passes its element directly to the same two display methods,
 * AfficheCompte and MontreLignes. A separate path reads the state of the generation request and
 * polls it with a timer while it runs.
 */
#include "ui/accounting/ecriture_ecran.h"

#include "accounting/balances/element_plan.h"
#include "accounting/balances/tree_analytique.h"
#include "accounting/balances/ventilation_mois.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/generer_ecriture.h"
#include "ui/accounting/log_generation_frame.h"
#include "ui/accounting/tree_analytique_vue.h"
#include "ui/accounting/ventilation_mois_cadre.h"
#include "ui/accounting/verif_compta.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/shell/messages_ecran.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using accounting::TTreeAnalytiqueAffichage;
using foundation::Value;

std::string Montant(foundation::Money montant)
{
    return foundation::FormatCurr("### ### ##0.00 €", montant, foundation::FrenchFormatSettings());
}

// The tab gets an empty caption because these pages are named in Connect, where the analytic plan
// labels come from the base.
QWidget* Onglet(QTabWidget* pages, const QString& nom)
{
    auto* onglet = new QWidget(pages);
    onglet->setObjectName(nom);
    pages->addTab(onglet, QString());
    return onglet;
}

// Numbers not listed fall to green, which is how 31, the normal state, gets its colour.
QColor CouleurDe(int Image)
{
    switch (Image) {
    case 32:
    case 15:
        return {220, 0, 0};
    case 33:
        return {255, 140, 0};
    case 58:
        return {40, 110, 220};
    default:
        return {0, 160, 60};
    }
}

} // namespace

// The status decides first and the error level counts only for sgValide and sgInvalide. So
// sgValide with neWarning gives orange and picture 33, while sgErreur gives red and 32 whatever
// the level. ShowMessage affects only whether a question is asked, never the colour or the
// picture. Only sgEnCours sets Relire, so every other state ends the polling.
TEtatGeneration EtatGeneration(foundation::TStatusGeneration Status, foundation::TNiveauErreur Niveau,
                               bool ShowMessage)
{
    using S = foundation::TStatusGeneration;
    using C = TEtatGeneration::Couleur;
    using Q = TEtatGeneration::Question;
    switch (Status) {
    case S::sgObsolete:
        return {C::Rouge, 15, Q::Aucune, false};
    case S::sgEnCours:
        return {C::Inchangee, 58, Q::Aucune, true};
    case S::sgErreur:
        return {C::Rouge, 32, ShowMessage ? Q::ConsulterMessages : Q::Aucune, false};
    case S::sgException:
        return {C::Rouge, 32, ShowMessage ? Q::ErreurDeGeneration : Q::Aucune, false};
    case S::sgInvalide:
    case S::sgValide:
        break;
    }
    switch (Niveau) {
    case foundation::TNiveauErreur::neWarning:
        return {C::Orange, 33, Q::Aucune, false};
    case foundation::TNiveauErreur::neError:
        return {C::Rouge, 32, Q::Aucune, false};
    case foundation::TNiveauErreur::neNone:
    case foundation::TNiveauErreur::neInformation:
        break;
    }
    return {C::TexteFenetre, 31, Q::Aucune, false};
}

QIcon ImageFeu(int Image)
{
    QPixmap image(24, 24);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QColor couleur = CouleurDe(Image);
    peintre.setPen(QPen(couleur.darker(150), 2));
    // an outdated request is a hollow light, a running one a ring
    peintre.setBrush(Image == 15 || Image == 58 ? QBrush(Qt::NoBrush) : QBrush(couleur));
    // The circle spans 3 to 21 and the 2-wide pen adds 1 on each side, so the drawing stays inside
    // the 24-pixel image. The two lines for 58 start from its centre at (12, 12).
    peintre.drawEllipse(QRectF(3, 3, 18, 18));
    if (Image == 58) {
        peintre.drawLine(QPointF(12, 7), QPointF(12, 12));
        peintre.drawLine(QPointF(12, 12), QPointF(16, 14));
    }
    return QIcon(image);
}

TEcriture::TEcriture(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("Ecriture"));
    // The cast relies on the base frame having already given PanelBoutton a horizontal layout.
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    TypeGeneration = new QLabel(PanelBoutton);
    TypeGeneration->setObjectName(QStringLiteral("TypeGeneration"));
    // a long state text never widens the window
    TypeGeneration->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    boutons->addWidget(TypeGeneration, 1);
    cxButton1 = new QPushButton(QStringLiteral("Générer"), PanelBoutton);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    boutons->addWidget(cxButton1);
    FeuRouge = new QPushButton(PanelBoutton);
    FeuRouge->setObjectName(QStringLiteral("FeuRouge"));
    FeuRouge->setFlat(true);
    FeuRouge->setIcon(ImageFeu(32));
    boutons->addWidget(FeuRouge);
    // the main window closes this screen, runs the generation dialog and opens it again
    connect(cxButton1, &QPushButton::clicked, this,
            [this] { QCoreApplication::postEvent(window(), new MessageEcran(kMsgGenere, 0, 0)); });
    // Single shot, so a slow read cannot pile up further ticks: EcritTypeGeneration starts the
    // timer again itself, and only while the request is still running.
    tmrStatusGeneration = new QTimer(this);
    tmrStatusGeneration->setSingleShot(true);
    tmrStatusGeneration->setInterval(1000);
    connect(tmrStatusGeneration, &QTimer::timeout, this, Guarded([this] { EcritTypeGeneration(); }));
    auto* layout = new QVBoxLayout(PanelCadreGrille);
    layout->setContentsMargins(0, 0, 0, 0);
    Plan = new QTabWidget(PanelCadreGrille);
    Plan->setObjectName(QStringLiteral("Plan"));
    Plan->setMinimumHeight(299);
    layout->addWidget(Plan, 1);
    // The tuples hold the addresses of the member pointers, so one loop creates the widgets of
    // both charts. The order of the inner pages matters: page 0 is the simple list and page 1 the
    // tree, and ConnectePlan, PageComptable and AllerA use these indexes.
    for (auto [onglet, pages, arbre, nom, titre] :
         {std::tuple{&Plan1, &pgcOfficiel, &TreePlanOfficiel, "Officiel", "Plan comptable officiel"},
          std::tuple{&PlanInterne, &pgcInterne, &TreePlanInterne, "Interne", "Plan comptable interne"}}) {
        *onglet = new QWidget(Plan);
        (*onglet)->setObjectName(*onglet == Plan1 ? QStringLiteral("Plan1") : QStringLiteral("PlanInterne"));
        Plan->addTab(*onglet, QString::fromUtf8(titre));
        auto* disposition = new QVBoxLayout(*onglet);
        disposition->setContentsMargins(0, 0, 0, 0);
        *pages = new QTabWidget(*onglet);
        (*pages)->setObjectName(QStringLiteral("pgc") + QString::fromLatin1(nom));
        disposition->addWidget(*pages);
        auto* simple = new QWidget(*pages);
        simple->setObjectName(QStringLiteral("ts") + QString::fromLatin1(nom) + QStringLiteral("Simple"));
        (new QVBoxLayout(simple))->setContentsMargins(0, 0, 0, 0);
        (*pages)->addTab(simple, QStringLiteral("Simplifié"));
        *arbre = new QTreeWidget(*pages);
        (*arbre)->setObjectName(QStringLiteral("TreePlan") + QString::fromLatin1(nom));
        (*arbre)->setHeaderHidden(true);
        (*arbre)->setIndentation(19);
        (*arbre)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*pages)->addTab(*arbre, QStringLiteral("Arborescent"));
    }
    // The grid is held as the address of its member pointer because grids are created by each
    // Connect and deleted by Libere, while this structure lives as long as the screen. The balance
    // stays empty until Connect, and the handlers test it for that reason.
    officiel_ = {pgcOfficiel, TreePlanOfficiel, &FCadreGrille_PlanSimple, {}};
    interne_ = {pgcInterne, TreePlanInterne, &FCadreGrille_PlanInterne, {}};
    Plan3 = new QWidget(Plan);
    Plan3->setObjectName(QStringLiteral("Plan3"));
    Plan->addTab(Plan3, QStringLiteral("Plans analytiques"));
    // These three tabs start with only an empty layout; PlanChange puts a frame in each the first
    // time it is shown.
    for (auto [onglet, nom, titre] : {std::tuple{&tsVentilMois, "tsVentilMois", "Ventil./Mois"},
                                      std::tuple{&SyntheseTab, "SyntheseTab", "Synthèse"},
                                      std::tuple{&LogGenerationTab, "LogGenerationTab", "Messages"}}) {
        *onglet = new QWidget(Plan);
        (*onglet)->setObjectName(QString::fromLatin1(nom));
        (new QVBoxLayout(*onglet))->setContentsMargins(0, 0, 0, 0);
        Plan->addTab(*onglet, QString::fromUtf8(titre));
    }
    connect(Plan, &QTabWidget::currentChanged, this, Guarded([this] { PlanChange(); }));
    auto* analytique = new QVBoxLayout(Plan3);
    pgcAnalytiqueMode = new QTabWidget(Plan3);
    pgcAnalytiqueMode->setObjectName(QStringLiteral("pgcAnalytiqueMode"));
    // These two tab controls serve only as selectors: their pages stay empty, their height is cut
    // to 24, and one tree below serves all combinations. The tab index is used as a value, cast to
    // TTreeAnalytiqueAffichage for the mode and to TPlanAnalytiques for the plan, so the tabs must
    // keep the order of those enums.
    for (const auto* nom : {"tsAnalytiqueMode0", "TsAnalytiqueMode1", "tsAnalytiqueMode2"}) {
        Onglet(pgcAnalytiqueMode, QString::fromLatin1(nom));
    }
    pgcAnalytique = new QTabWidget(Plan3);
    pgcAnalytique->setObjectName(QStringLiteral("pgcAnalytique"));
    for (const auto* nom : {"tsAnalytiqueLieu", "tsAnalytiqueAnimation", "tsAnalytiqueActivite"}) {
        Onglet(pgcAnalytique, QString::fromLatin1(nom));
    }
    for (QTabWidget* pages : {pgcAnalytiqueMode, pgcAnalytique}) {
        pages->setFixedHeight(24);
        pages->setDocumentMode(true);
        analytique->addWidget(pages);
    }
    TreePlanAnalytique = new QTreeWidget(Plan3);
    TreePlanAnalytique->setObjectName(QStringLiteral("TreePlanAnalytique"));
    TreePlanAnalytique->setHeaderHidden(true);
    TreePlanAnalytique->setIndentation(19);
    TreePlanAnalytique->setEditTriggers(QAbstractItemView::NoEditTriggers);
    analytique->addWidget(TreePlanAnalytique, 1);

    Panel1 = new QWidget(PanelCadreGrille);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(345);
    auto* bas = new QVBoxLayout(Panel1);
    bas->setContentsMargins(0, 0, 0, 0);
    InfoCompte = new QGroupBox(Panel1);
    InfoCompte->setObjectName(QStringLiteral("InfoCompte"));
    auto* soldes = new QGridLayout(InfoCompte);
    for (int i = 0; i < 6; ++i) {
        Solde[i] = new QLabel(InfoCompte);
        Solde[i]->setObjectName(QStringLiteral("Solde%1").arg(i + 1));
        Solde[i]->setAlignment(Qt::AlignCenter);
        soldes->addWidget(Solde[i], 0, i);
    }
    bas->addWidget(InfoCompte);
    layout->addWidget(Panel1, 1);

    ActionFiltrerEcriture = new QAction(QStringLiteral("Filtrer les écritures"), this);
    ActionFiltrerEcriture->setCheckable(true);
    // Checked before the signal is connected, so setting the initial state does not trigger a
    // refresh.
    ActionFiltrerEcriture->setChecked(true);
    connect(ActionFiltrerEcriture, &QAction::toggled, this, Guarded([this] {
                if (Connecter() && Plan->currentWidget() == PlanInterne) {
                    SelectionPlan(false);
                } else if (Connecter()) {
                    SelectionPlan(true);
                }
            }));
    for (const bool officiel : {true, false}) {
        connect(PlanDe(officiel).pages, &QTabWidget::currentChanged, this,
                Guarded([this, officiel] { PageComptable(officiel); }));
        connect(PlanDe(officiel).arbre, &QTreeWidget::currentItemChanged, this,
                [this, officiel](QTreeWidgetItem* noeud) {
                    RunHandler([this, officiel, noeud] { NoeudChange(officiel, noeud); });
                });
    }
}

// Members are destroyed before the QWidget base deletes its children, so without this call the
// grids would outlive FEcriture. Libere leaves null pointers behind, which makes it harmless after
// a DeConnect or on a screen that was never connected.
TEcriture::~TEcriture()
{
    Libere();
}

void TEcriture::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, "TEcriture.Connect");
    }
    // Connecting again over a live connection first tears the old one down; otherwise the grids
    // would be created twice and the analytic tabs would have two handlers.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    Base->ConstruitPlanPremiereUtilisation();
    annee_ = static_cast<int>(Base->AnneeExercice());
    for (int i = 0; i < 3; ++i) {
        pgcAnalytique->setTabText(
            i, ToQString("Plan \"" +
                         Base->getC_LABEL_PLAN_ANALYTIQUES(static_cast<foundation::TPlanAnalytiques>(i)) +
                         "\""));
    }
    const char* const modes[] = {"Simplifié", "Plan analytique, plan officiel",
                                 "Plan officiel, plan analytique"};
    for (int i = 0; i < 3; ++i) {
        pgcAnalytiqueMode->setTabText(i, ToQString(modes[i]));
    }

    FEcriture =
        Base->Connection().CreateDatasetTable("Ecriture", Base->GetDerniereGenerationFiltreEcriture({}), {});
    FEcriture->Open();
    // nothing shown until an account is chosen
    FEcriture->SetFilter("1=2");
    FEcriture->SetFiltered(true);
    // Inserted at index 0 with a stretch, so the lines sit above the balance panel and take the
    // spare height.
    FCadreGrille_Ecriture = new TCadreGrille_ArDeLaFC(Base, Panel1);
    FCadreGrille_Ecriture->SetConfiguration(TGrilleConfiguration::gcEcriture);
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, FCadreGrille_Ecriture, 1);
    FCadreGrille_Ecriture->Connect("Ecriture", FEcriture.get(), "CadreEcriture_Ecriture", true);
    FCadreGrille_Ecriture->AddPopupAction(nullptr, false);
    FCadreGrille_Ecriture->AddPopupAction(ActionFiltrerEcriture, false);

    // The balances must be set before ConnectePlan, which leaves a grid without data when its
    // table is missing.
    officiel_.balance = Base->TableBalancePO();
    interne_.balance = Base->TableBalancePI();
    ConnectePlan(true, "plancomptableofficiel", "CadreEcriture_Plan");
    ConnectePlan(false, "plancomptableinterne", "CadreEcriture_Interne");
    // the internal chart only where the reference base has one
    auto* reference = Base->BaseParametrageServeur();
    Plan->setTabVisible(Plan->indexOf(PlanInterne),
                        reference != nullptr && reference->PlanInterne().RecordCount() > 0);

    FCadreGrille_PlanAna = new TCadreGrille_ArDeLaFC(Base, Plan3);
    FCadreGrille_PlanAna->SetConfiguration(TGrilleConfiguration::gcPlan);
    Plan3->layout()->addWidget(FCadreGrille_PlanAna);
    // The callback keeps the raw Base pointer, so this object must not outlive the connection;
    // Libere deletes it.
    FTreeAnalytique = new TTreeAnalytique(
        Base->Connection(), [Base](int plan) { return accounting::ContexteAnalytique(*Base, plan); },
        TreePlanAnalytique, FCadreGrille_PlanAna, this);
    FTreeAnalytique->OnChange = [this](void*, const accounting::TElementPlan& element) {
        SelectionAnalytique(element);
    };
    // Connected here rather than in the constructor, and undone in DeConnect, so that repeated
    // connections do not make one tab click reload the tree several times.
    connect(pgcAnalytique, &QTabWidget::currentChanged, this, [this] { ChangeAnalytique(); });
    connect(pgcAnalytiqueMode, &QTabWidget::currentChanged, this, [this] { ChangeAnalytique(); });

    // read once the screen is shown
    TypeGeneration->clear();
    // A zero delay queues the read for the event loop. The screen may have been disconnected by
    // then, hence the test, and passing this as context drops the call if the screen has been
    // destroyed.
    QTimer::singleShot(0, this, Guarded([this] {
                           if (Connecter()) {
                               EcritTypeGeneration();
                           }
                       }));
    show();
    // PlanChange and PageComptable return while the screen is not connected, so signals raised
    // during the setup above do nothing. The flag must be set before the calls below, or the first
    // account would not be shown.
    SetConnecter(true);
    ChangeAnalytique();
    // the official chart first, whatever tab was shown last
    Plan->setCurrentWidget(Plan1);
    // Called explicitly because setCurrentWidget emits no signal when Plan1 is already the current
    // tab.
    PlanChange();
}

// Reached once after Connect, then from the timer. Each pass fetches the request again by the
// latest id, so a newer request replaces the one shown before. The text, its colour and the light
// are updated first, and a question, if there is one, comes last.
void TEcriture::EcritTypeGeneration()
{
    auto* base = Base();
    if (base == nullptr) {
        return;
    }
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, "TEcriture.EcritTypeGeneration");
    }
    data::TSQLParametreGeneration demande;
    const data::TID id = base->IDDerniereGeneration();
    if (id <= 0 || !base->RestClient().Retrieve(id, demande)) {
        // no request: nothing runs, so nothing to read again
        TypeGeneration->clear();
        FeuRouge->setIcon(ImageFeu(31));
        return;
    }
    TypeGeneration->setText(ToQString(demande.MessageComplet));
    const auto etat = EtatGeneration(demande.Status, demande.NiveauErreurGeneration, demande.ShowMessage);
    // Starting from the label's own palette lets Inchangee keep the previous colour: a request
    // that runs after a failed one stays red until its final state is read. TexteFenetre takes the
    // application's colour to undo an earlier red or orange.
    QPalette palette = TypeGeneration->palette();
    switch (etat.couleur) {
    case TEtatGeneration::Couleur::Rouge:
        palette.setColor(QPalette::WindowText, Qt::red);
        break;
    case TEtatGeneration::Couleur::Orange:
        palette.setColor(QPalette::WindowText, QColor(255, 140, 0));
        break;
    case TEtatGeneration::Couleur::TexteFenetre:
        palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
        break;
    case TEtatGeneration::Couleur::Inchangee:
        break;
    }
    TypeGeneration->setPalette(palette);
    FeuRouge->setIcon(ImageFeu(etat.Image));
    if (etat.Relire) {
        tmrStatusGeneration->start();
    }
    if (etat.question == TEtatGeneration::Question::Aucune) {
        return;
    }
    // asked once per request: the flag is stored on its row first
    demande.ShowMessage = false;
    base->RestClient().Update(demande, {"ShowMessage"});
    if (etat.question == TEtatGeneration::Question::ConsulterMessages) {
        if (foundation::Interaction().MessageDialog(
                {"Il y a des erreurs dans votre comptabilité\n\rVoulez-vous consulter les messages "
                 "maintenant ?",
                 foundation::DialogType::Error, foundation::kButtonsYesNo}) == foundation::Answer::Yes) {
            VoirMessages();
        }
        return;
    }
    foundation::Interaction().MessageDialog(
        {"Une erreur est survenue lors de la génération\r" + demande.ErrorMessage,
         foundation::DialogType::Error, foundation::kButtonsOk});
}

void TEcriture::VoirMessages()
{
    Plan->setCurrentWidget(LogGenerationTab);
}

// Handles both a click on a tab and the end of Connect. The frames of the last three tabs are
// built on first display, so opening the screen does not pay for them. The monthly breakdown is
// refilled at every visit, whereas the other two are filled once and kept until Libere deletes
// them.
void TEcriture::PlanChange()
{
    if (!Connecter()) {
        return;
    }
    QWidget* page = Plan->currentWidget();
    // the ledger lines belong to the charts' tabs
    Panel1->setVisible(page == Plan1 || page == PlanInterne || page == Plan3);
    if (page == Plan1 || page == PlanInterne) {
        PageComptable(page == Plan1);
    } else if (page == Plan3 && FTreeAnalytique != nullptr) {
        // SelectionAnalytique drops elements announced while another tab is shown, so the tree has
        // to select again when its tab appears.
        FTreeAnalytique->Selectionne();
    }
    if (page == SyntheseTab && CadreVerif == nullptr) {
        CadreVerif = new TVerifCompta(SyntheseTab);
        SyntheseTab->layout()->addWidget(CadreVerif);
        connect(CadreVerif->EditRapport, &QPushButton::clicked, this, [this] { VoirMessages(); });
        CadreVerif->initialise(*Base(), accounting::NiveauMessages(*Base()));
    } else if (page == tsVentilMois) {
        if (CadreVentilation == nullptr) {
            CadreVentilation = new TVentilationMoisCadre(*Base(), tsVentilMois);
            tsVentilMois->layout()->addWidget(CadreVentilation);
        }
        CadreVentilation->RemplitPlans();
    } else if (page == LogGenerationTab && CadreLog == nullptr) {
        // The frame is tied to the year and sector current at this moment, given in the order of
        // the two placeholders in the filter.
        CadreLog = new TLogGenerationFrame(*Base(),
                                           {Value(Base()->AnneeExercice()), Value(Base()->SecteurCourant())},
                                           "(Exercice=:Exo) and (Secteur=:Sect)", LogGenerationTab);
        LogGenerationTab->layout()->addWidget(CadreLog);
    }
}

// Reloads the shared analytic tree for the chosen plan and mode. Errors are caught here because
// the two tab handlers are not wrapped in Guarded, and because Connect also calls this method: a
// failed load shows a message and the rest of the screen still opens.
void TEcriture::ChangeAnalytique()
{
    if (FTreeAnalytique == nullptr) {
        return;
    }
    try {
        FTreeAnalytique->Reload(pgcAnalytique->currentIndex(),
                                static_cast<TTreeAnalytiqueAffichage>(pgcAnalytiqueMode->currentIndex()));
    } catch (const std::exception& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
    }
}

void TEcriture::SelectionAnalytique(const accounting::TElementPlan& Element)
{
    if (Plan->currentWidget() != Plan3) {
        return; // the tree is made before its tab is shown
    }
    AfficheCompte(Element);
    // always filtered, whatever "Filtrer les écritures" says
    MontreLignes(Element.FiltreEcriture(), {});
}

// Needs a connected screen with its lines grid. Each call runs a new query: the clause "1=2" gives
// "(base filter) and (1=2)" and so no rows, while an empty clause keeps the base filter alone. The
// parentheses keep an "or" in either part from widening the other.
void TEcriture::MontreLignes(const std::string& Clause, const std::vector<foundation::Value>& Valeurs)
{
    // the clauses hold quoted patterns with an escape: the base, not the local filter, reads them
    std::string where = "(" + Base()->GetDerniereGenerationFiltreEcriture({}) + ")";
    if (!Clause.empty()) {
        where += " and (" + Clause + ")";
    }
    auto lignes = Base()->Connection().CreateDatasetTable("Ecriture", where, Valeurs);
    // The order protects the grid. The new table is opened first, so a failing query leaves the
    // old lines in place; the grid is then switched to it, and only afterwards does FEcriture let
    // go of the old table.
    lignes->Open();
    FCadreGrille_Ecriture->SetDataset(lignes.get());
    FEcriture = std::move(lignes);
}

void TEcriture::ConnectePlan(bool Officiel, const std::string& NomTable, const std::string& Store)
{
    auto& onglet = PlanDe(Officiel);
    auto* simple = onglet.pages->widget(0);
    auto*& grille = *onglet.grille;
    grille = new TCadreGrille_ArDeLaFC(Base(), simple);
    grille->SetConfiguration(TGrilleConfiguration::gcPlan);
    simple->layout()->addWidget(grille);
    // The grid is still created and placed when the chart has no table, but it has no data or
    // handler, and the other methods return on the empty balance.
    if (!onglet.balance) {
        return;
    }
    grille->Connect(NomTable, onglet.balance.get(), Store, false);
    // Hooked after the table is connected, because Qt gives a view a new selection model whenever
    // a model is set on it. The loading flag matters since ConstruitArbre walks this same table,
    // and its moves must not count as choices by the user.
    connect(grille->DBView()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Guarded([this, Officiel] {
                if (Connecter() && !TreeEnCoursDeChargement) {
                    AllerAuCompte(Officiel, (*PlanDe(Officiel).grille)->FocusedRecordId());
                }
            }));
}

// The chart's balance must be set, as it is dereferenced at once. A null or unknown number leaves
// the panel and the lines as they were.
void TEcriture::AllerAuCompte(bool Officiel, const foundation::Value& Numero)
{
    auto& balance = *PlanDe(Officiel).balance;
    {
        // the account is shown once, after the move
        balance.BeginUpdate();
        // The destructor ends the update on every way out, including the early return. The inner
        // block closes before SelectionPlan, so the display is refreshed with the table out of its
        // update state and on the new record.
        struct Fin {
            data::TQDMemoryTable& table;
            ~Fin() { table.EndUpdate(); }
        } fin{balance};
        if (Numero.IsNull() || !balance.Locate("Numero", {Numero})) {
            return;
        }
    }
    SelectionPlan(Officiel);
}

// Both pages share one balance table, so the filter must be set or lifted each time the page
// changes, and the grid reloaded to match.
void TEcriture::PageComptable(bool Officiel)
{
    auto& onglet = PlanDe(Officiel);
    if (!Connecter() || !onglet.balance) {
        return;
    }
    if (onglet.pages->currentIndex() == 0) {
        // the simple list holds the accounts that carry lines
        onglet.balance->SetFilter("CompteTerminal=1");
        onglet.balance->SetFiltered(true);
        (*onglet.grille)->RechargeGrille();
        SelectionPlan(Officiel);
        return;
    }
    // The tree also needs the accounts that are not terminal, since they are the parents of the
    // others.
    onglet.balance->SetFiltered(false);
    (*onglet.grille)->RechargeGrille();
    ConstruitArbre(Officiel);
    // The tree's signals were blocked during the rebuild, so its current item is handled by hand;
    // if there is none, NoeudChange returns and the display is unchanged.
    NoeudChange(Officiel, onglet.arbre->currentItem());
}

// Works from the current record of the balance, so callers must move the table first. The panel
// always follows that account, but the lines do so only when the filter action is checked;
// unchecked, all lines of the last generation are listed.
void TEcriture::SelectionPlan(bool Officiel)
{
    auto& onglet = PlanDe(Officiel);
    if (!onglet.balance || onglet.balance->IsEmpty()) {
        // no account moved: nothing to show
        InfoCompte->setTitle({});
        for (QLabel* solde : Solde) {
            solde->clear();
        }
        MontreLignes("1=2", {});
        return;
    }
    const std::string numero = onglet.balance->FieldValue("Numero").ToTextOr("");
    AfficheCompte(accounting::TElementPlan(annee_, *onglet.balance, false, {}));
    if (!ActionFiltrerEcriture->isChecked()) {
        MontreLignes({}, {});
        return;
    }
    // An internal account needs one more read, the terminal accounts found for it in the year,
    // which go into its clause. The official clause is built from the number alone.
    const auto clause =
        Officiel ? accounting::ClauseVentilation(accounting::TPlanVentilation::Officiel, numero, {}, "")
                 : accounting::ClauseVentilation(
                       accounting::TPlanVentilation::Interne, numero,
                       accounting::ComptesInternesTerminaux(Base()->RestClient(), annee_, numero), "");
    MontreLignes(clause.Where, clause.Valeurs);
}

// Rebuilds the tree from a flat list in which a parent comes before its children once sorted by
// Ordre. The rows are copied first, so the table can be released at its old position and the sort
// does not touch it. Accounts with equal Ordre keep their table order.
void TEcriture::ConstruitArbre(bool Officiel)
{
    auto& onglet = PlanDe(Officiel);
    auto& balance = *onglet.balance;
    struct Compte {
        std::string numero;
        std::string intitule;
        std::string pere;
        std::int64_t niveau = 0;
        std::int64_t ordre = 0;
    };
    std::vector<Compte> comptes;
    TreeEnCoursDeChargement = true;
    const QSignalBlocker bloque(onglet.arbre);
    // Restores the table even if the walk throws. The position goes back before the update ends,
    // and the loading flag is cleared last, so a row change announced by EndUpdate is still
    // ignored by the grid's handler.
    struct Fin {
        TEcriture* ecran;
        data::TQDMemoryTable& table;
        int position;
        ~Fin()
        {
            table.SetRecNo(position);
            table.EndUpdate();
            ecran->TreeEnCoursDeChargement = false;
        }
    } fin{this, balance, balance.RecNo()};
    balance.BeginUpdate();
    for (balance.First(); !balance.Eof(); balance.Next()) {
        comptes.push_back(
            {balance.FieldValue("Numero").ToTextOr(""), balance.FieldValue("Intitule").ToTextOr(""),
             balance.FieldValue("ComptePere").ToTextOr(""), balance.FieldValue("Niveau").ToInt64Or(0),
             balance.FieldValue("Ordre").ToInt64Or(0)});
    }
    std::stable_sort(comptes.begin(), comptes.end(),
                     [](const Compte& a, const Compte& b) { return a.ordre < b.ordre; });
    onglet.arbre->clear();
    QTreeWidgetItem* courant = nullptr;
    std::int64_t niveauPrecedent = 0;
    for (const auto& compte : comptes) {
        QTreeWidgetItem* parent = nullptr;
        // Example with levels in brackets: 6 (1) goes to the top, 60 (2) under 6, 601 (3) under
        // 60. Then 61 (2) with parent 6 climbs from 601 through 60 to 6 and is attached there. A
        // following 62 (2) is at the same level as 61 and takes its parent. A deeper account
        // always goes under the previous one, even when the level jumps by more than one.
        if (compte.niveau > niveauPrecedent) {
            parent = courant;
        } else if (compte.niveau < niveauPrecedent) {
            // up to the account's parent; none met: the top of the tree
            for (parent = courant; parent != nullptr; parent = parent->parent()) {
                if (parent->data(0, Qt::UserRole).toString().toStdString() == compte.pere) {
                    break;
                }
            }
        } else if (courant != nullptr) {
            parent = courant->parent();
        }
        auto* noeud = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(onglet.arbre);
        noeud->setText(0, ToQString(compte.numero + " " + compte.intitule));
        // The bare number is stored apart from the text, which also holds the title. The climb to
        // the parent above and NoeudChange both read it back.
        noeud->setData(0, Qt::UserRole, ToQString(compte.numero));
        courant = noeud;
        niveauPrecedent = compte.niveau;
    }
}

// Qt reports a null item when the tree is emptied, and the balance is already gone when Libere
// clears the tree; both cases stop here.
void TEcriture::NoeudChange(bool Officiel, QTreeWidgetItem* Noeud)
{
    auto& onglet = PlanDe(Officiel);
    if (TreeEnCoursDeChargement || Noeud == nullptr || !onglet.balance) {
        return;
    }
    AllerAuCompte(Officiel, Value(Noeud->data(0, Qt::UserRole).toString().toStdString()));
}

// The outer tab is switched before the inner page, and the focus is set last, once its target is
// on the visible page. Pages is null for a tab without inner pages, and Index is then ignored.
void TEcriture::AllerA(QWidget* Page, QTabWidget* Pages, int Index, QWidget* Focus)
{
    Plan->setCurrentWidget(Page);
    if (Pages != nullptr) {
        Pages->setCurrentIndex(Index);
    }
    if (Focus != nullptr) {
        Focus->setFocus();
    }
}

void TEcriture::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* edition = MenuEdition();
    if (edition == nullptr) {
        return;
    }
    edition->setEnabled(true);
    // always enabled, whatever has the focus
    const auto entree = [&](const char* texte, const char* touche, std::function<void()> fait) {
        auto* action = new QAction(QString::fromUtf8(texte), this);
        if (touche != nullptr) {
            action->setShortcut(QKeySequence(QString::fromLatin1(touche)));
        }
        connect(action, &QAction::triggered, this, Guarded(std::move(fait)));
        CreateMenuFromAction(action, edition);
    };
    // The actions read the grid pointers when triggered, not when the menu is built, because each
    // connection creates new grids.
    entree("Aller au plan comptable &simplifié", "Ctrl+S",
           [this] { AllerA(Plan1, pgcOfficiel, 0, FCadreGrille_PlanSimple); });
    entree("Aller au plan comptable &officiel", "Ctrl+O",
           [this] { AllerA(Plan1, pgcOfficiel, 1, TreePlanOfficiel); });
    entree("Aller aux plans &analytiques", "Ctrl+A",
           [this] { AllerA(Plan3, nullptr, 0, TreePlanAnalytique); });
    entree("Aller à la grille des écritures", "Ctrl+E", [this] { FCadreGrille_Ecriture->setFocus(); });
    AddSeparteur(edition);
    entree("Voir l'écran de s&ynthèse", "Ctrl+Y", [this] { Plan->setCurrentWidget(SyntheseTab); });
    entree("Voir les &messages", "Ctrl+M", [this] { VoirMessages(); });
    AddSeparteur(edition);
    // No shortcut is given here because the button already owns Ctrl+G, and Qt treats the same key
    // on two targets as ambiguous. Going through click() also means nothing happens while the
    // button is disabled.
    entree("Générer", nullptr, [this] { cxButton1->click(); });
}

// All six labels are written on each call, so nothing remains from the previous account. Nodes for
// which IsNodeAnaGene holds compare budget with actual and leave the fifth label empty. Other
// accounts show the balances of two years: with annee_ at 2024 the first two labels read "Solde
// 2023" and "Solde 2024".
void TEcriture::AfficheCompte(const accounting::TElementPlan& Element)
{
    InfoCompte->setTitle(ToQString("Solde du compte " + Element.Numero() + " " + Element.Intitule()));
    std::string textes[6];
    if (Element.IsNodeAnaGene()) {
        textes[0] = "Budget Recette\r\n" + Montant(Element.BudgetCredit());
        textes[1] = "Réalisé Recette\r\n" + Montant(Element.TotalCredit());
        textes[2] = "Budget Dépense\r\n" + Montant(Element.BudgetDebit());
        textes[3] = "Réalisé Dépense\r\n" + Montant(Element.TotalDebit());
        textes[5] = "Résultat\r\n" + Montant(Element.SoldeCourant());
    } else {
        textes[0] = "Solde " + std::to_string(annee_ - 1) + "\r\n" + Montant(Element.SoldeAnterieurNMoins1());
        textes[1] = "Solde " + std::to_string(annee_) + "\r\n" + Montant(Element.SoldeCourant());
        textes[2] = "Total débit " + std::to_string(annee_) + "\r\n" + Montant(Element.TotalDebit());
        textes[3] = "Total crédit " + std::to_string(annee_) + "\r\n" + Montant(Element.TotalCredit());
        textes[4] = Element.BudgetSt();
        textes[5] = Element.BudgetNmoins1St();
    }
    for (int i = 0; i < 6; ++i) {
        Solde[i]->setText(ToQString(textes[i]));
    }
}

// Undoes what Connect and PlanChange created, and may run more than once. Each pointer is reset to
// null because PlanChange, ChangeAnalytique and the next Connect rely on null meaning "not made
// yet".
void TEcriture::Libere()
{
    // the balances belong to the base and stay open, unfiltered
    for (const bool officiel : {true, false}) {
        auto& onglet = PlanDe(officiel);
        if (onglet.balance) {
            onglet.balance->SetFiltered(false);
            onglet.balance.reset();
        }
        delete *onglet.grille;
        *onglet.grille = nullptr;
        onglet.arbre->clear();
    }
    // Deleted before the grid and the tree widget it was given are deleted or cleared, so it
    // cannot react to them.
    delete FTreeAnalytique;
    FTreeAnalytique = nullptr;
    // the grids save their layout while their tables are still there
    delete FCadreGrille_PlanAna;
    FCadreGrille_PlanAna = nullptr;
    delete FCadreGrille_Ecriture;
    FCadreGrille_Ecriture = nullptr;
    FEcriture.reset();
    TreePlanAnalytique->clear();
    // the tabs' frames show what was there when they were made: a new connection makes them again
    delete CadreVerif;
    CadreVerif = nullptr;
    delete CadreLog;
    CadreLog = nullptr;
    delete CadreVentilation;
    CadreVentilation = nullptr;
}

// The argument is ignored, so a forced disconnection behaves like any other. The timer stops
// first, so no further read of the state starts from it, and the two handlers added by Connect are
// removed before their tree is deleted.
void TEcriture::DeConnect(bool)
{
    tmrStatusGeneration->stop();
    disconnect(pgcAnalytique, nullptr, this, nullptr);
    disconnect(pgcAnalytiqueMode, nullptr, this, nullptr);
    Libere();
    hide();
    SetConnecter(false);
}

void RegisterEcriture(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(TEcriture::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TEcriture>(owner); });
    // The generation dialog is registered on its own as well, so it can be run with just a base
    // and a parent widget, without a TEcriture.
    fabrique.EnregistreUtilitaire(
        "actGenere", [](session::IBaseComptable& base, QWidget* parent) -> std::optional<std::int64_t> {
            TGenererEcriture::Execute(base, false, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
