/*
 * Reads, merges and writes the rights rows stored per pair of SUID and sector, and turns sets of
 * rights into JSON and French texts. The SUID of a row may be a user's or a group's, and both are
 * looked up the same way. Administration rights held in sector 1 count whichever sector is asked
 * for. UpdateDroits merges the user's rows with those of the groups it is given, while GetDroits
 * reads one row and knows nothing of groups. SetDroits goes the other way, from a JSON array to
 * rows and audit entries. Nothing is cached between calls except constant texts.
 */
#include "session/rights/droits_secteur.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_member_base.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

namespace ardela::session {

namespace droits_json {

// Accepts the boolean true and the string "true" in any letter case, since a non-string is
// compared through its JSON text. Everything else refuses the right: the number 1 becomes "1",
// null becomes "null".
bool Accorde(const nlohmann::ordered_json& value)
{
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return foundation::SameText(text, "true");
}

// Walks the names of the enumeration, not the keys of the object, so an unknown key is ignored and
// a missing one leaves its right out. Raises ErrorDroits when the value is not an object.
template <typename E>
foundation::EnumSet<E> FromJson(const nlohmann::ordered_json& object)
{
    if (!object.is_object()) {
        throw ErrorDroits("Droits " + foundation::EnumInfoOf<E>().TypeName() + " : objet JSON attendu");
    }
    foundation::EnumSet<E> droits;
    const auto& info = foundation::EnumInfoOf<E>();
    for (std::size_t n = 0; n < info.Count(); ++n) {
        const auto found = object.find(info.NameOf(static_cast<std::int64_t>(n)));
        if (found != object.end() && Accorde(*found)) {
            droits.Include(static_cast<E>(n));
        }
    }
    return droits;
}

// Writes every right by name, refused ones as false, so a reader sees the full list and FromJson
// gets the same set back.
template <typename E>
nlohmann::ordered_json ToJson(foundation::EnumSet<E> droits)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    const auto& info = foundation::EnumInfoOf<E>();
    for (std::size_t n = 0; n < info.Count(); ++n) {
        object[info.NameOf(static_cast<std::int64_t>(n))] = droits.Contains(static_cast<E>(n));
    }
    return object;
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. A new enumeration of rights needs its line in both groups.
template nlohmann::ordered_json ToJson<TDroitFichier>(TDroitsFichier);
template nlohmann::ordered_json ToJson<TDroitCompta>(TDroitsCompta);
template nlohmann::ordered_json ToJson<TDroitAdmin>(TDroitsAdmin);
template nlohmann::ordered_json ToJson<TDroitSpecifique>(TDroitsSpecifique);

template TDroitsFichier FromJson<TDroitFichier>(const nlohmann::ordered_json&);
template TDroitsCompta FromJson<TDroitCompta>(const nlohmann::ordered_json&);
template TDroitsAdmin FromJson<TDroitAdmin>(const nlohmann::ordered_json&);
template TDroitsSpecifique FromJson<TDroitSpecifique>(const nlohmann::ordered_json&);

} // namespace droits_json

namespace {

// The parameters are bound by position: SUID first, then sector.
constexpr const char* kWhereSUIDSecteur = "SUIDUtilisateurBase=? and Secteur=?";

std::vector<std::unique_ptr<data::TSQLRecord>> RowsOf(data::TSQLRest& rest, const std::string& suid,
                                                      TID secteur)
{
    return rest.RetrieveList(TSQLDroitsSecteur::StaticClass(), kWhereSUIDSecteur, {suid, secteur});
}

// The cast is unchecked: it holds because RowsOf asks for this record class. The reference lives
// no longer than the row.
const TSQLDroitsSecteur& AsDroits(const std::unique_ptr<data::TSQLRecord>& row)
{
    return static_cast<const TSQLDroitsSecteur&>(*row);
}

} // namespace

// Reads the rights held directly by this SUID in this sector. Without a row the result is a
// default record, reset so that nothing of the failed read remains in it.
TSQLDroitsSecteur DroitsSecteur::GetDroits(data::TSQLRest& rest, const std::string& aSUIDUser, TID aSecteur)
{
    TSQLDroitsSecteur droits;
    if (!rest.Retrieve(kWhereSUIDSecteur, {aSUIDUser, aSecteur}, droits)) {
        droits = TSQLDroitsSecteur();
    }
    return droits;
}

// Adds to droits without clearing it, so that calls can be chained over a user and his groups.
void DroitsSecteur::AddSetOfDroits(data::TSQLRest& rest, const std::string& suid, TID aSecteur,
                                   TSQLDroitsSecteur& droits)
{
    for (const auto& row : RowsOf(rest, suid, aSecteur)) {
        droits.AddDroits(AsDroits(row));
    }
    // For sector 3, the rows of sector 3 bring all their rights and those of sector 1 just their
    // administration rights, not their file or accounting ones. For sector 1 the loop above has
    // already taken them.
    if (aSecteur != 1) {
        for (const auto& row : RowsOf(rest, suid, 1)) {
            droits.DroitsAdmin = droits.DroitsAdmin | AsDroits(row).DroitsAdmin;
        }
    }
}

// Computes the effective rights as a union: a group can add a right but cannot withdraw one. The
// result is returned, not stored.
TSQLDroitsSecteur DroitsSecteur::UpdateDroits(data::TSQLRest& rest, const std::string& aSUID,
                                              const std::vector<std::string>& groupes, TID aSecteur)
{
    TSQLDroitsSecteur droits;
    droits.SUIDUtilisateurBase = aSUID;
    AddSetOfDroits(rest, aSUID, aSecteur, droits);
    for (const auto& groupe : groupes) {
        AddSetOfDroits(rest, groupe, aSecteur, droits);
    }
    return droits;
}

nlohmann::ordered_json DroitsSecteur::GetAdminAsJSON(data::TSQLRest& rest, const std::string& aSUIDUser,
                                                     bool aFull)
{
    // Administration rights are read from sector 1, whatever sector the user works in.
    TDroitsAdmin admin = GetDroits(rest, aSUIDUser, 1).DroitsAdmin;
    if (aFull) {
        data::TSQLUtilisateurBase user;
        // An unknown user has no groups to add, so the result stays at the rights found under the
        // SUID itself.
        if (rest.Retrieve("SUID=?", {aSUIDUser}, user)) {
            for (const auto& groupe : user.GetGroupes()) {
                admin = admin | GetDroits(rest, groupe, 1).DroitsAdmin;
            }
        }
    }
    return droits_json::ToJson(admin);
}

// Looks at the user's own row in sector 1; the right held through a group does not count here.
bool DroitsSecteur::isAdministrateur(data::TSQLRest& rest, const std::string& aSUIDUser)
{
    return GetDroits(rest, aSUIDUser, 1).DroitsAdmin.Contains(TDroitAdmin::daGestionUtilisateur);
}

nlohmann::ordered_json DroitsSecteur::GetBySecteurs(data::TSQLRest& rest, const std::string& aSUIDUser)
{
    // Computed once, as these rights do not depend on the sector, then repeated in each element.
    // Passing false leaves the groups out.
    const auto admin = GetAdminAsJSON(rest, aSUIDUser, false);
    nlohmann::ordered_json secteurs = nlohmann::ordered_json::array();
    for (const auto& row : rest.RetrieveList(data::TSQLSecteur::StaticClass(), "ID>0 ORDER BY ID", {})) {
        const auto& secteur = static_cast<const data::TSQLSecteur&>(*row);
        nlohmann::ordered_json element = nlohmann::ordered_json::object();
        element["ID"] = secteur.ID;
        element["Nom"] = secteur.Nom;
        element["Admin"] = admin;
        // A sector where the user has no row is still listed, with the rights of a default record.
        element["Droits"] = DroitsUtilisateurSecteur(GetDroits(rest, aSUIDUser, secteur.ID));
        secteurs.push_back(std::move(element));
    }
    return secteurs;
}

nlohmann::ordered_json DroitsSecteur::DroitsUtilisateurSecteur(const TSQLDroitsSecteur& row)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // This is the ID of the rights row, not of the sector, which GetBySecteurs puts one level
    // higher.
    object["ID"] = row.ID;
    object["Fichier"] = droits_json::ToJson(row.DroitsFichier);
    object["Compta"] = droits_json::ToJson(row.DroitsCompta);
    return object;
}

// Texts are matched to rights by position, so their order must follow the enumeration: ordinal 2
// gives the third text. The ordinal is checked before indexing, and a value out of range gets the
// text of TextDroitInconnu. The three functions below work the same way.
const std::string& GetTextDroitFichier(TDroitFichier droit)
{
    static const auto texts = foundation::MakeEnumArray<TDroitFichier, std::string>(
        "Voir les fiches personnes et familles de base courante (Fichier : Lecture)",
        "Voir la zone de texte \"confidentielle\" des fiches personnes et familles de base courante (Fichier "
        ": "
        "LectureConfidentielle)",
        "Voir les informations \"comptable\" des fiches personnes et familles de base courante (Fichier : "
        "LectureComptable)",
        "Modifier les fiches personnes et familles (Fichier : Edition)",
        "Ajouter des fiches personnes et familles (Fichier : Ajout)",
        "Effacer/archiver des fiches personnes et familles (Fichier : Suppression)",
        "Voir les fiches archivées dans \"Famille\" et \"Personne\" (Fichier : VoirArchive)",
        "Mettre en place et envoyer un mailing (Fichier : Mailing)",
        "Voir le champ \"Existe-t-il un reçu fiscal ?\" (Fichier : VoirEstDonateur)");
    return foundation::Ordinal(droit) < texts.size() ? texts[droit] : TextDroitInconnu();
}

const std::string& GetTextDroitCompta(TDroitCompta droit)
{
    static const auto texts = foundation::MakeEnumArray<TDroitCompta, std::string>(
        "Voir les saisies comptables de base courante (Compta: Lecture)",
        "Modifier les saisies comptables de base courante (Compta : Edition)",
        "Ajouter des saisies comptables de base courante (Compta : Ajout)",
        "Effacer/archiver des saisies comptables de base courante (Compta: Suppression)");
    return foundation::Ordinal(droit) < texts.size() ? texts[droit] : TextDroitInconnu();
}

const std::string& GetTextDroitAdmin(TDroitAdmin droit)
{
    static const auto texts = foundation::MakeEnumArray<TDroitAdmin, std::string>(
        "Ajouter, supprimer, donner les droits à un utilisateur (Admin : GestionUtilisateur)",
        "Ajouter, supprimer des secteurs(Admin : GestionSecteur)",
        "Réaliser une sauvegarde de la base courante (Admin : Sauvegarde)",
        "Restaurer une sauvegarde - uniquement assistance - (Admin : Restaurer)",
        "Exporter des données sous forme d'un fichier \"listing\" (Admin : ExportData)",
        "Modifier les plans comptables, clôture, ouverture exercice (Admin : GestionPlan)",
        "Gérer les champs personnalisés de la base (Admin : GestionChampPerso)",
        "Modifier, créer des états (Admin : ModificationEtat)",
        "Accéder à la piste d'audit (Admin : PisteAudit)",
        "Importer des données extérieures dans la base (Admin : ImportData)");
    return foundation::Ordinal(droit) < texts.size() ? texts[droit] : TextDroitInconnu();
}

const std::string& GetTextDroitSpecifique(TDroitSpecifique droit)
{
    static const auto texts = foundation::MakeEnumArray<TDroitSpecifique, std::string>(
        "Fonction réservé au développeur de Ardela Dizuvuzavezi",
        "Droit non utilisé (spécifique par type de fbase and co)");
    return foundation::Ordinal(droit) < texts.size() ? texts[droit] : TextDroitInconnu();
}

// Returns a static string because the callers hand out references, which must outlive the call.
const std::string& TextDroitInconnu()
{
    static const std::string text = "Erreur droit inconnu";
    return text;
}

namespace {

// An absent set grants nothing.
template <typename E>
foundation::EnumSet<E> SetOf(const nlohmann::ordered_json& element, const char* member)
{
    // A set that is present but is not an object raises in FromJson.
    const auto found = element.find(member);
    return found == element.end() ? foundation::EnumSet<E>() : droits_json::FromJson<E>(*found);
}

} // namespace

// Replaces the user's rights in each sector the array names; sectors it does not name keep their
// rows. Raises before any write when the text is not a JSON array.
bool DroitsSecteur::SetDroits(data::TSQLRest& Rest, data::ISignatureService& signer,
                              const std::string& DroitsEnJson, const std::string& SUIDUtilisateur)
{
    // With exceptions turned off, malformed text yields a discarded value, which is not an array
    // and so meets the same error as a wrong shape.
    const auto demande = nlohmann::ordered_json::parse(DroitsEnJson, nullptr, false);
    if (!demande.is_array()) {
        throw ErrorDroits("Droits : tableau JSON attendu");
    }
    // The acting user: the one whose rights change, as the web client asks in his name.
    data::TSQLUtilisateurBase user;
    const std::string logonName = Rest.Retrieve("SUID=?", {SUIDUtilisateur}, user) ? user.LogonName : "";
    bool result = false;
    for (const auto& element : demande) {
        // The try stands inside the loop so that a foundation::Error on one element does not keep
        // the following ones from being handled.
        try {
            // The order of the tests matters: reading a missing key of a constant object with []
            // is undefined behaviour. A sector given as "2" or 2.0 is refused.
            if (!element.is_object() || !element.contains("IDSecteur") ||
                !element["IDSecteur"].is_number_integer()) {
                throw ErrorDroits("Droits : IDSecteur attendu");
            }
            const TID secteur = element["IDSecteur"].get<TID>();
            TSQLDroitsSecteur row;
            const bool existe = Rest.Retrieve(kWhereSUIDSecteur, {SUIDUtilisateur, secteur}, row);
            // Copied before the fields are overwritten, as the audit entry needs the former
            // rights.
            const TSQLDroitsSecteur old = row;
            row.SUIDUtilisateurBase = SUIDUtilisateur;
            row.Secteur.value = secteur;
            // The three sets are replaced, not merged: an element without DroitsCompta clears the
            // accounting rights of that row.
            row.DroitsFichier = SetOf<TDroitFichier>(element, "DroitsFichier");
            row.DroitsCompta = SetOf<TDroitCompta>(element, "DroitsCompta");
            row.DroitsAdmin = SetOf<TDroitAdmin>(element, "DroitsAdmin");
            if (existe) {
                Rest.Update(row);
            } else {
                Rest.Add(row);
            }
            // A creation passes no former record and the code "C"; an update passes the copy and
            // "U".
            data::EnregistreDansPisteAudit(Rest, signer, TSQLDroitsSecteur::StaticClass(),
                                           existe ? &old : nullptr, row, existe ? "U" : "C", logonName, 0);
            result = true;
        } catch (const foundation::Error&) {
            result = false;
        }
    }
    return result;
}

} // namespace ardela::session
