#pragma once

#include "data/datasets/qd_custom_dataset.h"

#include <optional>
#include <string>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// The account a person chose among those offered.
struct TCompteChoisi {
    std::string Numero;
    std::string Intitule;
};

// How the engines let a person pick one account of a list they prepared. The Qt shell installs
// the dialog; without it a choice raises EInteraction, since a headless run never guesses.
class IChoisirUnCompte {
public:
    virtual ~IChoisirUnCompte() = default;
    // The row of Source (columns Numero and Intitule, one row at least) the person chose; none
    // when cancelled. Source is left on the row it was on.
    virtual std::optional<TCompteChoisi> ChoisiUnCompte(session::IBaseComptable& ABase,
                                                        data::TQDCustomDataSet& Source) = 0;
};

// Installs the picker (nullptr puts the headless one back) and returns the previous one; the
// caller keeps it alive while installed.
IChoisirUnCompte* InstallChoisirUnCompte(IChoisirUnCompte* choix);

class ScopedChoisirUnCompte {
public:
    explicit ScopedChoisirUnCompte(IChoisirUnCompte& choix) : previous_(InstallChoisirUnCompte(&choix)) {}
    ~ScopedChoisirUnCompte() { InstallChoisirUnCompte(previous_); }
    ScopedChoisirUnCompte(const ScopedChoisirUnCompte&) = delete;
    ScopedChoisirUnCompte& operator=(const ScopedChoisirUnCompte&) = delete;

private:
    IChoisirUnCompte* previous_;
};

// False at once, nothing shown, when Source has no row, and false when the person cancels;
// else the chosen account and its title are written back.
bool ChoisiUnCompte(session::IBaseComptable& ABase, data::TQDCustomDataSet& Source,
                    std::string& LibelleChoisi, std::string& CompteChoisi);

} // namespace ardela::accounting
