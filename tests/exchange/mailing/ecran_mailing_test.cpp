// What the mailing screen does to a mailing's rows and documents, on a small base of members.
#include "exchange/mailing/ecran_mailing.h"

#include "data/connection/qd_memory_table.h"
#include "data/files/record_fichier_texte.h"
#include "exchange/mailing/gere_mailing.h"
#include "members/base_membres.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ardela::exchange {
namespace {

using foundation::Value;

// An accepted name gives an empty string. A refused one gives a sentence listing its characters in
// the order they first appear, with a blank written as the word espace.
TEST(ErreurNomPieceJointe, NamesEachRefusedCharacterOnce)
{
    struct Cas {
        const char* nom;
        const char* refuses; // empty: accepted
    };
    // Letters, digits and dots pass, even several dots. The accented è takes two bytes in UTF-8
    // yet must be named as one whole character, and the two blanks of "a  b" are named once.
    const std::vector<Cas> cas{
        {"Convocation2025.pdf", ""},
        {"a.b.c", ""},
        {"Ordre du jour.pdf", "\"espace\""},
        {"compte-rendu.pdf", "\"-\""},
        {"Procès verbal_2.pdf", "\"è\", \"espace\", \"_\""},
        {"a  b", "\"espace\""},
        {"../../etc/passwd", "\"/\""},
        {"\"x\".pdf", "\"\"\""},
    };
    for (const auto& c : cas) {
        const std::string attendu = *c.refuses == '\0'
                                        ? std::string()
                                        : std::string("Les caractéres ") + c.refuses +
                                              " ne sont pas autorisés dans le nom de votre piéce jointe";
        EXPECT_EQ(ErreurNomPieceJointe(c.nom), attendu) << c.nom;
    }
}

// A kind outside the known ones, such as 4 or -1, gives no description and raises nothing. Only
// the suffix is left, with its leading space.
TEST(TexteTypeMailing, GivesTheKindAndWhetherItIsPersonalised)
{
    EXPECT_EQ(TexteTypeMailing(0, false), "Mailing sur des fiches de familles (non personnalisable)");
    EXPECT_EQ(TexteTypeMailing(2, true),
              "Mailing sur des fiches de personnes et de familles (personnalisable)");
    EXPECT_EQ(TexteTypeMailing(3, false),
              "Mailing avec des adresses de mon fichier et d'autres (non personnalisable)");
    EXPECT_EQ(TexteTypeMailing(4, false), " (non personnalisable)");
    EXPECT_EQ(TexteTypeMailing(-1, true), " (personnalisable)");
}

class EcranMailing : public ::testing::Test {
protected:
    data::TSQLRest& Rest() { return base_.Rest(); }
    TID Mailing()
    {
        data::TSQLMailing m;
        m.Expediteur = "tresorier@asso.fr";
        m.Sujet = "AG";
        return Rest().Add(m);
    }
    // A row is an e-mail or a letter according to which of courriel and adresse is filled. An id
    // of 0 means that no person or family record is linked.
    TID Contact(TID mailing, const std::string& courriel, const std::string& adresse, TID personne = 0,
                TID famille = 0, bool envoye = false)
    {
        data::TSQLMailingcontact c;
        c.NumeroMailing.value = mailing;
        c.Courriel = courriel;
        c.Adresse = adresse;
        c.NumeroPersonne.value = personne;
        c.NumeroFamille.value = famille;
        c.Envoye = envoye;
        return Rest().Add(c);
    }
    // The condition must hold exactly one question mark, which receives the mailing's id.
    int Compte(const std::string& where, TID mailing)
    {
        return static_cast<int>(
            Rest().RetrieveRows<data::TSQLMailingcontact>(where, {Value(std::int64_t{mailing})}).size());
    }

    // Must stay declared before base_, whose path is built from it. Members are destroyed in
    // reverse order, so the base also goes before its folder.
    ardela::testing::TempFolder folder_;
    members::testing::BaseMembres base_{folder_.path() / "membres.s3db"};
};

TEST_F(EcranMailing, DeletingAMailingTakesItsRecipientsAttachmentsAndBodyAndNoOtherMailingsFiles)
{
    const TID un = Mailing();
    TID dix = 0;
    // If the first id is 1, the loop stops at 10. "m1" then begins "m10", so a deletion by bare
    // name prefix would also take the second mailing's documents.
    while (dix < 10 * un) { // a mailing whose folder name starts as the first one's
        dix = Mailing();
    }
    for (TID m : {un, dix}) {
        Contact(m, "a@b.fr", {});
        Contact(m, {}, "M. A\r\nLyon");
        // Each mailing gets three documents under different names: an attachment, the HTML body
        // and an .rvf body. Both mailings hold the same contents, so only the names tell them
        // apart.
        data::TSQLFichierTexte::AddOrUpdateFileContent(Rest(), NomPieceJointe(m, "ordre.pdf"), "%PDF-1.4 ...",
                                                       data::TVFormat::tvInconnu0);
        data::TSQLFichierTexte::AddOrUpdateFileContent(Rest(), NomCorpsHTML(m), "<p>Bonjour à tous</p>",
                                                       data::TVFormat::tvInconnu0);
        data::TSQLFichierTexte::AddOrUpdateFileContent(Rest(), "/MAILING/m" + std::to_string(m) + ".rvf",
                                                       "<p>Bonjour à tous</p>", data::TVFormat::tvRichEdit);
    }
    SupprimeMailing(Rest(), un);
    data::TSQLMailing lu;
    EXPECT_FALSE(Rest().Retrieve(un, lu));
    EXPECT_EQ(Compte("NumeroMailing=?", un), 0);
    for (const std::string& nom :
         {NomPieceJointe(un, "ordre.pdf"), NomCorpsHTML(un), "/MAILING/m" + std::to_string(un) + ".rvf"}) {
        EXPECT_FALSE(data::TSQLFichierTexte::GetFileContent(Rest(), nom)) << nom;
    }
    EXPECT_TRUE(Rest().Retrieve(dix, lu));
    EXPECT_EQ(Compte("NumeroMailing=?", dix), 2);
    for (const std::string& nom :
         {NomPieceJointe(dix, "ordre.pdf"), NomCorpsHTML(dix), "/MAILING/m" + std::to_string(dix) + ".rvf"}) {
        EXPECT_TRUE(data::TSQLFichierTexte::GetFileContent(Rest(), nom)) << nom;
    }
}

TEST_F(EcranMailing, MarkingLettersSentTouchesOnlyThePendingPaperRecipientsOfTheMailing)
{
    const TID m = Mailing();
    const TID autre = Mailing();
    // Mailing m gets one pending e-mail, two pending letters and one letter already sent. The
    // other mailing has a pending letter that must stay pending.
    Contact(m, "a@b.fr", {});
    Contact(m, {}, "M. A\r\nLyon");
    Contact(m, {}, "M. B\r\nParis");
    Contact(m, {}, "M. C\r\nNice", 0, 0, true);
    Contact(autre, {}, "M. D\r\nPau");
    const auto quand = foundation::EncodeDateTime(2026, 12, 28, 10, 30, 0, 0);
    // The result counts the rows changed by this call, not the letters sent in all: 2 here, while
    // the next line finds 3 sent because M. C already was.
    EXPECT_EQ(MarqueCourriersEnvoyes(Rest(), m, quand), 2);
    EXPECT_EQ(Compte("(NumeroMailing=?) AND Envoye", m), 3);
    EXPECT_EQ(Compte("(NumeroMailing=?) AND (NOT Envoye)", m), 1) << "the e-mail waits for the server";
    EXPECT_EQ(Compte("(NumeroMailing=?) AND Envoye", autre), 0);
    for (const auto& c : Rest().RetrieveRows<data::TSQLMailingcontact>("Adresse like ?", {Value("M. A%")})) {
        ASSERT_TRUE(c.DateEnvoi.has_value());
        EXPECT_NEAR(c.DateEnvoi->Value(), quand.Value(), 1e-6);
    }
    // The mailing is read again after the call, so these are the counters stored in the base: 3
    // sent and 1 still waiting, which match the rows counted above.
    data::TSQLMailing lu;
    ASSERT_TRUE(Rest().Retrieve(m, lu));
    EXPECT_EQ(lu.NombreEnvoiCourriel, 3) << "the counters follow";
    EXPECT_EQ(lu.NbCourrielEnCoursEnvoi, 1);
    // A second call finds no pending letter and returns 0, so repeating it does no harm to the
    // count.
    EXPECT_EQ(MarqueCourriersEnvoyes(Rest(), m, quand), 0);
}

TEST_F(EcranMailing, TheLettersReadTheRecordsAsTheyAreNowElseTheStoredBlock)
{
    data::TSQLPersonne p;
    p.Titre = "Mme";
    p.Prenom = "Anne";
    p.Nom = "Martin";
    p.Adresse1 = "5 chemin des Vignes";
    p.Lieudit = "Les Granges";
    p.CodePostal = "38000";
    p.Ville = "Grenoble";
    const TID anne = Rest().Add(p);
    data::TSQLFamille f;
    f.Intitule = "Famille Durand";
    f.Adresse1 = "3 rue Haute";
    f.CodePostal = "69001";
    f.Ville = "Lyon";
    f.Pays = "France";
    const TID durand = Rest().Add(f);
    const TID m = Mailing();
    // The stored block of these two rows appears nowhere in the expected table: when the linked
    // person or family exists, its current fields win.
    Contact(m, {}, "ancienne adresse", anne);
    Contact(m, {}, "ancienne adresse", 0, durand);
    // No person has this id, so the stored block is used. Its lines fill Nom, Adresse1 and
    // Adresse2 in turn, and those left over are joined with a comma in Adresse3. "69002 Lyon" is
    // not split, so CodePostal and Ville stay empty.
    Contact(m, {}, "M. Paul Roux\r\n1 place Bellecour\r\nBât. B\r\nEsc. 2\r\n69002 Lyon", 999999);
    Contact(m, "x@y.fr", {}, anne);                // an e-mail: no letter
    Contact(m, {}, "M. Sent\r\nNice", 0, 0, true); // sent already
    const auto table = TableMailingContact(Rest(), m);
    ASSERT_EQ(table->RecordCount(), 3);
    std::vector<std::vector<std::string>> lignes;
    for (table->First(); !table->Eof(); table->Next()) {
        std::vector<std::string> l;
        // A null field and an empty one both become "", so the comparison does not depend on which
        // of them the table holds.
        for (const char* champ : {"Nom", "Adresse1", "Adresse2", "Adresse3", "CodePostal", "Ville", "Pays"}) {
            l.push_back(table->FieldValue(champ).ToTextOr(""));
        }
        EXPECT_EQ(table->FieldValue("NumeroMailing").ToInt64Or(0), m);
        lignes.push_back(l);
    }
    // Sorting makes the comparison independent of the order in which the table gives its rows.
    std::sort(lignes.begin(), lignes.end());
    // Anne's Lieudit comes out in Adresse3 while Adresse2 stays empty, and her title, first name
    // and name are joined in Nom.
    const std::vector<std::vector<std::string>> attendu{
        {"Famille Durand", "3 rue Haute", "", "", "69001", "Lyon", "France"},
        {"M. Paul Roux", "1 place Bellecour", "Bât. B", "Esc. 2, 69002 Lyon", "", "", ""},
        {"Mme Anne Martin", "5 chemin des Vignes", "", "Les Granges", "38000", "Grenoble", ""},
    };
    EXPECT_EQ(lignes, attendu);
}

} // namespace
} // namespace ardela::exchange
