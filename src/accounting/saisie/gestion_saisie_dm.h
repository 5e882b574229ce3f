#pragma once

// The account lookups of the entry screens: what a lookup control offers the engine, the menu
// module that narrows and sorts its accounts and widens them to show the value in the field,
// and the keeper of the internal-account control.
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/enum_set.h"

#include <array>
#include <memory>
#include <string>

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

enum class TypeComboCompte : std::uint8_t {
    ComboVisible,
    ComboCredit,
    ComboDebit,
    ComboTresorerie,
    ComboTiers,
    ComboTiersFacture,
    ComboTiersFournisseur,
    ComboInterne,
    ComboVirement,
    ComboAna
};
constexpr TypeComboCompte LastMember(TypeComboCompte)
{
    return TypeComboCompte::ComboAna;
}
using SetComboCompte = foundation::EnumSet<TypeComboCompte>;

// A lookup control bound to a field of the entry rows, with its list of accounts. The Qt layer
// implements it over its widgets; the engine never sees them.
class IControleCompte {
public:
    virtual ~IControleCompte() = default;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
    // The entry rows the control edits and its field there.
    virtual data::TQDCustomDataSet* DataSet() const = 0;
    virtual std::string Champ() const = 0;
    // The accounts offered and the column that the field holds.
    virtual data::TQDCustomDataSet* Liste() const = 0;
    virtual std::string ChampListe() const = 0;
    // Shows the list's number (0) or label (1) column first.
    virtual void AfficheColonne(int colonne) = 0;
    virtual void Redessine() = 0;
};

// The items of the account menu, in their order.
enum class TItemMenuCompte : std::uint8_t {
    Visibles,
    Tous,
    Tiers,
    ParNumero,
    ParIntitule,
    OperationCourante,
    OperationParticuliere
};

struct TDefinitionItemMenuCompte {
    TItemMenuCompte Item;
    const char* Caption;
    int Groupe; // the radio group, 0 for the tick item
    bool SeparateurAvant;
};

// The menu's items with their captions, groups and the separators between them.
const std::array<TDefinitionItemMenuCompte, 7>& ItemsMenuCompte();

// The menu module of one lookup control: the options of the person per screen and control,
// kept in the configuration.
class TGestionSaisieDM {
public:
    TGestionSaisieDM();

    // The module of a control: its options read, then its usage, then its control.
    static std::unique_ptr<TGestionSaisieDM> CreatePopumenu(SetComboCompte AnUsage,
                                                            IControleCompte* AComboBox,
                                                            const std::string& ANomEcran,
                                                            session::IBaseComptable& Base);

    void LoadFromBF(const std::string& NomEcran, session::IBaseComptable& Base);
    void SaveToBF(session::IBaseComptable& Base) const;

    SetComboCompte Usage() const { return FUsage; }
    void SetUsage(SetComboCompte Value);
    IControleCompte* ComboBox() const { return FComboBox; }
    void SetComboBox(IControleCompte* Value);
    const std::string& NomEcran() const { return FNomEcran; }
    bool MenusVisible() const { return FMenusVisible; }
    bool MenusOD() const { return FMenusOD; }
    bool MenusTiers() const { return FMenusTiers; }

    bool Coche(TItemMenuCompte Item) const;
    bool ItemVisible(TItemMenuCompte Item) const;
    // The separator before the item, which has one.
    bool SeparateurVisible(TItemMenuCompte Item) const;

    std::string DonneChaineFiltrage(bool UniquementVisible, bool Tiers, bool OD) const;
    // Filters the list, widened step by step until the value of the field is in it.
    void UpdateDataSet();

    // A click on one of the four filter items.
    void UpdateFilterClick(TItemMenuCompte Item);
    void Afficherrechercherlescomptesparleurnumro1Click();
    void Afficherrechercherlescomptesparleurintitul1Click();
    // The entry rows changed state: the list is filtered again when the timer fires.
    void DataSource1StateChange() { FTimerActif = true; }
    bool TimerActif() const { return FTimerActif; }
    void JvTimer1Timer();

private:
    void AppliqueFiltre(bool v, bool t, bool o);
    bool ValeurAffichee() const;
    bool Essai(bool g, bool a, bool b, bool c);
    void AppliqueTri();

    SetComboCompte FUsage;
    IControleCompte* FComboBox = nullptr;
    bool FMenusVisible = true;
    bool FMenusOD = true;
    bool FMenusTiers = true;
    std::string FNomEcran;
    // the ticks of the first item of each group and of the tick item
    bool fVisibles = true;
    bool fTiers = false;
    bool fParNumero = true;
    bool fOperationCourante = true;
    bool FTimerActif = true;
};

// Keeps the internal-account control in step with the official account of the entry: only
// the internal accounts linked to it are offered, a single one is taken by itself, and a value
// no longer offered is cleared.
class TGereCompteInterne {
public:
    explicit TGereCompteInterne(session::IBaseComptable& Base) : fBase(Base) {}

    // The links between official and internal accounts ("Numero", "NumeroPlanOfficiel").
    void SetTablePosteInterne(std::shared_ptr<data::TQDCustomDataSet> Table)
    {
        FTablePosteInterne = std::move(Table);
    }
    data::TQDCustomDataSet* TablePosteInterne() const { return FTablePosteInterne.get(); }
    void SetCompteInterne(IControleCompte* Value) { FCompteInterne = Value; }

    void SetCompteOfficiel(const std::string& Compte);
    void Enable();
    void Update();
    void Check();

private:
    session::IBaseComptable& fBase;
    std::shared_ptr<data::TQDCustomDataSet> FTablePosteInterne;
    IControleCompte* FCompteInterne = nullptr;
};

} // namespace ardela::accounting
