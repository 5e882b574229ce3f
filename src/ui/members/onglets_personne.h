#pragma once

// The tabs of the person screen that keep rows of their own for the current person: its acts
// and its links to other persons, each with its own edit beside the person's.

#include "members/ecrans/controleur_fiche_membre.h"
#include "members/liens/gere_liens.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ardela::ui {

class TDialogueCreationLien;

// What a tab reads of its screen: the rights, the lock, the current person and whether it is
// still being added.
struct EtatPersonne {
    bool Ajout = false;
    bool Suppression = false;
    bool Verrouille = true;
    data::TID Personne = 0;
    bool EnInsertion = false;
};

// The tab "Actes": the acts of the person in a list, the one chosen in the editors under it.
class TOngletActes : public QWidget {
    Q_OBJECT
public:
    TOngletActes(members::TContexteMembres Contexte, const std::vector<std::string>& TypesActe,
                 QWidget* parent);

    // The person changed or the screen's state did.
    void Suit(const EtatPersonne& Etat);
    bool EnSaisie() const { return saisie_; }
    members::ActionsOnglet Actions() const;
    // The closing of the screen over an act being typed: question 103 as for the person; false
    // when the screen stays.
    bool PeutFermer(bool Forcee);

    QTableWidget* SDBGrilleActes = nullptr;
    QComboBox* TypeActe = nullptr;
    QLineEdit* ActeLieu = nullptr;
    QDateEdit* ActeDate = nullptr;
    QPlainTextEdit* ActeMemo = nullptr;
    QLabel* InfoParametrageActe = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnulerEffacer = nullptr;

    // Runs a handler; the screen shows its failure and refreshes.
    std::function<void(const char*, const std::function<void()>&)> Action;
    // The tab started or ended an edit.
    std::function<void()> Change;

private:
    void Recharge(data::TID Selection);
    void Affiche();
    void Nouveau();
    void Valider();
    void AnnulerEffacer();
    void Modifie();
    void ActiveBoutons();

    members::TGereActe gere_;
    EtatPersonne etat_;
    std::vector<data::TSQLActe> actes_;
    data::TSQLActe courant_;
    bool saisie_ = false;
    bool affiche_ = false;
    bool signale_ = false;
};

// The tab "Liens": the links from the person, the one chosen with its comment and validity.
class TOngletLiens : public QWidget {
    Q_OBJECT
public:
    TOngletLiens(members::TGereLiens Liens, data::TSQLRest& Rest, QWidget* parent);

    void Suit(const EtatPersonne& Etat);
    bool EnSaisie() const { return saisie_; }
    members::ActionsOnglet Actions() const;
    bool PeutFermer(bool Forcee);

    QTableWidget* SDBGrilleLiens = nullptr;
    QPlainTextEdit* MemoLien = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnulerSupprimer = nullptr;

    std::function<void(const char*, const std::function<void()>&)> Action;
    std::function<void()> Change;
    // A double click on a link: the screen moves to the person it points to.
    std::function<void(data::TID)> VoirPersonne;
    // Shows the dialog of a new link; tests answer in its place.
    std::function<bool(TDialogueCreationLien&)> AfficheDialogue;

private:
    void Recharge(data::TID Selection);
    void Affiche();
    void Nouveau();
    void Valider();
    void AnnulerSupprimer();
    void ActiveBoutons();

    members::TGereLiens gere_;
    data::TSQLRest& rest_;
    EtatPersonne etat_;
    std::vector<data::TSQLLien> liens_;
    bool saisie_ = false;
    bool affiche_ = false;
    bool signale_ = false;
};

// "Création d'un lien": the person to link with A, the kind of link, a comment; the pair made
// on "Valider".
class TDialogueCreationLien : public QDialog {
    Q_OBJECT
public:
    TDialogueCreationLien(members::TGereLiens& Liens, data::TSQLRest& Rest, data::TID PersonneA,
                          QWidget* parent);

    QLabel* MsgPersonneA = nullptr;
    QLabel* MsgInformation = nullptr;
    QComboBox* TypeDeLien = nullptr;
    QComboBox* GetPersonne = nullptr;
    QLineEdit* Commentaire = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void accept() override;

private:
    void MetAJourInformation();

    members::TGereLiens& liens_;
    data::TID personneA_;
};

} // namespace ardela::ui
