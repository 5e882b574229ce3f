#pragma once

#include "data/datasets/qd_dataset.h"
#include "data/model/sql_droits_secteur.h"
#include "session/reports/moteur_memoire.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

class IBaseComptable;

// The query base on which the SQL of reports, of the query tool and of the table exports runs.
// A query never reaches the base as it is written: the tables it names are copied from the base
// once, restricted to the user's context (or computed here), into an in-memory SQLite base that
// only lets the query read them. The SQL comes from templates and from what a user types, so a
// gate stands before anything is loaded: one SELECT, no forbidden word, only tables that a list
// names, and the rights that their classes require.
class TVirtuelBaseMemoire {
public:
    TVirtuelBaseMemoire();
    ~TVirtuelBaseMemoire();
    TVirtuelBaseMemoire(const TVirtuelBaseMemoire&) = delete;
    TVirtuelBaseMemoire& operator=(const TVirtuelBaseMemoire&) = delete;

    // The one that the reports and exports of the program share.
    static TVirtuelBaseMemoire& Globale();

    // Raises EVirtuelBaseMemoire, naming the word it stops at, unless the text is one SELECT
    // with nothing but blanks and comments after it.
    static void VerifieLectureSeule(const std::string& SQL);
    // Raises, naming the first word of the forbidden list that stands between blanks, tabs,
    // line breaks, parentheses or semicolons, letter case and accents ignored.
    static void VerifieMotsInterdits(const std::string& SQL);
    // The tables that follow FROM and JOIN (in sub-selects too, in comma lists with or without
    // alias), upper-cased without accents, in order, duplicates kept.
    static std::vector<std::string> ListeTablesRequete(const std::string& SQL);
    // The text with the where and order clauses of a run: after it, or around it as a query of
    // its own when it already has a clause that must come after them.
    static std::string FusionneClauses(const std::string& SQL, const std::string& WhereClause,
                                       const std::string& OrderClause);
    // The rights that reading these tables requires; raises for a table that no list names.
    struct TDroitsRequis {
        data::TDroitsAdmin Admin;
        data::TDroitsCompta Compta;
        data::TDroitsFichier Fichier;
    };
    static TDroitsRequis ClasseTables(const std::vector<std::string>& Tables);
    // Every table a query may name, as the lists write them, sorted without regard to case.
    static std::vector<std::string> TablesAccessibles();

    // The entry of report datasets: the placeholders of the working context replaced, the SQL on
    // one line with the two clauses merged into it, through the gate, run. SQLFinal is what was
    // run. Its ":name" placeholders take the values of Params of the same names (Null for the
    // others), bound. The caller owns the table.
    std::unique_ptr<data::TQDMemoryTable> CreerTableSQL(IBaseComptable& Base, const std::string& SQL,
                                                        std::string& SQLFinal, const std::string& OrderClause,
                                                        const std::string& WhereClause,
                                                        const data::TQDParams& Params = {});
    // The gate alone; binds the query base to Base (a change of base, fiscal year, sector or user
    // forgets the tables loaded).
    void CreerTableSQL_Interne(IBaseComptable& Base, const std::string& SQL);
    // Forgets every loaded table.
    void Reset();
    // Forgets the tables of that base when they are its (the base is closing).
    void Oublie(const IBaseComptable& Base);
    // The names of the loaded tables, in loading order.
    std::vector<std::string> TablesChargees() const;

    // The fixed assets of the open base, each with its components (an asset without any on one
    // row of its own), for the CSV export; kinds and methods as their words.
    static std::unique_ptr<data::TQDMemoryTable> GetExportImmo(IBaseComptable& Base);

private:
    struct Etat;
    // Loads the query's tables, then runs it in memory.
    std::unique_ptr<data::TQDMemoryTable> ExecSQL(const std::string& SQL, const data::TQDParams& Params);
    void AjouteTable(const std::string& NomTable);
    std::unique_ptr<data::TQDMemoryTable> ChargeTable(const std::string& NomTable);
    IBaseComptable& BaseLiee() const;

    std::unique_ptr<Etat> d_;
};

} // namespace ardela::session
