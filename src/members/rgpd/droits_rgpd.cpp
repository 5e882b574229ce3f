/*
 * Builds the access page and the portability JSON of a person or a family, and carries out the
 * forgetting of either. Both exports take the same path: the subject's rows are gathered in a
 * fixed order, then each one is turned into text and recorded in the audit trail inside a
 * transaction, and the lines are returned without any file being written here. Forgetting changes
 * the caller's record in place, saves it, then cleans the mailings and the trail, again in one
 * transaction. The checks that forgetting is possible are separate functions which the forgetting
 * does not call, so a caller has to ask them first. The context passed to each call carries the
 * base, the signer, the user and the clock; nothing is kept between calls.
 */
#include "members/rgpd/droits_rgpd.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_model.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"
#include "foundation/text/trim.h"
#include "members/fiches/table_personne.h"
#include "session/config/info_fichier_signe.h"
#include "session/reference/table_format.h"

#include <array>
#include <memory>
#include <string_view>

namespace ardela::members {

using foundation::PropertyType;
using foundation::TDateTime;
using foundation::Value;

namespace {

// These three texts are the descriptions given to the audit trail with each event; the files
// themselves word their titles separately.
constexpr const char* kDescriptionAcces = "RGPD : Droit d'accés aux données";
constexpr const char* kDescriptionPortabilite = "RGPD : Droit à la portabilité";
constexpr const char* kDescriptionOubli = "RGPD : Droit à l'oubli";

using TLignes = std::vector<std::unique_ptr<data::TSQLRecord>>;

std::string Html(const std::string& texte)
{
    return data::EscapeHtml(texte, false);
}

// In the pattern mm is the month and nn the minutes, so the 5th of March 2024 at 14:07 reads "05
// 03 2024 : 14:07".
std::string Horodatage(TDateTime moment)
{
    return foundation::FormatDateTime("dd mm yyyy : hh:nn", moment, foundation::CurrentFormatSettings());
}

// The rows of the table whose column names one of the IDs, in the base's order; none when the
// table does not hold that column.
void AjouteLignes(data::TSQLRest& rest, const foundation::ClassDescriptor& table, const char* colonne,
                  const std::vector<TID>& ids, TLignes& lignes)
{
    // Without IDs the condition would be an empty "in ()", and an unknown column would make the
    // query fail, so both cases add nothing. The column name goes into the SQL as it is and must
    // therefore be a literal of this code; the IDs are bound as parameters.
    if (ids.empty() || data::TSQLRecordProperties::Of(table).Find(colonne) == nullptr) {
        return;
    }
    std::string where = std::string(colonne) + " in (";
    std::vector<Value> valeurs;
    // The separator depends on valeurs being still empty at the first turn, so the text is
    // extended before the value is added. For the IDs 4 and 9 and the column Adherent the
    // condition becomes "Adherent in (?,?) ORDER BY ID" once closed below.
    for (const TID id : ids) {
        where += valeurs.empty() ? "?" : ",?";
        valeurs.emplace_back(id);
    }
    for (auto& ligne : rest.RetrieveList(table, where + ") ORDER BY ID", valeurs)) {
        lignes.push_back(std::move(ligne));
    }
}

// What the persons of the list hold: their entries, donation lines and receipt syntheses.
void AjouteLignesDesPersonnes(data::TSQLRest& rest, const std::vector<TID>& personnes, TLignes& lignes)
{
    // Rows are grouped by table and not by person: with two persons, the entries of both come
    // before the first donation line of either.
    AjouteLignes(rest, data::TSQLSaisie::StaticClass(), "Adherent", personnes, lignes);
    AjouteLignes(rest, data::TSQLHistoriqueDon::StaticClass(), "Adherent", personnes, lignes);
    AjouteLignes(rest, data::TSQLHistoriqueDonSynthese::StaticClass(), "Personne", personnes, lignes);
}

// Throws when the row does not exist, so a caller that gets a result always has a filled record.
// This is what lets the gathering functions below promise that the subject is in the list.
template <class T>
std::unique_ptr<T> Lit(data::TSQLRest& rest, TID id)
{
    auto row = std::make_unique<T>();
    if (!rest.Retrieve(id, *row)) {
        throw foundation::Error("L'enregistrement " + std::to_string(id) + " de la table " +
                                row->SQLTableName() + " n'existe pas");
    }
    return row;
}

// The subject's rows in the order of the files; the family of a person first when asked.
TLignes LignesPersonne(data::TSQLRest& rest, TID id, bool avecFamille)
{
    TLignes lignes;
    auto personne = Lit<data::TSQLPersonne>(rest, id);
    // A family that cannot be read is left out silently, whereas a missing person has already
    // thrown above. The list may thus start with the person even when the family was asked for,
    // and a caller has to test the type of the first row.
    if (avecFamille && personne->Famille.value > 0) {
        auto famille = std::make_unique<data::TSQLFamille>();
        if (rest.Retrieve(personne->Famille.value, *famille)) {
            lignes.push_back(std::move(famille));
        }
    }
    // The record is moved into the list and personne is null from here on, which is why the next
    // call uses the id parameter.
    lignes.push_back(std::move(personne));
    AjouteLignesDesPersonnes(rest, {id}, lignes);
    return lignes;
}

// The family's own receipt syntheses come last; the portability file holds them only when the
// family has persons.
TLignes LignesFamille(data::TSQLRest& rest, TID id, bool synthesesSansPersonne)
{
    TLignes lignes;
    // The family is always the first row; the access export relies on that position when it casts
    // the first row to read the title.
    lignes.push_back(Lit<data::TSQLFamille>(rest, id));
    std::vector<TID> personnes;
    for (auto& personne :
         rest.RetrieveList(data::TSQLPersonne::StaticClass(), "Famille=? ORDER BY ID", {id})) {
        // The ID has to be copied before the record is moved away on the next line.
        personnes.push_back(personne->ID);
        lignes.push_back(std::move(personne));
    }
    AjouteLignesDesPersonnes(rest, personnes, lignes);
    // For a family without persons the access file passes true and still looks for the family's
    // syntheses, while the portability file passes false and ends with the family row alone.
    if (synthesesSansPersonne || !personnes.empty()) {
        AjouteLignes(rest, data::TSQLHistoriqueDonSynthese::StaticClass(), "Famille", {id}, lignes);
    }
    return lignes;
}

// The exchange object of a row; persons and families carry their later receipt years too.
std::string Echange(data::TSQLRest& rest, data::TSQLRecord& row)
{
    // Persons and families are tested before the general form so that they go through their own
    // tables' JSON. They are passed on by ID, so the base is given as well as the row.
    if (dynamic_cast<data::TSQLPersonne*>(&row) != nullptr) {
        return TTablePersonne::GetTzJson(rest, row.ID);
    }
    if (dynamic_cast<data::TSQLFamille*>(&row) != nullptr) {
        return TTableFamille::GetTzJson(rest, row.ID);
    }
    // A row of a type without an exchange form throws. Called from the portability export, this
    // leaves before the Commit and no lines are returned.
    auto* record = dynamic_cast<data::TSQLArDeLaRecord*>(&row);
    if (record == nullptr) {
        throw foundation::Error("La table " + row.SQLTableName() + " n'a pas de forme d'échange");
    }
    return data::ExchangeObject(*record);
}

data::TPisteAudit Piste(const TContexteRGPD& contexte)
{
    return {contexte.SQLRest, contexte.Signer, contexte.aUtilisateur, contexte.aExercice};
}

// Assembles one JSON object from separate lines: "{", the file header, ",", the opening of the
// array, the row objects with a "," line between them, then "]}". The header has to be object
// members without braces of its own, since the brace and the comma around it are written here.
// With two rows the array part is object, ",", object. The row given as nonEnregistree is written
// like the others but leaves no export event.
std::vector<std::string> Portabilite(const TContexteRGPD& contexte, const std::string& nomFichier,
                                     session::TTypeFichier type, TLignes lignes,
                                     const data::TSQLRecord* nonEnregistree)
{
    std::vector<std::string> sortie{"{"};
    sortie.push_back(session::Info_FichierSigneAndCo(
        contexte.SQLRest, contexte.Signer, contexte.SQLRestBaseParamServeur, contexte.aSecteur,
        contexte.aExercice, contexte.aUtilisateur, contexte.aSUIDUtilisateur, nomFichier, type));
    sortie.insert(sortie.end(), {",", "\"Tableau\":["});
    auto piste = Piste(contexte);
    // The export events of all the rows stand or fall together: if one row cannot be converted,
    // the Commit is not reached.
    data::TScopedTransaction transaction(contexte.SQLRest);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (i > 0) {
            sortie.emplace_back(",");
        }
        sortie.push_back(Echange(contexte.SQLRest, *lignes[i]));
        // The comparison is on the address of the record, not on its content. A null
        // nonEnregistree matches no row, so every row is then recorded.
        if (lignes[i].get() != nonEnregistree) {
            piste.RecordExport(*lignes[i], kDescriptionPortabilite);
        }
    }
    transaction.Commit();
    sortie.emplace_back("]}");
    return sortie;
}

// The title is escaped here, so callers pass it as stored. Unlike the portability export, every
// row of the list is recorded, without exception.
std::vector<std::string> Acces(const TContexteRGPD& contexte, const std::string& nomFichier,
                               const std::string& titre, const TLignes& lignes)
{
    std::vector<std::string> sortie{"<h1><center> Extraction des informations personnelles de " +
                                        Html(titre) + "</center></h1>",
                                    "<center>dans le cadre du RGPD : Droit d'accés</center>", "<p>"};
    // The header function receives the list of lines itself, so it must be called after the title
    // lines and before the record blocks to fall between them.
    session::Info_FichierSigneAndCo_HTML(contexte.SQLRest, contexte.Signer, contexte.SQLRestBaseParamServeur,
                                         sortie, contexte.aSecteur, contexte.aExercice, contexte.aUtilisateur,
                                         contexte.aSUIDUtilisateur, nomFichier,
                                         session::TTypeFichier::tf_RGPD_DACCES);
    auto piste = Piste(contexte);
    data::TScopedTransaction transaction(contexte.SQLRest);
    for (const auto& ligne : lignes) {
        sortie.push_back(HtmlDroitAccesEnregistrement(contexte, *ligne));
        piste.RecordExport(*ligne, kDescriptionAcces);
    }
    transaction.Commit();
    return sortie;
}

// Blank parts are skipped, but the parts kept are not trimmed and each is followed by a space. A
// title "Mme", an empty first name and the name "X" give "Mme X " with its trailing space.
std::string NomComplet(const data::TSQLPersonne& personne)
{
    std::string nom;
    for (const std::string* partie : {&personne.Titre, &personne.Prenom, &personne.Nom}) {
        if (!foundation::Trim(*partie).empty()) {
            nom += *partie + " ";
        }
    }
    return nom;
}

// The ORM's name of a kind of column that the access file does not show.
const char* TypeNonGere(PropertyType type)
{
    // A null result means the column can be shown; the page builder uses it as the test that sends
    // the column to Contenu.
    switch (type) {
    case PropertyType::Blob:
        return "sftBlob";
    case PropertyType::Object:
    case PropertyType::StringList:
        return "sftObject";
    case PropertyType::Collection:
        return "sftMany";
    case PropertyType::RecordVersion:
        return "sftRecordVersion";
    default:
        return nullptr;
    }
}

// Called only for the kinds TypeNonGere lets through. Numbers, dates and the other kinds without a
// case of their own take the plain text form of the value.
std::string Contenu(const data::TSQLColumn& colonne, const data::TSQLRecord& row)
{
    const Value valeur = colonne.Property().GetValue(row);
    switch (colonne.Type()) {
    case PropertyType::Text:
    case PropertyType::NullableText:
    case PropertyType::Set:
        // Escaping comes first, otherwise the <p> marks put in place of the carriage returns would
        // be escaped too and appear as text. A line feed that follows a carriage return is left
        // where it is.
        return foundation::ReplaceAll(Html(valeur.ToText()), "\r", "<p>");
    case PropertyType::Boolean:
        return valeur.ToBoolean() ? "Oui" : "Non";
    case PropertyType::Currency:
        return Html(foundation::FormatCurr("### ### ###0.00 €", valeur.ToMoney(),
                                           foundation::CurrentFormatSettings()));
    default:
        return Html(valeur.ToText());
    }
}

// The label or explanation of the column in the reference base; "nc" without one.
std::string Libelle(const TContexteRGPD& contexte, const std::string& table, const std::string& colonne,
                    bool commentaire)
{
    // The text returned is ready for the page: a label found is escaped here, so callers insert
    // the result without escaping it again. An empty label counts as none.
    if (contexte.SQLRestBaseParamServeur == nullptr) {
        return "nc";
    }
    auto& bp = *contexte.SQLRestBaseParamServeur;
    const std::string texte = commentaire ? session::GetCommentaire(bp, table, colonne, contexte.TypeBase)
                                          : session::GetDisplayLabel(bp, table, colonne, contexte.TypeBase);
    return texte.empty() ? std::string("nc") : Html(texte);
}

// This text replaces the whole memo of the record, so whatever the user had noted there goes with
// the rest of the data.
std::string Memo(const std::string& sujet, const std::string& utilisateur, TDateTime maintenant)
{
    return "Cette " + sujet + " à fait l'objet d'une demande de droit à l'oubli\r\nRéalisée par " +
           utilisateur + " le " + Horodatage(maintenant);
}

// The image of the row before it was forgotten as the trail keeps it: only what forgetting keeps,
// with the flags it changes as they were.
template <class T>
T ImageAvant(const T& avant, TDateTime maintenant)
{
    // Works on a copy, anonymised with the same moment as the row itself so that the two images
    // can be compared. The modification date and the archive flag are then put back: for a row
    // that was not archived, the image says false and the row after forgetting says true, so the
    // trail still shows that change.
    T image = avant;
    image.Anonymise(maintenant);
    image.Datemodification = avant.Datemodification;
    image.Archive = avant.Archive;
    return image;
}

// The copies of the subject in the recipient lists of the mailings.
void OublieContacts(data::TSQLRest& rest, const char* colonne, TID id)
{
    // The recipient rows stay in place and only their three identifying columns are emptied;
    // naming these columns in the update leaves the others alone. It must run inside the caller's
    // transaction, as it opens none.
    for (auto& contact :
         rest.RetrieveRows<data::TSQLMailingcontact>(std::string(colonne) + "=?", {Value(id)})) {
        contact.Libelle.clear();
        contact.Adresse.clear();
        contact.Courriel.clear();
        rest.Update(contact, {"Libelle", "Adresse", "Courriel"});
    }
}

// The trail's events about the row keep no value of it, none is consultable, and the forgetting
// itself is recorded without the values it took out.
template <class T>
void OublieDansPiste(data::TSQLRest& rest, data::TPisteAudit& piste, const T& avant, const T& apres,
                     TDateTime maintenant)
{
    // The order matters. The values held by earlier events are removed first, then the forgetting
    // is recorded from an image already stripped, and the UPDATE comes last so that it also covers
    // the event just added. The identifier is the table name, a dot and the ID, for instance the
    // table name followed by ".12".
    const std::string identifiant = apres.SQLTableName() + "." + std::to_string(apres.ID);
    piste.OublieDonnees(identifiant);
    piste.RecordChange(data::TPisteAuditRecordState::rsOubli, ImageAvant(avant, maintenant), apres,
                       kDescriptionOubli);
    rest.Execute(
        "UPDATE " + data::TSQLRecord::SQLTableNameOf(data::TSQLPisteAudit::StaticClass()) +
        " SET IsDataConsultable=0 WHERE Identifiant=" + data::SqlPlaceholders::InlineText(identifiant));
}

// The row anonymised, named after its ID, archived, locked and signed again; its copies in the
// mailings' recipient lists emptied.
template <class T>
void Anonymise(const TContexteRGPD& contexte, T& row, std::string T::*nom, const char* sujet,
               const char* colonneContact, TDateTime maintenant)
{
    // The general anonymisation goes first so that it cannot undo the name, the memo and the flags
    // set after it. The column to rename is passed as a member pointer because a person uses Nom
    // and a family Intitule. For the ID 12 the new name is "RGPD : Droit à l'oubli #12".
    row.Anonymise(maintenant);
    row.*nom = "RGPD : Droit à l'oubli #" + std::to_string(row.ID);
    row.Memo = Memo(sujet, contexte.aUtilisateur, maintenant);
    row.Archive = true;
    row.DroitOubli = true;
    // Signing and saving follow the last change to the row; a field set after this line would be
    // neither signed nor stored.
    row.SigneEtSauve(contexte.SQLRest, contexte.Signer, true);
    OublieContacts(contexte.SQLRest, colonneContact, row.ID);
}

// Expects the caller to have opened the transaction. A person already forgotten is left untouched,
// which the family loop relies on: its persons may have been forgotten one by one before, and a
// second pass would overwrite the date and user in the memo.
void OubliePersonne(const TContexteRGPD& contexte, data::TPisteAudit& piste, data::TSQLPersonne& personne)
{
    if (personne.DroitOubli) {
        return;
    }
    auto& rest = contexte.SQLRest;
    // The clock is read once, so the row, its memo and the image kept in the trail all bear the
    // same moment.
    const TDateTime maintenant = contexte.Maintenant();
    // The copy has to be taken before the next call, which changes the record in place.
    const data::TSQLPersonne avant = personne;
    Anonymise(contexte, personne, &data::TSQLPersonne::Nom, "personne", "NumeroPersonne", maintenant);
    OublieDansPiste(rest, piste, avant, personne, maintenant);
}

bool PersonnePeutEtreOubliee(data::TSQLRest& rest, TID id)
{
    // A draft entry or ledger line naming the person is not yet carried into a tax receipt,
    // which needs the person's identity.
    const std::array<const foundation::ClassDescriptor*, 2> tables{&data::TSQLSaisie::StaticClass(),
                                                                   &data::TSQLEcriture::StaticClass()};
    // The status is bound as a number, hence the conversion from the enumeration.
    const Value brouillard(static_cast<std::int64_t>(foundation::TStatusSaisie::statusBrouillard));
    for (const auto* table : tables) {
        // Only the existence of a row counts, so no more than the ID is asked for, and the first
        // table with a match settles the answer.
        if (!rest.RetrieveList(*table, "(Adherent=?) and (Status=?)", {Value(id), brouillard}, "ID")
                 .empty()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string HtmlDroitAccesEnregistrement(const TContexteRGPD& Contexte, const data::TSQLRecord& Row)
{
    // These technical columns are left out of the page; the names are compared without regard to
    // case.
    static constexpr std::array<std::string_view, 5> kExclus{"Version", "Numero", "ID", "Created",
                                                             "Modified"};
    const std::string table = Row.SQLTableName();
    const bool avecPerso = dynamic_cast<const data::TSQLTableWithPerso*>(&Row) != nullptr;
    std::string bloc = "<h2> Informations issues de l'enregistrement " + std::to_string(Row.ID) +
                       " de la table " + table + "</h2>\r";
    for (const char* ligne :
         {"  <table border 1>", "    <tr>", "      <th><font size=2>Nom du champ en base</font></td>",
          "      <th>Nom du champ à l'écran</th>", "      <th>Explication</th>", "      <th>Contenu</th>",
          "    </tr>"}) {
        bloc += std::string(ligne) + "\r";
    }
    for (const auto& colonne : data::TSQLRecordProperties::Of(Row.ClassType()).Columns()) {
        const std::string& nom = colonne.Name();
        const bool exclu = std::any_of(kExclus.begin(), kExclus.end(),
                                       [&](std::string_view e) { return foundation::SameText(nom, e); });
        // For a row with user-defined fields the Data column is skipped because those fields are
        // listed one by one after the columns. In a table without such fields a column of that
        // name is shown like any other.
        if (exclu || (avecPerso && foundation::SameText(nom, "Data"))) {
            continue;
        }
        bloc += "    <tr>\r      <td><font size=2>" + nom + "</font></td>\r      <td>" +
                Libelle(Contexte, table, nom, false) + "</td>\r      <td>" +
                Libelle(Contexte, table, nom, true) + "</td>\r";
        // A column that cannot be shown keeps its line with its name, label and explanation, so
        // the subject still learns that it exists. A blob, for instance, has "*** Type de champ
        // non géré sftBlob ****" as its content.
        if (const char* type = TypeNonGere(colonne.Type())) {
            bloc += std::string("<td>*** Type de champ non géré ") + type + " ****</td>";
        } else {
            bloc += "      <td>" + Contenu(colonne, Row) + "      </td>\r";
        }
        bloc += "    </tr>\r";
    }
    if (const auto* perso = dynamic_cast<const data::TSQLTableWithPerso*>(&Row)) {
        // The user-defined fields are described in the open base, so their labels appear even
        // without a reference base, and no "nc" is put in for an empty one.
        for (const auto& champ : session::GetFieldNameList(Contexte.SQLRest, table, "")) {
            bloc += "    <tr>\r       <td><font size=2>" + Html(champ.FieldName) +
                    "</font></td>\r       <td>" + Html(champ.DisplayLabel) + "</td>\r       <td>" +
                    Html(champ.Commentaire) + "</td>\r       <td>" +
                    Html(perso->PersoGetAsString(champ.FieldName, "")) + "</td>\r    </tr>\r";
        }
    }
    return bloc + "  </table>\r<p>\r<p>\r<p>\r";
}

std::vector<std::string> TRGPDPersonne::ExportRGPD_DroitAcces(const TContexteRGPD& Contexte,
                                                              const std::string& aNomFichierSortie,
                                                              TID aIDPersonne)
{
    // Passing false keeps the family out, so the first row is certainly the person; the cast below
    // depends on it.
    const auto lignes = LignesPersonne(Contexte.SQLRest, aIDPersonne, false);
    return Acces(Contexte, aNomFichierSortie,
                 NomComplet(static_cast<const data::TSQLPersonne&>(*lignes.front())), lignes);
}

std::vector<std::string> TRGPDPersonne::ExportRGPD_DroitPortabilite(const TContexteRGPD& Contexte,
                                                                    const std::string& aNomFichierSortie,
                                                                    TID aIDPersonne)
{
    auto lignes = LignesPersonne(Contexte.SQLRest, aIDPersonne, true);
    // the family that comes first is the person's context, not part of what is exported of it
    const data::TSQLRecord* famille =
        dynamic_cast<data::TSQLFamille*>(lignes.front().get()) != nullptr ? lignes.front().get() : nullptr;
    // Moving the list hands over the pointers without moving the records they own, so the address
    // held in famille stays valid inside the call.
    return Portabilite(Contexte, aNomFichierSortie, session::TTypeFichier::tf_RGPD_PERS, std::move(lignes),
                       famille);
}

bool TRGPDPersonne::RGPD_DroitOubliIsPossible(data::TSQLRest& SQLRest, TID aIDPersonne)
{
    return PersonnePeutEtreOubliee(SQLRest, aIDPersonne);
}

void TRGPDPersonne::RGPD_DroitOubli(const TContexteRGPD& Contexte, data::TSQLPersonne& Personne)
{
    // Tested before anything is opened, so a repeated request creates neither a transaction nor an
    // event.
    if (Personne.DroitOubli) {
        return;
    }
    auto piste = Piste(Contexte);
    data::TScopedTransaction transaction(Contexte.SQLRest);
    const data::TSQLPersonne avant = Personne;
    // If a step throws, the base keeps nothing and the caller's object gets its former content
    // back, so the two stay in agreement. The copy is declared before the guard and therefore
    // still exists when the guard runs.
    foundation::ScopeGuard retour([&] { Personne = avant; });
    OubliePersonne(Contexte, piste, Personne);
    transaction.Commit();
    // The guard is released only after the Commit, since a Commit that fails must also restore the
    // object.
    retour.Dismiss();
}

std::vector<std::string> TRGPDFamille::ExportRGPD_DroitAcces(const TContexteRGPD& Contexte,
                                                             const std::string& aNomFichierSortie,
                                                             TID aIDFamille)
{
    // Passing true includes the family's own syntheses even when it has no persons.
    const auto lignes = LignesFamille(Contexte.SQLRest, aIDFamille, true);
    return Acces(Contexte, aNomFichierSortie, static_cast<const data::TSQLFamille&>(*lignes.front()).Intitule,
                 lignes);
}

std::vector<std::string> TRGPDFamille::ExportRGPD_DroitPortabilite(const TContexteRGPD& Contexte,
                                                                   const std::string& aNomFichierSortie,
                                                                   TID aIDFamille)
{
    // The null last argument means that the family row is recorded as exported too: here it is the
    // subject, whereas in a person's file it is only context.
    return Portabilite(Contexte, aNomFichierSortie, session::TTypeFichier::tf_RGPD_FAM,
                       LignesFamille(Contexte.SQLRest, aIDFamille, false), nullptr);
}

// One person who cannot be forgotten blocks the whole family. A family without persons gives true,
// as no rows of the family itself are checked.
bool TRGPDFamille::RGPD_DroitOubliIsPossible(data::TSQLRest& SQLRest, TID aIDFamille)
{
    for (const auto& personne :
         SQLRest.RetrieveList(data::TSQLPersonne::StaticClass(), "Famille=?", {aIDFamille}, "ID")) {
        if (!PersonnePeutEtreOubliee(SQLRest, personne->ID)) {
            return false;
        }
    }
    return true;
}

void TRGPDFamille::RGPD_DroitOubli(const TContexteRGPD& Contexte, data::TSQLFamille& Famille)
{
    if (Famille.DroitOubli) {
        return;
    }
    auto& rest = Contexte.SQLRest;
    auto piste = Piste(Contexte);
    // The single transaction covers the family and all its persons, so a failure on the last
    // person also cancels what was done for the first.
    data::TScopedTransaction transaction(rest);
    const data::TSQLFamille avant = Famille;
    // Only the family object belongs to the caller and needs restoring; the persons below are
    // local copies read from the base.
    foundation::ScopeGuard retour([&] { Famille = avant; });
    const TDateTime maintenant = Contexte.Maintenant();
    Anonymise(Contexte, Famille, &data::TSQLFamille::Intitule, "Famille", "NumeroFamille", maintenant);
    // The persons are found through their link to the family, read after the family row was saved.
    // Those already forgotten are passed over by OubliePersonne and keep their earlier memo.
    for (auto& personne :
         rest.RetrieveRows<data::TSQLPersonne>("Famille=? ORDER BY ID", {Value(Famille.ID)})) {
        OubliePersonne(Contexte, piste, personne);
    }
    // The family's trail is cleaned last, from the copy taken before the change and with the
    // moment used to anonymise it.
    OublieDansPiste(rest, piste, avant, Famille, maintenant);
    transaction.Commit();
    retour.Dismiss();
}

} // namespace ardela::members
