/*
 * Checks how person and family records become the recipient rows of a mailing, on a base created
 * in a temporary folder for each fixture test. The fixture stores a mailing, two families and
 * three people. The mode tests empty the recipient table, set a mode on a new TGereMailing, hand
 * it a record and compare the stored rows with the expected ones. Other tests cover duplicates,
 * consent and a whole dataset with its counters. The last ones check the text helpers and the
 * mapping from dialog choices to modes, which need no recipient rows.
 */
#include "exchange/mailing/gere_mailing.h"

#include "data/connection/qd_memory_table.h"
#include "members/base_membres.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace ardela::exchange {
namespace {

using M = TTypEnvoiMailing;

// A recipient as the tests compare it: person, family, e-mail, postal address.
using Destinataire = std::tuple<TID, TID, std::string, std::string>;

class GereMailing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mailing comes first because its id is needed by each engine and by Destinataires.
        // Everyone here consents to e-mail, so a missing e-mail is the only reason for these
        // records to fall back on paper.
        data::TSQLMailing mailing;
        mailing.Expediteur = "tresorier@asso.fr";
        mailing.Sujet = "Assemblée générale";
        mailingId_ = base_.Rest().Add(mailing);

        martin_ = Famille("Famille Martin", "famille@martin.fr", true);
        jean_ = Personne("Jean", "Martin", martin_, "jean@martin.fr", true);
        anne_ = Personne("Anne", "Martin", martin_, "", true);
        durand_ = Famille("Famille Durand", "", true);
        paul_ = Personne("Paul", "Durand", durand_, "", true);
    }

    TID Famille(const std::string& intitule, const std::string& email, bool autorise, bool archive = false,
                TID secteur = 1)
    {
        data::TSQLFamille f;
        f.Intitule = intitule;
        f.Email = email;
        f.AutoriseMailing = autorise;
        f.Archive = archive;
        f.Secteur.value = secteur;
        // The first 8 characters, "Famille ", are cut off: "Famille Martin" gives "3 rue des
        // Martin". A title shorter than 8 characters would make substr throw std::out_of_range.
        f.Adresse1 = "3 rue des " + intitule.substr(8);
        f.CodePostal = "69001";
        f.Ville = "Lyon";
        return base_.Rest().Add(f);
    }
    TID Personne(const std::string& prenom, const std::string& nom, TID famille, const std::string& email,
                 bool autorise, bool archive = false, TID secteur = 1)
    {
        data::TSQLPersonne p;
        p.Titre = "M.";
        p.Prenom = prenom;
        p.Nom = nom;
        p.Famille.value = famille;
        p.Email = email;
        p.AutoriseMailing = autorise;
        p.Archive = archive;
        p.Secteur.value = secteur;
        // The first name makes the street differ from one person to the next. This matters because
        // a postal address already known to the mailing stops a new row.
        p.Adresse1 = "5 chemin de " + prenom;
        p.CodePostal = "38000";
        p.Ville = "Grenoble";
        return base_.Rest().Add(p);
    }
    // Expected blocks are built by AdressePostale itself, so these comparisons show whose address
    // was used. The layout of the block is checked separately in APostalBlockHasNoBlankLines.
    std::string AdresseDe(TID personne)
    {
        data::TSQLPersonne p;
        base_.Rest().Retrieve(personne, p);
        return AdressePostale(p);
    }
    std::string AdresseFamille(TID famille)
    {
        data::TSQLFamille f;
        base_.Rest().Retrieve(famille, f);
        return AdressePostale(f);
    }
    // A set is returned, so the order in which the rows were added plays no part in the
    // comparisons.
    std::set<Destinataire> Destinataires()
    {
        std::set<Destinataire> tous;
        for (const auto& c : base_.Rest().RetrieveRows<data::TSQLMailingcontact>(
                 "NumeroMailing=?", {foundation::Value(mailingId_)})) {
            tous.emplace(c.NumeroPersonne.value, c.NumeroFamille.value, c.Courriel, c.Adresse);
        }
        return tous;
    }
    // Removes the recipients of all mailings but keeps the mailing row, so mailingId_ stays usable
    // for the next case.
    void Vide() { base_.Rest().Execute("DELETE FROM mailingcontact"); }

    // Must stay declared before base_, which opens its file in this folder and has to be destroyed
    // first.
    ardela::testing::TempFolder folder_;
    members::testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    // Records the messages meant for the user, so that tests can read them back through asked().
    ardela::testing::ScriptedInteraction interaction_;
    TID mailingId_ = 0;
    TID martin_ = 0, jean_ = 0, anne_ = 0, durand_ = 0, paul_ = 0;
};

TEST_F(GereMailing, EachModeReachesItsAddressesOnAPersonRecord)
{
    // Jean has an e-mail, Anne none; their family has one. Paul and his family have none.
    const Destinataire jeanMail{jean_, martin_, "jean@martin.fr", ""};
    const Destinataire familleMail{0, martin_, "famille@martin.fr", ""};
    // A letter to a person is stored with family 0, whereas an e-mail to a person keeps both ids.
    // A row for the family itself has person 0 in either form.
    const Destinataire jeanPapier{jean_, 0, "", AdresseDe(jean_)};
    const Destinataire annePapier{anne_, 0, "", AdresseDe(anne_)};
    const Destinataire famillePapier{0, martin_, "", AdresseFamille(martin_)};
    const Destinataire paulPapier{paul_, 0, "", AdresseDe(paul_)};
    const Destinataire durandPapier{0, durand_, "", AdresseFamille(durand_)};
    struct Cas {
        M mode;
        TID personne;
        TID famille;
        std::set<Destinataire> attendus;
    };
    // The plural modes work on the whole family, whichever member is passed: EmailPersonnes given
    // Anne reaches Jean, the only member with an e-mail. With EmailPersonnesOuPapierPersonne, each
    // member is settled alone, so Jean gets an e-mail and Anne a letter. In the modes with several
    // fallbacks, the first address found ends the search.
    const Cas cas[] = {
        {M::PasEnvoi, jean_, martin_, {}},
        {M::PapierPersonne, jean_, martin_, {jeanPapier}},
        {M::PapierFamille, jean_, martin_, {famillePapier}},
        {M::PapierPersonnes, jean_, martin_, {jeanPapier, annePapier}},
        {M::EmailPersonne, jean_, martin_, {jeanMail}},
        {M::EmailPersonne, anne_, martin_, {}},
        {M::EmailFamille, anne_, martin_, {familleMail}},
        {M::EmailPersonnes, anne_, martin_, {jeanMail}},
        {M::EmailPersonneOuEmailFamille, jean_, martin_, {jeanMail}},
        {M::EmailPersonneOuEmailFamille, anne_, martin_, {familleMail}},
        {M::EmailPersonneOuPapierPersonne, jean_, martin_, {jeanMail}},
        {M::EmailPersonneOuPapierPersonne, anne_, martin_, {annePapier}},
        {M::EmailFamilleOuPapierPersonne, anne_, martin_, {familleMail}},
        {M::EmailFamilleOuPapierPersonne, paul_, durand_, {paulPapier}},
        {M::EmailPersonnesOuPapierPersonne, jean_, martin_, {jeanMail, annePapier}},
        {M::EmailPersonneOuEmailFamilleOuPapierPersonne, anne_, martin_, {familleMail}},
        {M::EmailPersonneOuEmailFamilleOuPapierPersonne, paul_, durand_, {paulPapier}},
        {M::EmailPersonneOuPapierFamille, anne_, martin_, {famillePapier}},
        {M::EmailPersonneOuPapierFamille, jean_, martin_, {jeanMail}},
        {M::EmailFamilleOuPapierFamille, jean_, martin_, {familleMail}},
        {M::EmailFamilleOuPapierFamille, paul_, durand_, {durandPapier}},
        // Anne's lack of an e-mail brings the family's address, once
        {M::EmailPersonnesOuPapierFamille, jean_, martin_, {jeanMail, famillePapier}},
        {M::EmailPersonneOuEmailFamilleOuPapierFamille, jean_, martin_, {jeanMail}},
        {M::EmailPersonneOuEmailFamilleOuPapierFamille, paul_, durand_, {durandPapier}},
    };
    for (const auto& c : cas) {
        Vide();
        // A new engine for each case, made after the table is emptied, so neither earlier rows nor
        // an earlier mode can influence the result.
        TGereMailing gere(base_.Rest(), 1, mailingId_);
        gere.SetModeEnvoiMaling(c.mode);
        std::vector<std::string> refus;
        gere.AjouteEnregistrement(c.personne, c.famille, refus);
        EXPECT_EQ(Destinataires(), c.attendus) << static_cast<int>(c.mode) << " " << c.personne;
        // Having no e-mail is not a refusal: the list stays empty even when the record produces no
        // row at all.
        EXPECT_TRUE(refus.empty());
    }
}

TEST_F(GereMailing, FamilyRecordsTakeTheFamilyModesAndRefuseThoseOfAPerson)
{
    const Destinataire jeanMail{jean_, martin_, "jean@martin.fr", ""};
    const Destinataire familleMail{0, martin_, "famille@martin.fr", ""};
    const Destinataire famillePapier{0, martin_, "", AdresseFamille(martin_)};
    const Destinataire durandPapier{0, durand_, "", AdresseFamille(durand_)};
    struct Cas {
        M mode;
        TID famille;
        std::set<Destinataire> attendus;
        int erreur; // of "Erreur de logique N", 0 for none
    };
    // The modes that need one given person raise an error, numbered 1 to 9 in the order of this
    // table. EmailPersonnesOuPapierPersonne is among them, although PapierPersonnes and
    // EmailPersonnes accept a family and go through its members.
    const Cas cas[] = {
        {M::PasEnvoi, martin_, {}, 0},
        {M::PapierPersonne, martin_, {}, 1},
        {M::PapierFamille, martin_, {famillePapier}, 0},
        {M::PapierPersonnes,
         martin_,
         {{jean_, 0, "", AdresseDe(jean_)}, {anne_, 0, "", AdresseDe(anne_)}},
         0},
        {M::EmailPersonne, martin_, {}, 2},
        {M::EmailFamille, martin_, {familleMail}, 0},
        {M::EmailPersonnes, martin_, {jeanMail}, 0},
        {M::EmailPersonneOuEmailFamille, martin_, {}, 3},
        {M::EmailPersonneOuPapierPersonne, martin_, {}, 4},
        {M::EmailFamilleOuPapierPersonne, martin_, {}, 5},
        {M::EmailPersonnesOuPapierPersonne, martin_, {}, 6},
        {M::EmailPersonneOuEmailFamilleOuPapierPersonne, martin_, {}, 7},
        {M::EmailPersonneOuPapierFamille, martin_, {}, 8},
        {M::EmailFamilleOuPapierFamille, martin_, {familleMail}, 0},
        {M::EmailFamilleOuPapierFamille, durand_, {durandPapier}, 0},
        {M::EmailPersonnesOuPapierFamille, martin_, {jeanMail, famillePapier}, 0},
        {M::EmailPersonnesOuPapierFamille, durand_, {durandPapier}, 0},
        {M::EmailPersonneOuEmailFamilleOuPapierFamille, martin_, {}, 9},
    };
    for (const auto& c : cas) {
        Vide();
        TGereMailing gere(base_.Rest(), 1, mailingId_);
        gere.SetModeEnvoiMaling(c.mode);
        // From here the first argument of AjouteEnregistrement is read as a family id, which is
        // why the calls below pass 0 as the second.
        gere.SetIsNumeroFamille(true);
        std::vector<std::string> refus;
        if (c.erreur != 0) {
            try {
                gere.AjouteEnregistrement(c.famille, 0, refus);
                // Reached only when the call above returns normally, so a mode that should raise
                // and does not is reported instead of passing unnoticed.
                ADD_FAILURE() << static_cast<int>(c.mode) << " raised nothing";
            } catch (const EEMailException& e) {
                EXPECT_EQ(std::string(e.what()),
                          "AjoutCourrielsUnMailing : Erreur de logique " + std::to_string(c.erreur));
            }
        } else {
            gere.AjouteEnregistrement(c.famille, 0, refus);
        }
        // Also checked after an exception: a refused mode must not leave any row behind.
        EXPECT_EQ(Destinataires(), c.attendus) << static_cast<int>(c.mode);
    }
}

TEST_F(GereMailing, NoAddressIsAddedTwiceAndAKnownEmailStillCountsAsFound)
{
    // One engine serves the whole table, so the order of the cases matters: each result depends on
    // the addresses added by the cases before it.
    TGereMailing gere(base_.Rest(), 1, mailingId_);
    struct Cas {
        std::string courriel;
        std::string adresse;
        bool ajoute;
    };
    const Cas cas[] = {
        {"a@asso.fr", "", true},
        {"A@ASSO.FR", "", false}, // case ignored
        {"", "1 rue Haute\r\nLyon", true},
        {"", "1 RUE HAUTE\r\nlyon", false},
        {"b@asso.fr", "1 rue haute\r\nLyon", false}, // either known address stops the row
        {"  c@asso.fr ", "", true},                  // stored trimmed
        {"c@asso.fr", "", false},
        {"", "", true}, // nothing to compare: added
    };
    for (const auto& c : cas) {
        EXPECT_EQ(gere.AddMailing("", "", c.courriel, c.adresse), c.ajoute) << c.courriel << c.adresse;
    }
    // The exact comparison in SQL shows that the blanks around the address were removed before
    // storing, and the count of 1 that the second attempt added no row.
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM mailingcontact WHERE Courriel='c@asso.fr'"), 1);

    // a second engine reads the mailing's addresses from the base
    EXPECT_FALSE(AjouteContactMailing(base_.Rest(), 1, mailingId_, "", "", "a@asso.fr", ""));

    // the same person twice in mode 8: the second attempt adds nothing and brings no letter
    Vide();
    TGereMailing deux(base_.Rest(), 1, mailingId_);
    deux.SetModeEnvoiMaling(M::EmailPersonneOuPapierPersonne);
    std::vector<std::string> refus;
    // This mode sends a letter when no e-mail is found. An address already in the mailing must
    // therefore count as found, or the second call would add a letter for Jean on top of his
    // e-mail.
    deux.AjouteEnregistrement(jean_, martin_, refus);
    deux.AjouteEnregistrement(jean_, martin_, refus);
    EXPECT_EQ(Destinataires(), (std::set<Destinataire>{{jean_, martin_, "jean@martin.fr", ""}}));
}

TEST_F(GereMailing, ConsentGovernsEmailsOnlyAndTheFirstOfSeveralAddressesIsTaken)
{
    const TID refuse = Personne("Luc", "Refus", martin_, "luc@refus.fr", false);
    const TID deuxAdresses = Personne("Eve", "Double", martin_, " eve@un.fr ; eve@deux.fr", true);
    // Not a valid address though consent is given: it is treated as no e-mail, so the fallback
    // letter is used, and the name is not put in the list of refusals.
    const TID invalide = Personne("Max", "Faux", martin_, "max chez faux", true);
    const TID famille = Famille("Famille Refus", "refus@famille.fr", false);
    struct Cas {
        M mode;
        TID personne;
        bool isFamille;
        std::set<Destinataire> attendus;
        std::vector<std::string> refus;
    };
    // Without consent the e-mail is skipped and the name goes into refus, but the fallback letter
    // is still added. A mode that sends only paper never consults consent, so the same person gets
    // a letter and is not listed.
    const Cas cas[] = {
        {M::EmailPersonne, refuse, false, {}, {"M. Luc Refus"}},
        {M::EmailPersonneOuPapierPersonne,
         refuse,
         false,
         {{refuse, 0, "", AdresseDe(refuse)}},
         {"M. Luc Refus"}},
        {M::PapierPersonne, refuse, false, {{refuse, 0, "", AdresseDe(refuse)}}, {}},
        {M::EmailPersonne, deuxAdresses, false, {{deuxAdresses, martin_, "eve@un.fr", ""}}, {}},
        {M::EmailPersonneOuPapierPersonne, invalide, false, {{invalide, 0, "", AdresseDe(invalide)}}, {}},
        {M::EmailFamilleOuPapierFamille,
         famille,
         true,
         {{0, famille, "", AdresseFamille(famille)}},
         {"Famille Refus"}},
    };
    for (const auto& c : cas) {
        Vide();
        TGereMailing gere(base_.Rest(), 1, mailingId_);
        gere.SetModeEnvoiMaling(c.mode);
        gere.SetIsNumeroFamille(c.isFamille);
        std::vector<std::string> refus;
        // A family record is passed alone, with 0 in second place, while a person comes with the
        // family's id.
        gere.AjouteEnregistrement(c.personne, c.isFamille ? 0 : martin_, refus);
        EXPECT_EQ(Destinataires(), c.attendus) << static_cast<int>(c.mode) << " " << c.personne;
        EXPECT_EQ(refus, c.refus) << static_cast<int>(c.mode) << " " << c.personne;
    }
    // the invalid address was shown to the user
    const auto messages = interaction_.asked();
    // The messages of all the cases have piled up in interaction_, so the text is searched for
    // anywhere among them rather than at a fixed place.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& a) {
        return a.text.find("\"max chez faux\"") != std::string::npos;
    }));
}

TEST_F(GereMailing, ADatasetSkipsArchivedRowsKeepsItsPlaceAndCountsTheRecipients)
{
    const TID archivee = Personne("Zoe", "Archive", martin_, "zoe@archive.fr", true, true);
    const TID autreSecteur = Personne("Ugo", "Ailleurs", martin_, "ugo@ailleurs.fr", true, false, 2);
    data::TQDMemoryTable table;
    table.AddFieldDef("Numero", data::TFieldType::ftInteger);
    table.AddFieldDef("Famille", data::TFieldType::ftInteger);
    table.AddFieldDef("Archive", data::TFieldType::ftBoolean);
    table.Open();
    // Four rows of the same family, each meant for one rule: Jean is the plain case, Zoe is
    // archived, Ugo belongs to sector 2 and Anne has no e-mail.
    for (auto [numero, archive] :
         {std::pair{jean_, false}, {archivee, true}, {autreSecteur, false}, {anne_, false}}) {
        table.Append();
        table.SetFieldValue("Numero", foundation::Value(numero));
        table.SetFieldValue("Famille", foundation::Value(martin_));
        table.SetFieldValue("Archive", foundation::Value(archive));
        table.Post();
    }
    // The cursor is placed on purpose and its bookmark kept, because AddDataSet walks the rows and
    // must bring the caller's table back to this position after each pass.
    table.SetRecNo(3);
    const auto avant = table.GetBookmark();

    // from sector 2 only Ugo is reached; from the global sector, Jean and Anne (Zoe is archived)
    int progres = 0;
    TGereMailing secteur2(base_.Rest(), 2, mailingId_);
    secteur2.SetModeEnvoiMaling(M::EmailPersonne);
    // Only the fact that progress is reported is checked, not the number of calls, so the rhythm
    // of the reports may change freely.
    secteur2.SetOnProgress([&](int, int, const std::string&) { ++progres; });
    std::vector<std::string> refus;
    secteur2.AddDataSet(table, refus);
    EXPECT_EQ(Destinataires(), (std::set<Destinataire>{{autreSecteur, martin_, "ugo@ailleurs.fr", ""}}));
    EXPECT_GT(progres, 0);
    EXPECT_EQ(table.GetBookmark(), avant);
    EXPECT_EQ(table.RecordCount(), 4); // the list keeps its rows and filter

    Vide();
    // Sector 1 is not limited to its own people: Ugo of sector 2 is taken too. Four rows thus give
    // three recipients, with only the archived Zoe left out.
    TGereMailing gere(base_.Rest(), 1, mailingId_);
    gere.SetModeEnvoiMaling(M::EmailPersonneOuPapierPersonne);
    gere.AddDataSet(table, refus);
    EXPECT_EQ(Destinataires(), (std::set<Destinataire>{{jean_, martin_, "jean@martin.fr", ""},
                                                       {anne_, 0, "", AdresseDe(anne_)},
                                                       {autreSecteur, martin_, "ugo@ailleurs.fr", ""}}));
    EXPECT_EQ(table.GetBookmark(), avant);
    // Whatever the pass does to the table's controls, they must be enabled again when it returns,
    // or a screen bound to the list would stop following it.
    EXPECT_FALSE(table.ControlsDisabled());

    data::TSQLMailing mailing;
    base_.Rest().Retrieve(mailingId_, mailing);
    EXPECT_EQ(mailing.Numero, mailingId_);
    // The counter reflects the rows now in the base: the three recipients of the second pass,
    // without the one from the first pass that Vide deleted. None has been sent, so the other
    // counter is 0.
    EXPECT_EQ(mailing.NbCourrielEnCoursEnvoi, 3);
    EXPECT_EQ(mailing.NombreEnvoiCourriel, 0);
    // every recipient's number is its row's
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM mailingcontact WHERE Numero<>ID"), 0);
}

// A line made only of blanks is dropped, as Adresse2 is here, but a line that is kept is not
// trimmed: "3 rue Haute " keeps its final space. Postcode and town share one line, which
// disappears when both are empty, as for the family. No line break follows the last line.
TEST_F(GereMailing, APostalBlockHasNoBlankLines)
{
    data::TSQLPersonne p;
    p.Titre = "Mme";
    p.Prenom = "Anne";
    p.Nom = "Martin";
    p.Adresse1 = "3 rue Haute ";
    p.Adresse2 = "  ";
    p.Adresse3 = "Bât. B";
    p.CodePostal = "69001";
    p.Ville = "Lyon";
    EXPECT_EQ(AdressePostale(p), "Mme Anne Martin\r\n3 rue Haute \r\nBât. B\r\n69001 Lyon");
    data::TSQLFamille f;
    f.Intitule = "Famille Martin";
    f.Pays = "FRANCE";
    EXPECT_EQ(AdressePostale(f), "Famille Martin\r\nFRANCE");
}

TEST_F(GereMailing, TheMailtoLinkEncodesTheNameAndAddress)
{
    struct Cas {
        std::string nom, prenom, email, lien;
    };
    // The name is put in quotes and the address in angle brackets before encoding. A quote inside
    // the name is doubled, so O"Neil gives O%22%22Neil. The ? and = of the third address are
    // encoded too, which keeps "cc=" part of the address instead of a parameter of the link.
    // Without a name the quotes are left out, and without an address the link is empty.
    const Cas cas[] = {
        {"Martin", "Jean", "jean@martin.fr", "mailto:%22Jean%20Martin%22%20%3Cjean%40martin.fr%3E"},
        {"", "", "a@b.fr", "mailto:%3Ca%40b.fr%3E"},
        {"O\"Neil & Co", "", "x@y.fr?cc=z@w.fr",
         "mailto:%22O%22%22Neil%20%26%20Co%22%20%3Cx%40y.fr%3Fcc%3Dz%40w.fr%3E"},
        {"Martin", "Jean", "", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(LienMailto(c.nom, c.prenom, c.email), c.lien) << c.email;
    }
    // With the scripted interaction the call returns false, and the last message recorded is the
    // link itself, the same text that LienMailto gives for these values.
    EXPECT_FALSE(TGereMailing::SendMailSystem("Martin", "Jean", "jean@martin.fr"));
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text, cas[0].lien);
}

// Needs no base, hence a plain TEST: the mode depends on the four arguments alone.
TEST(ModeEnvoiDesChoix, TheDialogsChoicesGiveTheirMode)
{
    struct Cas {
        bool papier;
        int choixPapier, cible, repli;
        M mode;
    };
    // Here cible 0 is the person, 1 the family, 2 all the persons and 3 the person, then the
    // family. The value of repli adds nothing for 0, a letter to the person for 1 and a letter to
    // the family for 2. So cible 1 with repli 2 gives EmailFamilleOuPapierFamille. When papier is
    // true, choixPapier alone decides.
    const Cas cas[] = {
        {true, 0, 3, 2, M::PapierPersonne}, // the paper box wins over the e-mail buttons
        {true, 1, 0, 0, M::PapierFamille},
        {true, 2, 0, 0, M::PapierPersonnes},
        {false, 0, 0, 0, M::EmailPersonne},
        {false, 0, 1, 0, M::EmailFamille},
        {false, 0, 2, 0, M::EmailPersonnes},
        {false, 0, 3, 0, M::EmailPersonneOuEmailFamille},
        {false, 0, 0, 1, M::EmailPersonneOuPapierPersonne},
        {false, 0, 1, 1, M::EmailFamilleOuPapierPersonne},
        {false, 0, 2, 1, M::EmailPersonnesOuPapierPersonne},
        {false, 0, 3, 1, M::EmailPersonneOuEmailFamilleOuPapierPersonne},
        {false, 0, 0, 2, M::EmailPersonneOuPapierFamille},
        {false, 0, 1, 2, M::EmailFamilleOuPapierFamille},
        {false, 0, 2, 2, M::EmailPersonnesOuPapierFamille},
        {false, 0, 3, 2, M::EmailPersonneOuEmailFamilleOuPapierFamille},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ModeEnvoiDesChoix(c.papier, c.choixPapier, c.cible, c.repli), c.mode)
            << c.papier << c.choixPapier << c.cible << c.repli;
    }
}

} // namespace
} // namespace ardela::exchange
