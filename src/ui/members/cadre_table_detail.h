#pragma once
// The frame of the screens that type the rows of one table under its list: the list at the top,
// the pages of the current row below, the fields in error marked, and question 103 asked when
// the screen closes over a row being typed.

#include "members/taches/tache.h"
#include "ui/lists/cadre_grille_ardela.h"
#include "ui/shell/frame_cadre_detail.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPushButton;
class QTabWidget;

namespace ardela::data {
class TQDCustomDataSet;
class TQDTable;
} // namespace ardela::data

namespace ardela::ui {

class DBLienChamp;
class TCadreGrille_ArDeLaFC;

class TCadreTableDetail : public TFrameCadreDetail {
    Q_OBJECT
public:
    TCadreTableDetail(QWidget* owner, const char* NomPages);
    ~TCadreTableDetail() override;

    data::TQDTable* Table() const { return table_.get(); }
    TCadreGrille_ArDeLaFC* CadreGrille() const { return FCadreGrille.get(); }
    QTabWidget* Pages() const { return pages_; }
    // The message of a field marked in error; empty when not marked.
    std::string Erreur(const std::string& Champ) const;
    bool EnSaisie() const;
    bool EnInsertion() const;

    // Enables the actions after a change of the row or of its state.
    virtual void ActionUpdate() = 0;
    // False when the row stays in edit.
    virtual bool Valider() = 0;

protected:
    // Binds the editor to the field of the table, and marks it when the field is in error.
    template <class Editeur>
    Editeur* Lie(Editeur* editeur, const char* Champ)
    {
        editeur->SetDataField(Champ);
        lies_.push_back(editeur);
        editeurs_[Champ] = editeur;
        return editeur;
    }
    QPushButton* Bouton(QAction* Action, const char* Nom);

    // The table opened, the editors bound to it, then the list over it with its lookups.
    void OuvreTable(std::shared_ptr<data::TQDTable> Table);
    void ConnecteGrille(TGrilleConfiguration Configuration,
                        const std::vector<std::pair<std::string, data::TQDCustomDataSet*>>& Lookups,
                        const std::string& NomVue, const std::string& Reglages);
    // Question 103 over a row being typed (a forced close cancels it), then all is freed;
    // raises EAbort when the screen stays. `Libere` frees the screen's own lists.
    void FermeTable(bool Forcee, const std::function<void()>& Libere);

    // Runs the work; a failure is shown, the actions updated after.
    void Action(const char* Nom, const std::function<void()>& Travail);
    // Marks the fields in error; with one at least, the general message is shown: true then.
    bool Marque(const std::vector<members::TErreurChamp>& Erreurs);
    void EffaceMarques();
    // The question asked, Yes cancels the row being typed.
    void Annule(const std::string& Question);
    // The question asked, Yes deletes the current row.
    void Supprime(const std::string& Question);

    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;

private:
    class Suivi;
    void Lie(data::TQDCustomDataSet* Table);

    std::shared_ptr<data::TQDTable> table_;
    std::unique_ptr<Suivi> suivi_;
    std::vector<DBLienChamp*> lies_;
    std::map<std::string, QWidget*> editeurs_;
    std::map<std::string, std::string> erreurs_;
    QWidget* panelGrille_ = nullptr;
    QTabWidget* pages_ = nullptr;
    bool FDeconnecting = false;
};

} // namespace ardela::ui
