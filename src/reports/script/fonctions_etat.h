#pragma once

// The functions that report scripts see: the open base's organisation and fiscal year, the
// values and filters of the charts, formatting and conversions, the donor statistics. The
// functions without a base are free functions too, for the tests and the other engines.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "reports/script/moteur_script.h"

#include <string>

namespace ardela::session {
class IBaseComptable;
class TfrxQDCustomDataset;
} // namespace ardela::session

namespace ardela::reports {

// The title of the account's class or two-digit group, in capitals without accents; empty
// for a key not in the chart.
std::string DonneClasseCompte(const std::string& NumeroCompte);
// Pads Chaine with the first character of Avec up to Ataille + 1 characters; a longer text
// comes back as it is. An empty Avec is refused.
std::string CompleteChaine(const std::string& Chaine, std::int64_t Ataille, const std::string& Avec);
// The amount in French words, the cents truncated to two decimals.
std::string CurrencyToLettre(foundation::Money Value);
foundation::Money Float_SI(const std::string& Valeur);
std::string FormatFloat_SI(const std::string& Format, const std::string& Valeur);
// The last part of a path, empty for "." and "..": a store's file name from a record or a
// script never reaches another folder.
std::string NomFichierSimple(const std::string& Nom);
std::string AppendFilter(const std::string& aOriginFilter, const std::string& aTextToAppend);

// The open base as a script object ("Base", of class TBase).
class ObjetBase : public ObjetScript {
public:
    explicit ObjetBase(session::IBaseComptable& Base) : base_(Base) {}
    const std::string& Classe() const override;
    session::IBaseComptable& Base() const { return base_; }

private:
    session::IBaseComptable& base_;
};

// A dataset of the report as a script object (class TfrxDataSet), on its current row.
class ObjetDataSetEtat : public ObjetScript {
public:
    explicit ObjetDataSetEtat(session::TfrxQDCustomDataset& DataSet) : dataSet_(DataSet) {}
    const std::string& Classe() const override;
    session::TfrxQDCustomDataset& DataSet() const { return dataSet_; }
    // The field's text, trimmed; empty when the dataset has no such field.
    std::string Champ(const std::string& Nom) const;

private:
    session::TfrxQDCustomDataset& dataSet_;
};

// The base of the script: its "Base" variable. Raises EScript when it has none.
session::IBaseComptable& BaseDuScript(TMoteurScript& Moteur);

// Adds the module of the report functions to the engines' list.
void RegisterFonctionsEtat();

} // namespace ardela::reports
