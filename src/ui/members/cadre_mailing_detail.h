#pragma once

// Screen 15 of the main window: the mailings of the base, one edited below the list (sender,
// subject, body, attachments), its pending and sent recipients, its letters and labels, and the
// request that the server sends its e-mails.

#include "foundation/errors/error.h"
#include "ui/members/cadre_table_detail.h"
#include "ui/shell/fabrique_cadres.h"

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;

namespace ardela::data {
class TQDTable;
} // namespace ardela::data

namespace ardela::ui {

class DBLineEdit;

class ECadreMailingDetailException : public foundation::Error {
public:
    using Error::Error;
};

// What the mailing screen shows enabled, from the file rights and the current mailing.
struct FaitsMailing {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool EnSaisie = false;
    bool Mailings = false;      // the list has at least one mailing
    bool AEnvoyer = false;      // the mailing has pending recipients
    bool Envoyes = false;       // the mailing has sent recipients
    bool FichierChoisi = false; // an attachment is selected
};
struct ActionsMailing {
    bool Nouveau = false;
    bool Valider = false; // and "Annuler"
    bool Effacer = false;
    bool AjouterFichier = false; // and "Ajouter" (an address)
    bool RetirerFichier = false;
    bool Envoyer = false;
    bool EnvoyerTest = false;
    bool Imprimer = false;
    bool EffaceContact = false;
    bool Renvoyer = false;
    bool Grille = false;
    bool Pages = false;
};
ActionsMailing CalculeActionsMailing(const FaitsMailing& F);

class TCadreMailingDetail : public TCadreTableDetail {
    Q_OBJECT
public:
    explicit TCadreMailingDetail(QWidget* owner);
    ~TCadreMailingDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void ActionUpdate() override;
    bool Valider() override;
    ActionsMailing Actions() const;

    void ActionNouveau();
    void Annuler();
    void ActionSupprimer();
    void ActionAjouterFichier();
    void ActionRetirerFichier();
    void ActionAjouterEmail();
    void ActionEffaceContact();
    void ActionRenvoyerContact();
    // "Envoyer", or with Test "Envoyer un mail test à l'expéditeur"
    void ActionEnvoyerEmail(bool Test);
    // "Imprimer", or with Etiquette "Etiquette"
    void ActionEnvoyerCourrier(bool Etiquette);
    void ActionRichviewEdit();

    data::TQDTable* AEnvoyer() const { return FVueCourrielContact_AEnvoyer.get(); }
    data::TQDTable* Envoyes() const { return FVueCourrielContact_Envoyer.get(); }
    TCadreGrille_ArDeLaFC* GrilleAEnvoyer() const { return FCadreGrille_AEnvoyer.get(); }
    TCadreGrille_ArDeLaFC* GrilleEnvoyes() const { return FCadreGrille_Envoyer.get(); }
    bool EditorModified() const { return FEditorModified; }

    DBLineEdit* DBExpediteur = nullptr;
    DBLineEdit* DBSujet = nullptr;
    QListWidget* ListeFichier = nullptr;
    QLineEdit* DateCreation = nullptr;
    QLineEdit* DateDernierEnvoi = nullptr;
    QLineEdit* nombreenvoicourriel = nullptr;
    QLabel* TexteTypMailing = nullptr;
    QTextEdit* RichView1 = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BEnvoyer = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* BImprimer = nullptr;
    QPushButton* BEffacer = nullptr;
    QPushButton* BEnvoyerTest = nullptr;
    QPushButton* BEtiquette = nullptr;
    QPushButton* BAjouterFichier = nullptr;
    QPushButton* BRetirerFichier = nullptr;
    QPushButton* BEditer = nullptr;
    QPushButton* BAjouterEmail = nullptr;
    QPushButton* BEffaceContact = nullptr;
    QPushButton* BRenvoyer = nullptr;

protected:
    // a double click in the body opens its editor
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreePages();
    void VueAfterScroll();
    void FiltreContacts();
    void ChargeCorps();
    // The checks, the row posted and the body saved; false when the row stays in edit.
    bool Enregistre();
    void Rafraichit();
    // The default report of the letters, or of the labels, over the mailing's paper recipients.
    void Imprime(bool Etiquette, data::TID numero);
    void MetAJourCompteurs();
    void EditeMailing();
    void ChangePage(int index);
    void EditeurModifie();
    void DessineFichiers();
    data::TID Numero() const;
    bool ValideSujet(bool avecMessage);
    bool ValideExpediteur(bool avecMessage);

    std::shared_ptr<data::TQDTable> FVueCourrielContact_AEnvoyer;
    std::shared_ptr<data::TQDTable> FVueCourrielContact_Envoyer;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille_AEnvoyer;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille_Envoyer;
    std::optional<data::TID> FLastCourrier;
    bool FEditorModified = false;
    bool FUpdating = false;
    QWidget* pageInformations_ = nullptr;
    QWidget* pageTexte_ = nullptr;
    QWidget* pageAEnvoyer_ = nullptr;
    QWidget* pageEnvoye_ = nullptr;
    QAction* ActionNouveau_ = nullptr;
    QAction* ActionEnvoyer_ = nullptr;
    QAction* ActionImprimer_ = nullptr;
    QAction* ActionEffacer_ = nullptr;
    QAction* ActionEnvoyerTest_ = nullptr;
    QAction* ActionEtiquette_ = nullptr;
};

void RegisterCadreMailingDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
