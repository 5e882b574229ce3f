#pragma once

// The program's own classes as scripts see them: memory tables and their fields, string lists.
// The script reads through them; it never reaches a connection, so it runs no SQL of its own.

#include "foundation/core/variant_list.h"
#include "reports/script/moteur_script.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDCustomDataSet;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::reports {

// A memory table a function gave the script (class TQDMemoryTable); the script owns it.
class ObjetTable : public ObjetScript {
public:
    explicit ObjetTable(std::unique_ptr<data::TQDMemoryTable> Table);
    ~ObjetTable() override;
    const std::string& Classe() const override;
    data::TQDMemoryTable& Table() const { return *table_; }
    // False once the table is gone.
    const std::shared_ptr<bool>& Vivant() const { return vivant_; }

private:
    std::unique_ptr<data::TQDMemoryTable> table_;
    std::shared_ptr<bool> vivant_;
};

// A field of a dataset on its current row (class TField). The dataset outlives the field's
// uses: a table freed by the script leaves its fields failing, not dangling.
class ObjetChamp : public ObjetScript {
public:
    ObjetChamp(std::shared_ptr<bool> Vivant, data::TQDCustomDataSet& DataSet, int Index);
    const std::string& Classe() const override;
    const foundation::Value& Valeur() const;

private:
    std::shared_ptr<bool> vivant_;
    data::TQDCustomDataSet& dataSet_;
    int index_;
};

// A list of lines, often "name=value" (class TStringList), made by TStringList.Create.
class ObjetListe : public ObjetScript {
public:
    const std::string& Classe() const override;
    std::vector<std::string> Lignes;
    // What the script's additions hold.
    std::size_t Octets = 0;
};

// A list of named values (class TVariantList).
class ObjetListeValeurs : public ObjetScript {
public:
    const std::string& Classe() const override;
    foundation::TVariantList Liste;
    // What the script's additions hold.
    std::size_t Octets = 0;
};

// Sets the value of a "name=value" line of the list, adding the line when the name is new.
void EcritValeurListe(ObjetListe& Liste, const std::string& Nom, const std::string& Valeur);

// Adds the module of these classes and of the base script's functions to the engines' list.
void RegisterAdaptateursScript();

} // namespace ardela::reports
