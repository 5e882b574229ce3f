// The support tools over a local reference base: who may run them, what they write, and what a
// failed import leaves behind; the home-screen messages saved and read back.
#include "session/reference/admin_base_parametrage.h"

#include "data/connection/qd_connection.h"
#include "data/datasets/field_type.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_format.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace ardela::session {
namespace {

using ardela::testing::ScriptedInteraction;
using ardela::testing::TempFolder;
using data::TID;
using foundation::Answer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives a test an AdminBaseParametrage over a new local base, with a switchable support-team test
// and scripted answers in place of dialogs. Database and copy live in base_, the files to import
// or store in files_, so an import pointed at files_ does not meet the database itself.
class AdminBaseParametrageTest : public ::testing::Test {
protected:
    AdminBaseParametrageTest()
    {
        connection_ = data::TQDConnection::CreateLocal((base_.path() / "bp.s3db").string());
        // The model is set before Connect, as the HTTP and copy tests do when they open a
        // connection.
        connection_->Model = CreateModelBaseParametrage("BP");
        connection_->Connect();
        TReglagesAdminBaseParametrage reglages;
        reglages.FichierCopie = (base_.path() / "BaseParametrage_Copie.s3db").string();
        admin_ = std::make_unique<AdminBaseParametrage>(*connection_, Membre(), reglages);
    }

    TTestMembreAssistance Membre()
    {
        // The function reads membre_ at the moment it is called, so a test can change the answer
        // after admin_ is built. The counter shows how often an action asked.
        return [this] {
            ++verifications_;
            return membre_;
        };
    }

    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        // The first argument is a condition, so "1=1" is there to carry the ORDER BY. Sorting by
        // ID gives the codes in the order the rows were added.
        for (const auto& row : Rest().RetrieveList(TSQLDevise::StaticClass(), "1=1 ORDER BY ID", {})) {
            // The cast holds because the list was asked for the class TSQLDevise.
            codes.push_back(static_cast<const TSQLDevise&>(*row).AlphabeticCode);
        }
        return codes;
    }

    void AddDevise(const std::string& code)
    {
        TSQLDevise devise;
        devise.AlphabeticCode = code;
        devise.Pays = "Pays " + code;
        (semence_ != nullptr ? *semence_ : Rest()).Add(devise);
    }

    TempFolder base_;
    TempFolder files_;
    std::unique_ptr<data::TQDConnection> connection_;
    std::unique_ptr<AdminBaseParametrage> admin_;
    // where the rows a test starts with are written, when the connection may not write them
    data::TSQLRest* semence_ = nullptr;
    bool membre_ = true;
    // The refusal test compares this before and after an action, to prove one check per action.
    int verifications_ = 0;
    ScriptedInteraction interaction_;
};

TEST_F(AdminBaseParametrageTest, AUserOutsideTheSupportTeamIsRefusedAtEveryActionBeforeAnything)
{
    // This row is a witness: it must still be there, alone, after the actions have been refused.
    AddDevise("EUR");
    TListeMessagesAccueil messages(Rest(), Membre());
    std::string dossier = files_.str();
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"Tessora", [&] { admin_->ChangeDateOuvertureTessora(foundation::EncodeDate(2025, 6, 1)); }},
        {"fichier texte",
         [&] {
             // The chooser fails the test if it is called, which proves that the refusal comes
             // before the user is asked for files.
             admin_->AjouteFichiersTexte(dossier, [](const std::string&) {
                 ADD_FAILURE() << "files chosen";
                 return std::vector<std::string>{};
             });
         }},
        {"géographie", [&] { admin_->MetAJourGeographie(nullptr); }},
        {"export", [&] { admin_->ExporteTablesJSON(nullptr); }},
        {"import", [&] { admin_->ImporteRepertoire(nullptr); }},
        {"recopie", [&] { admin_->RecopieBaseParam(nullptr); }},
        {"table format", [&] { admin_->MetAJourTableFormat(Rest().Model()); }},
        {"données RGPD", [&] { admin_->MetAJourRGPDDonneeBP(Rest().Model()); }},
        {"CRC", [&] { admin_->CalculCRC32(); }},
        {"messages lus", [&] { messages.Charge(); }},
        {"message écrit", [&] { messages.Sauve(TMessageAccueil{}); }},
        {"message ajouté", [&] { messages.Ajoute(); }},
    };
    // the test is asked on each run: a member who leaves the team is refused from then on
    membre_ = false;
    for (const auto& [nom, action] : actions) {
        SCOPED_TRACE(nom);
        // The count is taken here and not assumed to be zero, since earlier rounds have already
        // raised it.
        const int avant = verifications_;
        EXPECT_THROW(action(), EAdminBaseParametrage);
        EXPECT_EQ(verifications_, avant + 1);
    }
    // No dialog may have been shown: a refused user does not get as far as a question.
    EXPECT_TRUE(interaction_.asked().empty());
    EXPECT_THAT(Codes(), ElementsAre("EUR"));
    EXPECT_TRUE(Rest().RetrieveList(TSQLFichierMessage::StaticClass(), {}, {}).empty());
    EXPECT_TRUE(Rest().RetrieveList(data::TSQLTableFormat::StaticClass(), {}, {}).empty());
    EXPECT_FALSE(std::filesystem::exists(base_.path() / "BaseParametrage_Copie.s3db"));
    // An empty function stands for no test at all, and the answer is a refusal, not a free pass.
    EXPECT_THROW(VerifieMembreAssistance({}, "sans test"), EAdminBaseParametrage);
}

// The import over both kinds of connection: the HTTP kind has no transactions, the rows read
// before are put back.
class AdminImportTest : public AdminBaseParametrageTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            standin_ = std::make_unique<data::testing::StandinFixture>(CreateModelBaseParametrage("BP"));
            connection_ = standin_->Connection();
            connection_->Connect();
            // the connection logs in when the import writes: the rows before it go straight in
            semence_ = standin_->server.Base("BP");
            // The existing admin_ was built on the local connection that has just been replaced,
            // so a new one is needed for this connection. It gets default settings, as these tests
            // make no copy file.
            admin_ = std::make_unique<AdminBaseParametrage>(*connection_, Membre(),
                                                            TReglagesAdminBaseParametrage{});
        }
    }

    // the connection goes before the server it talks to
    void TearDown() override
    {
        admin_.reset();
        connection_.reset();
    }

    std::unique_ptr<data::testing::StandinFixture> standin_;
};

TEST_P(AdminImportTest, AnImportThatFailsLeavesItsTableAsItWasAndTheOthersGoOn)
{
    AddDevise("USD");
    AddDevise("GBP");
    // The file has one whole record followed by a cut one, so the failure comes after a good row
    // has been read. The other file is sound and must still be imported.
    files_.Write("Devise.json", "{\"ID\":7,\"AlphabeticCode\":\"EUR\"}\r\n{\"ID\":8,\r\n");
    files_.Write("Mots.json", "{\"ID\":3,\"Mot\":\"Don\",\"MotTri\":\"DON\"}\r\n");
    // The import first asks for confirmation, then for a folder; the answers are queued in that
    // order before it starts.
    interaction_.QueueAnswer(Answer::Ok);
    interaction_.QueueFile(files_.str());

    admin_->ImporteRepertoire(nullptr);

    // Both old rows are back in their order and EUR is absent, so the good record of the broken
    // file was not kept.
    EXPECT_THAT(Codes(), ElementsAre("USD", "GBP"));
    const auto mots = Rest().RetrieveList(TSQLMots::StaticClass(), {}, {});
    ASSERT_EQ(mots.size(), 1U);
    // The ID written in the file is kept: 3, where an ordinary insertion into an empty table would
    // give 1.
    EXPECT_EQ(mots[0]->ID, 3);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    // The final message is shown even though one table failed.
    EXPECT_EQ(interaction_.asked().back().text, "Fait");
    EXPECT_THAT(interaction_.Dialogs().front().text, HasSubstr("Voulez-vous continuer?"));
    if (standin_) {
        // Nothing else in this test logs in, as the first rows were written straight into the
        // server's base; the one Auth call belongs to the import.
        EXPECT_EQ(standin_->CallsTo("Auth").size(), 1U) << "the import logs its user in to write";
    }
}

// On a server, only its operator writes the reference base: a support member who is none is told
// so once he has confirmed, and nothing is written.
TEST_P(AdminImportTest, ASupportMemberWhoIsNoOperatorOfTheServerWritesNothing)
{
    // The local variant ends here and passes without checking anything.
    if (!standin_) {
        return; // a local base is opened by the program itself
    }
    AddDevise("USD");
    // This second connection uses another account. The fixture's own connection stays open and is
    // used below to look at the base independently.
    auto connection = standin_->Connection("inconnu", "secret");
    connection->Connect();
    AdminBaseParametrage admin(*connection, Membre(), TReglagesAdminBaseParametrage{});
    files_.Write("Devise.json", "{\"ID\":7,\"AlphabeticCode\":\"EUR\"}\r\n");
    const std::pair<const char*, std::function<void()>> ecritures[] = {
        {"import", [&] { admin.ImporteRepertoire(nullptr); }},
        {"table format", [&] { admin.MetAJourTableFormat(connection->RestClient()->Model()); }},
    };
    // The number of formats is noted beforehand, so the check does not assume that the server's
    // base starts without them.
    const auto formats = Rest().RetrieveList(data::TSQLTableFormat::StaticClass(), {}, {}).size();
    // The answer and the folder are meant for the import; the table format update finds nothing
    // queued. That both are used up shows the refusal came after the confirmation and the choice
    // of folder.
    interaction_.QueueAnswer(Answer::Ok);
    interaction_.QueueFile(files_.str());
    for (const auto& [quoi, ecrit] : ecritures) {
        EXPECT_THROW(ecrit(), data::EQDConnection) << quoi;
    }
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    EXPECT_THAT(Codes(), ElementsAre("USD"));
    EXPECT_EQ(Rest().RetrieveList(data::TSQLTableFormat::StaticClass(), {}, {}).size(), formats);
}

// The generated names end in Http or Local, so a failure report says which kind of connection
// broke.
INSTANTIATE_TEST_SUITE_P(BothKinds, AdminImportTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Http" : "Local"; });

TEST_F(AdminBaseParametrageTest, AnImportNotConfirmedReadsNothing)
{
    AddDevise("USD");
    files_.Write("Devise.json", "{\"ID\":7,\"AlphabeticCode\":\"EUR\"}\r\n");
    // Only the refusal is queued, no folder, because the import must stop before it asks for one.
    interaction_.QueueAnswer(Answer::Cancel);
    admin_->ImporteRepertoire(nullptr);
    EXPECT_THAT(Codes(), ElementsAre("USD"));
}

TEST_F(AdminBaseParametrageTest, EachTextFileIsStoredForTheBaseTypeTypedAndANonNumberStopsTheRest)
{
    const auto aide = files_.Write("sous/Aide.txt", "bonjour");
    const auto notice = files_.Write("sous/Notice.txt", "notice");
    const auto lettre = files_.Write("sous/Lettre.txt", "lettre");
    std::string dossier = files_.str();
    std::string dossierPropose;
    // The chooser notes the folder it is offered as a starting point, then returns two files from
    // a subfolder.
    const auto choix = [&](const std::string& depart) {
        dossierPropose = depart;
        return std::vector<std::string>{aide.string(), notice.string()};
    };
    // One answer is used per file, in the order chosen: an empty one stores Aide.txt under type 0,
    // meaning all types, and "7" stores Notice.txt under type 7.
    interaction_.QueueInput("");
    interaction_.QueueInput("7");
    admin_->AjouteFichiersTexte(dossier, choix);
    EXPECT_EQ(dossierPropose, files_.str());
    // The folder variable is passed in and changed: afterwards it names the folder of the chosen
    // files, ready to be offered next time.
    EXPECT_EQ(dossier, (files_.path() / "sous").string());
    EXPECT_EQ(interaction_.asked().back().text, "Indiquez le n° de type de base (Tous=vide)");
    EXPECT_EQ(TSQLFichierTexteBP::GetTexte(Rest(), "Aide.txt", 0), "bonjour");
    TSQLFichierTexteBP ligne;
    ASSERT_TRUE(Rest().Retrieve("IdTypeBase=?", {7}, ligne));
    EXPECT_EQ(TSQLFichierTexteBP::GetTexte(Rest(), "Notice.txt", 7), "notice");
    // Type 3 has no row yet, so the one found under it later must come from the second run.
    EXPECT_FALSE(Rest().Retrieve("IdTypeBase=?", {3}, ligne));

    // the previous answer is proposed for the next file; "sept" ends the work there
    interaction_.QueueInput("3");
    // The number 3 is used for Lettre.txt. "sept" is then read for Aide.txt and raises, so
    // Notice.txt is not asked about.
    interaction_.QueueInput("sept");
    const auto trois = [&](const std::string&) {
        return std::vector<std::string>{lettre.string(), aide.string(), notice.string()};
    };
    EXPECT_THROW(admin_->AjouteFichiersTexte(dossier, trois), foundation::Error);
    // This still holds the value from the first run, because the second chooser ignores its
    // argument.
    EXPECT_EQ(dossierPropose, files_.str());
    EXPECT_EQ(TSQLFichierTexteBP::GetTexte(Rest(), "Lettre.txt", 3), "lettre");
    // The three rows are Aide.txt under 0, Notice.txt under 7 and Lettre.txt under 3: what was
    // stored before the bad answer stays.
    EXPECT_EQ(Rest().RetrieveList(TSQLFichierTexteBP::StaticClass(), {}, {}).size(), 3U);
}

TEST_F(AdminBaseParametrageTest, TheCrcOfAnEmptyFileIsShownAsZero)
{
    const auto vide = files_.Write("vide.bin", "");
    const auto abc = files_.Write("abc.bin", "123456789");
    // 0xcbf43926 is the standard check value of CRC-32 for the text "123456789". The empty file
    // gives 0, written without padding as "0x0".
    for (const auto& [fichier, crc] : {std::pair{vide, "0x0"}, std::pair{abc, "0xcbf43926"}}) {
        interaction_.QueueFile(fichier.string());
        admin_->CalculCRC32();
        EXPECT_EQ(interaction_.asked().back().text, "LE CRC de " + fichier.string() + " est \r" + crc);
    }
}

TEST_F(AdminBaseParametrageTest, TheTessoraDateTypedBecomesTheConstantAndANonDateChangesNothing)
{
    TDateTime date;
    TSQLConstante::OuvertTessora(Rest(), date);
    interaction_.QueueAnswer(Answer::Ok);
    // The day comes first: "1/3/2025" is 1 March, as the check below requires, and not 3 January.
    // The date given as argument, 1 June, is not what gets stored.
    interaction_.QueueInput("1/3/2025");
    admin_->ChangeDateOuvertureTessora(foundation::EncodeDate(2025, 6, 1));
    TSQLConstante::OuvertTessora(Rest(), date);
    EXPECT_EQ(date, foundation::EncodeDate(2025, 3, 1));

    interaction_.QueueAnswer(Answer::Ok);
    // The text cannot be read as a date, so the call raises and the constant keeps the 1 March set
    // above.
    interaction_.QueueInput("demain");
    EXPECT_THROW(admin_->ChangeDateOuvertureTessora(foundation::EncodeDate(2025, 6, 1)), foundation::Error);
    TSQLConstante::OuvertTessora(Rest(), date);
    EXPECT_EQ(date, foundation::EncodeDate(2025, 3, 1));
}

TEST_F(AdminBaseParametrageTest, TheTableFormatsFollowTheModelGiven)
{
    data::TSQLTableFormat ancien;
    // The table name is in capitals here and the field name in mixed case, while the update writes
    // both in lower case. The row must still be recognised as the one for this field.
    ancien.NomTable = "DEVISE";
    ancien.FieldName = "Pays";
    ancien.DisplayLabel = "Pays";
    const TID idAncien = Rest().Add(ancien);
    // The model holds one table, so the formats must follow the argument and not the larger model
    // of the connection.
    const data::TSQLModel model({&TSQLDevise::StaticClass()}, "Ardela");
    data::TSQLTableFormat lu;
    ASSERT_TRUE(Rest().Retrieve(idAncien, lu));
    // The date is read back from the base rather than taken from the object, so the later
    // comparisons use the stored value.
    const auto avant = lu.Modified;

    admin_->MetAJourTableFormat(model);

    std::vector<std::string> champs;
    for (const auto& row : Rest().RetrieveList(data::TSQLTableFormat::StaticClass(), "1=1 ORDER BY ID", {})) {
        const auto& format = static_cast<const data::TSQLTableFormat&>(*row);
        EXPECT_EQ(format.NomTable, "devise");
        EXPECT_GE(format.Modified, avant);
        champs.push_back(format.FieldName);
        // An integer field of the record is described as ftLargeint.
        if (format.FieldName == "numericcode") {
            EXPECT_EQ(format.DataType, static_cast<std::int32_t>(data::TFieldType::ftLargeint));
        }
    }
    // The existing row comes first because it kept its ID and was just renamed to "pays"; the
    // other five were added after it, in the order of the model.
    EXPECT_THAT(champs,
                ElementsAre("pays", "currencyname", "alphabeticcode", "numericcode", "minorunit", "fund"));
    data::TSQLTableFormat garde;
    ASSERT_TRUE(Rest().Retrieve(idAncien, garde));
    // The label is what a person may have edited, so the update must leave it alone.
    EXPECT_EQ(garde.DisplayLabel, "Pays");
    EXPECT_GE(garde.Modified, avant);
}

TEST_F(AdminBaseParametrageTest, TheGDPRItemsFollowTheModelGivenOncePerField)
{
    // The label and comment of this format feed the GDPR item of the same field, which is why the
    // row has to exist before the update runs.
    data::TSQLTableFormat libelle;
    libelle.NomTable = "Devise";
    libelle.FieldName = "Pays";
    libelle.DisplayLabel = "Pays d'usage";
    libelle.Commentaire = "Où la devise a cours";
    Rest().Add(libelle);
    const data::TID categorie = GetIdCategorieByName(Rest(), "Devise", true);
    TSQLRGPDDonneeBP existant;
    existant.IDRGPDCategorieDonnee = categorie;
    existant.NomChamp = "Pays";
    // The stored label is the format's "Pays d'usage" in capitals, a difference that must not
    // count as a change.
    existant.NomChampAffichage = "PAYS D'USAGE";
    // Two starting values show two rules: the 0 is replaced by 1 during the update, while the 3
    // below is already set and stays.
    existant.IdRGPDCategorieR90 = 0;
    existant.IdRGPDCategorieCnil = 3;
    const data::TID id = Rest().Add(existant);
    const data::TSQLModel model({&TSQLDevise::StaticClass()}, "Ardela");
    // A second pass over the same model must find its own rows again; if it added them anew, the
    // list below would hold fields twice.
    for (int passe = 0; passe < 2; ++passe) {
        admin_->MetAJourRGPDDonneeBP(model);
    }
    std::vector<std::string> champs;
    for (const auto& donnee : Rest().RetrieveRows<TSQLRGPDDonneeBP>("1=1 ORDER BY ID", {})) {
        EXPECT_EQ(donnee.IDRGPDCategorieDonnee, categorie);
        champs.push_back(donnee.NomChamp);
    }
    EXPECT_THAT(champs,
                ElementsAre("Pays", "CurrencyName", "AlphabeticCode", "NumericCode", "MinorUnit", "Fund"));
    TSQLRGPDDonneeBP pays;
    ASSERT_TRUE(Rest().Retrieve(id, pays));
    EXPECT_EQ(pays.NomChampAffichage, "PAYS D'USAGE") << "a label that differs by case only is kept";
    // The purpose was left unset in the existing row and is filled from the comment of the table
    // format.
    EXPECT_EQ(pays.Finalite, "Où la devise a cours");
    EXPECT_EQ(pays.IdRGPDCategorieR90, 1);
    EXPECT_EQ(pays.IdRGPDCategorieCnil, 3);
}

TEST_F(AdminBaseParametrageTest, TheCopyFileHoldsEveryTable)
{
    AddDevise("EUR");
    std::filesystem::path copie = base_.path() / "BaseParametrage_Copie.s3db";
    files_.Write("x", "");
    // An empty file is put where the copy will go, so the test also covers a target that already
    // exists.
    std::filesystem::copy_file(files_.path() / "x", copie);
    admin_->RecopieBaseParam(nullptr);
    // The copy is opened as a base of its own, which proves that it is a working database and not
    // merely a file that was created.
    auto lue = data::TQDConnection::CreateLocal(copie.string());
    lue->Model = CreateModelBaseParametrage("BPServeur");
    lue->Connect();
    const auto devises = lue->RestClient()->RetrieveList(TSQLDevise::StaticClass(), {}, {});
    ASSERT_EQ(devises.size(), 1U);
    EXPECT_EQ(static_cast<const TSQLDevise&>(*devises[0]).AlphabeticCode, "EUR");
}

// Adds nothing to the fixture; it only gives the tests of the messages a suite name of their own.
class MessagesAccueilTest : public AdminBaseParametrageTest {};

TEST_F(MessagesAccueilTest, AMessageSavedIsReadBackWithItsHtml)
{
    // In an empty base these rows get the IDs 1 and 2, the numbers paired with the names in the
    // check of TypesBase.
    for (const char* nom : {"Association", "Eglise"}) {
        TSQLTypeBase type;
        type.Nom = nom;
        Rest().Add(type);
    }
    TListeMessagesAccueil messages(Rest(), Membre());
    messages.Charge();
    EXPECT_EQ(messages.Nombre(), 0U);
    EXPECT_THAT(messages.TypesBase(), ElementsAre(std::pair<std::string, std::int64_t>{"Association", 1},
                                                  std::pair<std::string, std::int64_t>{"Eglise", 2}));
    const TID premier = messages.Ajoute();
    messages.Ajoute();
    ASSERT_EQ(messages.Nombre(), 2U);

    // Positions count from 1, unlike the indexes of a vector, so Lit(1) is the first message
    // added.
    TMessageAccueil message = messages.Lit(1);
    EXPECT_EQ(message.ID, premier);
    EXPECT_EQ(message.Html, "");
    message.TypePublication = TTypePublication::InfoLettre;
    message.Build = "9.5.0.5";
    message.DatePublication = foundation::EncodeDate(2025, 2, 15);
    message.TexteLienInternet = "Pour en savoir plus";
    message.AdresseLienInternet = "https://ardela.fr/lettre";
    message.FondamentalCompta = true;
    // This is the ID of "Eglise" in the list of types above.
    message.IdTypeBase = 2;
    message.Html = "<p>Nouvelle <b>version</b> é</p>";
    messages.Sauve(message);

    // The whole structure is compared, so a field that is lost on the way to the base or back
    // makes the test fail.
    EXPECT_EQ(messages.Lit(1), message);
    // Saving the first message must not touch the second, whose text is still empty.
    EXPECT_EQ(messages.Lit(2).Html, "");
    TSQLFichierMessage ligne;
    ASSERT_TRUE(Rest().Retrieve(premier, ligne));
    EXPECT_EQ(ligne.vformat, data::TVFormat::tvRichEdit);

    // a message whose row went is written again under its ID
    Rest().Delete(TSQLFichierMessage::StaticClass(), premier);
    // The object still carries its ID, so saving it inserts a row where there is none left to
    // update, and the message returns to position 1.
    messages.Sauve(message);
    EXPECT_EQ(messages.Lit(1), message);
    // With two messages, 3 is one past the end and 0 lies before the first; both raise instead of
    // giving an empty message.
    EXPECT_THROW(messages.Lit(3), EAdminBaseParametrage);
    EXPECT_THROW(messages.Lit(0), EAdminBaseParametrage);
}

} // namespace
} // namespace ardela::session
