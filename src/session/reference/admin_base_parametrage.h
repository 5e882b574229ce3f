#pragma once

// The support staff's tools over the reference base "BP" of the open base, behind the menu
// "Base de parametrage", and the home-screen messages that its editor walks. Every action asks,
// when it runs and before it touches anything, whether the logged user belongs to the support
// team: showing the menu only to them is not the check.

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"
#include "foundation/descriptors/property_traits.h"
#include "foundation/errors/error.h"
#include "session/reference/geographie.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDConnection;
class TSQLModel;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// An action of the support tools refused or impossible.
class EAdminBaseParametrage : public foundation::Error {
public:
    using Error::Error;
};

// Whether the logged user is, now, a member of the support team (the open base's
// IsMembreAssistance, one request to the maker's server per call).
using TTestMembreAssistance = std::function<bool()>;

// Raises EAdminBaseParametrage naming the function unless the test says yes.
void VerifieMembreAssistance(const TTestMembreAssistance& estMembre, const std::string& fonction);

// The files a person picks, several at once, in a dialog opened on the folder; none: cancelled.
using TChoixFichiers = std::function<std::vector<std::string>(const std::string& dossier)>;

// The settings of the support tools.
struct TReglagesAdminBaseParametrage {
    std::string FichierCopie; // the local copy of "Recopie Baseparam", "BaseParametrage_Copie.s3db"
    std::string NomServeur;   // the server's name the geography question gives
    TReglagesApiGeo ApiGeo;
};

// The items of the menu that work on the reference base. Questions, file choices and messages
// go through the process's IInteraction.
class AdminBaseParametrage {
public:
    // `connectionBP` is the reference base's connection (its REST client is used); kept, not owned.
    AdminBaseParametrage(data::TQDConnection& connectionBP, TTestMembreAssistance estMembre,
                         TReglagesAdminBaseParametrage reglages);

    // "Change la date d'ouverture de Tessora": the date typed (15 February of today's year
    // proposed) becomes the value of the constant "Tessora". A text that is no date raises the
    // conversion error and changes nothing.
    void ChangeDateOuvertureTessora(foundation::TDateTime aujourdhui);
    // "Ajouter Fichier dans la table FichierTexte": each file chosen (several at once, starting in
    // `dossierImport`, which then becomes their folder) is stored as the text file of the base
    // type typed for it (empty: 0, every type; the previous answer is proposed). An answer that
    // is no number raises the conversion error and stops the files left.
    void AjouteFichiersTexte(std::string& dossierImport, const TChoixFichiers& choix);
    // "Mise à jour des tables Villes, Département et Région": regions, departments, communes.
    void MetAJourGeographie(foundation::TProgress* progress);
    // "Export des tables …": every table as JSON into the folder chosen + "BaseParametrage/".
    void ExporteTablesJSON(foundation::TProgress* progress);
    // "Import des fichiers d'un répertoire …": each file replaces its table; a file that fails
    // leaves its table as it was.
    void ImporteRepertoire(foundation::TProgress* progress);
    // "Recopie Baseparam …": every table into a new local copy file.
    void RecopieBaseParam(foundation::TProgress* progress);
    // "Met à jour BPTableFormat en fonction du model de ArDeLa": a TableFormat row for every
    // field of every table of `model`, in one batch. The table has no column of its own for the
    // time of the update: each row written carries it in its modification stamp.
    void MetAJourTableFormat(const data::TSQLModel& model);
    // "Met à jour RGPDDonneeBP en fonction du model de ArDeLa": a reference data item for each
    // field of each table of the model, in the category named after the table, with the field's
    // label and comment; the rows there are keep their classifications. One transaction.
    void MetAJourRGPDDonneeBP(const data::TSQLModel& model);
    // "Calcul du CRC32 d'un fichier".
    void CalculCRC32();

private:
    data::TSQLRest& Rest() const;
    // The same, its user logged in first: the server lets only its operators write the base.
    data::TSQLRest& RestEcriture() const;

    data::TQDConnection& connectionBP_;
    TTestMembreAssistance estMembre_;
    TReglagesAdminBaseParametrage reglages_;
};

// The texts of the message editor, in the order of TTypePublication and of the link list.
const std::vector<std::string>& TypesPublicationTextes();
const std::vector<std::string>& TextesLienInternet();

// A home-screen message as its editor shows it; its text is rich text stored as HTML.
struct TMessageAccueil {
    data::TID ID = 0;
    TTypePublication TypePublication = TTypePublication::InfoVersion;
    std::string Build;
    foundation::TDateTime DatePublication;
    std::string TexteLienInternet;
    std::string AdresseLienInternet;
    bool FondamentalCompta = false;
    bool FondamentalFichier = false;
    foundation::TNullableInteger IdTypeBase;
    std::string Html;
    bool operator==(const TMessageAccueil&) const = default;
};

// The messages of the reference base, walked by their number from 1 in ID order. Each row is
// read when it is shown, so a message saved and shown again shows what was saved.
class TListeMessagesAccueil {
public:
    TListeMessagesAccueil(data::TSQLRest& rest, TTestMembreAssistance estMembre);

    // Reads the list of the messages again.
    void Charge();
    std::size_t Nombre() const { return ids_.size(); }
    // Message number `numero` (from 1); raises EAdminBaseParametrage outside the list.
    TMessageAccueil Lit(std::size_t numero) const;
    // Writes the message of its ID (added when the row is gone) and its text.
    void Sauve(const TMessageAccueil& message);
    // Adds an empty message and reads the list again; answers its ID.
    data::TID Ajoute();
    // The names of the base types in ID order, each with its ID.
    TListeObjets TypesBase() const;

private:
    data::TSQLRest& rest_;
    TTestMembreAssistance estMembre_;
    std::vector<data::TID> ids_;
};

} // namespace ardela::session
