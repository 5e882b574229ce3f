#include "ui/accounting/ecriture_ecran.h"

#include "accounting/balances/tree_analytique.h"
#include "data/connection/qd_connection.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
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

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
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

QWidget* Onglet(QTabWidget* pages, const QString& nom)
{
    auto* onglet = new QWidget(pages);
    onglet->setObjectName(nom);
    pages->addTab(onglet, QString());
    return onglet;
}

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
    Plan3 = new QWidget(Plan);
    Plan3->setObjectName(QStringLiteral("Plan3"));
    Plan->addTab(Plan3, QStringLiteral("Plans analytiques"));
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
}

TEcriture::~TEcriture()
{
    Libere();
}

void TEcriture::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, "TEcriture.Connect");
    }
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
    FCadreGrille_Ecriture = new TCadreGrille_ArDeLaFC(Base, Panel1);
    FCadreGrille_Ecriture->SetConfiguration(TGrilleConfiguration::gcEcriture);
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, FCadreGrille_Ecriture, 1);
    FCadreGrille_Ecriture->Connect("Ecriture", FEcriture.get(), "CadreEcriture_Ecriture", true);

    FCadreGrille_PlanAna = new TCadreGrille_ArDeLaFC(Base, Plan3);
    FCadreGrille_PlanAna->SetConfiguration(TGrilleConfiguration::gcPlan);
    Plan3->layout()->addWidget(FCadreGrille_PlanAna);
    FTreeAnalytique = new TTreeAnalytique(
        Base->Connection(), [Base](int plan) { return accounting::ContexteAnalytique(*Base, plan); },
        TreePlanAnalytique, FCadreGrille_PlanAna, this);
    FTreeAnalytique->OnChange = [this](void*, const accounting::TElementPlan& element) {
        SelectionAnalytique(element);
    };
    connect(pgcAnalytique, &QTabWidget::currentChanged, this, [this] { ChangeAnalytique(); });
    connect(pgcAnalytiqueMode, &QTabWidget::currentChanged, this, [this] { ChangeAnalytique(); });

    // read once the screen is shown
    TypeGeneration->clear();
    QTimer::singleShot(0, this, Guarded([this] {
                           if (Connecter()) {
                               EcritTypeGeneration();
                           }
                       }));
    show();
    SetConnecter(true);
    ChangeAnalytique();
}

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

void TEcriture::PlanChange()
{
    if (!Connecter()) {
        return;
    }
    QWidget* page = Plan->currentWidget();
    // the ledger lines belong to the charts' tabs
    Panel1->setVisible(page == Plan3);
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
        CadreLog = new TLogGenerationFrame(*Base(),
                                           {Value(Base()->AnneeExercice()), Value(Base()->SecteurCourant())},
                                           "(Exercice=:Exo) and (Secteur=:Sect)", LogGenerationTab);
        LogGenerationTab->layout()->addWidget(CadreLog);
    }
}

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
    AfficheCompte(Element);
    // the node's clause holds quoted patterns with an escape: the base, not the local filter, reads it
    auto lignes = Base()->Connection().CreateDatasetTable(
        "Ecriture",
        "(" + Base()->GetDerniereGenerationFiltreEcriture({}) + ") and (" + Element.FiltreEcriture() + ")",
        {});
    lignes->Open();
    FCadreGrille_Ecriture->SetDataset(lignes.get());
    FEcriture = std::move(lignes);
}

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

void TEcriture::Libere()
{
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
    fabrique.EnregistreUtilitaire(
        "actGenere", [](session::IBaseComptable& base, QWidget* parent) -> std::optional<std::int64_t> {
            TGenererEcriture::Execute(base, false, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
