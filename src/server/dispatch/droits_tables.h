#pragma once

// What the generic routes of a member base (records, their blobs, batches and SQL) may do for the
// session's user, table by table: the family of rights that governs a table (the client's list of
// tables by right), the kind of action, and the sector of the row.
#include "data/model/sql_droits_secteur.h"
#include "data/sql/sql_value.h"
#include "foundation/errors/error.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLBatch;
class TSQLColumn;
class TSQLRecord;
class TSQLRecordProperties;
class TSQLRest;
class TSQLRestLocal;
class TSQLUtilisateurBase;
} // namespace ardela::data

namespace ardela::server {

// A route refused for lack of a right: answered 403.
class EDroitTable : public foundation::Error {
public:
    using Error::Error;
};

enum class TAccesTable { Lecture, Ajout, Edition, Suppression };

class TDroitsTables {
public:
    // The rights of the logon on the base (on the directory: its account and bases); none for a
    // base that keeps no users (the reference base, the relay), whose routes need only the
    // session. A logon that is no user of the base is refused.
    static std::unique_ptr<TDroitsTables> Pour(data::TSQLRestLocal& base, const std::string& logon);
    // The bases of the directory that a logon may use: the directory's rule, set with its services.
    using TBasesAutorisees = std::function<std::vector<data::TID>(data::TSQLRest&, const std::string&)>;
    static void SetBasesAutorisees(TBasesAutorisees bases);
    ~TDroitsTables();
    TDroitsTables(const TDroitsTables&) = delete;
    TDroitsTables& operator=(const TDroitsTables&) = delete;

    // The sector of a check that asks the right on one sector at least.
    static constexpr data::TID kUnSecteur = -1;

    // Refuses (EDroitTable) the action on a row of the table of that sector (0: not known, so the
    // rights held on every sector are needed; a table without sectors needs them on one).
    void Verifie(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID secteur);
    bool Permis(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID secteur);
    // A column that a change writes, with the value it writes when it is known.
    struct TColonneEcrite {
        std::string Nom;
        std::optional<data::SqlValue> Valeur;
    };
    // The change of those columns of the stored row: as Verifie, but a user changes his own user
    // row (his settings) without a right, as long as the columns that name him or give him
    // rights keep their stored values.
    void VerifieEdition(const data::TSQLRecordProperties& props, data::TID id,
                        const std::vector<TColonneEcrite>& colonnes);
    // The addition of a row of those values, and the deletion of a stored row, as Verifie, with
    // the rules of the row's values: a user adds and changes his own folders of pieces without a
    // right; the settings that the server trusts to know whose base it is are the
    // administrator's.
    void VerifieAjout(const data::TSQLRecordProperties& props, const std::vector<TColonneEcrite>& colonnes);
    void VerifieSuppression(const data::TSQLRecordProperties& props, data::TID id);
    // The read of a row (as listed, or by its ID).
    void VerifieLue(const data::TSQLRecordProperties& props, const data::TSQLRecord& record);
    void VerifieLue(const data::TSQLRecordProperties& props, data::TID id);
    // The sector of the stored row (1 for a row of none), 0 when the table has none or the row
    // is missing.
    data::TID SecteurDe(const data::TSQLRecordProperties& props, data::TID id);
    // The sector that a record sent names (1 for none), 0 when the table has none.
    static data::TID SecteurDuRecord(const data::TSQLRecordProperties& props, const data::TSQLRecord& record);
    // Every operation of a batch checked as its route would be: an add by its row's sector, an
    // update and a deletion by the stored row's, an update that moves the row by the new one too.
    void VerifieLot(const data::TSQLBatch& lot);

    // The SQLite authorizer of a connection.
    using TAutoriseur = int (*)(void*, int, const char*, const char*, const char*, const char*);

    // Runs the SQL check of the base's connection with these rights until the guard ends: a
    // statement that reads or writes a table without the right on every sector is refused; the
    // connection's own authorizer (`suivant`, without data) decides first, and is put back.
    class TGardeSQL {
    public:
        // `ecrit`: a statement that writes (its answer is not sent), else a query.
        TGardeSQL(TDroitsTables& droits, TAutoriseur suivant, bool ecrit);
        ~TGardeSQL();
        TGardeSQL(const TGardeSQL&) = delete;
        TGardeSQL& operator=(const TGardeSQL&) = delete;

    private:
        TDroitsTables& droits_;
    };
    // The SQL check's last refusal, empty when none.
    const std::string& Refus() const { return refus_; }

private:
    TDroitsTables(data::TSQLRestLocal& base, std::unique_ptr<data::TSQLUtilisateurBase> utilisateur);
    // The missing right's text, empty when the rights hold.
    std::string Manque(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID secteur);
    const data::TSQLDroitsSecteur& Droits(data::TID secteur);
    // The check of an action on one row (0: a new one) with the rules of its values.
    void VerifieLigne(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID id,
                      const std::vector<TColonneEcrite>& colonnes, data::TID secteur);
    void VerifieAdmin(const data::TSQLRecordProperties& props, data::TDroitAdmin droit);
    bool ExerciceCloture(data::TID exercice);
    // Refuses the change of a row dated, as stored or as written, in the closed period of its
    // year, and of a row that a closing closed.
    void VerifiePeriode(const data::TSQLRecordProperties& props, data::TID id,
                        const std::vector<TColonneEcrite>& colonnes);
    // The change is a tax receipt's first number on the row, its status kept.
    bool NumeroteRecu(const data::TSQLRecordProperties& props, data::TID id,
                      const std::vector<TColonneEcrite>& colonnes);
    std::optional<data::SqlValue> Stocke(const data::TSQLRecordProperties& props,
                                         const data::TSQLColumn& colonne, data::TID id);
    // The rights held on every sector of the base, and those held on one of them at least.
    void LitSecteurs();
    // The directory of the server: a session reads its own account and the bases it may use,
    // and writes only their lock and title; the rest is the server's administrator's.
    std::string ManqueAnnuaire(const data::TSQLRecordProperties& props, TAccesTable acces) const;
    void VerifieAnnuaire(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID id,
                         const std::vector<TColonneEcrite>& colonnes);
    int AutoriseAnnuaire(int action, const char* first, const char* second, const char* base,
                         const char* trigger);
    static int Autorise(void* self, int action, const char* first, const char* second, const char* base,
                        const char* trigger);

    data::TSQLRestLocal& base_;
    std::unique_ptr<data::TSQLUtilisateurBase> utilisateur_;
    std::vector<std::string> groupes_;
    std::map<data::TID, data::TSQLDroitsSecteur> parSecteur_;
    std::optional<data::TSQLDroitsSecteur> partout_;
    std::optional<data::TSQLDroitsSecteur> unSecteur_;
    std::string refus_;     // the SQL check's refusal, told once the statement failed
    bool ecrit_ = false;    // the SQL checked writes
    bool clotures_ = false; // the SQL check's triggers of the closed years are in place
    struct TAnnuaire {
        data::TID Utilisateur = 0;
        std::vector<data::TID> Bases;
    };
    std::optional<TAnnuaire> annuaire_;
    TAutoriseur suivant_ = nullptr;
};

} // namespace ardela::server
