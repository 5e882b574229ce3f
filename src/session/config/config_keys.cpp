/*
 * Holds the table that ties each setting's property name to its stored key, type, scopes and
 * default, and converts the VAT accounts to and from JSON. Small builder functions make the
 * table's rows, Catalogue lists them, and ConfigCatalogue keeps the single copy that ConfigKeyOf
 * searches. Keys that depend on a name known only at run time are not in the table; the Cle
 * functions build them. The VAT part works from the registered properties of TTVAConfig, so
 * writing and reading share one list of names.
 */
#include "session/config/config_keys.h"

#include "data/orm/outside_json.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::session {

namespace {

using R = ConfigDefaultRule;
using S = ConfigScope;
using T = ConfigType;

// The requester of every row except two: Cerfa_Etat names Systeme and Grille_Plan_ChampDefaut
// names UserSUID.
constexpr auto kParDemandeur = ConfigRequester::Demandeur;

// The values are matched to the fields of ConfigKey by position, so a field added or moved there
// has to be followed in each builder here. The 0 fills DefaultInteger, which a text setting does
// not use. Without a def argument the default is an empty text.
ConfigKey Texte(std::string property, std::string key, S read, std::optional<S> write, std::string def = {},
                ConfigRequester requester = kParDemandeur)
{
    return {
        std::move(property), std::move(key), T::Text, read, write, std::move(def), 0, R::Given, requester};
}

// The empty braces leave DefaultText blank, since the default of an integer is held in
// DefaultInteger. The default must be given, because 0 and -1 both occur as real defaults in the
// table.
ConfigKey Entier(std::string property, std::string key, S read, std::optional<S> write, std::int64_t def)
{
    return {std::move(property), std::move(key), T::Integer, read, write, {}, def, R::Given, kParDemandeur};
}

// Takes a single scope for reading and writing, so a boolean made here is always writable, and
// written where it is read. The default goes into DefaultInteger as 1 or 0, as ConfigKey has no
// boolean field. The caller passes the type because two boolean types exist, which differ in how
// the stored value is compared.
ConfigKey Booleen(std::string property, std::string key, T type, S scope, bool def)
{
    return {std::move(property), std::move(key), type,         scope, scope, {},
            def ? 1 : 0,         R::Given,       kParDemandeur};
}

// Changes the rule of a finished row and nothing else. A default passed to the builder stays in
// the row but does not count under another rule: Base_TypeBase carries 0, yet its rule
// MissingRaises says that there is no default.
ConfigKey AvecRegle(ConfigKey key, ConfigDefaultRule rule)
{
    key.Rule = rule;
    return key;
}

// A property and its key need not resemble each other: Structure_Reviseur is stored under
// "Base.Reviseur" and AmortTableau_Etat under "Immo.AmortTableau". Changing a key here makes the
// setting miss the rows already stored under the old one, while changing a property breaks the
// callers that look it up by name.
std::vector<ConfigKey> Catalogue()
{
    // As a write scope this still allows writing, with no user or year condition. It is not the
    // same as readOnly: Base_SIREN has none and can be written, Base_SUID has readOnly and cannot.
    const auto none = S::None;
    // For settings that each user keeps per fiscal year, such as the active page of a screen or
    // the account being reconciled.
    const auto yearUser = S::YearUser;
    // Becomes an empty optional in the Write field, which marks the setting as read only.
    const auto readOnly = std::nullopt;
    // Defaults have to match the row's type: the VAT rate is a text setting, so its default is
    // "20" and not the number 20. Lists of grid columns are separated by commas, the two StatCerfa
    // lists by semicolons. RGPDLastMiseAJourData is spelled out field by field because no builder
    // makes a DateTime row.
    std::vector<ConfigKey> keys{
        Texte("Base_SUID", "Base.SUID", none, readOnly),
        Texte("Base_Titre", "Base.Titre", none, readOnly),
        AvecRegle(Entier("Base_TypeBase", "Base.TypeBase", none, readOnly, 0), R::MissingRaises),
        AvecRegle(Texte("Base_Version", "Base.Version", none, readOnly), R::MissingRaises),
        Booleen("Base_UtiliseCerfa", "Base.UtiliseCerfa", T::Boolean, none, true),
        Booleen("Base_UtiliseImmo", "Base.UtiliseImmo", T::Boolean, none, true),
        Booleen("Base_UtiliseEmprunt", "Base.UtiliseEmprunt", T::Boolean, none, true),
        Booleen("Base_UtiliseSalaire", "Base.UtiliseSalaire", T::Boolean, none, true),
        // written where they are read (the original wrote them per fiscal year)
        Booleen("Base_EstEnComptaPaiement", "Base.EstEnComptaPaiement", T::Boolean, none, true),
        Booleen("Base_BilanParSecteur", "Base.BilanParSecteur", T::Boolean, none, true),
        Texte("Base_SIREN", "Base.SIREN", none, none, "inconnu"),
        Texte("Structure_Titre", "Structure.Titre", none, readOnly),
        Texte("Structure_SUID", "Structure.SUID", none, readOnly),
        // written where they are read (the original wrote them per fiscal year and user)
        Texte("Structure_Reviseur", "Base.Reviseur", none, none),
        Texte("Structure_CAC", "Base.CommisaireAuxComptes", none, none, "True"),
        Texte("Base_Kelvra_IdNavBase", "Base.Kelvra_IdNavBase", yearUser, readOnly, "IdNav inconnu"),
        Texte("Structure_Kelvra_Consistoire", "Structure.Kelvra_Consistoire", none, readOnly,
              "Consistoire inconnu"),
        Texte("Structure_Kelvra_Region", "Structure.Kelvra_Region", none, readOnly, "Region inconnu"),
        Texte("KELVRA_StatCerfa_ListeBorne", "KELVRA.StatCerfa.ListeBorne", yearUser, readOnly,
              "0;80;150;400;800;1550;2500"),
        Texte("KELVRA_StatCerfa_ListeCompte", "KELVRA.StatCerfa.ListeCompte", yearUser, readOnly,
              "754511;754521;754121"),
        Texte("Cerfa_Etat", "Cerfa.Etat", none, none,
              "LComptabilité sur le plan Officiel\\Gestion des attestations de dons\\Attestation de dons "
              "(version enveloppe)",
              ConfigRequester::Systeme),
        // written where it is read (the original wrote it per fiscal year)
        AvecRegle(Texte("Cerfa_Arrete", "Cerfa.Arrete", none, none), R::FiscalYear),
        Texte("Cerfa_Objet", "Cerfa.Objet", none, none),
        Texte("NF203_CategorieProduit", "NF203.CategorieProduit", none, readOnly),
        Texte("NF203_NumeroCertificat", "NF203.NumeroCertificat", none, readOnly),
        // unset, the reports that the reference base ships
        Texte("Immo_Etat", "Immo.Etat", none, none,
              "LComptabilité sur le plan Officiel\\Immobilisations\\Immobilisation.fr3"),
        // the user-written keys below are written where they are read, for every user
        Texte(
            "AmortTableau_Etat", "Immo.AmortTableau", none, none,
            "LComptabilité sur le plan Officiel\\Immobilisations\\Tableau des immobilisations annuelles.fr3"),
        Texte("Grille_Ecriture_ChampDefaut", "Grille.Ecriture.Champ", none, none,
              "NumeroPiece,DateOperation,Libelle,MontantDebit,MontantCredit,Compte,Journal,NomAdherent"),
        Texte("Grille_Famille_ChampDefaut", "Grille.Famille.Champ", none, none, "Intitule,CodePostal,Ville"),
        Texte("Grille_Groupe_ChampDefaut", "Grille.Groupe.Champ", none, none,
              "mnemonique,intitule,nbplace,nbinscrit,datedebut,datefin"),
        Texte("Grille_Mailing_ChampDefaut", "Grille.Mailing.Champ", none, none,
              "Sujet,DateCreation,DateDernierEnvoi,Nombre EnvoiCourriel"),
        Texte("Grille_MultiLignes_ChampDefaut", "Grille.MultiLignes.Champ", none, none,
              "NumeroPiece,DateOperation,Libelle,TypeMultiligne"),
        Texte("Grille_Personne_ChampDefaut", "Grille.Personne.Champ", none, none,
              "Nom,Prenom,CodePostal,Ville"),
        Texte("Grille_Plan_ChampDefaut", "Grille.Plan.Champ", none, none, "Numero,Intitule,SoldeCourant",
              ConfigRequester::UserSUID),
        Texte(
            "Grille_Pointage_ChampDefaut", "Grille.Pointage.Champ", none, none,
            "NumeroPiece,DateOperation,Libelle,MontantDebit,MontantCredit,Compte,Releve,Pointer,NomAdherent"),
        Texte("Grille_SaisieSimple_ChampDefaut", "Grille.SaisieSimple.Champ", none, none,
              "NumeroPiece,DateOperation,Libelle,Montant,CodeArticle,ModePaiement"),
        {"RGPDLastMiseAJourData",
         "RGPD.LastMiseAJourData",
         T::DateTime,
         none,
         none,
         {},
         0,
         R::ThirtyMonthsAgo,
         kParDemandeur},
        Entier("DureeConsentement", "RGPD.DureeConsentement", none, none, 36),
        Texte("CoordRespOrganisation_Nom", "RGPD.RespOrganisation_Nom", none, none),
        Texte("CoordRespOrganisation_Prenom", "RGPD.RespOrganisation_Prenom", none, none),
        Texte("CoordRespOrganisation_Adresse", "RGPD.RespOrganisation_Adresse", none, none),
        Texte("CoordRespOrganisation_CP", "RGPD.RespOrganisation_CP", none, none),
        Texte("CoordRespOrganisation_Ville", "RGPD.RespOrganisation_Ville", none, none),
        Texte("CoordRespOrganisation_Tel", "RGPD.RespOrganisation_Tel", none, none),
        Texte("CoordRespOrganisation_Mail", "RGPD.RespOrganisation_Mail", none, none),
        Texte("CoordDPO_Nom", "RGPD.DPO_Nom", none, none),
        Texte("CoordDPO_Prenom", "RGPD.DPO_Prenom", none, none),
        Texte("CoordDPO_Societe", "RGPD.DPO_Societe", none, none),
        Texte("CoordDPO_Adresse", "RGPD.DPO_Adresse", none, none),
        Texte("CoordDPO_CP", "RGPD.DPO_CP", none, none),
        Texte("CoordDPO_Ville", "RGPD.DPO_Ville", none, none),
        Texte("CoordDPO_Tel", "RGPD.DPO_Tel", none, none),
        Texte("CoordDPO_Mail", "RGPD.DPO_Mail", none, none),
        Booleen("ReValidationDateConservation_Compta", "RGPD.ReValidationDateConservation_Compta", T::Boolean,
                none, true),
        Booleen("ReValidationDateConservation_Modif", "RGPD.ReValidationDateConservation_Modif", T::Boolean,
                none, true),
        Booleen("Etat_FastPreview", "Etat.FastPreview", T::BooleanEqualsOne, S::User, true),
        Booleen("Compta_EffaceFichierAchat", "Compta.EffaceFichierAchat", T::BooleanEqualsOne, S::User,
                false),
        Booleen("Compta_SaisieAvecVirgule", "Compta.SaisieAvecVirgule", T::BooleanEqualsOne, S::User, true),
        // one counter for the whole base, so that two users never give the same number
        Entier("Compta_Devis_NumeroMax", "Devis.NumeroMax", none, none, -1),
        Booleen("VoirFichierArchive", "VoirFichierArchive", T::BooleanEqualsOne, S::User, false),
        Booleen("VoirComptaSupprime", "VoirComptaSupprime", T::BooleanEqualsOne, yearUser, false),
        Entier("PCFamille_ActivePageIndex", "Famille.PCFamille.ActivePageIndex", yearUser, yearUser, 0),
        Entier("PCPersonne_ActivePageIndex", "Personne.PCPersonne.ActivePageIndex", yearUser, yearUser, 0),
        Entier("Famille_IndexCourant", "Famille.IndexCourant", yearUser, yearUser, 0),
        Entier("Personne_IndexCourant", "Personne.IndexCourant", yearUser, yearUser, 0),
        Entier("InfoComplementaireFamille_ActivePageIndex",
               "Famille.InfoComplementaireFamille.ActivePageIndex", yearUser, yearUser, 0),
        Entier("InfoComplementairePersonne_ActivePageIndex",
               "Personne.InfoComplementairePersonne.ActivePageIndex", yearUser, yearUser, 0),
        Texte("Pointage_CompteCourant", "Pointage.CompteCourant", yearUser, yearUser, "0"),
        // the VAT rate a supplier invoice starts with, in per cent
        Texte("Compta_TauxTVADefaut", "Compta.TauxTVADefaut", none, none, "20"),
        Entier("SecteurDefautComptaSectorise", "Base.SecteurDefautComptaSectorise", none, readOnly, -1),
    };
    return keys;
}

} // namespace

const std::vector<ConfigKey>& ConfigCatalogue()
{
    // Built on the first call, which C++ guarantees to happen once even with several threads, and
    // kept until the program ends. The vector is const, so references to its rows stay valid.
    static const std::vector<ConfigKey> catalogue = Catalogue();
    return catalogue;
}

// Searches by property, not by key: "base_suid" finds the row of "Base.SUID", while "Base.SUID"
// itself raises. The result refers to a row of the static catalogue, so callers may keep it.
const ConfigKey& ConfigKeyOf(const std::string& property)
{
    const auto& catalogue = ConfigCatalogue();
    // The search is linear and the first match wins, so two properties that differ only in case
    // would hide the second one.
    const auto found = std::find_if(catalogue.begin(), catalogue.end(), [&](const ConfigKey& key) {
        return foundation::SameText(key.Property, property);
    });
    // Has to come before the dereference, as end() refers to no row.
    if (found == catalogue.end()) {
        throw foundation::Error("Propriété " + property + " inexistante");
    }
    return *found;
}

// A script named "Maj" gives "Script.Maj". The prefix keeps script names apart from the other keys
// of the same table.
std::string CleScript(const std::string& script)
{
    return "Script." + script;
}

// Screen "Journal" and option "Export" give "Compta.Menu.Journal.Export". Both names go in
// unchanged, so the same spelling must be used for writing and reading.
std::string CleComptaMenu(const std::string& ecran, const std::string& option)
{
    return "Compta.Menu." + ecran + "." + option;
}

// Account "5121" gives "Banque.5121", so each account number has a key of its own.
std::string CleBanque(const std::string& numeroCompte)
{
    return "Banque." + numeroCompte;
}

// These names are also the member names in the JSON text, and must stay equal to those in
// kTVADefaut and in the texts already stored. A new account field needs its line here, otherwise
// it is neither written nor read.
ARDELA_DEFINE_PERSISTENT(TTVAConfig)
{
    using C = TTVAConfig;
    c.Add("VenteFrance", &C::VenteFrance);
    c.Add("AchatFrance", &C::AchatFrance);
    c.Add("AchatEuropeCredit", &C::AchatEuropeCredit);
    c.Add("AchatEuropeDebit", &C::AchatEuropeDebit);
    c.Add("AchatMondeCredit", &C::AchatMondeCredit);
    c.Add("AchatMondeDebit", &C::AchatMondeDebit);
}

std::string TTVAConfig::ToJsonText() const
{
    // The ordered variant keeps members in the order they are inserted; the plain json type would
    // sort them by name and put AchatEuropeCredit first.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& property : StaticClass().OwnProperties()) {
        // The account goes out as text, "44571" in quotes, which is the only form that
        // FromJsonText takes back.
        document[property.Name()] = property.GetValue(*this).ToText();
    }
    // The -1 gives a single line without indentation, and false leaves accented letters unescaped.
    // With replace, bytes that are not valid UTF-8 become the replacement character; the default
    // handler would throw.
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::unique_ptr<TTVAConfig> TTVAConfig::FromJsonText(const std::string& text)
{
    const nlohmann::json document = data::ParseOutsideJson(text);
    // Valid JSON of another kind, such as a list or a lone number, is refused here, since members
    // can be looked up by name only in an object.
    if (!document.is_object()) {
        throw foundation::EConvertError("Comptes de TVA illisibles : " + text);
    }
    auto tva = std::make_unique<TTVAConfig>();
    // Goes from the known properties to the document and not the other way round, so a member with
    // an unknown name is never looked at.
    for (const auto& property : StaticClass().OwnProperties()) {
        const auto member = document.find(property.Name());
        // The end test has to come first, since the iterator of a missing member cannot be
        // dereferenced. The type test avoids the exception that get would throw on a number:
        // {"VenteFrance":44571} leaves the account empty, {"VenteFrance":"44571"} sets it.
        if (member != document.end() && member->is_string()) {
            property.SetValue(*tva, foundation::Value(member->get<std::string>()));
        }
    }
    // Nothing is filled in from kTVADefaut: a text with VenteFrance alone gives one account and
    // five empty ones.
    return tva;
}

} // namespace ardela::session
