/*
 * Checks how SQL texts are prepared and screened before a run: clauses are merged into them,
 * forbidden words refused, the tables they read listed, and those tables turned into required
 * rights. Merged texts are executed on a small in-memory SQLite table, so it is the rows and their
 * order that count, not the form of the text. A refusal arrives as an EVirtuelBaseMemoire, whose
 * message Refus captures for an exact comparison. The upper-case names that ListeTablesRequete
 * returns are the kind of input ClasseTables is then given.
 */
#include "session/reports/virtuel_base_memoire.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::session {
namespace {

// The IDs that a text gives on a small table, or "refused" when SQLite cannot read it.
std::string Ids(const std::string& sql)
{
    sqlite3* ouverte = nullptr;
    sqlite3_open(":memory:", &ouverte);
    // The unique_ptr closes the database on both ways out, the early "refused" included.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(ouverte, &sqlite3_close);
    // Anne appears twice and the amounts do not follow the IDs, so a lost filter, sort or grouping
    // changes the resulting list.
    sqlite3_exec(db.get(),
                 "CREATE TABLE Don(ID INTEGER PRIMARY KEY, Nom TEXT, Montant INTEGER);"
                 "INSERT INTO Don VALUES (1,'Anne',30),(2,'Bruno',10),(3,'Anne',20),(4,'Chloé',50);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* requete = nullptr;
    // When the preparation fails SQLite leaves the statement null, so nothing has to be finalized
    // before this return.
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &requete, nullptr) != SQLITE_OK) {
        return "refused";
    }
    std::string ids;
    while (sqlite3_step(requete) == SQLITE_ROW) {
        // Reads the first column, so the queries under test must select the ID first. The IDs are
        // joined in row order, which makes the sort visible.
        ids += (ids.empty() ? "" : ",") + std::to_string(sqlite3_column_int64(requete, 0));
    }
    // Must come before db closes, because sqlite3_close refuses a connection that still has an
    // open statement.
    sqlite3_finalize(requete);
    return ids;
}

TEST(FusionneClauses, TheClausesOfARunFollowTheTextOrWrapItAndAlwaysGiveReadableSQL)
{
    struct Cas {
        const char* sql;
        const char* where;
        const char* order;
        const char* ids;
    };
    // The results tell where a clause was applied. With LIMIT 2 and "ID DESC" the answer is 2,1:
    // the limit keeps rows 1 and 2, then they are sorted, whereas sorting first would give 4,3.
    // With LIMIT 3 and "ID > 1", rows 1 to 3 are kept and then filtered to 2,3. The grouped text
    // yields 1, 2 and 4; dropping Bruno and sorting downwards leaves 4,1.
    const std::vector<Cas> cas{
        {"SELECT ID FROM Don", "", "", "1,2,3,4"},
        {"SELECT ID FROM Don", "Montant > 15", "Montant", "3,1,4"},
        {"SELECT ID, Montant FROM Don where Nom = 'Anne'", "Montant > 25", "", "1"},
        {"SELECT ID FROM Don ORDER BY Montant DESC", "ID < 4", "", "1,3,2"},
        {"SELECT ID FROM Don order by Montant", "", "ID DESC", "4,3,2,1"},
        {"SELECT ID FROM Don ORDER BY ID LIMIT 2", "", "ID DESC", "2,1"},
        {"SELECT ID FROM Don LIMIT 3", "ID > 1", "", "2,3"},
        {"SELECT min(ID) AS ID, Nom FROM Don GROUP BY Nom", "Nom <> 'Bruno'", "ID DESC", "4,1"},
        // the words inside quoted texts and names are no clauses
        {"SELECT ID FROM Don WHERE Nom <> 'order where'", "", "ID DESC", "4,3,2,1"},
        {"SELECT ID, Nom AS \"where\" FROM Don", "ID > 2", "", "3,4"},
        {"SELECT ID FROM Don UNION SELECT ID + 10 FROM Don", "ID > 12", "ID", "13,14"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.sql);
        const std::string texte = TVirtuelBaseMemoire::FusionneClauses(c.sql, c.where, c.order);
        EXPECT_EQ(Ids(texte), c.ids) << texte;
        // The merged text must also pass the read-only check, so wrapping may not turn it into
        // something that check refuses.
        EXPECT_NO_THROW(TVirtuelBaseMemoire::VerifieLectureSeule(texte));
    }
}

// The message of a refusal, empty when the text passes.
std::string Refus(const std::function<void()>& verifie)
{
    // Catches the one exception type that stands for a refusal. Another type would escape and fail
    // the test.
    try {
        verifie();
    } catch (const EVirtuelBaseMemoire& e) {
        return e.what();
    }
    return {};
}

// The word is shown in upper case however it was typed, and the message is compared character by
// character.
std::string MotInterdit(const std::string& mot)
{
    return "Le mot clef \"" + mot + "\" est interdit dans ce type de requette";
}

TEST(VerifieMotsInterdits, AForbiddenWordIsFoundBetweenBlanksTabsLineBreaksParenthesesAndSemicolons)
{
    struct Cas {
        const char* sql;
        const char* mot; // empty: the text passes
    };
    // Quotes are not separators and quoted text is not skipped: 'x drop y' is refused because
    // blanks surround the word, while 'Drop' passes. The start and the end of the text also bound
    // a word. The last literal is cut in two because the A of ATE would otherwise be read as a
    // further digit of the hexadecimal escape.
    const std::vector<Cas> cas{
        {"SELECT * FROM Personne", ""},
        {"DELETE FROM Personne", "DELETE"},
        {"select * from Personne where Nom = 'x drop y'", "DROP"},
        {"SELECT * FROM Personne WHERE Nom='Drop'", ""},
        {"SELECT * FROM Personne\tWHERE\tID IN (SELECT 1)\nUPDATE", "UPDATE"},
        {"SELECT 1;\tdelete\tFROM x", "DELETE"},
        {"SELECT (pragma) FROM x", "PRAGMA"},
        {"SELECT 1 FROM x;VACUUM;", "VACUUM"},
        {"SELECT DateUpdate, Created, Dropped FROM x", ""},
        {"SELECT replace(Nom, 'a', 'b') FROM Personne", ""},
        {"SELECT 1\r\nATTACH 'f' AS g", "ATTACH"},
        {"SELECT * FROM Personne WHERE Nom = 'Ins\xc3\xa9rt'", ""},
        // accents are dropped before the words are sought
        {"SELECT 1 FROM x WHERE 1 = 1 CR\xc3\x89"
         "ATE",
         "CREATE"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.sql);
        const std::string attendu = *c.mot == 0 ? std::string() : MotInterdit(c.mot);
        EXPECT_EQ(Refus([&] { TVirtuelBaseMemoire::VerifieMotsInterdits(c.sql); }), attendu);
    }
}

TEST(ListeTablesRequete, TheTablesAfterFromAndJoinAreFoundInCommaListsSubSelectsAndQuotes)
{
    struct Cas {
        const char* sql;
        std::vector<std::string> tables;
    };
    // Names come in upper case, without accents or quoting marks, in the order they appear and
    // with repeats kept. Aliases are left out, a schema prefix stays on the name, and a table
    // function is listed by its name without its arguments.
    const std::vector<Cas> cas{
        {"SELECT * FROM Personne", {"PERSONNE"}},
        {"select * from personne p, Famille f where p.Famille=f.ID", {"PERSONNE", "FAMILLE"}},
        {"SELECT * FROM Personne AS p,Famille AS f", {"PERSONNE", "FAMILLE"}},
        {"SELECT * FROM Personne p LEFT JOIN Famille f ON f.ID=p.Famille", {"PERSONNE", "FAMILLE"}},
        {"SELECT * FROM (SELECT * FROM Ecriture) WHERE 1=1", {"ECRITURE"}},
        {"SELECT (SELECT p.Intitule FROM PlanComptableOfficiel p WHERE p.Numero=e.Compte) FROM Ecriture e",
         {"PLANCOMPTABLEOFFICIEL", "ECRITURE"}},
        {"SELECT * FROM\n\tEcriture\nWHERE 1", {"ECRITURE"}},
        {"SELECT 'FROM Secret' FROM Personne", {"PERSONNE"}},
        {"SELECT * FROM \"Personne\" JOIN [Famille] ON 1", {"PERSONNE", "FAMILLE"}},
        {"SELECT * FROM main.Personne", {"MAIN.PERSONNE"}},
        {"SELECT * FROM pragma_table_info('Personne')", {"PRAGMA_TABLE_INFO"}},
        {"SELECT * FROM Pers\xc3\xb6nne, Ecriture", {"PERSONNE", "ECRITURE"}},
        {"SELECT * FROM Personne a, Personne b", {"PERSONNE", "PERSONNE"}},
        {"SELECT 1", {}},
        {"SELECT * FROM", {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(TVirtuelBaseMemoire::ListeTablesRequete(c.sql), c.tables);
    }
}

TEST(ClasseTables, ATableOfNoListIsRefusedAndEachListedTableRequiresTheRightOfItsClasses)
{
    using data::TDroitAdmin;
    using data::TDroitCompta;
    using data::TDroitFichier;
    struct Cas {
        std::vector<std::string> tables;
        data::TDroitsAdmin admin;
        data::TDroitsCompta compta;
        data::TDroitsFichier fichier;
    };
    // The rights of several tables add up: ECRITURE with FAMILLE needs both the accounting and the
    // file reading right. GROUPES is listed but needs no right, so it passes with three empty
    // sets. TableFormat shows that case does not matter.
    const std::vector<Cas> cas{
        {{"PERSONNE"}, {}, {}, {TDroitFichier::dfLecture}},
        {{"ECRITURE", "FAMILLE"}, {}, {TDroitCompta::dcLecture}, {TDroitFichier::dfLecture}},
        {{"MAILING"}, {}, {}, {TDroitFichier::dfMailing}},
        {{"TableFormat"}, {TDroitAdmin::daPisteAudit}, {}, {}},
        {{"UTILISATEURBASE"}, {TDroitAdmin::daPisteAudit}, {}, {}},
        {{"GROUPES"}, {}, {}, {}},
        // the tail of a listed name falls in that name's class too
        {{"EMPRUNT"}, {}, {TDroitCompta::dcLecture}, {}},
        {{"SECTEUR"}, {TDroitAdmin::daPisteAudit}, {}, {}},
        {{"VUEECRITURE"}, {}, {TDroitCompta::dcLecture}, {}},
        {{"EXPORTCERFAPERSONNE"}, {}, {TDroitCompta::dcLecture}, {TDroitFichier::dfLecture}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tables.front());
        const auto requis = TVirtuelBaseMemoire::ClasseTables(c.tables);
        EXPECT_EQ(requis.Admin, c.admin);
        EXPECT_EQ(requis.Compta, c.compta);
        EXPECT_EQ(requis.Fichier, c.fichier);
    }
    for (const char* inconnue :
         {"SQLITE_MASTER", "PERIODE", "MAIN.PERSONNE", "PRAGMA_TABLE_INFO", "PERSONNES", "sqlite_sequence"}) {
        EXPECT_EQ(Refus([&] { TVirtuelBaseMemoire::ClasseTables({inconnue}); }),
                  std::string("La table \"") + inconnue + "\" n'est pas accessible dans ce type de requette");
    }
}

} // namespace
} // namespace ardela::session
