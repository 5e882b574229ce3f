/*
 * Checks a base and writes the result as an HTML report, which AuditCompletBase sends by mail.
 * RapportAudit runs three analyses in turn: the official chart against the reference chart, the
 * database's quick check, and gaps in the IDs of each table. They share two MyTStringList buffers,
 * a summary that gets a line for each check and a detail that gets only the failures. The buffers
 * are joined at the end, the summary before the detail. The list adds text as it stands, so data
 * from the base must pass through Valeur first.
 */
#include "support/audit/audit_base.h"

#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/format_date_time.h"
#include "foundation/format/date_texts.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/base/base.h"
#include "session/config/info_config.h"
#include "session/reference/records_reference.h"
#include "session/services/envoi_mail_assistance.h"
#include "support/assistance/services_assistance.h"

#include <algorithm>
#include <map>
#include <set>

namespace ardela::support {

namespace {

using foundation::Value;

constexpr const char* kStyleTable = R"(width="100%" cellspacing="2" cellpadding="2" border="1")";
constexpr const char* kIndent = "&nbsp;&nbsp;&nbsp;";
// The leading spaces matter: both verdicts are appended directly to a check's title.
constexpr const char* kOK = "  OK";
constexpr const char* kErreur = "  ***ERREUR***";
constexpr const char* kRepasse =
    "Repassez cet utilitaire \"Assistance - niveau 1 \\ Audit complet de la base : "
    "résultats par mail\"";
// The IDs of a table read a page at a time: the audit never holds a whole table.
constexpr int kPageIDs = 4096;

// The form in which account numbers are compared. Sets, maps and lookups must all use it, or
// numbers differing only in case would be taken for different accounts.
std::string Cle(const std::string& numero)
{
    return foundation::Minuscule(numero);
}

void Etape(MyTStringList& bloc, int numero, const std::string& texte)
{
    bloc.AddBalise(std::string(kIndent) + std::to_string(numero) + ") " + texte + "<br>");
}

void Chemin(MyTStringList& bloc, int numero, const std::string& chemin)
{
    Etape(bloc, numero, "\"" + chemin + "\"");
}

// The charts compared, and the block of each check that failed.
struct TAuditPlan {
    std::vector<data::TSQLPlanComptableOfficiel> Local;
    std::vector<session::TSQLPlanOfficielComplet> Reference;
    // Points into the elements of Reference, which must be complete before this map is filled and
    // must not change afterwards.
    std::map<std::string, const session::TSQLPlanOfficielComplet*> ParNumero;
    std::size_t Racine = 6;

    // Reduces a local account to the number the reference chart should hold. Up to Racine
    // characters the number is returned unchanged, trailing zeros included. A longer one is cut,
    // then loses its trailing zeros: with Racine at 6, "40110025" becomes "401100", then "4011".
    // If the cut part is all zeros, the result is empty.
    std::string RacineDe(const std::string& numero) const
    {
        if (numero.size() <= Racine) {
            return numero;
        }
        std::string racine = numero.substr(0, Racine);
        racine.erase(racine.find_last_not_of('0') + 1);
        return racine;
    }
};

void DebutBloc(MyTStringList& bloc, const char* niveau, const std::string& titre)
{
    bloc.Add(niveau, titre);
    bloc.Add("h5", "Correction");
}

// Must follow DebutBloc and the correction steps, and be closed by FinBloc, which ends the table
// opened here.
void DebutAnalyse(MyTStringList& bloc)
{
    bloc.Add("h5", "Analyse");
    bloc.DebutTable(kStyleTable);
}

void FinBloc(MyTStringList& bloc)
{
    bloc.FinTable();
    bloc.SauteLigne(2);
}

// Lists the reference accounts missing from the local chart. Like the other chart checks, it
// writes its whole block whether or not it finds something, and returns true on an error; TSection
// drops the block when the answer is false.
bool AuditComptesAbsents(const TAuditPlan& plan, MyTStringList& bloc, const std::string& titre)
{
    std::set<std::string> locaux;
    for (const auto& compte : plan.Local) {
        locaux.insert(Cle(compte.Numero));
    }
    DebutBloc(bloc, "h4", titre);
    Chemin(bloc, 1, "Assistance - niveau 1 \\ Force la mise à jour depuis la base de paramétrage");
    Chemin(bloc, 2,
           "Assistance - niveau 1 \\ Efface le plan OFFICIEL des utilisateurs (exercice courant) et le "
           "reconstruit");
    Chemin(bloc, 3, "Ecran \\ Générer les écritures");
    Etape(bloc, 4, kRepasse);
    DebutAnalyse(bloc);
    // The first row after the table is opened is its header: the list puts it in bold by its row
    // count.
    bloc.AddTableau2("Numero", "Libelle locale");
    bool trouve = false;
    for (const auto& compte : plan.Reference) {
        if (!locaux.contains(Cle(compte.Numero))) {
            bloc.AddTableau2(MyTStringList::Valeur(compte.Numero), MyTStringList::Valeur(compte.Intitule));
            trouve = true;
        }
    }
    FinBloc(bloc);
    return trouve;
}

// The reverse comparison works on roots, so accounts that users added under a known account are
// not reported. "40110025" passes as long as the reference holds "4011".
bool AuditRacinesInconnues(const TAuditPlan& plan, MyTStringList& bloc, const std::string& titre)
{
    DebutBloc(bloc, "h4", titre);
    Chemin(bloc, 1,
           "Assistance - niveau 1 \\ Efface du plan OFFICIEL de l'exercice les comptes non présent dans la "
           "plan de "
           "la base de paramétrag");
    Chemin(bloc, 2,
           "Assistance - niveau 1 \\ Efface le plan OFFICIEL des utilisateurs (exercice courant) et le "
           "reconstruit");
    Chemin(bloc, 3, "Ecran \\ Générer les écritures");
    Etape(
        bloc, 4,
        "Utilisez le menu \"Ecran \\ Change dans la table saisie un compte pour un autre\" pour corriger les "
        "écritures");
    Etape(bloc, 5, kRepasse);
    DebutAnalyse(bloc);
    bloc.AddTableau2("Numero", "Libelle locale");
    bool trouve = false;
    for (const auto& compte : plan.Local) {
        if (!plan.ParNumero.contains(Cle(plan.RacineDe(compte.Numero)))) {
            bloc.AddTableau2(MyTStringList::Valeur(compte.Numero), MyTStringList::Valeur(compte.Intitule));
            trouve = true;
        }
    }
    FinBloc(bloc);
    return trouve;
}

bool AuditLibelles(const TAuditPlan& plan, MyTStringList& bloc, const std::string& titre)
{
    DebutBloc(bloc, "h4", titre);
    DebutAnalyse(bloc);
    bloc.AddTableau3("Numero", "Libelle locale", "Libelle référence");
    bool trouve = false;
    for (const auto& compte : plan.Local) {
        // Longer numbers are the personalised accounts, whose titles have no counterpart in the
        // reference.
        if (compte.Numero.size() > plan.Racine) {
            continue;
        }
        const auto reference = plan.ParNumero.find(Cle(compte.Numero));
        // An account missing from the reference is not reported here; the check of the roots
        // covers that case. Titles differing only in case are taken as equal.
        if (reference != plan.ParNumero.end() &&
            foundation::Minuscule(reference->second->Intitule) != foundation::Minuscule(compte.Intitule)) {
            bloc.AddTableau3(MyTStringList::Valeur(compte.Numero), MyTStringList::Valeur(compte.Intitule),
                             MyTStringList::Valeur(reference->second->Intitule));
            trouve = true;
        }
    }
    FinBloc(bloc);
    return trouve;
}

// Compares the CompteTerminal flag with what the numbers show. A terminal account must have no
// other number starting with its own, and a non-terminal account must have at least one.
bool AuditCompteTerminal(const TAuditPlan& plan, MyTStringList& bloc, const std::string& titre)
{
    DebutBloc(bloc, "h3", titre);
    Chemin(bloc, 1,
           "Assistance - niveau 1 \\ Corrige dans le plan OFFICIEL les problémes liés à \"CompteTerminal\" "
           "(exercice courant)");
    Etape(bloc, 2, kRepasse);
    DebutAnalyse(bloc);
    bloc.AddTableau3("Numero", "Libelle locale", "Erreur");
    // the accounts whose number starts with the account's own, found in the sorted numbers
    std::vector<std::pair<std::string, std::string>> numeros;
    for (const auto& compte : plan.Local) {
        numeros.emplace_back(Cle(compte.Numero), compte.Numero);
    }
    std::sort(numeros.begin(), numeros.end());
    bool trouve = false;
    for (const auto& compte : plan.Local) {
        const std::string cle = Cle(compte.Numero);
        std::string liste;
        std::size_t nombre = 0;
        // In sorted order, the numbers sharing a prefix are next to each other, and the empty
        // second member places the search before every pair with that key. The account finds
        // itself, so 1 means no sub-account. With "401", "4011" and "4012" the count for "401" is
        // 3, an error if it is flagged terminal. Two rows with the same number also count as 2.
        for (auto it = std::lower_bound(numeros.begin(), numeros.end(), std::make_pair(cle, std::string()));
             it != numeros.end() && it->first.starts_with(cle); ++it) {
            ++nombre;
            liste += (liste.empty() ? "" : " ") + it->second;
        }
        std::string erreur;
        if (compte.CompteTerminal && nombre > 1) {
            erreur = "Ce compte est terminal mais a des sous comptes " + liste;
        } else if (!compte.CompteTerminal && nombre == 1) {
            erreur = "Ce compte n'est pas terminal mais n'a pas de sous comptes ";
        }
        if (!erreur.empty()) {
            bloc.AddTableau3(MyTStringList::Valeur(compte.Numero), MyTStringList::Valeur(compte.Intitule),
                             MyTStringList::Valeur(erreur));
            trouve = true;
        }
    }
    FinBloc(bloc);
    return trouve;
}

// A section: its header to the summary at once, a line per check, and in the detail the header
// with the blocks of the checks that failed, only when one did.
class TSection {
public:
    // Holds references to both lists, which must outlive the section.
    TSection(MyTStringList& resume, MyTStringList& detail) : resume_(resume), detail_(detail) {}

    MyTStringList& Entete() { return entete_; }
    // Runs the test at once on a fresh block. `test` returns true for an error, not for success.
    void Check(const std::string& titre, const std::function<bool(MyTStringList&)>& test)
    {
        MyTStringList bloc;
        const bool erreur = test(bloc);
        resume_.AddLigneResume(titre + (erreur ? kErreur : kOK));
        if (erreur) {
            blocs_.Append(bloc);
        }
    }
    // To be called once, after the last check: without it the failures would appear in the summary
    // but not in the detail, and a second call would write them twice.
    void Termine()
    {
        if (!blocs_.Empty()) {
            detail_.Append(entete_);
            detail_.Append(blocs_);
        }
    }

private:
    MyTStringList& resume_;
    MyTStringList& detail_;
    MyTStringList entete_;
    MyTStringList blocs_;
};

void AuditPlanComptable(const TSourceAudit& source, MyTStringList& resume, MyTStringList& detail)
{
    const std::string condSource = "(Exercice=" + std::to_string(source.Exercice) + ")";
    const std::string condReference = "(IdTypeBase=" + std::to_string(source.TypeBase) + ")";
    TSection section(resume, detail);
    // The same heading goes to the summary at once and to the section's own header, which reaches
    // the detail only if a check fails.
    for (MyTStringList* liste : {&resume, &section.Entete()}) {
        liste->Add("h3", "Analyse du plan comptable");
        liste->Add(std::string(kIndent) + "<b>Plan source : </b>Plan officiel de la base étudiée " +
                   condSource);
        liste->Add(std::string(kIndent) +
                   "<b>Plan référence : </b>PlanOfficielComplet de la base de parametrage "
                   "du serveur " +
                   condReference);
        liste->SauteLigne(1);
    }
    TAuditPlan plan;
    // Must be set before the checks run, since both the root calculation and the limit for
    // personalised accounts depend on it.
    plan.Racine = source.TypeBase == 20 ? 7 : 6;
    plan.Local = source.Base.RetrieveRows<data::TSQLPlanComptableOfficiel>("(Exercice=?) ORDER BY Ordre",
                                                                           {Value(source.Exercice)});
    plan.Reference = source.Reference.RetrieveRows<session::TSQLPlanOfficielComplet>(
        "(IdTypeBase=?) ORDER BY Ordre", {Value(source.TypeBase)});
    for (const auto& compte : plan.Reference) {
        // A number already present is not overwritten, so among duplicates the first in Ordre is
        // the one compared.
        plan.ParNumero.emplace(Cle(compte.Numero), &compte);
    }
    // Gives the chart checks one signature and passes the same title to the summary line and to
    // the block. Capturing by reference is enough because Check calls the test before returning.
    const auto check = [&](const std::string& titre,
                           bool (*test)(const TAuditPlan&, MyTStringList&, const std::string&)) {
        section.Check(titre, [&](MyTStringList& bloc) { return test(plan, bloc, titre); });
    };
    check("Liste des comptes présents dans la réference et pas dans le locale", AuditComptesAbsents);
    check("Liste des racines de compte présents dans le local et pas dans la référence",
          AuditRacinesInconnues);
    check("Liste des libelles du local non cohérent avec la référence (hors comptes personnalisés)",
          AuditLibelles);
    check("Liste des problémes liés à \"CompteTerminal\"", AuditCompteTerminal);
    section.Termine();
}

void AuditBaseDeDonnees(const TSourceAudit& source, MyTStringList& resume, MyTStringList& detail)
{
    TSection section(resume, detail);
    for (MyTStringList* liste : {&resume, &section.Entete()}) {
        liste->Add("h3", "Analyse de la base de données");
        liste->SauteLigne(1);
    }
    section.Check("PRAGMA quick_check", [&](MyTStringList& bloc) {
        std::vector<std::string> lignes;
        std::string echec;
        try {
            lignes = source.QuickCheck();
        } catch (const std::exception& e) {
            // a check that could not run proves nothing: it is a failure, with its reason
            echec = std::string("ERREUR à l'éxecution ") + e.what();
        }
        // Success is exactly one line reading "ok", in either case. An empty answer, several lines
        // or an exception all count as failure.
        const bool ok = echec.empty() && lignes.size() == 1 && foundation::Minuscule(lignes.front()) == "ok";
        if (ok) {
            return false;
        }
        bloc.Add("h3", "PRAGMA quick_check");
        bloc.Add("h5", "Correction");
        bloc.Add("h5", "Analyse");
        if (!echec.empty()) {
            bloc.Add(MyTStringList::Valeur(echec));
        }
        for (const auto& ligne : lignes) {
            bloc.Add(MyTStringList::Valeur(ligne));
        }
        return true;
    });
    section.Termine();
}

// Whether the IDs of the table jump further than Delta, read in their order a page at a time.
bool AuditSautsIDTable(data::TSQLRest& base, const std::string& table, std::int64_t Delta,
                       MyTStringList& bloc)
{
    bloc.Add("h5", "Analyse " + MyTStringList::Valeur(table));
    bool saut = false;
    try {
        std::int64_t lus = 0;
        std::int64_t last = 0;
        // Starting from the lowest value lets negative IDs be read too.
        std::int64_t apres = std::numeric_limits<std::int64_t>::min();
        MyTStringList sauts;
        for (;;) {
            // Each page resumes after the last ID read rather than at an offset, so a row is not
            // read twice. A page with no rows ends the loop.
            const auto ids = base.OneFieldValues("SELECT ID FROM " + table + " WHERE ID>" +
                                                 data::SqlPlaceholders::InlineInteger(apres) +
                                                 " ORDER BY ID LIMIT " + std::to_string(kPageIDs));
            if (!ids || ids->empty()) {
                break;
            }
            for (const auto& valeur : *ids) {
                const std::int64_t id = valeur.ToInt64Or(0);
                // The first ID becomes its own predecessor, so a table that starts at a high
                // number is not reported for that.
                if (lus == 0) {
                    last = id;
                }
                // With a Delta of 1000, the IDs 1, 2 and 5000 give one jump, because 5000 is
                // greater than 1002; it is reported with LastID 2 and rank 2. `last` is kept
                // between pages, so a jump across a page boundary is found as well.
                if (id > last + Delta) {
                    saut = true;
                    sauts.Add("Saut de important à l'ID " + std::to_string(id) +
                              " (LastID=" + std::to_string(last) + ") Rang = " + std::to_string(lus));
                }
                last = id;
                apres = id;
                ++lus;
            }
        }
        // The two counts are written for the reader to compare; a difference between them does not
        // change the returned value.
        const auto compte = base.OneFieldValue("SELECT COUNT(ID) FROM " + table);
        bloc.Add("   Nombre de ligne dans le table lu (FillTable.rowCount) : " + std::to_string(lus));
        bloc.Add("   Nombre de ligne dans la base (SELECT COUNT(ID)) : " +
                 std::to_string(compte ? compte->ToInt64Or(0) : 0));
        bloc.SauteLigne(1);
        // The jumps are held back until here so that they come after the counts.
        bloc.Append(sauts);
    } catch (const std::exception& e) {
        // A table that cannot be read is reported like one with a jump, with its reason, and the
        // audit goes on to the next table.
        saut = true;
        bloc.Add(MyTStringList::Valeur(std::string("ERREUR à l'éxecution ") + e.what()));
    }
    return saut;
}

// Tests every table of the base's model but gives the summary one line for all of them. That is
// why it does not use TSection, which writes one line per check.
void AuditSautsID(const TSourceAudit& source, std::int64_t Delta, MyTStringList& resume,
                  MyTStringList& detail, foundation::TProgress* progress)
{
    resume.Add("h3", "Analyse des saut d'ID potentiellement suspect");
    MyTStringList section;
    section.Add("h3", "Analyse des saut d'ID potentiellement suspect");
    section.SauteLigne(1);
    section.Add("h4", "Correction");
    section.Add(std::string(kIndent) + " a ce stade pas de correction miracle voir avec les dev !!!");
    section.Add("h4", "Analyse");
    std::string noms;
    const auto& model = source.Base.Model();
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const std::string table = model.Props(t).SQLTableName();
        MyTStringList bloc;
        if (AuditSautsIDTable(source.Base, table, Delta, bloc)) {
            section.Append(bloc);
            // Also serves as the failure flag: it stays empty only when no table was reported.
            noms += " " + table;
        }
        if (progress != nullptr) {
            // Advances after the table has been read: with 40 tables, the first one gives 1 of 40
            // and the last 40 of 40.
            progress->SetValues(static_cast<std::uint32_t>(t + 1),
                                static_cast<std::uint32_t>(model.TablesCount()), table);
        }
    }
    const std::string titre = "Analyse des sauts d'ID suspect (Delta = " + std::to_string(Delta) +
                              ") -> en général du à une table corrompue";
    if (noms.empty()) {
        resume.AddLigneResume(titre + kOK);
    } else {
        resume.AddLigneResume(titre + kErreur + MyTStringList::Valeur(noms));
        detail.Append(section);
    }
}

} // namespace

// Ends the line with a break tag and does not escape its text, so the caller may pass markup but
// must escape values.
void MyTStringList::Add(const std::string& S)
{
    lignes_.push_back(S + "<br>");
}

void MyTStringList::Add(const std::string& Balise, const std::string& S)
{
    lignes_.push_back("<" + Balise + ">" + S + "</" + Balise + ">");
}

void MyTStringList::AddBalise(const std::string& S)
{
    lignes_.push_back(S);
}

void MyTStringList::AddLigneResume(const std::string& S)
{
    lignes_.push_back(std::string(kIndent) + "<b>" + S + "</b><br>");
}

void MyTStringList::DebutTable(const std::string& Style)
{
    lignes_.push_back("<table " + Style + ">");
    // Starting again at zero makes the next row this table's header. Without it, a second table in
    // the same list would have no bold header.
    fNbLigneTableau = 0;
}

void MyTStringList::AddTableau2(const std::string& V1, const std::string& V2)
{
    lignes_.emplace_back("<tr>");
    AddCellule(V1);
    AddCellule(V2);
    lignes_.emplace_back("</tr>");
    ++fNbLigneTableau;
}

void MyTStringList::AddTableau3(const std::string& V1, const std::string& V2, const std::string& V3)
{
    lignes_.emplace_back("<tr>");
    AddCellule(V1);
    AddCellule(V2);
    AddCellule(V3);
    lignes_.emplace_back("</tr>");
    ++fNbLigneTableau;
}

void MyTStringList::AddCellule(const std::string& V)
{
    // The count is raised only after a row's last cell, so every cell of the first row sees zero
    // and is put in bold.
    lignes_.push_back(fNbLigneTableau == 0 ? "<td><b>" + V + "</b></td>" : "<td>" + V + "</td>");
}

void MyTStringList::FinTable()
{
    lignes_.emplace_back("</table>");
}

// Adds empty strings, which become blank lines in the text of the report and carry no break tag.
// Zero or a negative N adds nothing.
void MyTStringList::SauteLigne(int N)
{
    for (int i = 0; i < N; ++i) {
        lignes_.emplace_back();
    }
}

// Copies the lines only, not the row count of `autre`, so a table should be finished in the list
// where it was opened. `autre` must be a different list, as a container cannot insert a range of
// its own elements.
void MyTStringList::Append(const MyTStringList& autre)
{
    lignes_.insert(lignes_.end(), autre.lignes_.begin(), autre.lignes_.end());
}

void MyTStringList::Clear()
{
    lignes_.clear();
    fNbLigneTableau = 0;
}

std::string MyTStringList::Texte() const
{
    std::string texte;
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        // The separator goes before each line except the first, so the text does not end with a
        // line break.
        texte += (i == 0 ? "" : "\r\n") + lignes_[i];
    }
    return texte;
}

// Escapes a value for use in the report's HTML: "A & B" becomes "A &amp; B". Each character is
// handled once, but a second call on the result would escape the ampersands again, so a value must
// go through here exactly once.
std::string MyTStringList::Valeur(const std::string& texte)
{
    std::string html;
    for (const char c : texte) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += c;
        }
    }
    return html;
}

// Builds the whole report in memory and returns it without sending anything. `progress` may be
// null. An exception from the chart analysis leaves this function, whereas failures of the quick
// check or of reading a table become part of the report.
std::string RapportAudit(const TSourceAudit& source, foundation::TProgress* progress)
{
    MyTStringList entete;
    MyTStringList resume;
    MyTStringList detail;
    entete.Add("h1", "ANALYSE DE LA BASE \"" + MyTStringList::Valeur(source.NomBase) + "\"");
    entete.Add("EN DATE DU " + foundation::FormatDateTime("DDD DD MMM YYYY hh:mm", source.Maintenant,
                                                          foundation::FrenchFormatSettings()));
    entete.SauteLigne(1);
    entete.Add(std::string(kIndent) + "Base de type : " + MyTStringList::Valeur(source.NomTypeBase) + " (" +
               std::to_string(source.TypeBase) + ")");
    entete.Add(std::string(kIndent) +
               "Tranche tarifaire : " + MyTStringList::Valeur(source.TrancheTarifaire));
    // The headings are added before the analyses, which append to both lists as they run.
    detail.Add("h2", "Détail de l'analyse");
    resume.Add("h2", "Résumé de l'analyse");
    const auto etape = [progress](const char* titre) {
        if (progress != nullptr) {
            progress->SetMsg(titre);
        }
    };
    etape("Travail sur le plan comptable officiel");
    AuditPlanComptable(source, resume, detail);
    etape("Travail sur la base de donnée");
    AuditBaseDeDonnees(source, resume, detail);
    etape("AnalyseID");
    AuditSautsID(source, kDeltaSautID, resume, detail, progress);
    MyTStringList rapport;
    rapport.Append(entete);
    rapport.Append(resume);
    rapport.Append(detail);
    return rapport.Texte();
}

void AuditCompletBase(session::TBase& base, session::IEnvoiMailAssistance& envoi,
                      foundation::TProgress* progress)
{
    auto& config = base.InfoConfig();
    // The values are given by position, so their order must follow the declaration of
    // TSourceAudit. The quick check is passed as a function and reaches the server only when the
    // database analysis calls it, where its errors are caught.
    const TSourceAudit source{base.RestClient(),    base.RestBaseParametrage(),
                              base.NomBase(),       config.Base_NomTypeBase(),
                              base.TypeBaseNum(),   base.TrancheTarifaire(),
                              base.AnneeExercice(), [&base] { return QuickCheckAssistance(base.Services()); },
                              base.Maintenant()};
    const std::string rapport = RapportAudit(source, progress);
    // Reached only with a complete report, and the message below is shown only once this call has
    // returned. An exception from either step goes to the caller.
    envoi.EnvoiMailDepuisAssistance("ANALYSE DE LA BASE " + base.NomBase(), rapport, base.NomUtilisateur(),
                                    true);
    foundation::Interaction().MessageDialog(
        {"Le mail est parti", foundation::DialogType::Information, foundation::kButtonsOk});
}

} // namespace ardela::support
