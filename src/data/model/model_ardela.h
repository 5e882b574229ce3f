#pragma once

#include "data/orm/sql_model.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

// The model of a member base: its tables, the tables each family of rights governs, and the
// default display fields of two tables.
class TSQLArDeLaModel : public TSQLModel {
public:
    using TSQLModel::TSQLModel;

    std::vector<std::string> ListeTableDroitCompta;
    std::vector<std::string> ListeTableDroitFichier;
    std::vector<std::string> ListeTableDroitAdmin;
    // "table=field,field,..." lines.
    std::vector<std::string> ChampsParDefaut;

    // The default display fields of the table (case ignored), empty when it has none.
    std::string GetChampsParDefaut(const std::string& nomTable) const;
    // Whether a rights list names the table (case ignored).
    static bool Contient(const std::vector<std::string>& liste, const std::string& nomTable);
};

// The 64 tables of a member base, published under the base's name.
std::unique_ptr<TSQLArDeLaModel> CreateModelArdela(const std::string& aRoot);
// The 5 tables of the back office.
std::unique_ptr<TSQLModel> CreateModelVKR(const std::string& aRoot);
// The directory base that a server holds under "root": the back-office tables, in their order,
// then the structures, their kinds and addresses, the groups and their members.
std::unique_ptr<TSQLModel> CreateDirectoryModel(const std::string& aRoot);

} // namespace ardela::data
