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

// What the acts and links tabs share: the screen's state they follow, their own edit beside the
// person's, their list read again with a row chosen, the question when the screen closes over it.
class TOngletPersonne : public QWidget {
    Q_OBJECT
public:
    // The person changed or the screen's state did.
    void Suit(const EtatPersonne& Etat);
    bool EnSaisie() const { return saisie_; }
    members::ActionsOnglet Actions() const;
    // The closing of the screen over a row being typed: question 103 as for the person; false
    // when the screen stays.
    bool PeutFermer(bool Forcee);

    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;

    // Runs a handler; the screen shows its failure and refreshes.
    std::function<void(const char*, const std::function<void()>&)> Action;
    // The tab started or ended an edit.
    std::function<void()> Change;

protected:
    explicit TOngletPersonne(QWidget* parent) : QWidget(parent) {}

    // The rows of the current person read again, the one of that ID chosen (the first else).
    virtual void Recharge(data::TID Selection) = 0;
    virtual void Affiche() = 0;
    virtual void Valider() = 0;
    virtual void ActiveBoutons() = 0;
    virtual bool Lignes() const = 0;
    // The row being typed is a new one.
    virtual bool Insertion() const { return false; }
    // The grid given the rows' cells, the row of `Selection` among `IDs` current, then shown.
    void Remplit(QTableWidget& Grille, const std::vector<data::TID>& IDs, data::TID Selection,
                 const std::function<std::vector<QString>(std::size_t)>& Cellules);
    // An edit under way given up, the row shown again; false when there was none.
    bool AbandonneSaisie();
    // The screen told when the tab starts or ends an edit.
    void SignaleSaisie();

    EtatPersonne etat_;
    bool saisie_ = false;
    bool affiche_ = false;

private:
    bool signale_ = false;
};

// The tab "Actes": the acts of the person in a list, the one chosen in the editors under it.
class TOngletActes : public TOngletPersonne {
    Q_OBJECT
public:
    TOngletActes(members::TContexteMembres Contexte, const std::vector<std::string>& TypesActe,
                 QWidget* parent);

    QTableWidget* SDBGrilleActes = nullptr;
    QComboBox* TypeActe = nullptr;
    QLineEdit* ActeLieu = nullptr;
    QDateEdit* ActeDate = nullptr;
    QPlainTextEdit* ActeMemo = nullptr;
    QLabel* InfoParametrageActe = nullptr;
    QPushButton* BAnnulerEffacer = nullptr;

private:
    void Recharge(data::TID Selection) override;
    void Affiche() override;
    void Valider() override;
    void ActiveBoutons() override;
    bool Lignes() const override { return !actes_.empty(); }
    bool Insertion() const override { return courant_.ID == 0; }
    void Nouveau();
    void AnnulerEffacer();
    void Modifie();

    members::TGereActe gere_;
    std::vector<data::TSQLActe> actes_;
    data::TSQLActe courant_;
};

// The tab "Liens": the links from the person, the one chosen with its comment and validity.
class TOngletLiens : public TOngletPersonne {
    Q_OBJECT
public:
    TOngletLiens(members::TGereLiens Liens, data::TSQLRest& Rest, QWidget* parent);

    QTableWidget* SDBGrilleLiens = nullptr;
    QPlainTextEdit* MemoLien = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    QPushButton* BAnnulerSupprimer = nullptr;

    // A double click on a link: the screen moves to the person it points to.
    std::function<void(data::TID)> VoirPersonne;
    // Shows the dialog of a new link; tests answer in its place.
    std::function<bool(TDialogueCreationLien&)> AfficheDialogue;

private:
    void Recharge(data::TID Selection) override;
    void Affiche() override;
    void Valider() override;
    void ActiveBoutons() override;
    bool Lignes() const override { return !liens_.empty(); }
    void Nouveau();
    void AnnulerSupprimer();

    members::TGereLiens gere_;
    data::TSQLRest& rest_;
    std::vector<data::TSQLLien> liens_;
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
