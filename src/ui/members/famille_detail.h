#pragma once

#include "ui/members/cadre_fiche_membre.h"

#include <memory>

class QGroupBox;
class QToolButton;

namespace ardela::ui {

class FabriqueCadres;
class TAdresse;

// Screen 1 of the main window: the families (households, or organisations for the federation
// base types) in a list, the current one's detail and persons under it, saved, archived,
// restored and deleted through the family object.
class TFamilleDetail : public TCadreFicheMembre {
    Q_OBJECT
public:
    explicit TFamilleDetail(QWidget* owner);
    ~TFamilleDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;

    members::ControleurFamille* Controleur() const { return controleur_.get(); }
    TCadreGrille_ArDeLaFC* CadreGrillePersonne() const { return FCadreGrillePersonne.get(); }

    QAction* ActionCopierFichePressePapierComplet = nullptr;

    DBLineEdit* Num = nullptr;
    DBLineEdit* Intitule = nullptr;
    DBLineEdit* ClasserSous = nullptr;
    TAdresse* Adresse = nullptr;
    DBLineEdit* TelPersonnel = nullptr;
    DBLineEdit* FaxPersonnel = nullptr;
    DBLineEdit* Portable = nullptr;
    DBLineEdit* Email = nullptr;
    DBCheckBox* MembreAC = nullptr;
    QGroupBox* ContactEntreprise = nullptr;
    DBLineEdit* Siren1 = nullptr;
    DBLineEdit* CompteTiers = nullptr;
    DBLineEdit* SousDossierCompta = nullptr;
    QToolButton* BSousDossierCompta = nullptr;
    DBLineEdit* CourrielFacturation = nullptr;
    DBMemo* Memo = nullptr;
    DBMemo* MemoPerso = nullptr;
    DBDateEdit* DateFinConservation = nullptr;
    DBCheckBox* EnvoiCerfaByMail = nullptr;
    DBCheckBox* AutoriseMailing = nullptr;
    DBCheckBox* AutoriseSMS = nullptr;
    QGroupBox* GBPersonne = nullptr;

protected:
    void RafraichitDetail() override;
    std::vector<members::NoeudDon> ArbreDonsCourant() override;
    EntreesEdition MenuEditionFiche() const override;
    QWidget* PremiereZone() const override { return Intitule; }

private:
    QWidget* CreePageInformations();
    QWidget* CreePageEntreprise();
    QWidget* CreePageMembres();
    // The customers' root of the base's pieces; empty while it is not set.
    std::string RacineClients() const;

    std::unique_ptr<members::ControleurFamille> controleur_;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrillePersonne;
};

// Screen 1 under its number.
void RegisterFamilleDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
