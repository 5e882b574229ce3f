/*
 * Gives report scripts their function library: dates, text and money formatting, account balances,
 * SQL filters, addresses, settings files and tables. RegisterFonctionsEtat registers a factory
 * that, for an engine, declares two classes and builds a TArDeLaReport, whose constructor hands
 * the engine one signature and one lambda per function. When a script calls a function, its lambda
 * reads the arguments by zero-based position from the AppelScript and returns a value or a new
 * script object. Functions that need accounting data first fetch the open base through
 * BaseDuScript. The report variable "EtatGlobal" selects common or per-user charts, and the
 * engine's silent mode decides between message boxes and the log. Errors meant for the script
 * leave as EScript.
 */
#include "reports/script/fonctions_etat.h"

#include "accounting/mutualisation/objet_mutualisation.h"
#include "accounting/valeurs/valeur_plan.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/files/db_file_provider.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/bool_strings.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/date_texts.h"
#include "foundation/format/format.h"
#include "foundation/format/number_words.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/email.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "members/dons/statistique_cerfa.h"
#include "reports/script/adaptateurs_script.h"
#include "session/base/base.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_comptable.h"
#include "session/reference/setting_base.h"
#include "session/reports/formats_impression.h"
#include "session/reports/report_dataset.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <utility>

namespace ardela::reports {

namespace {

using foundation::Money;
using foundation::Value;
using session::IBaseComptable;

// Titles keyed by account prefix, as text. DonneClasseCompte looks up the first two characters
// exactly, so the one-digit keys answer for a number of a single character, and "60" does not fall
// back to "6". A title may be typed in lower case or with accents, as "49" is, because the lookup
// normalises it before returning it.
const std::map<std::string, const char*>& ClassesComptes()
{
    // Built on the first call and shared afterwards by the engines of the process. The pointers
    // refer to string literals, so they stay valid for the whole run.
    static const std::map<std::string, const char*> table = {
        {"1", "COMPTES DE CAPITAUX"},
        {"2", "COMPTES D'IMMOBILISATIONS"},
        {"3", "COMPTES DE STOCKS ET EN-COURS"},
        {"4", "COMPTES DE TIERS"},
        {"5", "COMPTES FINANCIERS"},
        {"6", "COMPTES DE CHARGES"},
        {"7", "COMPTES DE PRODUITS"},
        {"8", "COMPTES SPECIAUX"},
        {"10", "FONDS ASSOCIATIFS ET RESERVES"},
        {"11", "ELEMENTS EN INSTANCE D'AFFECTATION"},
        {"12", "RESULTAT NET DE L'EXERCICE (EXCEDENT OU DEFICIT)"},
        {"13", "SUBVENTIONS D'INVESTISSEMENTS AFFECTEES A DES BIENS NON RENOUVELABLES"},
        {"14", "PROVISIONS REGLEMENTEES"},
        {"15", "PROVISIONS POUR RISQUES ET CHARGES"},
        {"16", "EMPRUNTS ET DETTES ASSIMILEES"},
        {"17", "DETTES RATTACHEES A DES PARTICIPATIONS"},
        {"18", "COMPTES DE LIAISON DES ETABLISSEMENTS (AVEC LE SIEGE SOCIAL OU ENTRE EUX)"},
        {"19", "FONDS DEDIES"},
        {"20", "IMMOBILISATIONS INCORPORELLES"},
        {"21", "IMMOBILISATIONS CORPORELLES"},
        {"22", "IMMOBILISATIONS MISES EN CONCESSION"},
        {"23", "IMMOBILISATIONS EN COURS"},
        {"26", "PARTICIPATIONS ET CREANCES RATTACHEES A DES PARTICIPATIONS"},
        {"27", "AUTRES IMMOBILISATIONS FINANCIERES"},
        {"28", "AMORTISSEMENTS DES IMMOBILISATIONS"},
        {"29", "PROVISIONS POUR DEPRECIATION DES IMMOBILISATIONS"},
        {"31", "MATIERES PREMIERES ET FOURNITURES"},
        {"32", "AUTRES APPROVISIONNEMENTS"},
        {"33", "EN-COURS DE PRODCTION DE BIENS"},
        {"34", "EN-COURS DE PRODUCTION DE SERVICES"},
        {"35", "STOCKS DE PRODUITS"},
        {"36", "STOCKS PROVENANT DES IMMOBILISATIONS"},
        {"37", "STOCKS DE MARCHANDISES"},
        {"39", "PROVISIONS POUR DEPRECIATION DES STOCKS ET EN-COURS"},
        {"40", "FOURNISSEURS ET COMPTES RATTACHES"},
        {"41", "USAGERS ET COMPTES RATTACHES"},
        {"42", "PERSONNEL ET COMPTES RATTACHES"},
        {"43", "SECURITE SOCIALE ET AUTRES ORGANISMES SOCIAUX"},
        {"44", "ETAT ET AUTRES COLLECTIVITES PUBLIQUES"},
        {"45", "CONFEDERATION, FEDERATION, UNION, ASSOCIATIONS AFFILIEES"},
        {"46", "DEBITEURS DIVERS ET CREDITEURS DIVERS"},
        {"47", "COMPTES TRANSITOIRES OU D'ATTENTE"},
        {"48", "COMPTES DE REGULARISATION"},
        {"49", "Provisions pour dépréciation des comptes de tiers"},
        {"50", "VALEURS MOBILIERES DE PLACEMENT"},
        {"51", "BANQUES, ETABLISSEMENTS FINANCIERS ET ASSIMILES"},
        {"52", "INSTRUMENTS DE TRESORERIE"},
        {"53", "CAISSE"},
        {"54", "REGIES D'AVANCES ET ACCREDITIFS"},
        {"58", "VIREMENTS INTERNES"},
        {"59", "PROVISIONS POUR DEPRECIATION DES COMPTES FINANCIERS"},
        {"60", "ACHATS ( SAUF 603 )"},
        {"61", "SERVICES EXTERIEURS"},
        {"62", "AUTRES SERVICES EXTERIEURS"},
        {"63", "IMPOTS, TAXES ET VERSEMENTS ASSIMILES"},
        {"64", "CHARGES DE PERSONNEL"},
        {"65", "AUTRES CHARGES DE GESTION COURANTE"},
        {"66", "CHARGES FINANCIERES"},
        {"67", "CHARGES EXCEPTIONNELLES"},
        {"68", "DOTATIONS AUX AMORTISSEMENTS , PROVISIONS ET ENGAGEMENTS"},
        {"69", "IMPOTS SUR LES SOCIETES"},
        {"70", "VENTES DE PRODUITS FINIS, PRESTATIONS DE SERVICES, MARCHANDISES"},
        {"71", "PRODUCTION STOCKEE ( OU DESTOCKAGE)"},
        {"72", "PRODUCTION IMMOBILISEE"},
        {"74", "SUBVENTIONS D'EXPLOITATION"},
        {"75", "AUTRES PRODUITS DE GESTION COURANTE"},
        {"76", "PRODUITS FINANCIERS"},
        {"77", "PRODUITS EXCEPTIONNELS"},
        {"78", "REPRISES SUR AMORTISSEMENTS ET PROVISIONS"},
        {"79", "TRANSFERTS DE CHARGES"},
        {"86", "EMPLOIS DES CONTRIBUTIONS VOLONTAIRES EN NATURE"},
        {"87", "CONTRIBUTIONS VOLONTAIRES EN NATURE"},
    };
    return table;
}

// The longest text a function builds outside the script's own memory.
constexpr std::size_t kTexteMax = std::size_t{16} << 20;

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits are
// 10. For "été", stored in 5 bytes, the two A9 bytes are skipped and the result is 3.
// CompleteChaine needs this count, since padding by byte length would leave accented texts shorter
// on paper than the others.
std::size_t LongueurUtf8(const std::string& texte)
{
    std::size_t n = 0;
    for (const char c : texte) {
        n += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return n;
}

// Takes the first byte and the continuation bytes that follow it, so a multi-byte character is not
// cut in two: "é-" gives the two bytes of "é". An empty text gives an empty result, because substr
// at position 0 is valid there; CompleteChaine has already refused that case.
std::string PremierCaractere(const std::string& texte)
{
    std::size_t fin = 1;
    while (fin < texte.size() && (static_cast<unsigned char>(texte[fin]) & 0xC0U) == 0x80U) {
        ++fin;
    }
    return texte.substr(0, fin);
}

// In one pass: a replacement in place would move the rest of the text at each occurrence.
void RemplaceTout(std::string& texte, const std::string& ancien, const std::string& nouveau)
{
    // An empty pattern is found at the current position without moving past it, so without this
    // exit the loop below would not end.
    if (ancien.empty()) {
        return;
    }
    std::string resultat;
    resultat.reserve(texte.size());
    std::size_t debut = 0;
    // The search resumes after the matched pattern and looks only at the original text, so a
    // replacement that itself contains the pattern is not replaced again. Replacing "aa" by "b" in
    // "aaa" gives "ba": one match at 0, then the remaining "a" is copied by the last append.
    for (auto i = texte.find(ancien); i != std::string::npos; i = texte.find(ancien, debut)) {
        resultat.append(texte, debut, i - debut).append(nouveau);
        debut = i + ancien.size();
    }
    resultat.append(texte, debut, std::string::npos);
    texte = std::move(resultat);
}

// The filter of the context builders with its inline values made plain SQL literals.
std::string Litteral(std::string clause)
{
    // The builders wrap inline values between ":(" and "):". Removing both marks turns
    // "Exercice=:(2024):" into "Exercice=2024", which a report can paste into its own SQL text.
    RemplaceTout(clause, ":(", "");
    RemplaceTout(clause, "):", "");
    return clause;
}

// Keys of the configuration that a report has no business reading.
bool CleSecrete(const std::string& nom)
{
    // The name is upper-cased first, then searched for the words below at any position, so
    // "Smtp.Port" is refused as well as "SMTP". The test is broad: a name containing "Article" is
    // refused too, because ARTICLE contains CLE. Keep this in mind when naming a configuration key
    // that reports must read.
    const std::string cle = foundation::Majuscule(nom);
    for (const char* mot : {"PASS", "MDP", "SECRET", "TOKEN", "JETON", "CLE", "KEY", "SMTP", "PRIV"}) {
        if (cle.find(mot) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Copies a file of the base's store to the temporary folder; its path there, empty when the
// store does not have it.
std::string CopieTemporaire(IBaseComptable& base, const std::string& nom)
{
    // The name is expected to be a plain file name, and the callers pass it through
    // NomFichierSimple first. Joining an absolute path to the temporary folder would replace the
    // folder instead of extending it. The empty test comes before the store is asked.
    auto& fichiers = base.Connection().FileProvider();
    if (nom.empty() || !fichiers.FileExists(nom)) {
        return {};
    }
    const std::string chemin = (std::filesystem::path(foundation::DossierTemp()) / nom).string();
    // A copy already present under that name is not looked for here; a caller that wants to reuse
    // one, as CheminSignature does, checks before calling.
    fichiers.FileToDiskFile(nom, chemin);
    return chemin;
}

// The module that holds the functions of one engine. Many of the registered lambdas capture this,
// so the object must live, at the same address, for as long as the engine can call them.
class TArDeLaReport : public ModuleScript {
public:
    // Nothing here touches the base: Base() is resolved inside the lambdas, at call time. A module
    // can therefore be built before the global object "Base" exists, and a script that calls no
    // accounting function runs without it.
    explicit TArDeLaReport(TMoteurScript& Moteur) : moteur_(Moteur)
    {
        EnregistreSansBase();
        EnregistreBase();
        EnregistreValeurs();
        EnregistreFichiers();
        EnregistreParametres();
        EnregistreTables();
        EnregistreTextes();
        EnregistreMutualisation();
    }

private:
    // Looks the base up again at each use, so no stale reference is kept if the script's global
    // object changes. It throws EScript when there is no valid base, so callers need no null test.
    IBaseComptable& Base() { return BaseDuScript(moteur_); }

    // The context of the open base, on the common charts in global mode, else on the user's copies.
    std::unique_ptr<session::TContexteComptableSimple> Contexte(bool global)
    {
        // The context carries the user, the sector and the year the base has at this moment. Each
        // call builds a new one, so it is not to be kept across script calls.
        IBaseComptable& base = Base();
        const data::TSQLUtilisateurBase* utilisateur = base.Utilisateur();
        // Without a connected user the identifier is 0, the same convention as in
        // NomFichierParametrageUser and in the query of CreateTableStatistiquePlanOff.
        auto ctx = std::make_unique<session::TContexteComptableSimple>(
            utilisateur != nullptr ? utilisateur->ID : 0, base.SecteurCourant(), base.AnneeExercice());
        // Both charts are switched together. TableNamePI and TableNamePO apply the same global
        // test, so that the table a script names and the filter it gets from FiltreWherePI or
        // FiltreWherePO concern the same set of accounts. Change them together.
        if (global) {
            ctx->SetPlanComptableOfficiel(data::TSQLPlanComptableOfficiel::StaticClass());
            ctx->SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
        } else {
            ctx->SetPlanComptableOfficiel(data::TSQLPlanComptableOfficielUser::StaticClass());
            ctx->SetPlanComptableInterne(data::TSQLPlanComptableInterneUser::StaticClass());
        }
        return ctx;
    }

    // Reads the report variable at each call, so a script that changes "EtatGlobal" while running
    // affects the calls that follow. A variable that is missing, null or not convertible to a
    // boolean counts as false, which selects the user's copies of the charts.
    bool Global() const
    {
        const Value v = moteur_.VariableEtat("EtatGlobal");
        try {
            return !v.IsNull() && !v.IsUnassigned() && v.ToBoolean();
        } catch (const foundation::EConvertError&) {
            return false;
        }
    }

    // Single path by which this class registers a function. The signature is the Pascal
    // declaration the script sees, and the positions read in the lambda must follow its parameter
    // order, starting at 0. Where a parameter has a default in the signature, the lambda repeats
    // the same default when reading it.
    void Fonction(const char* signature, const char* categorie, const char* aide, TFonctionScript f)
    {
        moteur_.AjouteFonction(signature, categorie, aide, std::move(f));
    }

    // Functions that work from their arguments alone. No lambda here captures this, so they do not
    // depend on the module or on an open base; a function that needs Base() belongs in one of the
    // other groups.
    void EnregistreSansBase()
    {
        Fonction(
            "Function IncMonth(Date:TDateTime; NbMois:Integer):TDateTime", "Dates et heures",
            "Incrémente la date de nb mois", [](AppelScript& a) {
                const auto mois = a.Entier(1);
                // The bound, 10000 years either way, is checked on the 64-bit value before the
                // cast to int, so the cast cannot lose digits. A call with 120001 stops the script
                // with an error instead of computing a date far out of range.
                if (mois > 120000 || mois < -120000) {
                    throw EScript("IncMonth : nombre de mois hors limites", kErreurScriptExecution);
                }
                return Value(
                    foundation::IncMonth(foundation::TDateTime(a.Reel(0)), static_cast<int>(mois)).Value());
            });
        Fonction("Function EndOfTheMonth(const AValue: TDateTime): TDateTime;", "Dates et heures",
                 "dernier jour du mois", [](AppelScript& a) {
                     return Value(foundation::EndOfTheMonth(foundation::TDateTime(a.Reel(0))).Value());
                 });
        Fonction("procedure LogToConsole(message: String)", "Debug",
                 "Envoie un message sur la console en mode debug", [](AppelScript& a) {
                     // The log manager may not exist, hence the test here as at the other places
                     // that log. Without one the message is dropped and the script goes on. An
                     // empty Value is what the procedures of this module return.
                     if (auto* log = foundation::TArdelaLogManager::Instance()) {
                         log->Log(foundation::TSynLogInfo::sllInfo, a.Texte(0));
                     }
                     return Value();
                 });
        // Mailing a report is not offered: the call is logged and nothing is written, so that no
        // PDF of personal data is left behind in the temporary folder for nobody.
        Fonction("Function Email_Etat(Report:TfrxReport; Email:String):String", "Etat", "Envoi en PDF l'état",
                 [](AppelScript&) {
                     if (auto* log = foundation::TArdelaLogManager::Instance()) {
                         log->Log(foundation::TSynLogInfo::sllInfo,
                                  "TFunctions.CallMethod(TFunctions,EMAIL_ETAT)");
                         log->Log(foundation::TSynLogInfo::sllException,
                                  "Fonctionnalité non disponible en V9");
                     }
                     return Value(std::int64_t{0});
                 });
        Fonction("function DonneClasseCompte(NumeroCompte:String): String", "ArDeLa",
                 "Rend l'intitulé de la classe du compte",
                 [](AppelScript& a) { return Value(DonneClasseCompte(a.Texte(0))); });
        Fonction("function FormatFloat_SI(Format,Valeur:String):String", "Mise en forme",
                 "Equivalent de FormatFloat mais accepte le point Ou la virgule (PB requete SQL)",
                 [](AppelScript& a) { return Value(FormatFloat_SI(a.Texte(0), a.Texte(1))); });
        Fonction("function Float_SI(Valeur:String):Currency", "Mise en forme",
                 "Equivalent de StrToFloat mais accepte le point Ou la virgule (PB requete SQL)",
                 [](AppelScript& a) { return Value(Float_SI(a.Texte(0))); });
        Fonction("function TestMail(St:String):Boolean", "Tests", "Indique si une adresse mail est valide",
                 [](AppelScript& a) {
                     const std::string adresse = a.Texte(0);
                     // An invalid address is not an error for the script: the user is told, or the
                     // log when the engine is silent, and the function returns false. The report
                     // goes on and can leave the recipient out.
                     if (foundation::IsEmailAddress(adresse)) {
                         return Value(true);
                     }
                     const std::string message = "Le courriel \"" + adresse + "\" est invalide : Ignoré";
                     if (a.Moteur().Silencieux()) {
                         if (auto* log = foundation::TArdelaLogManager::Instance()) {
                             log->Log(foundation::TSynLogInfo::sllWarning, message);
                         }
                     } else {
                         foundation::Interaction().ShowMessage(message);
                     }
                     return Value(false);
                 });
        Fonction("function StrToBool(St:String):Boolean", "Conversions", "", [](AppelScript& a) {
            // A text that is not a boolean is turned from a conversion exception into an EScript,
            // so the script sees an ordinary execution error that names the faulty text.
            try {
                return Value(foundation::StrToBool(a.Texte(0)));
            } catch (const foundation::EConvertError&) {
                throw EScript("StrToBool : \"" + a.Texte(0) + "\" n'est pas un booléen",
                              kErreurScriptExecution);
            }
        });
        Fonction("function BoolToStr(St:Boolean):String", "Conversions", "",
                 [](AppelScript& a) { return Value(foundation::BoolToStr(a.Booleen(0))); });
        Fonction("function StringReplace(Chaine,OldPattern,NewPattern:String):String", "Conversions",
                 "Remplace tous les ocurrence de OldPattern par NewPattern dans la chaine",
                 [](AppelScript& a) {
                     std::string texte = a.Texte(0);
                     const std::string ancien = a.Texte(1);
                     const std::string nouveau = a.Texte(2);
                     // the text grows outside the script's memory: its growth is bounded here
                     if (!ancien.empty() && nouveau.size() > ancien.size()) {
                         std::size_t n = 0;
                         // Matches are counted without overlap, in the same way RemplaceTout finds
                         // them, so the computed size is the exact final size. The two loops must
                         // keep the same stepping, or the limit would be tested against a wrong
                         // number.
                         for (auto i = texte.find(ancien); i != std::string::npos;
                              i = texte.find(ancien, i + ancien.size())) {
                             ++n;
                         }
                         // The size is computed before any memory is taken. For a text of
                         // 1,000,000 letters "a" replaced by 20 characters each, it is 1,000,000 +
                         // 1,000,000 x 19 = 20,000,000 bytes, above the limit of 16,777,216, so
                         // the call fails with the memory error code.
                         if (texte.size() + n * (nouveau.size() - ancien.size()) > kTexteMax) {
                             throw EScript("StringReplace : le texte obtenu dépasse la mémoire permise",
                                           kErreurScriptMemoire);
                         }
                     }
                     RemplaceTout(texte, ancien, nouveau);
                     return Value(texte);
                 });
        Fonction("function DonneMois(Mois:Integer):String", "Conversions", "Donne le mois en toute lettre",
                 [](AppelScript& a) {
                     // The range is tested on the 64-bit value before the cast, and a month
                     // outside 1 to 12 gives an empty text instead of an error.
                     const auto mois = a.Entier(0);
                     return Value(mois >= 1 && mois <= 12 ? foundation::NomMois(static_cast<int>(mois)) : "");
                 });
        Fonction("function CurrencyToLettre(Value:Currency):String", "Conversions",
                 "Donne la valeur en toute lettre",
                 [](AppelScript& a) { return Value(CurrencyToLettre(a.Monnaie(0))); });
        Fonction("function CompleteChaine(Chaine:string; Ataille:Integer; Avec:String):String",
                 "Mise en forme",
                 "Complete la chaine à la taille défini (Ataille) en ajoutant des caracteres (avec)",
                 [](AppelScript& a) { return Value(CompleteChaine(a.Texte(0), a.Entier(1), a.Texte(2))); });
        Fonction("function OuvreQuery(V:Integer;b:boolean)", "ArDeLa-Union",
                 "Non utilisable dans ArDeLa (compatibilité)",
                 [](AppelScript&) { return Value(std::int64_t{0}); });
        Fonction("function TypeDeRapport:Byte", "ArDeLa-Union", "Non utilisable dans ArDeLa (compatibilité)",
                 [](AppelScript&) { return Value(std::int64_t{3}); });
        Fonction("Function AppendFilter(aOriginFilter, aTextToAppend: String): String;", "Chaînes",
                 "Append les deux textes, ajoutes 'AND' entre les deux chaînes si nécessaire et met des "
                 "parenthèses autour",
                 [](AppelScript& a) { return Value(AppendFilter(a.Texte(0), a.Texte(1))); });
        Fonction("function AdresseComplete(DataSet:TfrxDataSet): String", "ArDeLa",
                 "Retourne l'adresse complète d'une personne ou d'une famille.",
                 [](AppelScript& a) { return Value(Adresse(a, false)); });
        Fonction("function AdresseCompleteLigne(DataSet:TfrxDataSet): String", "ArDeLa",
                 "Retourne l'adresse complète d'une personne ou d'une famille.",
                 [](AppelScript& a) { return Value(Adresse(a, true)); });
        Fonction("function ContactPersoComplet(DataSet:TfrxDataSet): String", "ArDeLa",
                 "Retourne le téléphone, portable, fax et email perso d'une personne ou d'une famille.",
                 [](AppelScript& a) {
                     // The static_cast relies on the class name passed to Objet: a script object
                     // of another C++ type must not present itself as "TfrxDataSet".
                     // ObjetDataSetEtat::Classe gives that name. A null dataset gives an empty
                     // text.
                     const auto* ds = static_cast<ObjetDataSetEtat*>(a.Objet(0, "TfrxDataSet"));
                     if (ds == nullptr) {
                         return Value(std::string());
                     }
                     // Pairs the field name in the dataset with the label printed before it. The
                     // order of the array is the order of the printed lines. A dataset that lacks
                     // one of these fields is accepted, because Champ returns an empty text for it
                     // and the line is left out.
                     static constexpr std::array<std::pair<const char*, const char*>, 7> champs = {{
                         {"TelPerso", "Tel Perso"},
                         {"TelProf", "Tel Prof"},
                         {"Portableperso", "Portable perso."},
                         {"Portable", "Portable"},
                         {"FaxPerso", "Fax Perso"},
                         {"FaxProf", "Fax Prof"},
                         {"Email", "Email"},
                     }};
                     std::string texte;
                     for (const auto& [champ, libelle] : champs) {
                         const std::string v = ds->Champ(champ);
                         if (!v.empty()) {
                             texte += std::string(libelle) + " : " + v + "\r\n";
                         }
                     }
                     // Each line ends with a line break; the trim removes the last one, so the
                     // memo does not print an empty line below the contacts.
                     return Value(foundation::Trim(texte));
                 });
    }

    // Serves AdresseComplete with line breaks and AdresseCompleteLigne on one line. Empty parts
    // are dropped before joining, so no blank line or double separator appears. With "3 rue
    // Haute", "67600" and "Sélestat", the one-line form is "3 rue Haute - 67600 SELESTAT".
    static std::string Adresse(AppelScript& a, bool ligne)
    {
        const auto* ds = static_cast<ObjetDataSetEtat*>(a.Objet(0, "TfrxDataSet"));
        if (ds == nullptr) {
            return {};
        }
        std::vector<std::string> lignes;
        for (const char* champ : {"Adresse1", "Adresse2", "Adresse3", "Lieudit"}) {
            if (std::string v = ds->Champ(champ); !v.empty()) {
                lignes.push_back(std::move(v));
            }
        }
        // The trim removes the joining space when the postcode or the town is missing, and leaves
        // an empty text when both are, in which case no line is added.
        if (std::string ville = foundation::MajusculeSansAccent(
                foundation::Trim(ds->Champ("CodePostal") + " " + ds->Champ("Ville")));
            !ville.empty()) {
            lignes.push_back(std::move(ville));
        }
        // The country is left out of the one-line form, and out of the other form when it is
        // France in any letter case, as usual on domestic mail.
        if (std::string pays = ds->Champ("pays");
            !ligne && !pays.empty() && !foundation::SameText(pays, "FRANCE")) {
            lignes.push_back(std::move(pays));
        }
        std::string texte;
        for (const std::string& l : lignes) {
            // The separator goes before each part except the first, which is recognised by the
            // text still being empty. This holds because empty parts were dropped earlier.
            texte += (texte.empty() ? "" : (ligne ? " - " : "\r\n")) + l;
        }
        return foundation::Trim(texte);
    }

    // Functions that describe the open base. Each lambda calls Base() when it runs, so the values
    // follow the base's current year and sector, and a script without a valid base fails at the
    // call and not when the module is created.
    void EnregistreBase()
    {
        Fonction("function AnneeExercice: String", "ArDeLa-Compta", "Retourne l'année d'exercice",
                 [this](AppelScript&) { return Value(std::to_string(Base().AnneeExercice())); });
        // Plain subtraction on the current year: for 2024 it answers "2023", without checking that
        // the base holds such a year.
        Fonction("function AnneeExerciceAnterieur: String", "ArDeLa-Compta",
                 "Retourne l'année d'exercice antérieur",
                 [this](AppelScript&) { return Value(std::to_string(Base().AnneeExercice() - 1)); });
        Fonction("function SecteurCourant: String", "ArDeLa-Compta", "Retourne le secteur en cours",
                 [this](AppelScript&) { return Value(static_cast<std::int64_t>(Base().SecteurCourant())); });
        Fonction("function DebutExercice: TDateTime", "ArDeLa-Compta", "Retourne la date de debut d'exercice",
                 [this](AppelScript&) { return Value(Base().DebutExercice().Value()); });
        Fonction("function FinExercice: TDateTime", "ArDeLa-Compta", "Retourne la date de fin d'exercice",
                 [this](AppelScript&) { return Value(Base().FinExercice().Value()); });
        Fonction("function ExerciceCloture:Boolean", "ArDeLa-Compta",
                 "Indique si l'exercice comptable est cloturé",
                 [this](AppelScript&) { return Value(Base().Cloturee()); });
        Fonction("function TypeBase: Integer", "ArDeLa",
                 "Retourne le type de la base (par exemple : association loi 1901, association cultuelle, "
                 "fédération, ASL, CSE)",
                 [this](AppelScript&) { return Value(static_cast<std::int64_t>(Base().TypeBaseNum())); });
        Fonction("function AssociationNom: String", "Structure", "Retourne le nom de l'association",
                 [this](AppelScript&) {
                     const data::TSQLSecteur* s = Base().Secteur();
                     return Value(s != nullptr ? s->NomStructureOfficiel : std::string());
                 });
        Fonction("function OrganisationNom: String", "Structure", "Retourne le nom de l'organisation",
                 [this](AppelScript&) {
                     // Takes the first name that is filled in: the current name of the sector,
                     // then its official name, then the name of the base. AssociationNom reads the
                     // official name alone and may return an empty text.
                     const data::TSQLSecteur* s = Base().Secteur();
                     if (s != nullptr && !s->NomStructureCourant.empty()) {
                         return Value(s->NomStructureCourant);
                     }
                     if (s != nullptr && !s->NomStructureOfficiel.empty()) {
                         return Value(s->NomStructureOfficiel);
                     }
                     return Value(Base().NomBase());
                 });
        Fonction("function OrganisationVille: String", "Structure",
                 "Retourne le code postal et la ville de l'organisation", [this](AppelScript&) {
                     const data::TSQLSecteur* s = Base().Secteur();
                     // The trim covers a sector with only a postcode or only a town, where the
                     // joining space would otherwise remain at one end.
                     return Value(s != nullptr ? foundation::Trim(s->CP + " " + s->Ville) : std::string());
                 });
        Fonction("function OrganisationVilleSeule: String", "Structure",
                 "Retourne la ville de l'organisation", [this](AppelScript&) {
                     const data::TSQLSecteur* s = Base().Secteur();
                     return Value(s != nullptr ? s->Ville : std::string());
                 });
        Fonction("function Base_SUID: String", "Structure", "Donne le SUID de la base",
                 [this](AppelScript&) { return Value(Base().Fichiers().InfoConfig().Base_SUID()); });
        Fonction(
            "Function InfoConfig(Nom:String):String;", "ArDeLa",
            "Lit dans la table de configuration une valeur (pas de valeur par defaut, rend vide si non "
            "trouvé)",
            [this](AppelScript& a) {
                const std::string nom = a.Texte(0);
                // The name is checked before the configuration is read, and a refused name raises
                // an error instead of returning an empty text. The script's author can thus tell a
                // forbidden key from one that is not set.
                if (CleSecrete(nom)) {
                    throw EScript("InfoConfig : le paramètre \"" + nom + "\" n'est pas lisible par un état",
                                  kErreurScriptExecution);
                }
                return Value(
                    Base().Fichiers().InfoConfig().GetValue(nom, session::ConfigScope::None, "").ToText());
            });
        Fonction("function ObjetCerfa: String", "ArDeLa-Cerfa", "Retourne l'objet des reçus fiscaux",
                 [this](AppelScript&) {
                     return Value(Base()
                                      .Fichiers()
                                      .InfoConfig()
                                      .GetValue("Cerfa.Objet", session::ConfigScope::None, "")
                                      .ToText());
                 });
        Fonction("function ArreteCerfa: String", "ArDeLa-Cerfa", "Retourne la déclaration à la préfecture",
                 [this](AppelScript&) {
                     return Value(Base()
                                      .Fichiers()
                                      .InfoConfig()
                                      .GetValue("Cerfa.Arrete", session::ConfigScope::None, "")
                                      .ToText());
                 });
        // Returns the words "VRAI" or "FAUX", not a boolean, as the declared String type says. A
        // script has to compare the text; it cannot use the result directly as a condition.
        Fonction("function IsCompteCerfa(NumeroCompte:String): String", "ArDeLa-Cerfa",
                 "Le compte en paramétre donne-t-il liue à reçu fiscal ?",
                 [this](AppelScript& a) { return Value(Base().IsCotisation(a.Texte(0)) ? "VRAI" : "FAUX"); });
        Fonction("Function NomFichierParametrageUser: String;", "Valeurs",
                 "Retourne le nom du fichier de paramétrage des états pour l'utilisateur courant",
                 [this](AppelScript&) { return Value(NomFichierParametrageUser()); });
        // This function and LibellePeriodeCloturee share one method of the base; the first flag,
        // false here and true there, selects the closed period.
        Fonction("function LibelleDerniereGeneration: String", "ArDeLa-Compta",
                 "Donne les informations de la derniére génération",
                 [this](AppelScript&) { return Value(Base().GetLibelleDerniereGeneration(false, true)); });
        Fonction("function LibellePeriodeCloturee: String", "ArDeLa-Compta",
                 "Donne les informations de la période clôturée",
                 [this](AppelScript&) { return Value(Base().GetLibelleDerniereGeneration(true, true)); });
        Fonction(
            "function StatistiqueCerfa(ListeBorne,ListeCompte:String; DebutPeriode,FinPeriode:TdateTime;  "
            "ForceSurFoyer:Boolean):TQDMemoryTable",
            "ArDeLa-Cerfa", "Initialise les calculs des statistique Cerfa", [this](AppelScript& a) {
                // The computed table is wrapped in an ObjetTable, which the script then owns. The
                // flag ForceSurFoyer counts as false when the call omits it. The calculation's own
                // exception is converted so that the script's error message starts with the
                // function name.
                try {
                    return ResultatScript(std::make_unique<ObjetTable>(members::StatistiqueCerfa(
                        Base(), a.Texte(0), a.Texte(1), foundation::TDateTime(a.Reel(2)),
                        foundation::TDateTime(a.Reel(3)), a.Booleen(4, false))));
                } catch (const members::EStatistiqueCerfa& e) {
                    throw EScript(std::string("StatistiqueCerfa : ") + e.what(), kErreurScriptExecution);
                }
            });
    }

    // For the user with identifier 12 the name is "DefautUser12.ini", and "DefautUser0.ini" when
    // nobody is connected. EcritDsBloqueFile accepts this file alone, so changing the pattern here
    // changes both where reports store their settings and where they look for the existing ones.
    std::string NomFichierParametrageUser()
    {
        const data::TSQLUtilisateurBase* u = Base().Utilisateur();
        return "DefautUser" + std::to_string(u != nullptr ? u->ID : 0) + ".ini";
    }

    // Tells the user about a problem that does not stop the report. In silent mode nobody can
    // close a message box, so the text goes to the log as a warning, or is lost when there is no
    // log manager.
    void Signale(const std::string& message)
    {
        if (moteur_.Silencieux()) {
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->Log(foundation::TSynLogInfo::sllWarning, message);
            }
        } else {
            foundation::Interaction().ShowMessage(message);
        }
    }

    // Some operations, such as GetInfoLegal, are called on the concrete TBase and not through the
    // IBaseComptable interface. This gives access to it, or throws an error naming the script
    // function passed as argument. The result is a reference, so callers need no test.
    session::TBase& BaseComplete(const char* fonction)
    {
        auto* base = dynamic_cast<session::TBase*>(&Base());
        if (base == nullptr) {
            throw EScript(std::string(fonction) + " : la base ouverte ne le permet pas",
                          kErreurScriptExecution);
        }
        return *base;
    }

    void EnregistreTextes()
    {
        Fonction("function OrganisationAdresse: String", "Structure", "Retourne l'adresse de l'organisation",
                 [this](AppelScript&) {
                     const data::TSQLSecteur* s = Base().Secteur();
                     return Value(s != nullptr ? s->AdresseSeul() : std::string());
                 });
        Fonction("function OrganisationAdresseLigne: String", "Structure",
                 "Donne l'adresse de l'organisme sur une ligne", [this](AppelScript&) {
                     const data::TSQLSecteur* s = Base().Secteur();
                     return Value(s != nullptr ? s->AdresseLigne() : std::string());
                 });
        Fonction("function NomsLegaux(id:String): String", "Structure",
                 "Donne les noms légaux de l'association (uniquement Kelvra)", [this](AppelScript&) {
                     // The four values come back through reference parameters. They are returned
                     // as "name=value" parts separated by a lone carriage return, without a line
                     // feed, so a script that splits the text has to split on that character.
                     std::string paroisse, consistoire, region, numero;
                     BaseComplete("NomsLegaux").GetInfoLegal(paroisse, consistoire, region, numero);
                     return Value("Region=" + region + "\rConsistoire=" + consistoire +
                                  "\rParoisse=" + paroisse + "\rIdParoisse=" + numero);
                 });
        Fonction(
            "Procedure InformationsOfficiels(Liste:TStrings);", "Etat",
            "Retourne les informations légales de la paroisse", [this](AppelScript& a) {
                // The script passes its own list and the function fills it in place; nothing is
                // returned. A null list ends the call quietly.
                auto* liste = static_cast<ObjetListe*>(a.Objet(0, "TStrings"));
                if (liste == nullptr) {
                    return Value();
                }
                // Sector 1 is treated as the whole organisation, as in FiltreWhereSecteur, so a
                // sector name is written only for a sector above it.
                if (Base().SecteurCourant() > 1) {
                    EcritValeurListe(*liste, "Secteur", Base().SecteurCourantNom());
                }
                // The default "ERR" keeps two cases apart: a key that is not set yields a
                // non-empty text and goes on to GetInfoLegal, while a key stored with an empty
                // value takes the error branch below.
                const std::string idParoisse =
                    Base()
                        .Fichiers()
                        .InfoConfig()
                        .GetValue("Base.Kelvra_IdNavBase", session::ConfigScope::None, "ERR")
                        .ToText();
                if (idParoisse.empty()) {
                    // The four entries are still written after the warning, three with "Erreur"
                    // and the number empty. A report that looks them up by name thus prints a
                    // visible mark instead of failing on a missing entry.
                    Signale("Numero de paroisse inconnu. Voir avec l'assistance");
                    for (const char* nom : {"Region", "Consistoire", "Paroisse"}) {
                        EcritValeurListe(*liste, nom, "Erreur");
                    }
                    EcritValeurListe(*liste, "IdParoisse", "");
                    return Value();
                }
                std::string paroisse, consistoire, region, numero;
                BaseComplete("InformationsOfficiels").GetInfoLegal(paroisse, consistoire, region, numero);
                EcritValeurListe(*liste, "Region", region);
                EcritValeurListe(*liste, "Consistoire", consistoire);
                EcritValeurListe(*liste, "Paroisse", paroisse);
                EcritValeurListe(*liste, "IdParoisse", numero);
                return Value();
            });
        Fonction("function LibellesPlansAnalytiques: String", "ArDeLa-Compta",
                 "Donne la liste des inititules des plans analytique", [this](AppelScript&) {
                     std::string texte;
                     // The three labels come out in this order, separated by a carriage return
                     // alone. A script that takes them by position depends on the order of this
                     // list.
                     for (const auto plan : {foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU,
                                             foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM,
                                             foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR}) {
                         texte += (texte.empty() ? "" : "\r") + Base().getC_LABEL_PLAN_ANALYTIQUES(plan);
                     }
                     return Value(texte);
                 });
        Fonction("function LibellesComptesPlan(QDDataSet:TfrxDataSet): String", "ArDeLa-Compta",
                 "Donne la liste \"Numero + Intitulé\" des comptes du plan passé en paramétre",
                 [](AppelScript& a) {
                     const auto* ds = static_cast<ObjetDataSetEtat*>(a.Objet(0, "TfrxDataSet"));
                     if (ds == nullptr) {
                         return Value(std::string());
                     }
                     // This is the dataset's own table, not a copy, so the loop below moves the
                     // row the report itself reads from.
                     data::TQDMemoryTable& table = ds->DataSet().QDDataSet();
                     // The columns are looked up once, before the loop. A negative index means the
                     // column is missing; its part of each line then stays empty, but a line is
                     // still written for each row.
                     const int numero = table.FindField("Numero");
                     const int intitule = table.FindField("Intitule");
                     std::string texte;
                     for (table.First(); !table.Eof(); table.Next()) {
                         texte += (numero >= 0 ? table.Cell(numero).ToText() : std::string()) + " " +
                                  (intitule >= 0 ? table.Cell(intitule).ToText() : std::string()) + "\r\n";
                     }
                     // Puts the table back on its first row, not on the row it had before the
                     // call. Calling this function in the middle of a pass over the same dataset
                     // would restart that pass.
                     table.First();
                     return Value(texte);
                 });
        Fonction("function ValeursComptables:TStringList", "ArDeLa-Compta",
                 "Retourne une nouvelle liste des valeurs comptables.", [this](AppelScript&) {
                     // Each call reads section "DATA" again and returns a new list that the script
                     // owns. Changes made by the script stay in its list and do not reach the
                     // file.
                     auto liste = std::make_unique<ObjetListe>();
                     liste->Lignes =
                         Base().Fichiers().Bloquefile("Verif.ini", false).ReadSectionValues("DATA");
                     return ResultatScript(std::move(liste));
                 });
        Fonction("function ValeursComptablesVariant:TVariantList", "ArDeLa-Compta",
                 "Retourne une nouvelle liste des valeurs comptables.", [this](AppelScript&) {
                     auto liste = std::make_unique<ObjetListeValeurs>();
                     for (const std::string& ligne :
                          Base().Fichiers().Bloquefile("Verif.ini", false).ReadSectionValues("DATA")) {
                         // Splits at the first "=", so "SOLDE=12,50" gives the name "SOLDE" and
                         // the amount 12.50. A line without "=" becomes a name with the amount
                         // zero, and a value that does not read as an amount also gives zero,
                         // through Float_SI.
                         const auto egal = ligne.find('=');
                         liste->Liste.Add(
                             ligne.substr(0, egal),
                             Value(Float_SI(egal == std::string::npos ? "" : ligne.substr(egal + 1))));
                     }
                     return ResultatScript(std::move(liste));
                 });
        Fonction("function LitTexteBP(NomFichier:String):String", "ArDeLa", "", [this](AppelScript& a) {
            // A text that cannot be read does not stop the report: the reason is shown or logged
            // and the function returns an empty text.
            try {
                return Value(Base().Etats().GetTextBP(a.Texte(0)));
            } catch (const foundation::Error& e) {
                Signale(e.what());
                return Value(std::string());
            }
        });
    }

    // The current user's cost-sharing settings, read again at each call.
    void EnregistreMutualisation()
    {
        Fonction("function DonneFamilleTiersMutualisation(CompteTiers:String):String", "Mutualisation",
                 "Rends le numero de famille en fonction du compte de tiers", [this](AppelScript& a) {
                     const accounting::TObjetMutualisation mutualisation(Base());
                     const std::string compte = a.Texte(0);
                     // The loop includes NbPartenaire itself, because index 0 is the support,
                     // which the count leaves out. With a count of 3, indexes 0 to 3 are examined,
                     // four entries in total.
                     for (int i = 0; i <= mutualisation.NbPartenaire(); ++i) {
                         // The test on the empty text prevents a call without an account from
                         // matching an entry whose account is not filled in. The first match wins,
                         // and without a match the function returns 0.
                         if (!compte.empty() && mutualisation.GetCompteTiers(i) == compte) {
                             return Value(mutualisation.GetNumeroFamille(i));
                         }
                     }
                     return Value(std::int64_t{0});
                 });
        Fonction("Function DonneNbPartenaireMutualisation: Integer", "Mutualisation",
                 "Nombre de partenaire (hors support)", [this](AppelScript&) {
                     const accounting::TObjetMutualisation mutualisation(Base());
                     return Value(static_cast<std::int64_t>(mutualisation.NbPartenaire()));
                 });
        Fonction("Function DonneListeAbregePartenaireMutualisation:TStringList", "Mutualisation",
                 "Nom des partenaire", [this](AppelScript&) {
                     const accounting::TObjetMutualisation mutualisation(Base());
                     auto liste = std::make_unique<ObjetListe>();
                     // The support's short name comes first, at index 0, so the list has one entry
                     // more than DonneNbPartenaireMutualisation returns, and the name of partner i
                     // is found at position i.
                     for (int i = 0; i <= mutualisation.NbPartenaire(); ++i) {
                         liste->Lignes.push_back(mutualisation.GetAbrege(i));
                     }
                     return ResultatScript(std::move(liste));
                 });
    }

    // Builds a table of the largest accounts for a chart in the report. Each terminal account
    // above the threshold keeps its row and the rest are added up under "Autres". With balances
    // 500, 300, 40 and 10 and a threshold of 100, the rows are 500, 300 and "Autres" with 50. The
    // sort is by balance, so "Autres" takes the rank its total gives it, not the last place.
    void EnregistreTables()
    {
        Fonction(
            "Procedure CreateTableStatistiquePlanOff(NomTable:String; Seuil:Currency; FiltrePlan:String)",
            "Tables", "Création de la table statistique sur plan officiel", [this](AppelScript& a) {
                const std::string nom = a.Texte(0);
                // The name is limited to ASCII letters, digits and underscore; an empty name, a
                // space or an accented letter is refused. This is checked first, before the base
                // is queried.
                if (nom.empty() || nom.find_first_not_of(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                                       std::string::npos) {
                    throw EScript("CreateTableStatistiquePlanOff : nom de table invalide \"" + nom + "\"",
                                  kErreurScriptExecution);
                }
                // AjouteTable returns the callback by which the running report receives tables; it
                // is empty when no report listens. Testing it here avoids running the query for a
                // result that could not be delivered.
                if (!moteur_.AjouteTable()) {
                    throw EScript("CreateTableStatistiquePlanOff : aucun état ne reçoit la table",
                                  kErreurScriptExecution);
                }
                IBaseComptable& base = Base();
                const data::TSQLUtilisateurBase* u = base.Utilisateur();
                const std::string filtre = foundation::Trim(a.Texte(2));
                // The caller's filter is put in parentheses so that an OR inside it does not
                // swallow the conditions added after it. An empty filter becomes "1=1", which
                // keeps the clause valid. The rest limits the rows to the user, the year and the
                // terminal accounts, so that parent accounts are not counted on top of their
                // children.
                std::string w = "(" + (filtre.empty() ? std::string("1=1") : filtre) +
                                ") AND (Utilisateur=" + std::to_string(u != nullptr ? u->ID : 0) +
                                ") AND (Exercice=" + std::to_string(base.AnneeExercice()) +
                                ") AND (CompteTerminal=1)";
                // Sector 1 adds no condition, which is how the whole organisation is selected. For
                // sector 3 the clause ends with " AND (Secteur=3)".
                if (base.SecteurCourant() != 1) {
                    w += " AND (Secteur=" + std::to_string(base.SecteurCourant()) + ")";
                }
                // the threshold is bound, so that a fractional one needs no decimal separator
                // in the text; the filter goes through the query base's gate with the rest
                const std::string sql =
                    "SELECT * FROM (SELECT CAST(SoldeCourant AS REAL) AS SoldeCourant, Intitule FROM "
                    "PlanComptableOfficielUser WHERE " +
                    w +
                    " AND (SoldeCourant>:Seuil) UNION SELECT CAST(SUM(SoldeCourant) AS REAL) AS "
                    "SoldeCourant, 'Autres' AS "
                    "Intitule FROM PlanComptableOfficielUser WHERE " +
                    w + " AND (SoldeCourant<=:Seuil)) ORDER BY SoldeCourant DESC";
                // The clause was used in both halves of the query, which differ only by ">" and
                // "<=" on the threshold, so an account with a balance falls in exactly one of
                // them. An account equal to the threshold goes to "Autres". A sum without grouping
                // gives one row even when no account qualifies, so "Autres" is then present with a
                // null balance.
                std::string final;
                auto table = session::TVirtuelBaseMemoire::Globale().CreerTableSQL(
                    base, sql, final, "", "", {{"Seuil", Value(a.Monnaie(1).ToDouble())}});
                // Ownership of the table passes to the report with this call; the local pointer
                // must not be used afterwards.
                moteur_.AjouteTable()(nom, std::move(table));
                return Value();
            });
    }

    // The envelope and label values of the base; the first read after a "Reset" runs the
    // wizard, which a run with nobody in front of the screen only loads the last format of.
    void EnregistreParametres()
    {
        Fonction("function DonneValeurParametre(Categorie,Parametre:String): Variant", "ArDeLa",
                 "Permet d'accéder aux parametres interne (Cf documentation)", [this](AppelScript& a) {
                     const std::string categorie = a.Texte(0);
                     const std::string parametre = a.Texte(1);
                     // Names are compared without regard to case. A category other than the two
                     // known ones answers with an empty text, whereas an unknown parameter of a
                     // known category answers "0".
                     const bool enveloppe = foundation::SameText(categorie, "Enveloppe");
                     if (!enveloppe && !foundation::SameText(categorie, "Etiquette")) {
                         return Value(std::string());
                     }
                     IBaseComptable& base = Base();
                     // A reference to the settings the base keeps, not a copy. The format chosen
                     // on one call is therefore still there on the next, and the wizard runs once
                     // for a whole report.
                     session::TParametresImpression& p = base.Etats().ParametresImpression();
                     const bool test = enveloppe ? p.Enveloppe().Test : p.Etiquette().Test;
                     // Reset empties the format name, which is the mark that a format has been
                     // chosen, so the next read has to choose again. In test mode neither this nor
                     // the wizard applies and the values are read as they stand. Both branches of
                     // the conditional must stay strings of the same type: otherwise it would
                     // yield a temporary and clear would empty a copy.
                     if (!test && foundation::SameText(parametre, "Reset")) {
                         (enveloppe ? p.Enveloppe().Type : p.Etiquette().Nom).clear();
                         return Value(std::string("0"));
                     }
                     // A lambda rather than a stored flag, because the answer is needed twice,
                     // before and after the wizard, and the wizard changes it.
                     const auto choisi = [&] {
                         return !(enveloppe ? p.Enveloppe().Type : p.Etiquette().Nom).empty();
                     };
                     if (!test && !choisi()) {
                         const bool chargeSeulement = a.Moteur().Silencieux();
                         if (enveloppe) {
                             session::ExecuteAssistantEnveloppes(base, chargeSeulement);
                         } else {
                             session::ExecuteAssistantEtiquettes(base, chargeSeulement);
                         }
                         // a wizard closed without a format stops the report as a cancel does
                         if (!choisi()) {
                             throw foundation::EAbort();
                         }
                     }
                     return enveloppe ? ValeurEnveloppe(p.Enveloppe(), parametre)
                                      : ValeurEtiquette(p.Etiquette(), parametre);
                 });
    }

    // The names are compared without regard to case. The pairs in the loop must all have one type
    // to form a single list, so the fields that are converted or returned differently are tested
    // one by one below. A name that matches nothing returns the text "0".
    static Value ValeurEnveloppe(const session::TParametresEnveloppe& e, const std::string& nom)
    {
        for (const auto& [cle, valeur] :
             {std::pair{"L1", e.L1}, std::pair{"L2", e.L2}, std::pair{"L3", e.L3}, std::pair{"L4", e.L4},
              std::pair{"L5", e.L5}, std::pair{"A1", e.A1}, std::pair{"A2", e.A2}, std::pair{"A3", e.A3},
              std::pair{"A4", e.A4}}) {
            if (foundation::SameText(nom, cle)) {
                return Value(valeur);
            }
        }
        if (foundation::SameText(nom, "TaillePapier")) {
            return Value(static_cast<std::int64_t>(e.TaillePapier));
        }
        if (foundation::SameText(nom, "FontSize")) {
            return Value(static_cast<std::int64_t>(e.FontSize));
        }
        if (foundation::SameText(nom, "Logo")) {
            return Value(e.Logo);
        }
        if (foundation::SameText(nom, "AdresseOrg")) {
            return Value(e.AdresseOrg);
        }
        return Value(std::string("0"));
    }

    // All the values listed share one type and go through EcritNombreFormat. This includes
    // FontSize, which ValeurEnveloppe gives as an integer, so the same parameter name does not
    // take the same path in the two categories. To expose another field of the format, add a pair
    // here.
    static Value ValeurEtiquette(const session::TParametresEtiquette& e, const std::string& nom)
    {
        for (const auto& [cle, valeur] :
             {std::pair{"M1", e.M1}, std::pair{"M2", e.M2}, std::pair{"M3", e.M3}, std::pair{"M4", e.M4},
              std::pair{"NBC", e.NBC}, std::pair{"NBH", e.NBH}, std::pair{"H", e.H}, std::pair{"L", e.L},
              std::pair{"E1", e.E1}, std::pair{"E2", e.E2}, std::pair{"Z1", e.Z1}, std::pair{"Z2", e.Z2},
              std::pair{"FontSize", e.FontSize}}) {
            if (foundation::SameText(nom, cle)) {
                return Value(session::EcritNombreFormat(valeur));
            }
        }
        return Value(std::string("0"));
    }

    void EnregistreFichiers()
    {
        Fonction(
            "function EcritDsBloqueFile(NomFichier,Section,Code,Valeur:String):Boolean", "ArDeLa", "",
            [this](AppelScript& a) {
                const std::string fichier = a.Texte(0);
                // An incomplete address is not an error: the function writes nothing and returns
                // false. The value itself may be empty, which stores an empty setting.
                if (fichier.empty() || a.Texte(1).empty() || a.Texte(2).empty()) {
                    return Value(false);
                }
                // a report keeps its settings in the user's own file, and writes nothing else
                if (!foundation::SameText(fichier, NomFichierParametrageUser())) {
                    throw EScript("EcritDsBloqueFile : un état n'écrit que dans le fichier \"" +
                                      NomFichierParametrageUser() + "\", pas dans \"" + fichier + "\"",
                                  kErreurScriptExecution);
                }
                Base().Fichiers().Bloquefile(fichier, false).WriteString(a.Texte(1), a.Texte(2), a.Texte(3));
                return Value(true);
            });
        Fonction(
            "function LitDsBloqueFile(NomFichier,Section,Code,ValeurDefaut:String):String", "ArDeLa", "",
            [this](AppelScript& a) {
                const std::string fichier = a.Texte(0);
                const std::string section = a.Texte(1);
                const std::string code = a.Texte(2);
                const std::string defaut = a.Texte(3, "");
                // Without a file, a section and a key there is nothing to look up, so the default
                // is returned. This test also guarantees that section is not empty when its first
                // character is read below.
                if (fichier.empty() || section.empty() || code.empty()) {
                    return Value(defaut);
                }
                // The name must already be a plain file name. "sub/x.ini" is reduced to "x.ini",
                // differs from what was given and is refused; "." and ".." are refused in the same
                // way, since NomFichierSimple turns them into an empty text.
                if (NomFichierSimple(fichier) != fichier) {
                    throw EScript("LitDsBloqueFile : \"" + fichier + "\" n'est pas un fichier de la base",
                                  kErreurScriptExecution);
                }
                // Sections of "Base.ini" that start with 5 are bank accounts, whose settings are
                // held in the configuration as one JSON object per account and not in the file.
                // Section "512100" is read from the key "Banque.512100", and the requested code is
                // a member of that object. Older scripts keep their call unchanged.
                if (foundation::SameText(fichier, "Base.ini") && section.front() == '5') {
                    const std::string texte =
                        Base()
                            .Fichiers()
                            .InfoConfig()
                            .GetValue("Banque." + section, session::ConfigScope::None, "{}")
                            .ToText();
                    // Parsing is asked not to throw: a malformed text gives a discarded value,
                    // which is not an object, so the test below returns the default as it does for
                    // a missing code.
                    const nlohmann::json banque = nlohmann::json::parse(texte, nullptr, false);
                    if (!banque.is_object() || !banque.contains(code)) {
                        return Value(defaut);
                    }
                    const nlohmann::json& v = banque.at(code);
                    // A JSON string is returned without its quotes. Other kinds are returned as
                    // their JSON text: the number 12 gives "12" and a boolean gives "true" or
                    // "false".
                    return Value(v.is_string() ? v.get<std::string>() : v.dump());
                }
                return Value(Base().Fichiers().Bloquefile(fichier, false).ReadString(section, code, defaut));
            });
        Fonction(
            "function CheminLogo: String", "ArDeLa",
            "Retourne le chemin vers le logo de l'organisation (Utilisation : mettre [CheminLogo] dans la "
            "propriété FileLink d'une image).",
            [this](AppelScript&) {
                data::TSQLSecteur* s = Base().Secteur();
                if (s == nullptr) {
                    return Value(std::string());
                }
                // The image is copied from the store at each call, so a logo replaced in the base
                // appears in the next report. The stored name is reduced to its last part, so the
                // copy lands directly in the temporary folder.
                const std::string chemin = CopieTemporaire(Base(), NomFichierSimple(s->NomFichierLogo));
                if (chemin.empty()) {
                    // Once the name is cleared, later calls stop at the empty name in
                    // CopieTemporaire and do not ask the store again.
                    s->NomFichierLogo.clear(); // in memory only: the store has no such file
                }
                return Value(chemin);
            });
        Fonction("function CheminSignature: String", "ArDeLa",
                 "Retourne le chemin vers la signature de l'utilisateur courant (Utilisation : mettre "
                 "[CheminSignature] dans la propriété FileLink d'une image).",
                 [this](AppelScript&) {
                     data::TSQLUtilisateurBase* u = Base().Utilisateur();
                     const std::string nom =
                         u != nullptr ? NomFichierSimple(u->NomFichierSignature) : std::string();
                     if (nom.empty()) {
                         return Value(std::string());
                     }
                     const auto deja = std::filesystem::path(foundation::DossierTemp()) / nom;
                     // A copy already in the temporary folder is returned as it is, without asking
                     // the store. The logo is handled differently: it is copied at each call.
                     if (std::filesystem::exists(deja)) {
                         return Value(deja.string());
                     }
                     const std::string chemin = CopieTemporaire(Base(), nom);
                     if (chemin.empty()) {
                         // As for the logo, the name is cleared in memory so that later calls end
                         // early at the empty test above.
                         u->NomFichierSignature.clear();
                     }
                     return Value(chemin);
                 });
        Fonction("procedure ListeDesJournaux(Liste:TStrings)", "ArDeLa-Compta",
                 "Donne la liste des journaux sous la formet CODE=TITRE", [this](AppelScript& a) {
                     // The script's own list is filled through a reference to its lines. A null
                     // list, or a base without reference settings, leaves everything unchanged and
                     // raises no error.
                     if (auto* liste = static_cast<ObjetListe*>(a.Objet(0, "TStrings"))) {
                         if (session::TSettingBase* reference = Base().BaseParametrageServeur()) {
                             reference->GetConstanteSerieListNameValue(5, liste->Lignes);
                         }
                     }
                     return Value();
                 });
    }

    // Reads an amount of the official chart from the server. The flag historique has the single
    // effect of forcing the common chart, whatever "EtatGlobal" says. EValeurPlan may be thrown
    // from here, so script functions call this through Lecture.
    Money ValeurPO(const std::string& numero, const std::string& champ, bool historique)
    {
        auto ctx = Contexte(historique || Global());
        return accounting::GetValuePO(Base().RestClient(), champ, *ctx, numero);
    }

    // Like ValeurPO for the internal chart, with a shortcut through the balance held in memory.
    // The shortcut covers the user's own copies only; the common chart is read from the server. If
    // the balance is absent, lacks the column or does not contain the account, the call goes on to
    // the server.
    Money ValeurPI(const std::string& numero, const std::string& champ, bool historique)
    {
        // Read once and kept, so that the choice of the shortcut and the context built at the end
        // agree.
        const bool global = historique || Global();
        if (!global) {
            // the balance the base already holds answers without asking the server
            if (const auto balance = Base().TableBalancePI()) {
                const int colonne = balance->FindField(champ);
                const int numeros = balance->FindField("Numero");
                if (colonne >= 0 && numeros >= 0) {
                    // The scan goes row by row and moves the current row of the shared balance,
                    // which is left on the account found. Code that is itself walking through that
                    // table must not call this in its loop. A cell that does not read as an amount
                    // counts as zero.
                    for (balance->First(); !balance->Eof(); balance->Next()) {
                        if (foundation::SameText(balance->Cell(numeros).ToText(), numero)) {
                            return foundation::StrToMontantDef(balance->Cell(colonne).ToText(), Money());
                        }
                    }
                }
            }
        }
        auto ctx = Contexte(global);
        return accounting::GetValuePI(Base().RestClient(), champ, *ctx, numero);
    }

    // A chart value is written only by whoever may manage the charts.
    void VerifieDroitPlan(const char* fonction)
    {
        // A missing right raises an error, it does not make the write a silent no-op, so a script
        // cannot take an unchanged balance for a successful update.
        if (!Base().Autorisations().Droits().DroitsAdmin.Contains(data::TDroitAdmin::daGestionPlan)) {
            throw EScript(std::string(fonction) + " : droit insuffisant pour modifier le plan comptable",
                          kErreurScriptExecution);
        }
    }

    // Runs a read and turns the chart's own exception into an EScript carrying the same message.
    // The arguments are read inside the passed function as well; an EScript they raise is not
    // caught here and goes through unchanged.
    static ResultatScript Lecture(const std::function<Money()>& f)
    {
        try {
            return Value(f());
        } catch (const accounting::EValeurPlan& e) {
            throw EScript(e.what(), kErreurScriptExecution);
        }
    }

    // Chart amounts, WHERE clauses and table names. Apart from the functions of the historical
    // chart, which force the common one, the choice between common and user charts is made when
    // the function is called, by reading "EtatGlobal", and not when it is registered.
    void EnregistreValeurs()
    {
        Fonction("Function ValPO(Numero:string;Champ:String='SoldeCourant'):Currency", "Valeurs",
                 "Montant de \"Champ\" pour le compte \"Numero\" du \"Plan Officiel\"",
                 [this](AppelScript& a) {
                     // The default field repeats the one in the signature; if one changes, the
                     // other must follow.
                     return Lecture([&] { return ValeurPO(a.Texte(0), a.Texte(1, "SoldeCourant"), false); });
                 });
        Fonction("Function ValPI(Numero:string;Champ:String='SoldeCourant'):Currency", "Valeurs",
                 "Montant de \"Champ\" pour le compte \"Numero\" du \"Plan Interne\"",
                 [this](AppelScript& a) {
                     return Lecture([&] { return ValeurPI(a.Texte(0), a.Texte(1, "SoldeCourant"), false); });
                 });
        Fonction("Function ValPIH(Numero:string;Champ:String='SoldeCourant'):Currency", "Valeurs",
                 "Montant de \"Champ\" pour le compte \"Numero\" du \"Plan Interne Historique\"",
                 [this](AppelScript& a) {
                     return Lecture([&] { return ValeurPI(a.Texte(0), a.Texte(1, "SoldeCourant"), true); });
                 });
        Fonction("Function SetPI(Numero,Champ:String; Valeur:Currency):Currency", "Valeurs",
                 "Affecter Valeur à Montant de \"Champ\" pour le compte \"Numero\" du \"Plan Interne\"",
                 [this](AppelScript& a) {
                     // The right is checked before the context is built and before the arguments
                     // are read, so a refused call has no effect at all.
                     VerifieDroitPlan("SetPI");
                     auto ctx = Contexte(Global());
                     try {
                         // The order changes here: the script passes the account and then the
                         // field, while SetValuePI takes the field and then the account. Both are
                         // texts, so the compiler would not notice a swap.
                         return Value(accounting::SetValuePI(Base().RestClient(), a.Texte(1), a.Texte(0),
                                                             a.Monnaie(2), *ctx));
                     } catch (const accounting::EValeurPlan& e) {
                         throw EScript(std::string("SetPI : ") + e.what(), kErreurScriptExecution);
                     }
                 });
        Fonction(
            "Function SetPIH(Numero,Champ:String; Valeur:Currency):Currency", "Valeurs",
            "Affecter Valeur à Montant de \"Champ\" pour le compte \"Numero\" du \"Plan Interne Historique\"",
            [this](AppelScript& a) {
                VerifieDroitPlan("SetPIH");
                // The historical chart is written in the common context whatever "EtatGlobal"
                // says, which matches the way ValPIH reads.
                auto ctx = Contexte(true);
                try {
                    return Value(accounting::SetValuePIH(Base().RestClient(), a.Texte(1), a.Texte(0),
                                                         a.Monnaie(2), *ctx));
                } catch (const accounting::EValeurPlan& e) {
                    throw EScript(std::string("SetPIH : ") + e.what(), kErreurScriptExecution);
                }
            });
        // Registers a filter function that takes one optional prefix. The builder f is copied into
        // the lambda, because the lambda outlives this method and a reference to the parameter
        // would dangle. At each call a new context is built and the clause goes through Litteral,
        // so the script receives values written out in plain SQL.
        const auto filtre =
            [this](const char* signature, const char* aide,
                   std::function<std::string(session::TContexteComptableSimple&, const std::string&)> f) {
                Fonction(signature, "Valeurs", aide, [this, f](AppelScript& a) {
                    auto ctx = Contexte(Global());
                    return Value(Litteral(f(*ctx, a.Texte(0, ""))));
                });
            };
        using W = session::TContexteWhereClause;
        filtre(
            "Function FiltreWhereEcriture(aPrefix: String=''): String;",
            "Retourne la clause WHERE contextualisée pour une requête SQL sur la table Ecriture",
            [](session::TContexteComptableSimple& c, const std::string& p) {
                // The entries are filtered by year and by sector; the chart filters below leave
                // the choice of conditions to the context, through a method of their own.
                return c.GetWhereClause(session::TContexteWhereClauseSet{W::wcExercice, W::wcSecteurAll}, p);
            });
        filtre(
            "Function FiltreWherePI(aPrefix: String=''): String;",
            "Retourne la clause WHERE contextualisée pour une requête SQL sur la table PlanComptableInterne",
            [](session::TContexteComptableSimple& c, const std::string& p) {
                return c.PlanComptableInterneWherePrefix(false, p);
            });
        filtre(
            "Function FiltreWherePO(aPrefix: String=''): String;",
            "Retourne la clause WHERE contextualisée pour une requête SQL sur la table PlanComptableOfficiel",
            [](session::TContexteComptableSimple& c, const std::string& p) {
                return c.PlanComptableOfficielWherePrefix(false, p);
            });
        filtre("Function FiltreWherePIHist(aPrefix: String=''): String;",
               "Retourne la clause WHERE contextualisée pour une requête SQL sur la table "
               "PlanComptableInterneHistorique",
               [](session::TContexteComptableSimple& c, const std::string& p) {
                   return c.PlanComptableInterneHistoriqueWherePrefix(false, p);
               });
        filtre("Function FiltreWherePOHist(aPrefix: String=''): String;",
               "Retourne la clause WHERE contextualisée pour une requête SQL sur la table "
               "PlanComptableOfficielHistorique",
               [](session::TContexteComptableSimple& c, const std::string& p) {
                   return c.PlanComptableOfficielHistoriqueWherePrefix(p);
               });
        Fonction("Function FiltreWherePA(Index:Integer; aPrefix: String=''): String;", "Valeurs",
                 "Retourne la clause WHERE contextualisée pour une requête SQL sur la table "
                 "PlanComptableAnalytique",
                 [this](AppelScript& a) {
                     auto ctx = Contexte(Global());
                     return Value(Litteral(ctx->PlanAnalytiqueWherePrefix(
                         session::TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, a.Texte(1, ""), Global())));
                 });
        Fonction("Function FiltreWhereSecteur(const AsStr: Boolean=false): String;", "Valeurs",
                 "Retourne la clause WHERE uniquement sur champ Secteur. Si Secteur=1, alors pas de filtre "
                 "effectué. "
                 "Si 'AsStr'=true, ne formate pas pour SQL.",
                 [this](AppelScript& a) {
                     const auto secteur = Base().SecteurCourant();
                     // With sector 1, or none, the clause is a condition that is always true and
                     // not an empty text, so a script can join it with AND without testing it.
                     if (secteur <= 1) {
                         return Value("(1=1)");
                     }
                     // The readable form is written directly: sector 3 gives "(Secteur = 3)". The
                     // other form comes from the context, with the inline marks removed.
                     if (a.Booleen(0, false)) {
                         return Value("(Secteur = " + std::to_string(secteur) + ")");
                     }
                     auto ctx = Contexte(Global());
                     return Value(
                         Litteral(ctx->GetWhereClause(session::TContexteWhereClauseSet{W::wcSecteurAll})));
                 });
        Fonction(
            "Function TableNamePI: String;", "Valeurs",
            "Retourne le nom de la table PlanComptableInterne contextualisée ou non (PlanComptableInterne ou "
            "PlanComptableInterneUser)",
            [this](AppelScript&) {
                // Uses the same test as Contexte, so the name agrees with the clause of
                // FiltreWherePI as long as the script does not change "EtatGlobal" between the two
                // calls.
                return Value(Global() ? "PlanComptableInterne" : "PlanComptableInterneUser");
            });
        Fonction("Function TableNamePO: String;", "Valeurs",
                 "Retourne le nom de la table PlanComptableOfficiel contextualisée ou non "
                 "(PlanComptableOfficiel ou "
                 "PlanComptableOfficielUser)",
                 [this](AppelScript&) {
                     return Value(Global() ? "PlanComptableOfficiel" : "PlanComptableOfficielUser");
                 });
        Fonction("Function TableNamePA(Index:Integer): String;", "Valeurs",
                 "Retourne le nom de la table PlanComptableAnalytique contextualisée ou non "
                 "(PlanComptableAnalytique "
                 "ou PlanComptableAnalytiqueUser)",
                 [this](AppelScript& a) {
                     std::int64_t index = 0;
                     try {
                         index = a.Entier(0);
                     } catch (const EScript&) {
                         index = 0; // a non-numeric index counts as the first chart
                     }
                     // An index outside 0 to 2 also falls back to the first chart, so the name
                     // built below is one of three. Index 1 gives "PlanAnalytique2User", or
                     // "PlanAnalytique2" in global mode, because the table numbers start at 1.
                     if (index < 0 || index > 2) {
                         index = 0;
                     }
                     return Value("PlanAnalytique" + std::to_string(index + 1) + (Global() ? "" : "User"));
                 });
    }

    // Held by reference: the engine must outlive the module.
    TMoteurScript& moteur_;
};

} // namespace

// Keeps what follows the last slash or backslash, so paths in Windows and in Unix form are both
// handled: "C:\logos\a.png" gives "a.png". A path ending with a separator gives an empty text, and
// so do "." and "..", which name folders. Callers treat an empty result as having no file.
std::string NomFichierSimple(const std::string& Nom)
{
    const auto barre = Nom.find_last_of("/\\");
    std::string simple = barre == std::string::npos ? Nom : Nom.substr(barre + 1);
    return simple == "." || simple == ".." ? std::string() : simple;
}

std::string DonneClasseCompte(const std::string& NumeroCompte)
{
    // For "512000" the key is "51" and the result is "BANQUES, ETABLISSEMENTS FINANCIERS ET
    // ASSIMILES". A number shorter than two characters is used whole, and one whose prefix is not
    // in the table, such as "301", gives an empty text.
    const std::string cle = NumeroCompte.substr(0, 2);
    const auto trouve = ClassesComptes().find(cle);
    if (trouve == ClassesComptes().end()) {
        return {};
    }
    // Brings the titles to one style: the accented, lower-case entry for "49" comes out as
    // "PROVISIONS POUR DEPRECIATION DES COMPTES DE TIERS".
    return foundation::MajusculeSansAccent(foundation::Trim(trouve->second));
}

std::string CompleteChaine(const std::string& Chaine, std::int64_t Ataille, const std::string& Avec)
{
    // An empty filler is an error even when the text needs no padding, because this test comes
    // first.
    if (Avec.empty()) {
        throw EScript("CompleteChaine : le caractère de remplissage manque", kErreurScriptExecution);
    }
    const auto longueur = static_cast<std::int64_t>(LongueurUtf8(Chaine));
    // A longer text is returned whole, not cut. Since a length is at least 0, this also settles a
    // negative size before the limit below is looked at.
    if (longueur > Ataille) {
        return Chaine;
    }
    // Bounds the loop below, since the text it builds is outside the script's own memory.
    if (Ataille > 100000) {
        throw EScript("CompleteChaine : taille hors limites", kErreurScriptExecution);
    }
    std::string texte = Chaine;
    // Only the first character of the filler is repeated, so "*-" pads with "*". It is taken as a
    // whole character, which keeps an accented or special filler valid.
    const std::string pad = PremierCaractere(Avec);
    for (std::int64_t i = 0; i < Ataille - longueur + 1; ++i) {
        texte += pad;
    }
    return texte;
}

std::string CurrencyToLettre(Money Value)
{
    // Works on the fixed-point integer, so no rounding of a floating-point number can change the
    // words. The whole units are the quotient by the scale, and the centimes come from the
    // remainder; digits finer than a centime are dropped, not rounded.
    const std::int64_t raw = Value.Raw();
    const std::int64_t entier = raw / Money::kScale;
    const std::int64_t centimes = (raw % Money::kScale) / 100;
    std::string texte = foundation::NombreEnLettres(entier) + " euros ";
    // The centimes are mentioned only when there are some. For a whole amount the text ends after
    // "euros ", with its trailing space.
    if (centimes != 0) {
        texte += foundation::NombreEnLettres(centimes) + " centimes";
    }
    return texte;
}

// Converts a text from a script or an SQL result into an amount. A text that cannot be read, an
// empty one included, gives zero instead of an error, and ValeursComptablesVariant relies on this.
Money Float_SI(const std::string& Valeur)
{
    return foundation::StrToMontantDef(Valeur, Money());
}

std::string FormatFloat_SI(const std::string& Format, const std::string& Valeur)
{
    std::string texte =
        foundation::FormatFloat(Format, Float_SI(Valeur).ToDouble(), foundation::FrenchFormatSettings());
    // Closes the gap between a minus sign and the digits. The two-space form has to go first:
    // RemplaceTout does not look again at what it has written, so with the second call alone "-
    // 5" would end as "- 5" and not "-5".
    RemplaceTout(texte, "-  ", "-");
    RemplaceTout(texte, "- ", "-");
    return texte;
}

std::string AppendFilter(const std::string& aOriginFilter, const std::string& aTextToAppend)
{
    // Without a text to append, the original filter is returned as it was, with no parentheses.
    // "A=1" and "B=2" give "(A=1) AND (B=2)"; an empty filter and "B=2" give "(B=2)"; two empty
    // texts give an empty text. The parentheses keep an OR in either part from changing the
    // meaning of the whole.
    std::string texte = aOriginFilter;
    if (!aOriginFilter.empty() && !aTextToAppend.empty()) {
        texte = "(" + aOriginFilter + ") AND ";
    }
    if (!aTextToAppend.empty()) {
        texte += "(" + aTextToAppend + ")";
    }
    return texte;
}

const std::string& ObjetBase::Classe() const
{
    // Static because the function returns a reference, which has to stay valid after the call.
    static const std::string classe = "TBase";
    return classe;
}

const std::string& ObjetDataSetEtat::Classe() const
{
    static const std::string classe = "TfrxDataSet";
    return classe;
}

// Tolerant read of a field on the current row: a missing field, or a table with no current row
// because it is at its end, gives an empty text. The address and contact functions count on this
// to accept datasets with different columns. The "*" property registered below is strict instead
// and raises an error for an unknown field.
std::string ObjetDataSetEtat::Champ(const std::string& Nom) const
{
    data::TQDMemoryTable& table = dataSet_.QDDataSet();
    const int i = table.FindField(Nom);
    if (i < 0 || table.Eof()) {
        return {};
    }
    return foundation::Trim(table.Cell(i).ToText());
}

// Finds the accounting base through the engine's global object "Base". The dynamic_cast covers
// both cases, no such object and an object of another class, with the same error. The reference
// returned belongs to that object, so it must not be kept after the script has ended.
IBaseComptable& BaseDuScript(TMoteurScript& Moteur)
{
    auto* base = dynamic_cast<ObjetBase*>(Moteur.ObjetGlobal("Base"));
    if (base == nullptr) {
        throw EScript("L'objet base déclaré dans le script ne semble pas valide", kErreurScriptExecution);
    }
    return base->Base();
}

// Adds a factory to the list of script modules; nothing is registered in an engine until the
// factory is called with it. The two classes are declared before the module is built, because the
// signatures it registers use TfrxDataSet as a parameter type.
void RegisterFonctionsEtat()
{
    AjouteModuleScript("TArDeLaReport", [](TMoteurScript& Moteur) {
        Moteur.AjouteClasse("TBase", "TObject");
        Moteur.AjouteClasse("TfrxDataSet", "TObject");
        // Ligne.Compte reads the field of the current row
        Moteur.AjoutePropriete(
            "TfrxDataSet", "*",
            [](AppelScript& a) {
                // The property is declared on TfrxDataSet, so the instance is of that class and
                // the cast holds. Argument 0 is the name the script wrote after the dot.
                const auto& ds = static_cast<ObjetDataSetEtat&>(*a.Instance());
                data::TQDMemoryTable& table = ds.DataSet().QDDataSet();
                const int i = table.FindField(a.Texte(0));
                // The name is checked before the rows, so a misspelt field raises an error on an
                // empty dataset too, and not just once there is data.
                if (i < 0) {
                    throw EScript("Le dataset \"" + ds.DataSet().Name() + "\" n'a pas de champ \"" +
                                      a.Texte(0) + "\"",
                                  kErreurScriptExecution);
                }
                // An empty dataset answers null, since there is no row to read a cell from. The
                // nullptr given after this function takes the place of a setter: scripts read the
                // fields and do not assign them.
                return table.Eof() && table.IsEmpty() ? Value::Null() : table.Cell(i);
            },
            nullptr);
        return std::make_unique<TArDeLaReport>(Moteur);
    });
}

} // namespace ardela::reports
