#include "ui/accounting/ecriture_ecran.h"

#include "accounting/balances/tree_analytique.h"
#include "data/connection/qd_connection.h"
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/tree_analytique_vue.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/shell/fabrique_cadres.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using accounting::TTreeAnalytiqueAffichage;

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

} // namespace

TEcriture::TEcriture(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("Ecriture"));
    auto* layout = new QVBoxLayout(PanelCadreGrille);
    layout->setContentsMargins(0, 0, 0, 0);
    Plan = new QTabWidget(PanelCadreGrille);
    Plan->setObjectName(QStringLiteral("Plan"));
    Plan->setMinimumHeight(299);
    layout->addWidget(Plan, 1);
    Plan3 = new QWidget(Plan);
    Plan3->setObjectName(QStringLiteral("Plan3"));
    Plan->addTab(Plan3, QStringLiteral("Plans analytiques"));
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

    show();
    SetConnecter(true);
    ChangeAnalytique();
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
}

void TEcriture::DeConnect(bool)
{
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
}

} // namespace ardela::ui
