#pragma once

// The fixed-assets window: the assets and their components, each component's depreciation table
// computed and stored, and the entries frame for one asset or for all of them.

#include "data/model/records_immobilisations.h"
#include "ui/accounting/editeur_maitre_detail.h"

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

namespace ardela::ui {

class FabriqueCadres;

class LigneEnSaisie;
class SelecteurCompteInterne;
class TRecordChangeFrame;

class TGereImmobilisationsV2 : public TEditeurMaitreDetail {
    Q_OBJECT

public:
    TGereImmobilisationsV2(QWidget* owner, session::IBaseComptable& Base);
    ~TGereImmobilisationsV2() override;

    // The window of the main window's action: shown modally over `parent`, freed once closed.
    // The multi-line entry that the user asks to see closes it and is answered.
    static std::optional<std::int64_t> Execute(session::IBaseComptable& Base, QWidget* parent);

    // Moves to the asset of that number; false when there is none.
    bool SelectionneImmobilisation(std::int32_t Numero);
    bool SelectionneComposante(std::int32_t Numero);
    const data::TSQLImmobilisation& Immobilisation() const { return immo_; }
    const data::TSQLComposante& Composante() const { return composante_; }
    Etat EtatImmobilisation() const { return etatImmo_; }
    Etat EtatComposante() const { return etatComposante_; }
    bool FImmobilisationEffacable = false;
    bool FComposanteEffacable = false;
    void MetAJourActions() override;
    // "Immobilisation (format csv)": the assets and their components into a CSV file chosen by
    // the user.
    void ExporteCSV();
    // The asset's report ("Immo.Etat") on its number, and the yearly table ("Immo.AmortTableau"),
    // previewed.
    void ImprimerImmobilisation();
    void ImprimerTableau();

    QAction* ActionExportCSV = nullptr;
    // The items of the "Etats" menu; the first is captioned with the asset's name when it opens.
    QMenu* MenuEtats = nullptr;
    QAction* ActionImprimerImmobilisation = nullptr;
    QAction* ActionImprimerTableau = nullptr;
    QTabWidget* Onglets = nullptr;
    QWidget* PageImmobilisation = nullptr;
    QWidget* PageComposante = nullptr;
    QWidget* PageTableau = nullptr;
    QWidget* PageEcritures = nullptr;
    QWidget* PageEcrituresToutes = nullptr;
    QWidget* PageHistorique = nullptr;
    // The history of the asset and of the component, made when their page is first shown.
    TRecordChangeFrame* FHistorique = nullptr;
    TRecordChangeFrame* FHistorique2 = nullptr;

    TCadreGrille_ArDeLaFC* GrilleImmobilisation = nullptr;
    TCadreGrille_ArDeLaFC* GrilleComposante = nullptr;
    TCadreGrille_ArDeLaFC* GrilleTableau = nullptr;

    QLineEdit* EditNom = nullptr;
    QLineEdit* EditLieu = nullptr;
    QComboBox* ComboTypeImmo = nullptr;
    QLineEdit* EditValeurAchat = nullptr;
    QPlainTextEdit* EditCommentaire = nullptr;
    QCheckBox* CheckSortie = nullptr;
    QLabel* LabelResume = nullptr;

    QLineEdit* EditNomComposante = nullptr;
    QLineEdit* EditDateAchat = nullptr;
    QLineEdit* EditValeurComposante = nullptr;
    QComboBox* ComboMethode = nullptr;
    QDoubleSpinBox* SpinDuree = nullptr;
    QLabel* LabelTaux = nullptr;
    QLineEdit* EditDatePeriode1 = nullptr;
    QLineEdit* EditDatePeriode2 = nullptr;
    QComboBox* ComboMethode2 = nullptr;
    QDoubleSpinBox* SpinDuree2 = nullptr;
    QWidget* GroupeTroisPeriodes = nullptr;
    QLineEdit* EditCompteImmo = nullptr;
    // The internal account of the asset account, among those linked to it.
    std::unique_ptr<SelecteurCompteInterne> GereCompteInterneImmo;
    QLineEdit* EditCompteDebit = nullptr;
    QLineEdit* EditCompteCredit = nullptr;
    QLineEdit* EditAnalytique1 = nullptr;
    QLineEdit* EditAnalytique2 = nullptr;
    QLineEdit* EditAnalytique3 = nullptr;
    // The amount of the focused line of the table, typed for the exceptional method (Enter applies it).
    QLineEdit* EditAmortissementAnnuel = nullptr;

    QAction* ActionNouvelleImmo = nullptr;
    QAction* ActionValiderImmo = nullptr;
    QAction* ActionAnnulerImmo = nullptr;
    QAction* ActionEffacerImmo = nullptr;
    QAction* ActionNouvelleComposante = nullptr;
    QAction* ActionValiderComposante = nullptr;
    QAction* ActionAnnulerComposante = nullptr;
    QAction* ActionEffacerComposante = nullptr;
    QAction* ActionCalculerTableau = nullptr;

private:
    QWidget* CreePageImmobilisation();
    QWidget* CreePageComposante();
    void ChargeImmobilisations(std::int32_t Numero);
    void ChargeComposantes(std::int32_t Numero);
    void ChargeTableau();
    void AfficheImmobilisation();
    void AfficheComposante();
    void LitImmobilisation();
    // False, with the message shown, when a typed date or amount is not one.
    bool LitComposante();
    void ScrollImmobilisation();
    void ScrollComposante();
    // The asset account's lookup was left.
    void QuitteCompteImmo();

    void NouvelleImmobilisation();
    void ValiderImmobilisation();
    void AnnulerImmobilisation();
    void EffacerImmobilisation();
    void NouvelleComposante();
    void ValiderComposante();
    void AnnulerComposante();
    void EffacerComposante();
    void CalculerTableau();
    void SaisitAmortissement();
    void AfficheLigneTableau();
    void ChangePage(int index);
    void AfficheHistorique();
    void Modifie(bool composante);

    std::unique_ptr<ListeMaitreDetail> immobilisations_;
    std::unique_ptr<ListeMaitreDetail> composantes_;
    std::unique_ptr<ListeMaitreDetail> tableau_;
    // The component's columns that data-aware controls edit.
    std::unique_ptr<LigneEnSaisie> saisieComposante_;
    data::TSQLImmobilisation immo_;
    data::TSQLComposante composante_;
    Etat etatImmo_ = Etat::Consultation;
    Etat etatComposante_ = Etat::Consultation;
    bool affichage_ = false;
};

// Offers the window as the utility of its menu action.
void RegisterGereImmobilisations(FabriqueCadres& fabrique);

} // namespace ardela::ui
