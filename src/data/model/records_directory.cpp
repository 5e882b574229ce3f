/*
 * Maps the directory tables to their columns, looks up or adds rows in them, and registers the
 * rules applied to their text. The column blocks pair each stored name with a field, and the
 * where-clauses further down rely on those names. The add functions search first and insert only
 * when nothing matches, so a repeated call returns the ID of the row already there. Identifiers
 * are drawn just before a write, once per row. Sector addresses are assembled through one joining
 * helper that drops empty parts. Registration must run before the e-mail and town rules can take
 * effect.
 */
#include "data/model/records_directory.h"

#include "data/orm/sql_rest.h"
#include "data/orm/syn_filtre_validation.h"
#include "data/stores/util_synopse.h"
#include "foundation/text/text_case.h"

#include <charconv>

namespace ardela::data {

namespace {

using foundation::Value;

// Rewrites the value in place and ignores the field index, so one instance can serve any text
// column it is registered for.
class TSynFilterUpperCase : public TSynFilter {
public:
    void Process(std::size_t, std::string& value) const override { value = foundation::Majuscule(value); }
};

// The parts that are given, joined by the separator.
std::string Joint(const std::vector<const std::string*>& parts, const std::string& separator)
{
    std::string text;
    for (const std::string* part : parts) {
        if (!part->empty()) {
            // The separator goes in only once some text is present, so empty parts leave no stray
            // separator: "", "A", "", "B" joined by " - " give "A - B", and all-empty parts give
            // an empty string.
            text += (text.empty() ? "" : separator) + *part;
        }
    }
    return text;
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLTypestructure)
{
    c.Add("Nom", &TSQLTypestructure::Nom);
    c.Add("OrigineNav", &TSQLTypestructure::OrigineNav);
}

ARDELA_DEFINE_PERSISTENT(TSQLAdresse)
{
    using C = TSQLAdresse;
    c.Add("SUID", &C::SUID);
    c.Add("Pays", &C::Pays);
    c.Add("CP", &C::CP);
    c.Add("Ville", &C::Ville);
    c.Add("add1", &C::add1);
    c.Add("add2", &C::add2);
    c.Add("add3", &C::add3);
    c.Add("LieuDit", &C::LieuDit);
    c.Add("IndicatifTel", &C::IndicatifTel);
    c.Add("Tel", &C::Tel);
    c.Add("TelPortable", &C::TelPortable);
    c.Add("Latitude", &C::Latitude);
    c.Add("Longitude", &C::Longitude);
    c.Add("ScoreAdresse", &C::ScoreAdresse);
}

ARDELA_DEFINE_PERSISTENT(TSQLStructure)
{
    using C = TSQLStructure;
    c.Add("SUID", &C::SUID);
    c.Add("IDTypeStructure", &C::IDTypeStructure);
    c.Add("IDRegroupement", &C::IDRegroupement);
    c.Add("IDAdresse", &C::IDAdresse);
    c.Add("Nom", &C::Nom);
    c.Add("Email", &C::Email);
    c.Add("EmailCorrespondant", &C::EmailCorrespondant);
    c.Add("EmailInfogerance", &C::EmailInfogerance);
    c.Add("EmailFacturation", &C::EmailFacturation);
    c.Add("NumInterne", &C::NumInterne);
    c.Add("NumCompteTiers", &C::NumCompteTiers);
    c.Add("Archive", &C::Archive);
    c.Add("AdresseSite", &C::AdresseSite);
    c.Add("HebergeurArdela", &C::HebergeurArdela);
    c.Add("MembreQuimbel", &C::MembreQuimbel);
    c.Add("Memo", &C::Memo);
    c.Add("HasAccessToArchivage", &C::HasAccessToArchivage);
    c.Add("TarifDeplacement", &C::TarifDeplacement);
    c.Add("TarifForfaitaire", &C::TarifForfaitaire);
    c.Add("TarifHoraire", &C::TarifHoraire);
    c.Add("TarifHoraireHF", &C::TarifHoraireHF);
    c.Add("DureeForfait", &C::DureeForfait);
    c.Add("CheminDossierClient", &C::CheminDossierClient);
}

ARDELA_DEFINE_PERSISTENT(TSQLGroupe)
{
    using C = TSQLGroupe;
    c.Add("SUID", &C::SUID);
    c.Add("IDStructure", &C::IDStructure);
    c.Add("Nom", &C::Nom);
    c.Add("TypeGroupe", &C::TypeGroupe);
    c.Add("Archive", &C::Archive);
    c.Add("IdNavKelvra", &C::IdNavKelvra);
}

ARDELA_DEFINE_PERSISTENT(TSQLBase)
{
    using C = TSQLBase;
    c.Add("SUID", &C::SUID);
    c.Add("IDStructure", &C::IDStructure);
    c.Add("Titre", &C::Titre);
    c.Add("DBName", &C::DBName);
    // The two bounds of the fiscal year are marked as dates, unlike the TDateTime columns of
    // TSQLUtilisateur, which are added without that mark.
    c.Add("DebutExercice", &C::DebutExercice).AsDate();
    c.Add("FinExercice", &C::FinExercice).AsDate();
    c.Add("PremierExercice", &C::PremierExercice);
    c.Add("DernierExercice", &C::DernierExercice);
    c.Add("Locked", &C::Locked);
    c.Add("MsgLocked", &C::MsgLocked);
    c.Add("Archive", &C::Archive);
    c.Add("TypeBase", &C::TypeBase);
    c.Add("Version", &C::Version);
    c.Add("NbConnecte", &C::NbConnecte);
    c.Add("IsMontee", &C::IsMontee);
    c.Add("TraitementInterneEnCours", &C::TraitementInterneEnCours);
    c.Add("NumInterne", &C::NumInterne);
    c.Add("AccessAssistLecture", &C::AccessAssistLecture);
    c.Add("AccessAssistEcriture", &C::AccessAssistEcriture);
}

ARDELA_DEFINE_PERSISTENT(TSQLUtilisateur)
{
    using C = TSQLUtilisateur;
    c.Add("SUID", &C::SUID);
    c.Add("IDAdresse", &C::IDAdresse);
    c.Add("IsActive", &C::IsActive);
    c.Add("Civilite", &C::Civilite);
    c.Add("Nom", &C::Nom);
    c.Add("Prenom", &C::Prenom);
    c.Add("Email", &C::Email);
    c.Add("Profession", &C::Profession);
    c.Add("DateDerniereConnexion", &C::DateDerniereConnexion);
    c.Add("IsConnecte", &C::IsConnecte);
    c.Add("NombreTentativeConnexion", &C::NombreTentativeConnexion);
    c.Add("DateDerniereModif", &C::DateDerniereModif);
    c.Add("Archive", &C::Archive);
    c.Add("Memo", &C::Memo);
    c.Add("DoNotContact", &C::DoNotContact);
    c.Add("NumIntervenantCompta", &C::NumIntervenantCompta);
    c.Add("LastLogMajArDeLaVu", &C::LastLogMajArDeLaVu);
    c.Add("IdNavKelvra", &C::IdNavKelvra);
    c.Add("DateDernierChangementMdp", &C::DateDernierChangementMdp);
    c.Add("DoubleAthentificationTEMP", &C::DoubleAthentificationTEMP);
    c.Add("DoubleAthentification", &C::DoubleAthentification);
    c.Add("NbDoubleAuthentification", &C::NbDoubleAuthentification);
    c.Add("ParametreInterfaceWeb", &C::ParametreInterfaceWeb);
    c.Add("CookiesID", &C::CookiesID);
}

ARDELA_DEFINE_PERSISTENT(TSQLUtilisateur_groupe)
{
    c.Add("IDUtilisateur", &TSQLUtilisateur_groupe::IDUtilisateur);
    c.Add("IDGroupe", &TSQLUtilisateur_groupe::IDGroupe);
    c.Add("IsAdminGroupe", &TSQLUtilisateur_groupe::IsAdminGroupe);
}

// A sector carries its own address columns and has no IDAdresse, so the address methods below need
// no second row and no connection.
ARDELA_DEFINE_PERSISTENT(TSQLSecteur)
{
    using C = TSQLSecteur;
    c.Add("Nom", &C::Nom);
    c.Add("Mnemonique", &C::Mnemonique);
    c.Add("version", &C::version);
    c.Add("Pays", &C::Pays);
    c.Add("CP", &C::CP);
    c.Add("Ville", &C::Ville);
    c.Add("add1", &C::add1);
    c.Add("add2", &C::add2);
    c.Add("add3", &C::add3);
    c.Add("LieuDit", &C::LieuDit);
    c.Add("IndicatifTel", &C::IndicatifTel);
    c.Add("Tel", &C::Tel);
    c.Add("TelPortable", &C::TelPortable);
    c.Add("Courriel", &C::Courriel);
    c.Add("ArticleNomStructureCourant", &C::ArticleNomStructureCourant);
    c.Add("NomStructureCourant", &C::NomStructureCourant);
    c.Add("ArticleNomStructureOfficiel", &C::ArticleNomStructureOfficiel);
    c.Add("NomStructureOfficiel", &C::NomStructureOfficiel);
    c.Add("NomFichierLogo", &C::NomFichierLogo);
    c.Add("Siren", &C::Siren);
    c.Add("RCS", &C::RCS);
    c.Add("NumTVA", &C::NumTVA);
    c.Add("ICS", &C::ICS);
}

ARDELA_DEFINE_PERSISTENT(TSQLJET)
{
    using C = TSQLJET;
    c.Add("EVT_NUM", &C::EVT_NUM);
    c.Add("EVT_LIB", &C::EVT_LIB);
    c.Add("OPE_NID", &C::OPE_NID);
    c.Add("GDH", &C::GDH);
    c.Add("INF", &C::INF);
    c.Add("Filtrage", &C::Filtrage);
    c.Add("EVT_NUMdetail", &C::EVT_NUMdetail);
}

TID TSQLTypestructure::Add(TSQLRest& RestModel, const std::string& vNom, TypeStructureNav vOrigineNav)
{
    TSQLTypestructure type;
    // The name alone decides. If the kind exists with another origin, its ID is returned and the
    // stored origin stays as it was; vOrigineNav counts only for a new row.
    if (RestModel.Retrieve("Nom=?", {Value(vNom)}, type)) {
        return type.ID;
    }
    type.Nom = vNom;
    type.OrigineNav = vOrigineNav;
    return RestModel.Add(type);
}

void TSQLStructure::ComputeFieldsBeforeWrite(TSQLRest&)
{
    // A row that already has an identifier keeps it through later writes, so references to it stay
    // valid.
    if (SUID.empty()) {
        SUID = NouveauSUID();
    }
}

TID TSQLGroupe::AddUpdateIfNew(TSQLRest& RestModel, const std::string& vNom, TID vIdStructure,
                               std::int32_t vTypeGroupe, std::string& mess, const std::string& vidNavKelvra)
{
    // Cleared first so that the result can be read from both outputs: an ID with an empty message
    // means the group existed, an ID with a message means it was added, and 0 with a message means
    // the insertion failed.
    mess.clear();
    TSQLGroupe groupe;
    // A directory key, when given, is the sole criterion; structure and type are then not
    // compared. The name is in neither search, so a group found under another name is returned
    // unchanged. The spelling of the columns differs from the mapping only in case, which SQL
    // ignores.
    const bool found = vidNavKelvra.empty()
                           ? RestModel.Retrieve("(IdStructure=?) and (TypeGroupe=?)",
                                                {Value(vIdStructure), Value(vTypeGroupe)}, groupe)
                           : RestModel.Retrieve("(idNavKelvra=?)", {Value(vidNavKelvra)}, groupe);
    if (found) {
        return groupe.ID;
    }
    groupe.IDStructure.value = vIdStructure;
    groupe.Nom = vNom;
    groupe.TypeGroupe = vTypeGroupe;
    groupe.Archive = false;
    groupe.IdNavKelvra = vidNavKelvra;
    // Only the insertion is covered: its exception becomes a message and ID 0, while an exception
    // raised by the search above still reaches the caller.
    try {
        const TID id = RestModel.Add(groupe);
        mess = "Création du groupe " + vNom + " (Id=" + std::to_string(id) + ")";
        return id;
    } catch (const std::exception& e) {
        mess = "ERREUR Création du groupe " + vNom + " (Id=" + std::to_string(groupe.ID) + ") :" + e.what();
        return 0;
    }
}

TID TSQLBase::RetreiveID(TSQLRest& SQLRest, const std::string& SUID)
{
    TSQLBase base;
    // The empty test comes first and stops the query, so rows whose SUID is still empty can never
    // be matched by an empty argument.
    return !SUID.empty() && SQLRest.Retrieve("SUID=?", {Value(SUID)}, base) ? base.ID : 0;
}

std::string TSQLBase::RetreiveTitreFromID(TSQLRest& SQLRest, TID aID)
{
    TSQLBase base;
    return aID != 0 && SQLRest.Retrieve(aID, base) ? base.Titre : std::string();
}

std::string TSQLBase::WhereOfBaseIds(const std::vector<TID>& ids)
{
    // An empty list gives "ID IN ()", which BaseIdsOfWhere reads back as an empty list. IDs are
    // written without a check, but the reader refuses zero and negative ones, so only positive IDs
    // survive the round trip.
    std::string where = "ID IN (";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        where += (i == 0 ? ":(" : ",:(") + std::to_string(ids[i]) + "):";
    }
    return where + ")";
}

std::optional<std::vector<TID>> TSQLBase::BaseIdsOfWhere(const std::string& where)
{
    // A view that shrinks from the front as tokens are consumed; what it still holds is the part
    // not yet recognised. Only parsed numbers leave the function, so nothing refers to the
    // caller's text afterwards.
    std::string_view rest(where);
    // Consumes the token only when it matches. A failed attempt leaves the view untouched, which
    // lets the loop below test for ")" and then go on to try ",".
    const auto eat = [&](std::string_view token) {
        if (!rest.starts_with(token)) {
            return false;
        }
        rest.remove_prefix(token.size());
        return true;
    };
    if (!eat("ID IN (")) {
        return std::nullopt;
    }
    std::vector<TID> ids;
    // For "ID IN (:(3):,:(7):)" the first turn reads ":(3):" with no comma expected, the second
    // needs "," before ":(7):", and the third meets ")" and stops. A trailing comma is refused
    // because ":(" must follow it. Order and duplicates are kept.
    while (!eat(")")) {
        if ((!ids.empty() && !eat(",")) || !eat(":(")) {
            return std::nullopt;
        }
        TID id = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
        // from_chars skips no blanks and takes no plus sign, and it reports a number too large for
        // the type, so all of these are refused here. A minus sign does parse, which is why the
        // sign of the result is tested as well.
        if (error != std::errc() || end == rest.data() || id <= 0) {
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (!eat("):")) {
            return std::nullopt;
        }
        ids.push_back(id);
    }
    // Text left after the closing parenthesis refuses the whole clause: "ID IN (:(3):) OR 1=1"
    // yields no list, not the list {3}.
    if (!rest.empty()) {
        return std::nullopt;
    }
    return ids;
}

void TSQLUtilisateur::ComputeFieldsBeforeWrite(TSQLRest& rest)
{
    // Each turn draws an identifier and looks for a row that holds it; a hit empties the field
    // again, which starts another turn. An account that already has its SUID skips the loop and
    // costs no query.
    while (SUID.empty()) {
        SUID = NouveauSUID();
        TSQLUtilisateur other;
        if (rest.Retrieve("SUID=?", {Value(SUID)}, other)) {
            SUID.clear();
        }
    }
}

// Builds the account in memory and writes nothing. No password is set here, and the SUID stays
// empty until ComputeFieldsBeforeWrite draws it. Both dates get the same instant.
TSQLUtilisateur TSQLUtilisateur::Actif(const std::string& logon, foundation::TDateTime maintenant)
{
    TSQLUtilisateur utilisateur;
    utilisateur.LogonName = logon;
    utilisateur.DisplayName = logon;
    utilisateur.Email = logon;
    utilisateur.IsActive = true;
    utilisateur.DateDernierChangementMdp = maintenant;
    utilisateur.DateDerniereModif = maintenant;
    return utilisateur;
}

TID TSQLUtilisateur_groupe::AddUpdateIfNew(TSQLRest& RestModel, TID vIdUtilisateur, TID vIdGroupe,
                                           std::string& mess)
{
    mess.clear();
    TSQLUtilisateur_groupe membre;
    // The pair of IDs identifies a membership. An existing row is returned with its IsAdminGroupe
    // flag untouched, so calling this for a group administrator does not demote him. In that case
    // the message stays empty.
    if (RestModel.Retrieve("(IdUtilisateur=?) and (IdGroupe=?)", {Value(vIdUtilisateur), Value(vIdGroupe)},
                           membre)) {
        return membre.ID;
    }
    membre.IDUtilisateur.value = vIdUtilisateur;
    membre.IDGroupe.value = vIdGroupe;
    membre.IsAdminGroupe = false;
    // Unlike TSQLGroupe::AddUpdateIfNew, a failed insertion is not caught here: it raises, and the
    // message remains empty.
    const TID id = RestModel.Add(membre);
    mess = "Ajout de l'utilisateur au groupe";
    return id;
}

void TSQLSecteur::InitializeTable(TSQLRest& rest)
{
    // IF NOT EXISTS lets the function run again on a table that is already set up.
    rest.Execute("CREATE UNIQUE INDEX IF NOT EXISTS IndexSecteurNom ON Secteur(Nom)");
    TSQLSecteur any;
    // An empty condition matches any row, so this asks whether the table is empty. One existing
    // sector is enough to prevent the insertion, even if its ID is not 1.
    if (!rest.Retrieve("", {}, any)) {
        TSQLSecteur tous;
        tous.ID = 1;
        tous.Nom = "Tous les secteurs";
        rest.Add(tous, true, true);
    }
}

std::string TSQLSecteur::GetNom(TSQLRest& Serveur, TID Id)
{
    TSQLSecteur secteur;
    // An unknown ID gives an empty name, which the caller cannot tell from a sector whose name is
    // empty.
    return Serveur.Retrieve(Id, secteur) ? secteur.Nom : std::string();
}

std::string TSQLSecteur::AdresseSeul() const
{
    return Joint({&add1, &add2, &add3, &LieuDit}, " - ");
}

std::string TSQLSecteur::CodePostalVille() const
{
    return Joint({&CP, &Ville}, " ");
}

std::string TSQLSecteur::AdresseLigne() const
{
    // Joint takes pointers, so both intermediate results need named variables that live until the
    // call returns. With no street part the line is just the postcode and town, without a leading
    // dash.
    const std::string adresse = AdresseSeul();
    const std::string ville = CodePostalVille();
    return Joint({&adresse, &ville}, " - ");
}

bool TSynValidateIsValidAdresse::Process(TSQLRest& rest, const std::string& value, std::string& errorMsg)
{
    TSQLAdresse adresse;
    TID id = 0;
    // The whole text must be a number: "12a" stops before the end and is refused, as are an empty
    // text and 0. The table is queried only once the text has passed these tests.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    if (error == std::errc() && end == value.data() + value.size() && id > 0 &&
        rest.Retrieve("ID=?", {Value(id)}, adresse) && adresse.ID > 0) {
        return true;
    }
    errorMsg = "L'adresse \"" + value + "\" n'existe pas";
    return false;
}

void RegisterDirectoryRecords()
{
    // Gives one column both its e-mail filter and its validator, so every address column
    // registered below follows the same pair of rules.
    const auto email = [](const ClassDescriptor& table, const char* field) {
        TSynFilterRegistry::Add(table, field, std::make_shared<TSynFilterEmail>());
        TSynFilterRegistry::Add(table, field, std::make_shared<TSynValidateIsValidOrVideEmail>());
    };
    for (const char* field : {"Email", "EmailCorrespondant", "EmailInfogerance", "EmailFacturation"}) {
        email(TSQLStructure::StaticClass(), field);
    }
    email(TSQLUtilisateur::StaticClass(), "Email");
    // Bound to the address table alone; the Ville column of TSQLSecteur gets no rule here and
    // keeps its case.
    TSynFilterRegistry::Add(TSQLAdresse::StaticClass(), "Ville", std::make_shared<TSynFilterUpperCase>());
}

} // namespace ardela::data
