#pragma once

// The import of a file of families and a file of persons into the open base: loading each file
// through its mapping, the consistency test that cleans and renumbers the rows, then the merge
// with the persons and families of the base and the writing of the rest, in one transaction
// with its audit rows.

#include "data/orm/record_ardela.h"
#include "exchange/import_membres/charge_champs.h"
#include "foundation/errors/error.h"
#include "foundation/work/progress.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDCustomDataSet;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {
class TBase;
}

namespace ardela::exchange {

class EChargementFichierCSV : public foundation::Error {
public:
    using Error::Error;
};

// ---- The merge rule ----

// The values a person of the file or of the base is recognised by; a column the file lacks
// is none (it never matches).
struct TCriteresPersonne {
    std::optional<std::string> Email, Nom, Prenom, CodePostal, Ville;
};
struct TCriteresFamille {
    std::optional<std::string> ClasserSous, Adresse1, Adresse2, Adresse3, CodePostal, Ville;
};

// The persons and families of the base by the values that recognise them, compared without
// regard to ASCII case and without any wildcard: a "%" or a "?" is only itself. Names, towns
// and ClasserSous are compared upper case without accents, the form the base stores them in.
class TIndexBase {
public:
    // The first ID given for a key stays.
    void AjoutePersonne(data::TID ID, const TCriteresPersonne& Criteres);
    void AjouteFamille(data::TID ID, const TCriteresFamille& Criteres);
    // By e-mail when it is longer than 6 characters and known, else by name, first name, postal
    // code and town; 0 when none matches.
    data::TID CherchePersonneBase(const TCriteresPersonne& Criteres) const;
    // By ClasserSous, the three address lines, postal code and town; 0 when none matches.
    data::TID ChercheFamilleBase(const TCriteresFamille& Criteres) const;

private:
    std::map<std::string, data::TID> parEmail_, parNomAdresse_, familles_;
};

// Raises, in the user's words, when the store cannot hold the import's writes in one
// transaction (an online base): a failure half-way would leave half an import there.
void VerifieImportPossible(data::TSQLRest& Rest);

// ---- The wizard's work ----

class TChargementFichierCSV {
public:
    explicit TChargementFichierCSV(session::TBase& Base);
    ~TChargementFichierCSV();
    TChargementFichierCSV(const TChargementFichierCSV&) = delete;
    TChargementFichierCSV& operator=(const TChargementFichierCSV&) = delete;

    session::TBase& Base() const { return base_; }

    std::string NomFamille;
    std::string NomPersonne;

    // The error codes of the file names: a name given that names no file.
    std::vector<std::string> VerifieFichiers() const;

    // The header of the file as a table of one text field per column (named by the column's
    // encoded name, its display label the column's name) and no row. Raises the reader's error.
    std::unique_ptr<data::TQDMemoryTable> ChargeStructureFichier(const std::string& Fichier) const;
    // The columns of the base's family and person tables, no row.
    const data::TQDMemoryTable& StructureBaseFamille() const { return *baseFamille_; }
    const data::TQDMemoryTable& StructureBasePersonne() const { return *basePersonne_; }

    // The mapping of each file as the mapping pages leave it.
    TMappingFichier MappingFamille;
    TMappingFichier MappingPersonne;
    // The proposal for a file: its columns, each named as the base field it stands for.
    TMappingFichier MappingPropose(const std::string& Fichier, bool Famille) const;

    // Rebuilds the file's table from its mapping and loads every row of the file into it. A
    // reader failure raises with the line and leaves no table.
    void ChargeFamilles(foundation::TProgressEvent Progression = {});
    void ChargePersonnes(foundation::TProgressEvent Progression = {});
    data::TQDMemoryTable* TableFamille() const { return tableFamille_.get(); }
    data::TQDMemoryTable* TablePersonne() const { return tablePersonne_.get(); }

    // The consistency test: the lines it writes, cleaning and renumbering copies of the rows as
    // read from the files; false when it found an error (the import is then impossible), among
    // them a person whose family is neither in the family file nor in the base.
    bool TestCoherence(std::vector<std::string>& Lignes);
    bool ErreurTrouvee() const { return erreurTrouve_; }
    // The provisional family numbers the test gave, from the file's numbers.
    const std::map<std::string, std::string>& NumerosFamille() const { return numerosFamille_; }

    struct TResultat {
        int PersonnesFusionnees = 0;
        int FamillesFusionnees = 0;
        int FamillesAjoutees = 0;
        int PersonnesAjoutees = 0;
        int PersonnesEffacees = 0;
        int FamillesEffacees = 0;
        // The family IDs of the base each family number of the file went to.
        std::map<std::string, data::TID> Familles;
        std::string Sauvegarde;
        std::string Erreur;
        std::string Log;
    };
    // Merges and writes the two tables after a successful test, all in one transaction: a
    // failure writes nothing and is in `Erreur`. Raises, before anything is done, on a base
    // whose store carries no transaction. With `Remplacer`, the base is first saved in
    // the archive `Sauvegarde`, then every person and family of the base goes (each recorded).
    // `Journal` tells the user what was done, with names and addresses; the log file "Log import
    // ArDeLa.txt" beside the family file tells it by record ID and count only.
    TResultat Importe(bool Remplacer, const std::string& Sauvegarde, std::vector<std::string>& Journal,
                      foundation::TProgressEvent Progression = {});
    bool DejaImporte() const { return importe_; }

    // The custom-field columns of a mapping, which this version does not import.
    static std::vector<std::string> ColonnesPersonnalisees(const TMappingFichier& Mapping);

private:
    class TEcriture;
    std::string TexteDuLog(const TResultat& Resultat, const std::vector<std::string>& Traces) const;
    std::unique_ptr<data::TQDMemoryTable> Charge(const std::string& Fichier, const TMappingFichier& Mapping,
                                                 const std::vector<std::string>& Booleens,
                                                 foundation::TProgressEvent Progression) const;

    session::TBase& base_;
    std::unique_ptr<data::TQDMemoryTable> baseFamille_;
    std::unique_ptr<data::TQDMemoryTable> basePersonne_;
    // The rows as read from each file; the test works on copies of them, so that going back in
    // the wizard and testing again starts from the file, not from a renumbered table.
    std::unique_ptr<data::TQDMemoryTable> fichierFamille_;
    std::unique_ptr<data::TQDMemoryTable> fichierPersonne_;
    std::unique_ptr<data::TQDMemoryTable> tableFamille_;
    std::unique_ptr<data::TQDMemoryTable> tablePersonne_;
    std::map<std::string, std::string> numerosFamille_;
    bool erreurTrouve_ = false;
    bool importe_ = false;
};

} // namespace ardela::exchange
