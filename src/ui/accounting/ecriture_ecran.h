#pragma once

// Screen 5: the ledger lines written by the last generation of the accounting context, browsed
// through the official, internal and analytic charts: the account or node chosen filters the
// lines and its balances show below.

#include "foundation/core/ardela_consts.h"
#include "foundation/core/value.h"
#include "ui/shell/frame_cadre_detail.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QIcon;
class QLabel;
class QPushButton;
class QTimer;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::accounting {
class TElementPlan;
}

namespace ardela::data {
class TQDCustomDataSet;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;
class TTreeAnalytique;
class TLogGenerationFrame;
class TVentilationMoisCadre;
class TVerifCompta;

// What the state of the last generation request shows: the colour of its text, the picture of
// the light (its number in the action pictures), what is asked of the person, and whether the
// state is read again a second later (only while the request runs).
struct TEtatGeneration {
    enum class Couleur { Inchangee, Rouge, Orange, TexteFenetre };
    enum class Question { Aucune, ConsulterMessages, ErreurDeGeneration };
    Couleur couleur = Couleur::Inchangee;
    int Image = 31;
    Question question = Question::Aucune;
    bool Relire = false;
};
TEtatGeneration EtatGeneration(foundation::TStatusGeneration Status, foundation::TNiveauErreur Niveau,
                               bool ShowMessage);
// The picture of the light for its number: red, orange, green, a request that runs, an outdated one.
QIcon ImageFeu(int Image);

class TEcriture : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 5;

    explicit TEcriture(QWidget* owner = nullptr);
    ~TEcriture() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    // Reads the state of the base's last generation request into the status line and the light.
    void EcritTypeGeneration();

    QLabel* TypeGeneration = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* FeuRouge = nullptr;
    QTimer* tmrStatusGeneration = nullptr;
    QTabWidget* Plan = nullptr;
    QWidget* Plan1 = nullptr;
    QWidget* PlanInterne = nullptr;
    QWidget* Plan3 = nullptr;
    QTabWidget* pgcOfficiel = nullptr;
    QTabWidget* pgcInterne = nullptr;
    QTreeWidget* TreePlanOfficiel = nullptr;
    QTreeWidget* TreePlanInterne = nullptr;
    QWidget* tsVentilMois = nullptr;
    QWidget* SyntheseTab = nullptr;
    QWidget* LogGenerationTab = nullptr;
    TVerifCompta* CadreVerif = nullptr;
    TLogGenerationFrame* CadreLog = nullptr;
    TVentilationMoisCadre* CadreVentilation = nullptr;
    QTabWidget* pgcAnalytiqueMode = nullptr;
    QTabWidget* pgcAnalytique = nullptr;
    QTreeWidget* TreePlanAnalytique = nullptr;
    QWidget* Panel1 = nullptr;
    QGroupBox* InfoCompte = nullptr;
    QLabel* Solde[6] = {};

    // Checked: an official or internal account chosen shows only its lines.
    QAction* ActionFiltrerEcriture = nullptr;

    TCadreGrille_ArDeLaFC* FCadreGrille_Ecriture = nullptr;
    TCadreGrille_ArDeLaFC* FCadreGrille_PlanSimple = nullptr;
    TCadreGrille_ArDeLaFC* FCadreGrille_PlanInterne = nullptr;
    TCadreGrille_ArDeLaFC* FCadreGrille_PlanAna = nullptr;
    TTreeAnalytique* FTreeAnalytique = nullptr;

private:
    void VoirMessages();
    void PlanChange();
    void Libere();
    void ChangeAnalytique();
    void SelectionAnalytique(const accounting::TElementPlan& Element);
    void AfficheCompte(const accounting::TElementPlan& Element);
    // The official chart or the internal one: its page control, tree, balance grid and table.
    struct OngletPlan {
        QTabWidget* pages = nullptr;
        QTreeWidget* arbre = nullptr;
        TCadreGrille_ArDeLaFC** grille = nullptr;
        std::shared_ptr<data::TQDMemoryTable> balance;
    };
    OngletPlan& PlanDe(bool Officiel) { return Officiel ? officiel_ : interne_; }
    void ConnectePlan(bool Officiel, const std::string& NomTable, const std::string& Store);
    void PageComptable(bool Officiel);
    void SelectionPlan(bool Officiel);
    void ConstruitArbre(bool Officiel);
    void NoeudChange(bool Officiel, QTreeWidgetItem* Noeud);
    // The balance moved to the account, then its lines and panel shown.
    void AllerAuCompte(bool Officiel, const foundation::Value& Numero);
    void AllerA(QWidget* Page, QTabWidget* Pages, int Index, QWidget* Focus);
    // The lines of the last generation that the clause keeps (all of them for none).
    void MontreLignes(const std::string& Clause, const std::vector<foundation::Value>& Valeurs);

    std::shared_ptr<data::TQDCustomDataSet> FEcriture;
    OngletPlan officiel_;
    OngletPlan interne_;
    bool TreeEnCoursDeChargement = false;
    int annee_ = 0;
};

class FabriqueCadres;
void RegisterEcriture(FabriqueCadres& fabrique);

} // namespace ardela::ui
