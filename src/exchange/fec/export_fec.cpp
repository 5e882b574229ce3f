/*
 * Builds the FEC, the tax audit file of one fiscal year, from the base's entries, and checks it
 * before and after writing. InitialiseTableFec fills table_ and memo_ from the entries and numbers
 * them; EcritFichierFec then turns table_ into a file, so it needs that call first. VerifieComptes
 * and VerifieEquilibre are separate checks whose reports the caller passes to Enregistre, which
 * writes the FEC and its reports into a dated folder. TesteFichierFec reads the written file back,
 * so it judges what is on disk and not what is in memory. AutoSave is the short path: number,
 * write and save the memo, without the account and balance checks.
 */
#include "exchange/fec/export_fec.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_custom.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_vue.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/files/file_util.h"
#include "foundation/files/zip_archive.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "foundation/work/progress.h"
#include "session/config/info_config.h"
#include "session/reference/requette_sql.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace ardela::exchange {

using foundation::Money;
using foundation::Value;

namespace {

// The order here is the order of the rows in the file and of the numbering, so the opening journal
// "AN" takes the first numbers. The array's size also sets the progress maximum, one step per
// journal.
constexpr std::array<const char*, 7> kJournaux{"AN", "HA", "VT", "PA", "CA", "BQ", "OD"};
// The Status an entry must have to be kept when InitialiseTableFec is asked for closed entries
// only.
constexpr int kStatusCloturee = 3;

// Text made only of blanks counts as empty too, so a piece number of spaces falls back like a
// missing one and a blank column fails the file test.
bool Vide(const Value& valeur)
{
    return valeur.IsNull() || valeur.IsUnassigned() || foundation::Trim(valeur.ToTextOr("")).empty();
}

// An entry has to stay on one line of the file, so a line feed becomes a space and a carriage
// return is dropped: "Loyer\r\nmars" gives "Loyer mars", with one space and not two.
std::string Libelle(const std::string& texte)
{
    std::string propre;
    for (const char c : texte) {
        if (c != '\r') {
            propre += c == '\n' ? ' ' : c;
        }
    }
    return propre;
}

// Accepts both "\n" and "\r\n" endings. The loop runs while debut <= size, so a text ending in a
// line feed yields a last empty line, and an empty text yields one empty line; the result
// therefore holds at least one element.
std::vector<std::string> Lignes(const std::string& texte)
{
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    while (debut <= texte.size()) {
        auto fin = texte.find('\n', debut);
        std::string ligne = texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        if (!ligne.empty() && ligne.back() == '\r') {
            ligne.pop_back();
        }
        lignes.push_back(std::move(ligne));
        if (fin == std::string::npos) {
            break;
        }
        debut = fin + 1;
    }
    return lignes;
}

// Ends each line with CR LF, the last one included: {"a", "b"} becomes "a\r\nb\r\n".
std::string Joint(const std::vector<std::string>& lignes)
{
    std::string texte;
    for (const auto& ligne : lignes) {
        texte += ligne + "\r\n";
    }
    return texte;
}

// The entry a ledger line belongs to: its multi-line header, else its own entry.
struct Groupe {
    // True when Cle is a multi-line number, false when it is an entry number. The two series can
    // hold the same value, so both fields are needed to recognise a group.
    bool Ventilation = false;
    std::int64_t Cle = 0;
    std::string Numero; // the ledger number of the group's first line
    Money Debit;
    Money Credit;
};

// The memo's lines of data errors, headed once per entry.
class Erreurs {
public:
    // Keeps a reference to the memo, which must outlive this object; messages go straight to its
    // end.
    explicit Erreurs(std::vector<std::string>& memo) : memo_(memo) {}
    void Ajoute(const std::string& numero, const std::string& message)
    {
        // The heading is written when the number differs from the previous message's, so messages
        // of one entry must arrive in a row to share it. aucune_ covers the first message, whose
        // number could be empty and so equal the initial dernier_.
        if (aucune_ || numero != dernier_) {
            memo_.emplace_back();
            memo_.push_back("Ecriture " + numero);
        }
        dernier_ = numero;
        aucune_ = false;
        memo_.push_back("     " + message);
    }
    // InitialiseTableFec uses this to decide between commit and rollback.
    bool Aucune() const { return aucune_; }

private:
    std::vector<std::string>& memo_;
    std::string dernier_;
    bool aucune_ = true;
};

} // namespace

// Lays out the result of VerifieComptes as text: the reference plan, one tab-separated line per
// rejected account, then the two totals, with accounts used by entries counted apart from the
// others.
std::vector<std::string> TVerificationComptes::Rapport() const
{
    std::vector<std::string> lignes{
        "********** LISTE DES COMPTES POSANT PROBLEME PAR RAPPORT A L'EXPORT FEC **********",
        "",
        "",
        ReferencePlan,
        "",
        ""};
    for (const auto& compte : Comptes) {
        lignes.push_back(compte.Numero + "\t" + compte.Intitule + "\t" + compte.Message);
    }
    lignes.insert(lignes.end(), {"", "", std::to_string(NbErr) + " Erreurs sur des comptes utilisés",
                                 std::to_string(NbAtt) + " Erreurs sur des comptes non utilisés"});
    return lignes;
}

// The column layout comes from the base's reference texts and not from code. An empty text raises
// here, and since the constructor calls this, no TExportFec can exist without its structure.
TStructureFec CreerTableStructureFEC(session::IBaseComptable& Base)
{
    const std::string texte = Base.Etats().GetTextBP("TableFormatFec.csv");
    if (texte.empty()) {
        throw EExportFec("Erreur de chargement de TableFormatFec.csv dans \"CreerTableStructureFEC\" : "
                         "Contactez l'assistance");
    }
    return LitStructureFec(texte);
}

TExportFec::TExportFec(session::IBaseComptable& Base) : base_(Base), structure_(CreerTableStructureFEC(Base))
{}

TExportFec::~TExportFec() = default;

// Compares the year's accounts with the list of authorised roots. An account passes when its first
// three or first two characters are in the list: "401100" passes with either "401" or "40". Roots
// of other lengths would not match such an account. Nothing is written to the base.
TVerificationComptes TExportFec::VerifieComptes()
{
    TVerificationComptes verification;
    auto lignes = Lignes(base_.Etats().GetTextBP("ListeCompteAutoriseFEC.txt"));
    // Lignes gives one empty line for an empty text, so it is the blank first line that reveals a
    // list that failed to load.
    if (lignes.empty() || foundation::Trim(lignes.front()).empty()) {
        throw EExportFec("Erreur de chargement de ListeCompteAutoriseFEC.txt : Contactez l'assistance");
    }
    // The first line names the plan the list is taken from and is not a root, hence the loop below
    // starting at 1.
    verification.ReferencePlan = foundation::Trim(lignes.front());
    std::set<std::string> racines;
    for (std::size_t i = 1; i < lignes.size(); ++i) {
        // Roots and account numbers are both put in upper case before they are compared, so case
        // does not matter; the blank lines are skipped, and the set absorbs duplicates.
        const std::string racine = foundation::Majuscule(foundation::Trim(lignes[i]));
        if (!racine.empty()) {
            racines.insert(racine);
        }
    }
    const Value annee(static_cast<std::int64_t>(base_.AnneeExercice()));
    std::set<std::string> utilises;
    const auto planUtilise = base_.Etats().CreateViewBP("FecPlanUtilise", {}, {annee});
    for (planUtilise->First(); !planUtilise->Eof(); planUtilise->Next()) {
        utilises.insert(planUtilise->FieldValue("Numero").ToTextOr(""));
    }
    const auto plan =
        data::CreateView(base_.Connection(),
                         "SELECT Numero, Intitule, TotalDebit, TotalCredit FROM plancomptableofficiel "
                         "WHERE (CompteTerminal=:True) AND (Exercice=:Exercice) ORDER BY Numero",
                         {Value(true), annee});
    for (plan->First(); !plan->Eof(); plan->Next()) {
        std::string numero = plan->FieldValue("Numero").ToTextOr("");
        const bool utilise = utilises.contains(numero);
        // Either total is enough: an account with 100 debit and 100 credit has a zero balance but
        // has still moved, so it is checked.
        const bool mouvemente = plan->FieldValue("TotalDebit").ToMoneyOr(Money()) != Money() ||
                                plan->FieldValue("TotalCredit").ToMoneyOr(Money()) != Money();
        const std::string haut = foundation::Majuscule(numero);
        // Accounts neither used nor moved are left out whatever their root. Among the rest, a
        // wrong root is an error when entries use the account and a mere warning when only its
        // totals show movement.
        if ((!utilise && !mouvemente) || racines.contains(haut.substr(0, 3)) ||
            racines.contains(haut.substr(0, 2))) {
            continue;
        }
        (utilise ? verification.NbErr : verification.NbAtt)++;
        verification.Comptes.push_back(
            {numero, plan->FieldValue("Intitule").ToTextOr(""),
             utilise ? "ERREUR : Racine inexistante" : "ATTENTION : Racine inexistante"});
    }
    return verification;
}

// The FecEquilibreEcriture view returns the entries that do not balance, so no row means success.
// The outcome is also kept in equilibre_, and the lines returned are meant for the preliminary
// report of Enregistre.
std::vector<std::string> TExportFec::VerifieEquilibre()
{
    std::vector<std::string> memo{"********** TEST DE L'EQUILIBRE DES ECRITURES **********"};
    const auto vue = base_.Etats().CreateViewBP("FecEquilibreEcriture", {},
                                                {Value(static_cast<std::int64_t>(base_.AnneeExercice()))});
    equilibre_ = vue->RecordCount() == 0;
    if (equilibre_) {
        memo.emplace_back("Toutes les écritures sont équilibrées");
    }
    for (vue->First(); !vue->Eof(); vue->Next()) {
        memo.push_back("L'écriture portant le numéro de clôture " + vue->FieldValue("Numero").ToTextOr("") +
                       " n'est pas équilibrée");
    }
    return memo;
}

// Walks the journals in order, groups their lines into entries, gives each group its FEC number,
// and writes both a row of table_ and the number back to ecriture. The numbers in the base change
// only if the whole run succeeds. The result is false on a data error or an exception, with the
// reason in memo_; write the file only after true.
bool TExportFec::InitialiseTableFec(bool ClosedOnly, foundation::TProgress* Progress)
{
    table_.reset();
    memo_ = {"********** Test des données incomplètes ou manquantes **********"};
    const std::int64_t annee = base_.AnneeExercice();
    // For 2023 and closed entries this gives "(E.Exercice=2023)and(E.Status=3)". The alias E has
    // to match the one used by the FecEcriture query that receives the clause.
    const std::string clause = ClosedOnly ? "(E.Exercice=" + std::to_string(annee) +
                                                ")and(E.Status=" + std::to_string(kStatusCloturee) + ")"
                                          : "(E.Exercice=" + std::to_string(annee) + ")";
    auto& connexion = base_.Connection();
    Erreurs erreurs(memo_);
    try {
        table_ = CreerTableFec(structure_, "Type1");
        data::ConnectionTransaction transaction(connexion);
        // Clears the whole year, even when only closed entries are exported, so an entry left out
        // of this export does not keep a number from an earlier one. It belongs to the
        // transaction, so a rollback brings the former numbers back.
        connexion.ExecSQL("UPDATE ecriture SET NumeroFec=null WHERE Exercice = :exercice", {Value(annee)});
        // numbers run on without a gap from 1, whatever an earlier export left
        std::int64_t courant = 0;
        if (Progress != nullptr) {
            Progress->SetMaximum(static_cast<std::uint32_t>(kJournaux.size()));
        }
        for (const char* journal : kJournaux) {
            const std::string nomJournal = base_.BaseParametrageServeur()->GetConstanteSerieTexte(5, journal);
            const auto vue = base_.Etats().CreateViewBP(
                "FecEcriture", {session::TArgumentSQL::Programme(clause)}, {Value(journal)});
            // Starts empty for each journal, so two journals holding the same key still make two
            // groups.
            std::optional<Groupe> groupe;
            std::optional<std::int64_t> numeroAN; // every multi-line line of the opening shares it
            // Closes the current group by comparing its sums exactly, without tolerance. It must
            // run before a new group replaces the old one and once more after the last row, or the
            // last group of the journal would go unchecked. With no group yet, it does nothing.
            const auto fermeGroupe = [&] {
                if (groupe && groupe->Debit != groupe->Credit) {
                    erreurs.Ajoute(groupe->Numero,
                                   groupe->Ventilation
                                       ? "Multiligne " + std::to_string(groupe->Cle) + " non équilibrée"
                                       : std::string("non équilibrée"));
                }
            };
            for (vue->First(); !vue->Eof(); vue->Next()) {
                const std::int64_t ventilation = vue->FieldValue("Ventilation").ToInt64Or(0);
                // Lines with a multi-line number are gathered under it even when they come from
                // several entries; the others are grouped by their entry number.
                const std::int64_t cle =
                    ventilation != 0 ? ventilation : vue->FieldValue("NumeroSaisie").ToInt64Or(0);
                const std::string numero = vue->FieldValue("Numero").ToTextOr("");
                // Only the previous row's group is compared, so the view must return the lines of
                // a group one after another; a group met again later would be taken as new and get
                // another number.
                if (!groupe || groupe->Ventilation != (ventilation != 0) || groupe->Cle != cle) {
                    fermeGroupe();
                    groupe = Groupe{ventilation != 0, cle, numero, Money(), Money()};
                    if (ventilation != 0 && std::string_view(journal) == "AN") {
                        if (!numeroAN) {
                            numeroAN = ++courant;
                        }
                    } else {
                        ++courant;
                    }
                }
                // An opening multi-line row may follow ordinary entries that have already moved
                // courant on, so it takes the shared number and not the current one.
                const std::int64_t numeroFec =
                    ventilation != 0 && std::string_view(journal) == "AN" ? *numeroAN : courant;
                const Money debit = vue->FieldValue("MontantDebit").ToMoneyOr(Money());
                const Money credit = vue->FieldValue("MontantCredit").ToMoneyOr(Money());
                groupe->Debit += debit;
                groupe->Credit += credit;

                auto& t = *table_;
                t.Append();
                t.SetFieldValue("JournalCode", Value(journal));
                t.SetFieldValue("JournalLib", Value(nomJournal));
                t.SetFieldValue("EcritureNum", Value(std::to_string(numeroFec)));
                t.SetFieldValue("EcritureDate", vue->FieldValue("DateOperation"));
                t.SetFieldValue("CompteNum", vue->FieldValue("Compte"));
                t.SetFieldValue("CompteLib", vue->FieldValue("IntituleCompte"));
                const Value piece = vue->FieldValue("NumeroPiece");
                const Value cloture = vue->FieldValue("NumeroCloture");
                // Each choice here has its sentence in RapportParametrage; change both together,
                // or the report will describe another source than the one used.
                switch (Options.Piece) {
                case TSourcePiece::ChampPiece:
                    // An empty piece number falls back on the closing number or on the entry's
                    // Numero, as the option says. With piece " " and Numero "57", and the closing
                    // option off, PieceRef is "57".
                    t.SetFieldValue("PieceRef", !Vide(piece)                     ? piece
                                                : Options.PieceVideNumeroCloture ? cloture
                                                                                 : Value(numero));
                    break;
                case TSourcePiece::NumeroEcriture:
                    t.SetFieldValue("PieceRef", Value(numero));
                    break;
                case TSourcePiece::NumeroCloture:
                    t.SetFieldValue("PieceRef", cloture);
                    break;
                }
                t.SetFieldValue("PieceDate", vue->FieldValue("DateOperation"));
                t.SetFieldValue("EcritureLib", Value(Libelle(vue->FieldValue("Libelle").ToTextOr(""))));
                t.SetFieldValue("Debit", Value(debit));
                t.SetFieldValue("Credit", Value(credit));
                t.SetFieldValue("ValidDate", vue->FieldValue("DateCloture"));
                // Amount and currency are set together or not at all, because TesteFichierFec
                // reports a line that has one without the other. A zero or missing amount leaves
                // both columns unset.
                const Money devise = vue->FieldValue("MontantDevise").ToMoneyOr(Money());
                if (devise != Money()) {
                    t.SetFieldValue("Montantdevise", Value(devise));
                    t.SetFieldValue("Idevise", vue->FieldValue("Devise"));
                }
                t.Post();
                // Each ledger line stores the number of its group, so several IDs can share one
                // NumeroFec.
                connexion.ExecSQL("UPDATE ecriture SET NumeroFec=:NumeroFec WHERE ID=:ID",
                                  {Value(numeroFec), vue->FieldValue("ID")});
            }
            fermeGroupe();
            if (Progress != nullptr) {
                Progress->Next(journal);
            }
            // Tested after the whole journal, so the memo lists all the unbalanced groups of the
            // first faulty journal, while the journals after it are not examined.
            if (!erreurs.Aucune()) {
                break;
            }
        }
        if (!erreurs.Aucune()) {
            transaction.Rollback();
            return false;
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        // The message joins the memo, so the caller finds a technical failure in the same place as
        // the data errors.
        memo_.emplace_back(e.what());
        return false;
    }
    memo_.emplace_back("Pas d'erreur trouvée");
    return true;
}

// The name is derived from the SIREN and the year's closing date, so exports of the same year
// share it; Enregistre tells them apart by folder.
std::string TExportFec::NomFec(const std::string& Siren) const
{
    return GetNomFec(Siren, base_.FinExercice());
}

// Returns the number of lines in the file: 120 rows give 121, the extra one being the column
// header. The text is converted to Latin-9 before it is written, and calling this before a table
// is prepared raises EExportFec.
std::size_t TExportFec::EcritFichierFec(const std::string& Chemin) const
{
    if (table_ == nullptr) {
        throw EExportFec("Le FEC n'est pas préparé");
    }
    const std::string texte = TexteFec(*table_);
    foundation::EcritFichierSur(Chemin, EncodeLatin9(texte));
    return static_cast<std::size_t>(table_->RecordCount()) + 1;
}

namespace {
// the entry date is always the operation date: the report says so in the words of the option
constexpr const char* kDateComptabilisation =
    "A été initialisé avec la \"Date de Création de la Saisie\", si "
    "celui-ci était vide il a été pris la \"Date d'Opération\"";
} // namespace

// Describes the settings from Options as they are now, so Options must stay unchanged between
// InitialiseTableFec and this call for the report to match the table. The help paragraph is added
// only when an address is given.
std::vector<std::string> TExportFec::RapportParametrage(const std::string& AdresseAide) const
{
    std::string piece;
    switch (Options.Piece) {
    case TSourcePiece::ChampPiece:
        piece =
            Options.PieceVideNumeroCloture
                ? "    A été initialisé avec le \"Numéro de la Pièce\", si celui-ci était vide il a été pris "
                  "le \"Numéro d'Ordre de la Clôture\""
                : "    A été initialisé avec le \"Numéro de la Pièce\", si celui-ci était vide il a été pris "
                  "le \"Numéro de la Saisie\"";
        break;
    case TSourcePiece::NumeroEcriture:
        piece = "    A été initialisé avec le \"Numéro de la Saisie\"";
        break;
    case TSourcePiece::NumeroCloture:
        piece = "    A été initialisé avec le \"Numéro d'Ordre de la Clôture\"";
        break;
    }
    std::vector<std::string> lignes{
        "********** RAPPORT CONCERNANT LE PARAMETRAGE DE L'EXPORT FEC ***********",
        "",
        "Type de FEC :",
        "    IS-BIC (type1)",
        "Numéro de pièce justificative (« PieceRef »):",
        piece,
        "",
        "Date de comptabilisation de l'écriture (« EcritureDate »):",
        kDateComptabilisation};
    if (!AdresseAide.empty()) {
        lignes.insert(
            lignes.end(),
            {"", "",
             "Les informations concernant le FEC et son implémentation dans ArDeLa sont disponibles à "
             "l'adresse " +
                 AdresseAide,
             "Sur cette page vous trouverez aussi les tableaux de concordance des journaux, devises ..."});
    }
    return lignes;
}

// Needs a table prepared by InitialiseTableFec. The FEC is written first because the test at the
// end reads that file; the test's findings are saved and returned in Test but do not make the call
// fail.
TExportFec::TEnregistrement TExportFec::Enregistre(const std::string& Dossier, const std::string& Siren,
                                                   const std::vector<std::string>& RapportComptes,
                                                   const std::vector<std::string>& MemoEquilibre,
                                                   const std::string& AdresseAide,
                                                   foundation::TDateTime Maintenant) const
{
    const std::string nom = NomFec(Siren);
    const auto d = foundation::DecodeDate(Maintenant);
    const auto t = foundation::DecodeTime(Maintenant);
    char horodatage[32];
    // Gives for example " 2024-03-05 14 07". Hour and minute are parted by a space since Windows
    // refuses a colon in file names. Two saves within the same minute get the same folder, and the
    // second writes over the files of the first.
    std::snprintf(horodatage, sizeof horodatage, " %04d-%02d-%02d %02d %02d", d.Year, d.Month, d.Day, t.Hour,
                  t.Minute);
    TEnregistrement fait;
    // Dossier ends with a slash so that file names can be appended directly; ZippeDossier accepts
    // it in that form.
    fait.Dossier = (std::filesystem::path(Dossier) / (nom + horodatage)).string() + "/";
    std::filesystem::create_directories(fait.Dossier);
    fait.FichierFec = fait.Dossier + nom;
    fait.Lignes = EcritFichierFec(fait.FichierFec);
    // The preliminary report follows the order of the checks: accounts, balance, then the memo of
    // InitialiseTableFec, with two blank lines between the parts.
    std::vector<std::string> preliminaire = RapportComptes;
    preliminaire.insert(preliminaire.end(), {"", ""});
    preliminaire.insert(preliminaire.end(), MemoEquilibre.begin(), MemoEquilibre.end());
    preliminaire.insert(preliminaire.end(), {"", ""});
    preliminaire.insert(preliminaire.end(), memo_.begin(), memo_.end());
    foundation::EcritFichierSur(fait.Dossier + "Rapport préliminaire.txt", Joint(preliminaire));
    foundation::EcritFichierSur(fait.Dossier + "Rapport paramétrage.txt",
                                Joint(RapportParametrage(AdresseAide)));
    fait.Test = TesteFichierFec(structure_, fait.FichierFec);
    foundation::EcritFichierSur(fait.Dossier + "Rapport de test du FEC.txt", Joint(fait.Test));
    return fait;
}

std::string TExportFec::ZippeDossier(const std::string& Dossier)
{
    std::filesystem::path dossier(Dossier);
    // A path ending in a slash has an empty last component. Without this step "out/fec/" would
    // give "out/fec/.zip" inside the folder instead of "out/fec.zip" beside it.
    if (dossier.filename().empty()) {
        dossier = dossier.parent_path();
    }
    const std::string zip = dossier.string() + ".zip";
    foundation::TZipWriter writer(zip);
    // The archive lies next to the folder and not in it, so the walk does not meet the zip being
    // written. Entry names are relative to the folder and use forward slashes, which the zip
    // format expects; empty subfolders are not recorded.
    for (const auto& entree : std::filesystem::recursive_directory_iterator(dossier)) {
        if (entree.is_regular_file()) {
            writer.AddFile(entree.path(), std::filesystem::relative(entree.path(), dossier).generic_string(),
                           6);
        }
    }
    // Closed before the path is returned, so the caller receives a finished archive.
    writer.Close();
    return zip;
}

// Loads the file into a table and tests it without the base, needing only the structure and the
// path. Line tests come first, in file order, then the balance of the entries. Findings are
// returned as text; a missing column raises instead.
std::vector<std::string> TExportFec::TesteFichierFec(const TStructureFec& Structure,
                                                     const std::string& Chemin)
{
    auto table = CreerTableFec(Structure, "Type4");
    ChargeFichierFec(Chemin, *table);
    for (const char* colonne :
         {"JournalCode", "JournalLib", "EcritureNum", "EcritureDate", "CompteNum", "CompteLib", "PieceRef",
          "PieceDate", "EcritureLib", "Debit", "Credit", "ValidDate", "Montantdevise", "Idevise"}) {
        table->FieldIndex(colonne); // raises for a missing column
    }
    struct Test {
        const char* Colonne;
        const char* Message;
    };
    // Columns that must be filled on every line. Each message states the rule, so its presence in
    // the memo means that the line breaks it. Debit, Credit and the two currency columns are
    // absent because they have rules of their own below.
    static constexpr std::array<Test, 10> kRemplis{{
        {"JournalCode", "L'ensemble des valeurs de la colonne 'JournalCode' est rempli."},
        {"JournalLib", "L'ensemble des valeurs de la colonne 'JournalLib' est rempli."},
        {"EcritureNum", "L'ensemble des valeurs de la colonne 'EcritureNum' est rempli."},
        {"EcritureDate", "L'ensemble des valeurs de la colonne 'EcritureDate' est rempli."},
        {"CompteNum", "L'ensemble des valeurs de la colonne 'CompteNum' est rempli."},
        {"CompteLib", "L'ensemble des valeurs de la colonne 'CompteLib' est rempli."},
        {"PieceRef", "L'ensemble des valeurs de la colonne 'PieceRef' est rempli."},
        {"PieceDate", "L'ensemble des valeurs de la colonne 'PieceDate' est rempli."},
        {"EcritureLib", "L'ensemble des valeurs de la colonne 'EcritureLib' est rempli"},
        {"ValidDate", "L'ensemble des valeurs de la colonne 'ValidDate' est rempli."},
    }};
    std::vector<std::string> memo;
    std::string dernier;
    bool premier = true;
    const auto ajoute = [&](int ligne, const std::string& message) {
        const std::string numero = table->CellAt(ligne, table->FieldIndex("EcritureNum")).ToTextOr("");
        if (premier || numero != dernier) {
            memo.emplace_back();
            memo.push_back("EcritureNum = " + numero);
            memo.push_back("      A partir de la ligne dans le fichier = " + std::to_string(ligne + 2));
            memo.push_back("      Numéro piéce de la 1ère ligne = " +
                           table->CellAt(ligne, table->FieldIndex("PieceRef")).ToTextOr(""));
            memo.push_back("      Intitulé = " +
                           table->CellAt(ligne, table->FieldIndex("EcritureLib")).ToTextOr(""));
        }
        premier = false;
        dernier = numero;
        memo.push_back("         " + message);
    };
    const auto cellule = [&](int ligne, const char* colonne) {
        return table->CellAt(ligne, table->FieldIndex(colonne));
    };
    // each entry balances: the sums of its lines, in the file's order of entries
    std::vector<std::pair<std::string, int>> ordre;
    std::map<std::string, std::pair<Money, Money>> sommes;
    for (int ligne = 0; ligne < table->RecordCount(); ++ligne) {
        for (const auto& test : kRemplis) {
            if (Vide(cellule(ligne, test.Colonne))) {
                ajoute(ligne, test.Message);
            }
            // Runs only for a filled account, so an empty one gets the missing-value message
            // alone.
            if (std::string_view(test.Colonne) == "CompteNum" && !Vide(cellule(ligne, "CompteNum"))) {
                const std::string compte = cellule(ligne, "CompteNum").ToText();
                const std::string tete = compte.substr(0, 3);
                int valeur = 0;
                const auto [fin, err] = std::from_chars(tete.data(), tete.data() + tete.size(), valeur);
                // The end pointer matters because from_chars stops at the first non-digit and
                // still succeeds: "40A" parses as 40 but leaves the "A". "40" is refused for its
                // length.
                if (tete.size() < 3 || err != std::errc() || fin != tete.data() + tete.size()) {
                    ajoute(ligne,
                           "Les trois premiers caractères des valeurs de la colonne 'CompteNum' sont au "
                           "format numérique.");
                }
            }
        }
        const Value debit = cellule(ligne, "Debit");
        const Value credit = cellule(ligne, "Credit");
        // One of the two is enough, and a written zero counts as filled.
        if (Vide(debit) && Vide(credit)) {
            ajoute(ligne, "Pour chaque ligne on doit avoir une valeur 'Debit' ou 'Credit' remplie");
        }
        const bool montantDevise = !Vide(cellule(ligne, "Montantdevise"));
        const bool idDevise = !Vide(cellule(ligne, "Idevise"));
        if (montantDevise && !idDevise) {
            ajoute(ligne, "'Montantdevise' comportant un valeur 'IDevise' doit être initialisé");
        }
        if (idDevise && !montantDevise) {
            ajoute(ligne, "'IDevise' comportant un valeur 'Montantdevise' doit être initialisé");
        }
        // The journal is part of the key, so the same number used in two journals makes two
        // entries, each of which must balance.
        const std::string cle =
            cellule(ligne, "JournalCode").ToTextOr("") + "|" + cellule(ligne, "EcritureNum").ToTextOr("");
        // try_emplace leaves an existing sum untouched, so only the first line of an entry is
        // noted in ordre. That list keeps the file's order, which the map would lose by sorting
        // its keys as text, "VT|10" before "VT|9".
        auto [place, nouveau] = sommes.try_emplace(cle, Money(), Money());
        if (nouveau) {
            ordre.emplace_back(cle, ligne);
        }
        place->second.first += debit.ToMoneyOr(Money());
        place->second.second += credit.ToMoneyOr(Money());
    }
    for (const auto& [cle, ligne] : ordre) {
        // Checked once all lines are summed, since the lines of an entry need not be adjacent. The
        // message is attached to the entry's first line.
        if (sommes[cle].first != sommes[cle].second) {
            ajoute(ligne, "L'écriture n'est pas équilibrée (débit " +
                              sommes[cle].first.ToFixed(2, foundation::FrenchFormatSettings()) + ", crédit " +
                              sommes[cle].second.ToFixed(2, foundation::FrenchFormatSettings()) + ")");
        }
    }
    if (memo.empty()) {
        memo.emplace_back("Pas d'erreur trouvée");
    }
    return memo;
}

// Exports closed entries only and overwrites an earlier export of the same name. When numbering
// fails it returns false with neither file written, though the directory has been created; loading
// or writing errors are raised to the caller.
bool TExportFec::AutoSave(session::IBaseComptable& Base, const std::string& Directory,
                          foundation::TProgress* Progress)
{
    std::filesystem::create_directories(Directory);
    TExportFec fec(Base);
    if (!fec.InitialiseTableFec(true, Progress)) {
        return false;
    }
    const std::filesystem::path dossier(Directory);
    fec.EcritFichierFec((dossier / fec.NomFec(Base.Fichiers().InfoConfig().Base_SIREN())).string());
    // The memo goes beside the FEC; it is written only after success, so it ends with the line
    // saying that no error was found.
    foundation::EcritFichierSur((dossier / "Commentaire.txt").string(), Joint(fec.MemoDonnees()));
    return true;
}

} // namespace ardela::exchange
