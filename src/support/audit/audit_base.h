#pragma once

// The consistency audit of a member base that the support team asks for: its official chart of
// the current year against the reference chart of its base type, SQLite's quick integrity check,
// and the suspicious jumps of the row identifiers of every table. The result is an HTML report
// mailed to the support member who asked; every value of the base it quotes is escaped.
#include "foundation/core/date_time.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {
class IEnvoiMailAssistance;
class TBase;
} // namespace ardela::session

namespace ardela::support {

// The lines of one report, each builder operation adding its HTML.
class MyTStringList {
public:
    // Text given to these is the report's own HTML; values of the base go through Valeur.
    void Add(const std::string& S);
    void Add(const std::string& Balise, const std::string& S);
    void AddBalise(const std::string& S);
    void AddLigneResume(const std::string& S);
    void DebutTable(const std::string& Style);
    void AddTableau2(const std::string& V1, const std::string& V2);
    void AddTableau3(const std::string& V1, const std::string& V2, const std::string& V3);
    void AddCellule(const std::string& V);
    void FinTable();
    void SauteLigne(int N);
    void Append(const MyTStringList& autre);
    void Clear();
    bool Empty() const { return lignes_.empty(); }
    std::string Texte() const;

    // A value of the base as HTML text.
    static std::string Valeur(const std::string& texte);

private:
    std::vector<std::string> lignes_;
    int fNbLigneTableau = 0;
};

// What the audit reads: the base, its reference base, and what the open base knows of itself.
struct TSourceAudit {
    data::TSQLRest& Base;
    data::TSQLRest& Reference;
    std::string NomBase;
    std::string NomTypeBase;
    std::int64_t TypeBase = 0;
    std::string TrancheTarifaire;
    std::int64_t Exercice = 0;
    // The lines of "PRAGMA quick_check"; what it raises is a failed check.
    std::function<std::vector<std::string>()> QuickCheck;
    foundation::TDateTime Maintenant;
};

// An ID further than this above the one before it in a table is suspicious.
constexpr std::int64_t kDeltaSautID = 10000;

// The report: head, summary, then the detail of the checks that failed.
std::string RapportAudit(const TSourceAudit& source, foundation::TProgress* progress);

// The audit of the open base, mailed to the logged user through the relay; shows
// "Le mail est parti".
void AuditCompletBase(session::TBase& base, session::IEnvoiMailAssistance& envoi,
                      foundation::TProgress* progress);

} // namespace ardela::support
