#pragma once

// The window design that the loans and the fixed-assets windows share: records and their lines,
// each level listed by a grid over a query and edited in a form that is consulted, edited or
// inserted; actions whose failure is shown and after which what each allows is re-evaluated;
// the "Aide" menu of the screen and the entries frame of the selected record.

#include "foundation/core/value.h"
#include "ui/accounting/immobilisation_champs.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QBoxLayout;
class QMenuBar;
class QVBoxLayout;

namespace ardela::accounting {
enum class TTypeCadreEcriture : std::uint8_t;
}
namespace ardela::data {
class TQDMemoryTable;
class TSQLRecord;
} // namespace ardela::data
namespace ardela::session {
class IBaseComptable;
enum class TypeEcranAide : std::uint8_t;
} // namespace ardela::session

namespace ardela::ui {

class TCadreEcriture;
class TCadreGrille_ArDeLaFC;
class TMenuAide;

// One level of the window: a grid over the rows of a query, which it owns, and what the window
// does when the focused row changes: `change` when the window moves the grid itself,
// `changeParLaGrille` when the person does.
class ListeMaitreDetail {
public:
    ListeMaitreDetail(session::IBaseComptable& base, TCadreGrille_ArDeLaFC* grille, const char* table,
                      const char* disposition, std::function<void()> change,
                      std::function<void()> changeParLaGrille);
    ~ListeMaitreDetail();

    TCadreGrille_ArDeLaFC& Grille() const { return *grille_; }
    // Reruns the query; the row of `numero` is focused (the first row when it is absent), unless
    // no number is given; then the change is made for the row focused.
    void Charge(const std::string& sql, const std::vector<foundation::Value>& params,
                std::optional<std::int32_t> numero);
    // Focuses the row of the number and makes the change; false when there is none.
    bool Selectionne(std::int32_t numero);
    // Reads the record of the focused row from the base; the record stays as it is when no row
    // is focused.
    void Relit(data::TSQLRecord& record) const;

private:
    session::IBaseComptable& base_;
    TCadreGrille_ArDeLaFC* grille_;
    const char* table_;
    const char* disposition_;
    std::function<void()> change_;
    std::function<void()> changeParLaGrille_;
    std::unique_ptr<data::TQDMemoryTable> donnees_;
};

class TEditeurMaitreDetail : public QWidget {
    Q_OBJECT

public:
    enum class Etat { Consultation, Edition, Insertion };

    ~TEditeurMaitreDetail() override;

    // Asks for a multi-line entry to be shown; by default the window closes and Montre answers it.
    std::function<void(std::int64_t NumeroMultiligne)> VoirMultiligne;
    // Present while an entries tab is shown.
    TCadreEcriture* CadreEcriture() const { return cadreEcriture_; }
    // The items of the "Aide" menu.
    TMenuAide& Aide() const { return *aide_; }
    // Re-evaluates what each action allows.
    virtual void MetAJourActions() = 0;

protected:
    TEditeurMaitreDetail(QWidget* owner, session::IBaseComptable& Base, const char* titre);

    // The window made in its owner, shown modally over `parent` and freed once closed; the
    // multi-line entry it was asked to show is answered.
    template <class Fenetre>
    static std::optional<std::int64_t> Montre(session::IBaseComptable& Base, QWidget* parent)
    {
        return champs::MontreModal(parent,
                                   [&](QWidget* owner, const std::function<void(std::int64_t)>& voir) {
                                       auto* fenetre = new Fenetre(owner, Base);
                                       fenetre->VoirMultiligne = voir;
                                       return fenetre;
                                   });
    }

    // Runs the handler through RunHandler, then re-evaluates the actions.
    void Traite(const std::function<void()>& handler);
    // An action of the window whose handler runs through Traite.
    QAction* Action(const char* caption, std::function<void()> handler);
    // The handler, for a connect, run through Traite.
    std::function<void()> Traitant(std::function<void()> handler);
    // A row of tool buttons for the actions.
    static void Boutons(QWidget* page, QBoxLayout* disposition, std::initializer_list<QAction*> actions);
    // A grid of the base with its first columns.
    TCadreGrille_ArDeLaFC* Grille(QWidget* page, const char* champs);
    // Adds the "Aide" menu of the screen after the window's own menus.
    void AjouteAide(session::TypeEcranAide ecran);
    // Shows the entries of one record (all of them without a number) in the page, in place of
    // the frame shown before; CloseCadreEcriture takes it away.
    void OuvreCadreEcriture(QWidget* page, std::optional<std::int32_t> numero,
                            accounting::TTypeCadreEcriture type);
    void FermeCadreEcriture();

    session::IBaseComptable& FBase;
    QVBoxLayout* Disposition = nullptr;
    QMenuBar* Menus = nullptr;

private:
    TCadreEcriture* cadreEcriture_ = nullptr;
    std::unique_ptr<TMenuAide> aide_;
};

} // namespace ardela::ui
