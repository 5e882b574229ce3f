#pragma once
// The saved configurations of a list (layout, filter and summary), kept as text-file rows in
// three places: the reference base for every base of a type, the open base for all its users,
// and the user's own folder of the open base.
#include "data/orm/sql_record.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::ui {

// A saved configuration refused or not found.
class EGridConfiguration : public foundation::Error {
public:
    using Error::Error;
};

// Where a configuration is saved, numbered as the save dialog offers them.
enum class GridConfigurationPlace { Reference = 1, Base = 2, User = 3 };

// One saved configuration: positive IDs are rows of the reference base, negative ones minus
// the ID of a row of the open base.
struct GridConfiguration {
    data::TID ID = 0;
    std::string Nom;
};

class GridConfigurationStore {
public:
    // `reference` may be null (no reference base reachable): its place then lists nothing.
    // `membreAssistance` is asked at each change of a support configuration, never cached.
    GridConfigurationStore(data::TSQLRest& base, data::TSQLRest* reference, std::string logon,
                           std::int64_t typeBase, std::string nomVue, std::function<bool()> membreAssistance);

    // The folder of a place: "/Filtres/<vue>/" or "/USERS/<logon>/Filtres/<vue>/".
    std::string Chemin(GridConfigurationPlace place) const;

    // The reference base's configurations of the base type and of type 0, the base's, then the
    // user's, each in the order of its rows. Names are matched as themselves: "_" and "%" of a
    // logon or a view never act as wildcards.
    std::vector<GridConfiguration> Liste() const;
    // The stored content; raises when the row is gone.
    std::string Contenu(data::TID id) const;

    // Stores the content under that name. An existing row is replaced only when `remplacer`
    // answers true; false then, nothing changed. A support configuration needs a support member.
    bool Sauve(GridConfigurationPlace place, std::int64_t typeBase, const std::string& nom,
               const std::string& contenu, const std::function<bool()>& remplacer);
    // Deletes the row; a support configuration needs a support member.
    void Efface(data::TID id);

    static bool IsReference(data::TID id) { return id > 0; }

private:
    void VerifieAssistance() const;

    data::TSQLRest& base_;
    data::TSQLRest* reference_;
    std::string logon_;
    std::int64_t typeBase_;
    std::string nomVue_;
    std::function<bool()> membreAssistance_;
};

} // namespace ardela::ui
