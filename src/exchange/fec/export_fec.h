#pragma once

// The preparation of the FEC of the open base's fiscal year: the checks of its accounts and of
// the balance of its entries, the table of its ledger lines numbered by entry (`NumeroFec`),
// the file and its reports, and the re-read of a written file.
#include "exchange/fec/fichier_fec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::exchange {

// Where PieceRef comes from.
enum class TSourcePiece { ChampPiece, NumeroEcriture, NumeroCloture };

struct TOptionsFec {
    TSourcePiece Piece = TSourcePiece::ChampPiece;
    // With ChampPiece, what an empty piece number takes: the closing number, else the entry number.
    bool PieceVideNumeroCloture = false;
};

struct TCompteFec {
    std::string Numero;
    std::string Intitule;
    std::string Message;
};

struct TVerificationComptes {
    std::string ReferencePlan;
    std::vector<TCompteFec> Comptes;
    int NbErr = 0;
    int NbAtt = 0;
    // The account report saved by "Enregistrer la liste".
    std::vector<std::string> Rapport() const;
};

class TExportFec {
public:
    // Loads the layout through the reference base of the open base.
    explicit TExportFec(session::IBaseComptable& Base);
    ~TExportFec();
    TExportFec(const TExportFec&) = delete;
    TExportFec& operator=(const TExportFec&) = delete;

    const TStructureFec& Structure() const { return structure_; }
    TOptionsFec Options;

    TVerificationComptes VerifieComptes();
    // The balance memo; Equilibre() tells whether every entry balances.
    std::vector<std::string> VerifieEquilibre();
    bool Equilibre() const { return equilibre_; }

    // Numbers the year's ledger lines and fills the FEC table, in one transaction that a
    // failure rolls back. False on a data error or an exception; the memo tells which.
    bool InitialiseTableFec(bool ClosedOnly, foundation::TProgress* Progress);
    data::TQDMemoryTable* TableFec() const { return table_.get(); }
    const std::vector<std::string>& MemoDonnees() const { return memo_; }

    std::string NomFec(const std::string& Siren) const;
    // Writes the prepared table as FEC file `Dossier` + `Nom` (created anew, whole or not at
    // all); the count of lines, header included.
    std::size_t EcritFichierFec(const std::string& Chemin) const;

    // "Rapport paramétrage.txt": the settings as the auditor reads them; the help address
    // printed when there is one.
    std::vector<std::string> RapportParametrage(const std::string& AdresseAide) const;

    // What "Enregistrement du FEC" writes into its own subfolder of `Dossier`
    // (name + " YYYY-MM-DD HH MM/"): the FEC file, the preliminary report (account report,
    // balance memo, data memo), the settings report and the re-read report.
    struct TEnregistrement {
        std::string Dossier; // with its trailing "/"
        std::string FichierFec;
        std::size_t Lignes = 0;
        std::vector<std::string> Test; // the re-read's memo
    };
    TEnregistrement Enregistre(const std::string& Dossier, const std::string& Siren,
                               const std::vector<std::string>& RapportComptes,
                               const std::vector<std::string>& MemoEquilibre, const std::string& AdresseAide,
                               foundation::TDateTime Maintenant) const;
    // The subfolder zipped beside it (its name + ".zip"), entries named with "/".
    static std::string ZippeDossier(const std::string& Dossier);

    // The checks of a written file, in the order of the file's rows; "Pas d'erreur trouvée" alone
    // when it passes.
    static std::vector<std::string> TesteFichierFec(const TStructureFec& Structure,
                                                    const std::string& Chemin);

    // The fiscal archive's FEC: prepared for the closed entries; on success the FEC file and
    // "Commentaire.txt" in Directory, else nothing written. True on success.
    static bool AutoSave(session::IBaseComptable& Base, const std::string& Directory,
                         foundation::TProgress* Progress);

private:
    session::IBaseComptable& base_;
    TStructureFec structure_;
    std::unique_ptr<data::TQDMemoryTable> table_;
    std::vector<std::string> memo_;
    bool equilibre_ = false;
};

// The layout text of the reference base, parsed.
TStructureFec CreerTableStructureFEC(session::IBaseComptable& Base);

} // namespace ardela::exchange
