#pragma once

// What the person and family screens share: the list above the detail, the button bar and the
// life-cycle actions of a row with their enabling, the lock of the editors, the clipboard copy,
// the drop-down lists that write a value of their own into a field, and the handler wrapper
// that shows a failure and refreshes the screen.

#include "foundation/core/money.h"
#include "members/ecrans/arbre_dons.h"
#include "members/ecrans/controleur_fiche_membre.h"
#include "members/rgpd/actions_rgpd.h"
#include "ui/lists/cadre_grille_ardela.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/shell/frame_cadre_detail.h"
#include "ui/shell/messages_ecran.h"

#include <QValidator>

#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;
class TRecordChangeFrame;

// A drop-down list whose items carry values: the item of the field's value is shown, choosing
// one writes its value.
class DBComboValeur : public QComboBox, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBComboValeur(QWidget* parent = nullptr);
    ~DBComboValeur() override;
    DBComboValeur(const DBComboValeur&) = delete;
    DBComboValeur& operator=(const DBComboValeur&) = delete;

    void SetItems(const std::vector<std::pair<QString, foundation::Value>>& items);
    // The items read from a list of "id" and "value" rows, an empty first item for none; read
    // again each time the list is (a row added to it after a save shows at once).
    void SetItems(data::TQDCustomDataSet& Liste);

signals:
    void Choisi();

private:
    class SuitListe;
    void Affiche() override;
    void LitListe(data::TQDCustomDataSet& Liste);
    std::vector<foundation::Value> valeurs_;
    std::unique_ptr<SuitListe> liste_;
};

// What is typed is written in capitals.
class TMajuscules : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override;
};

// A caption aligned on the right of its editor.
QLabel* EtiquetteFiche(const QString& texte, QWidget* parent);

class TCadreFicheMembre : public TFrameCadreDetail, public ICadreCharge {
    Q_OBJECT
public:
    // `Sujet`: whose rows the screen lists, a person's or a family's.
    TCadreFicheMembre(QWidget* owner, members::TSujetRGPD Sujet);
    ~TCadreFicheMembre() override;

    void DeConnect(bool Forcee) override;
    void Charge(std::int64_t Numero) override;
    // The menus "Edition" and "Action" of the screen: its own entries, the list's, the sub-menu of
    // the GDPR rights.
    void AddDefaultMenu() override;
    // The "Action" menu is the screen's while it is shown: off again with its items.
    void removeDefaultMenu() override;

    // Everything that follows the current row and its state.
    void Rafraichit();

    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* BArchiver = nullptr;
    QPushButton* BEffacer = nullptr;
    QAction* ActionNouveau = nullptr;
    QAction* ActionArchiver = nullptr;
    QAction* ActionDesArchiver = nullptr;
    QAction* ActionEffacer = nullptr;
    QAction* ActionCopierFichePressePapier = nullptr;
    QTabWidget* PageGauche = nullptr;
    QTabWidget* PageDroite = nullptr;
    QLabel* Secteur = nullptr;
    QTreeWidget* TVErreurs = nullptr;
    QWidget* TSCerfa = nullptr;
    QLabel* TypeGeneration = nullptr;
    QTreeWidget* CerfaTreeView = nullptr;
    // The donations of the current year, shown with the receipts page.
    QGroupBox* GroupeDons = nullptr;
    QLabel* MontantDons = nullptr;
    QAction* ActionResetErreurCourante = nullptr;
    QAction* ActionresetTouteErreur = nullptr;
    QAction* ActionEffaceToutesErreursCourriel = nullptr;

    TCadreGrille_ArDeLaFC* CadreGrille() const { return FCadreGrille.get(); }
    members::ControleurFiche* Fiche() const { return controleur_; }

protected:
    bool event(QEvent* e) override;
    // Runs the work with the screen disabled; a failure is shown under that name.
    void Action(const char* nom, const std::function<void()>& travail);
    // The controller whose table the editors are bound to, and the two empty page controls.
    void SetControleur(members::ControleurFiche& Controleur);
    // The list over the pages, once the derived screen filled them.
    void Installe(TGrilleConfiguration Configuration, const std::string& Nomtable,
                  const std::string& IniStore);
    // A bound editor, registered for the lock.
    template <class T>
    T* Editeur(const char* nom, const char* champ, QWidget* parent)
    {
        auto* e = new T(parent);
        e->setObjectName(QString::fromUtf8(nom));
        if (champ != nullptr) {
            e->SetDataSource(&controleur_->Table());
            e->SetDataField(champ);
        }
        editeurs_.push_back(e);
        return e;
    }
    // A control that follows the lock without being bound.
    void Verrouillable(QWidget* w) { editeurs_.push_back(w); }
    // The audit page with its history of the table (all exercises) and the row's error log
    // (`TableLog`: "Personne" or "Famille").
    QWidget* CreePageAudit(const char* NomTableHistorique, const char* TableLog);
    // The page "Reçus fiscaux" on the left, shown to a user who may read the accounts of a base
    // that gives receipts; a node of a donation of the exercise's year opens its entry.
    void CreePageRecus();
    // The donation history of the current row, when its page is shown.
    void ChargeArbreDons();
    // The group of the donations of the year with its amount, visible when the receipts page is
    // (made after CreePageRecus).
    QGroupBox* CreeGroupeDons(const QString& Titre, const char* NomMontant, QWidget* Parent);
    // The amount of the year when the row's receipt flag of that year (column "Cerfa" + year) is
    // set, else 0, in the picture given; nothing while the group is hidden or a row is typed.
    void AfficheDons(std::int64_t Annee, const std::function<foundation::Money()>& Total, const char* Format);
    virtual std::vector<members::NoeudDon> ArbreDonsCourant() = 0;
    void CopieLignes(const std::vector<std::string>& Lignes, const char* Message);
    // What the derived screen refreshes after the shared part.
    virtual void RafraichitDetail() {}
    // The entries of the menu "Edition": the row's actions, those between the separator and "Aller
    // à la zone de saisie", the copies after it; the screen's own entries of the menu "Action",
    // before the GDPR sub-menu.
    struct EntreesEdition {
        std::vector<QAction*> Fiche;
        std::vector<QAction*> AvantSaisie;
        std::vector<QAction*> Copies;
        std::vector<QAction*> Action;
    };
    virtual EntreesEdition MenuEditionFiche() const = 0;
    // The editor a new row starts in; what the screen resets for a new row.
    virtual QWidget* PremiereZone() const = 0;
    virtual void NouvelleFicheCreee() {}
    // A new row made by `Cree` under that handler's name (the screen's name before it), a pending
    // edit saved first; `DeFiltre`: the list shows every row again.
    void NouvelleFiche(const char* Handler, bool DeFiltre, const std::function<bool()>& Cree);
    // The handler's full name: the screen's name, a dot, the handler's.
    std::string NomHandler(const char* Handler) const;
    void Archive();
    void Efface();
    void Restaure();
    void Nouveau();
    void Valider();
    void Annuler();
    // The main window's two menus filled, enabled.
    void ActiveMenus();
    // The sub-menu of the GDPR rights of the current subject.
    void AddMenuRGPD(QMenu* Parent);
    // What follows the controller's table let go, before the derived screen frees it.
    void Delie();

    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;

private:
    class Suivi;
    void RafraichitAudit();
    void ChargeErreurs();
    // The log changed: the tree and the list read again.
    void ResetErreurs(const std::function<void(data::TQDConnection&)>& Reset);
    void AppliqueVerrouillage(bool Verrouille);

    members::TSujetRGPD sujet_;
    members::ControleurFiche* controleur_ = nullptr;
    std::unique_ptr<Suivi> suivi_;
    std::vector<QWidget*> editeurs_;
    QTabWidget* pgcAudit_ = nullptr;
    QWidget* pageHistorique_ = nullptr;
    QWidget* pageErreurs_ = nullptr;
    const char* tableLog_ = "";
    TRecordChangeFrame* FHistorique = nullptr;
    const char* tableHistorique_ = "";
    bool rafraichit_ = false;
    // The row whose donations the tree shows.
    std::int64_t arbreFiche_ = -1;
};

} // namespace ardela::ui
