#pragma once

#include "ui/members/cadre_fiche_membre.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QGroupBox;
class QTreeWidget;

namespace ardela::ui {

class FabriqueCadres;
class TAdresse;
class TOngletActes;
class TOngletGroupes;
class TOngletLiens;

// Screen 2 of the main window: the persons of the user's sectors in a list, the current one's
// detail under it, saved, archived, restored and deleted through the person object.
class TPersonneDetail : public TCadreFicheMembre {
    Q_OBJECT
public:
    // Nominatif: the nominative view's mode, without confidential data.
    explicit TPersonneDetail(QWidget* owner, bool Nominatif = false);
    ~TPersonneDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    // An act or a link being typed is asked about first, as the person is.
    void DeConnect(bool Forcee) override;

    // The ID of the current person; 0 without one.
    std::int64_t NumeroCourant() const;
    members::ControleurPersonne* Controleur() const { return controleur_.get(); }

    QAction* ActionNouveauMembre = nullptr;
    QAction* ActionVoirFamille = nullptr;
    QAction* ActionEffaceFamille = nullptr;
    QAction* ActionCerfaCourantAnnee = nullptr;

    DBComboTexte* Titre = nullptr;
    DBLineEdit* Nom = nullptr;
    DBLineEdit* Prenom = nullptr;
    DBLineEdit* Profession = nullptr;
    DBLineEdit* Nationalite = nullptr;
    DBDateEdit* DateNaissance = nullptr;
    DBCheckBox* DBCheckEstime = nullptr;
    DBDateEdit* DateDeces = nullptr;
    DBLineEdit* DBAge = nullptr;
    DBComboValeur* Sexe = nullptr;
    DBComboValeur* FamilleCombo = nullptr;
    DBComboTexte* LienFamille = nullptr;
    DBCheckBox* AdresseFamille = nullptr;
    DBCheckBox* ASupprimer = nullptr;
    DBCheckBox* MembreAC = nullptr;
    DBLineEdit* NumeroMembre = nullptr;
    DBCheckBox* DBCerfaFamille = nullptr;
    DBCheckBox* DBPasRecuFiscal = nullptr;
    TAdresse* Adresse = nullptr;
    TOngletActes* FActes = nullptr;
    TOngletLiens* FLiens = nullptr;
    TOngletGroupes* FGroupes = nullptr;
    DBLineEdit* TelPersonnel = nullptr;
    DBLineEdit* FaxPersonnel = nullptr;
    DBLineEdit* TelPortablePerso = nullptr;
    DBLineEdit* TelProfessionel = nullptr;
    DBLineEdit* FaxProfesionnel = nullptr;
    DBLineEdit* Portable = nullptr;
    DBLineEdit* Email = nullptr;
    DBLineEdit* InfoCompte = nullptr;
    DBDateEdit* DateFinConservation = nullptr;
    DBCheckBox* CerfaParMail = nullptr;
    DBCheckBox* AutoriseMailing = nullptr;
    DBCheckBox* AutoriseSMS = nullptr;
    DBComboTexte* PersoJuridique = nullptr;
    DBMemo* Memo = nullptr;
    DBMemo* MemoPerso = nullptr;

protected:
    std::vector<members::NoeudDon> ArbreDonsCourant() override;
    void RafraichitDetail() override;
    EntreesEdition MenuEditionFiche() const override;
    QWidget* PremiereZone() const override { return Titre; }
    void NouvelleFicheCreee() override { FNomDefinie = false; }

private:
    QWidget* CreePageLegale();
    QWidget* CreePageMemo();
    QWidget* CreePageComplementaire();
    // The tabs of acts and links, on the base types that keep them.
    void CreeOnglets();
    // They follow the current person.
    void SuitOnglets();
    void NouveauMembre();
    // The coordinate rule: the personal phone, fax and address are the family's while the box
    // is checked and the person has one.
    void RegleCoordonnees();

    std::unique_ptr<members::ControleurPersonne> controleur_;
    bool FModeCerfa = false;
    QWidget* pageConfidentielle_ = nullptr;
    bool FNomDefinie = false;
};

// The quick person dialog of the entry screens: the person screen in a window, the chosen
// person given back.
class TSaisiePersonne : public QDialog {
    Q_OBJECT
public:
    TSaisiePersonne(session::IBaseComptable& Base, QWidget* parent);
    ~TSaisiePersonne() override;

    TPersonneDetail& Cadre() const { return *cadre_; }
    std::int64_t FNumeroCourant = 0;

    // The person chosen, 0 when cancelled; the screen opens on Preselection when not 0.
    static std::int64_t GetPersonne(session::IBaseComptable& Base, std::int64_t Preselection,
                                    QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    session::IBaseComptable& base_;
    std::unique_ptr<TPersonneDetail> cadre_;
};

// Screen 2 under its number.
void RegisterPersonneDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
