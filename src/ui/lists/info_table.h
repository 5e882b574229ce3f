#pragma once

#include "data/model/sql_droits_secteur.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// One exportable table or view of the catalogue "InfoTable.ini" of the reference base: its
// names, the right flags it asks (1 file consultation, 2 confidential reading, 4 accounting
// consultation, 8 data export, 16 developers only) and the base type it is kept to.
class TInfoTable {
public:
    TInfoTable(session::IBaseComptable* ABase, std::string AId);

    // The entry `AId` of the reference base's catalogue; none when it has no such section.
    static std::unique_ptr<TInfoTable> LoadFromBF(session::IBaseComptable& ABase, const std::string& AId);
    // The entry of a catalogue already read; none when it has no such section.
    static std::unique_ptr<TInfoTable> LoadFromBF(session::IBaseComptable* ABase,
                                                  const foundation::TBloqueFile& bf, const std::string& AId);
    // The catalogue of the reference base; empty when it has none.
    static foundation::TBloqueFile Catalogue(session::IBaseComptable& ABase);

    void ReadFromBF(const foundation::TBloqueFile& bf);
    void SaveToBF(foundation::TBloqueFile& bf) const;

    // Whether the user of the base may export the entry.
    bool CanExport() const;
    // The same rule for those rights on a base of that type.
    static bool CanExport(const data::TSQLDroitsSecteur& droits, std::uint16_t Droit, int TypeBase,
                          int typeBaseOuverte);

    // The trimmed, lower-cased tables behind a view of the catalogue, else the name itself.
    static void GetVueTable(const foundation::TBloqueFile& catalogue, const std::string& NomVue,
                            std::vector<std::string>& ListeGestionnaireDefaut);

    const std::string& Id() const { return Fid; }
    const std::string& Nom() const { return FNom; }
    const std::string& Comment() const { return Fcomment; }
    const std::string& Relation() const { return FRelation; }
    std::uint16_t Droit() const { return Fdroit; }
    const std::string& TableType() const { return FTableType; }
    const std::string& Tables() const { return FTables; }
    int TypeBase() const { return FTypeBase; }

private:
    session::IBaseComptable* FBase;
    std::string Fid;
    std::string FNom;
    std::string Fcomment;
    std::string FRelation;
    std::uint16_t Fdroit = 0;
    std::string FTableType;
    std::string FTables;
    int FTypeBase = -1;
};

} // namespace ardela::ui
