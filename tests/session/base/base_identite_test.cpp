// The identity checks of the open base, its GDPR display and the checks that need no base.
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/connection/sauvegarde_sql.h"
#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/scope_guard.h"
#include "foundation/platform/program_folders.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/base/correctifs.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/services/record_proprietaire.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace ardela::session {
namespace {

using ardela::testing::ScriptedInteraction;
using foundation::TDateTime;

constexpr const char* kBase = "membres";
// The fifth wrong code and every later call while locked show this same text, so the tests compare
// both against one constant.
constexpr const char* kTropDeTentatives = "Trop de tentatives erronées";

// The relay keeps the mails it was given.
class RelaisEnregistreur : public IEnvoiMailAssistance {
public:
    // The fields stand in the order of the parameters of the send method, which fills them by
    // position; moving one means changing the push_back too.
    struct Mail {
        std::string Sujet, Corps, Destinataire;
        bool HTML;
    };
    // The order of the steps matters. An unreachable relay throws before anything is stored, so
    // the list holds delivered mails only. The mail is stored before the answer callback runs,
    // because that callback is given the code read back from the last stored mail.
    void EnvoiMailDepuisAssistance(const std::string& Sujet, const std::string& Corps,
                                   const std::string& Destinataire, bool HTML) override
    {
        if (injoignable) {
            throw foundation::Error("relais injoignable");
        }
        mails.push_back({Sujet, Corps, Destinataire, HTML});
        // The callback runs inside the send, so the person's answers are already queued when the
        // base comes to ask for the code.
        if (repond) {
            repond(Code());
        }
    }
    // The code of the last mail, as its subject gives it.
    std::string Code() const
    {
        // It needs at least one stored mail, since it reads the last one. A subject ending in
        // "(CODE=42)" gives "42", kept as text so that a test can tell "42" from "042".
        std::smatch match;
        EXPECT_TRUE(std::regex_search(mails.back().Sujet, match, std::regex("\\(CODE=([0-9]+)\\)")));
        return match[1];
    }
    // The list is not emptied between the steps of a test, so the expected sizes are running
    // totals.
    std::vector<Mail> mails;
    // What the person types once the mail has come, given its code.
    std::function<void(const std::string& code)> repond;
    // When set, each send throws and leaves no trace in the list.
    bool injoignable = false;
};

// A local base whose user is "rose@editeur.fr", opened with its fiscal year and sector.
class BaseIdentite : public ::testing::Test {
protected:
    // The process-wide settings come first, then the rows of the user, the sector and the fiscal
    // year, and the base is opened last because opening it sets its context on those rows.
    BaseIdentite()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({"clé de test"});
        TSQLProprietaire::SetReglages({"editeur.fr", {}, 444});
        // The domain asso.org permitted here is the one the alias test relies on.
        TBase::SetReglages({{}, "aide@editeur.fr", "asso.org", "Éditeur"});
        session_.Protocol = data::TProtocol::SynopseLocal;
        session_.SetCheminBase(folder_.str());
        session_.User = "rose@editeur.fr";
        // This is a second way into the same stored base: tests write rows through it and read
        // back what the opened base has saved.
        seed_ = ardela::testing::CreateMemberBase(session_.RealBaseName(kBase), kBase);
        data::TSQLUtilisateurBase user;
        user.LogonName = session_.User;
        user.SUID = "2C0FFEE000000001";
        // One alias counts as proved from the start, so a test can tell an alias already on the
        // list from one that still needs a code.
        user.ListeAliasValide = "deja@asso.org";
        seed_->Add(user);
        ardela::testing::AddSector(*seed_);
        ardela::testing::AddFiscalYear(*seed_, 2024);
        base_ = Ouvre();
    }
    ~BaseIdentite() override
    {
        // The base must be closed while its settings still stand. Members are destroyed only after
        // this body has run, so without the explicit reset the settings would be emptied under an
        // open base.
        base_.reset();
        // These settings are static and would otherwise carry over into the next test of the same
        // process.
        TBase::SetReglages({});
        TSQLProprietaire::SetReglages({});
        data::testing::ResetProcessState();
    }

    // Builds a base on the shared session and wires it to the fixture's clock and relay. It can be
    // called again within a test, to open the base over rows added since the constructor ran.
    std::unique_ptr<TBase> Ouvre()
    {
        auto base = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        // The clock reads the field at each call, so a test moves time by assigning to it, without
        // opening the base again.
        base->SetClock([this] { return now_; });
        // The base gets a plain pointer; the relay belongs to the fixture and has to outlive the
        // base.
        base->SetEnvoiMail(&relais_);
        base->ContexteUtilisateur().SetMembreAssistance({});
        base->MetAJourContexteAndCo(1, 1, false, nullptr);
        return base;
    }
    // The audit rows whose stored action holds that text.
    std::size_t Evenements(const std::string& texte)
    {
        // The empty filter reads the whole trail, and the count is a plain, case-sensitive text
        // search. Callers pass the opening of an element with its first attribute, so a change in
        // the order of the attributes would make the count drop to 0.
        const auto rows = seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), {}, {});
        return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const auto& row) {
            return dynamic_cast<const data::TSQLPisteAudit&>(*row).Data.find(texte) != std::string::npos;
        }));
    }
    // Reads the row afresh at each call, so it shows what was really saved and not what the open
    // base holds in memory.
    data::TSQLUtilisateurBase Utilisateur()
    {
        data::TSQLUtilisateurBase user;
        // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(seed_->Retrieve(1, user));
        return user;
    }

    // Members are destroyed in reverse order, so the folder goes last, after the stores whose
    // files lie in it.
    ardela::testing::TempFolder folder_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    RelaisEnregistreur relais_;
    // A fixed time, 10 March 2024 at 9:00, so that the dates the base writes can be compared
    // exactly.
    TDateTime now_ = foundation::EncodeDateTime(2024, 3, 10, 9, 0, 0, 0);
    std::unique_ptr<TBase> base_;
};

// The four steps share one open base on purpose, since the lock is a state of that base: a
// cancelled call, a successful one, five wrong codes, then a call while locked. Their order cannot
// be changed without changing the counts.
TEST_F(BaseIdentite, TheSecondIdentificationTakesTheMailedCodeAndLocksAfterFiveWrongOnes)
{
    // The callbacks below hold a reference to this local object, so they may run only while the
    // test body does.
    ScriptedInteraction interaction;
    // never a code: they go from 0 to 9999
    relais_.repond = [&](const std::string&) {
        interaction.QueueInput("10000");
        // An empty answer stands for a cancelled input box.
        interaction.QueueInput(std::nullopt);
    };
    EXPECT_FALSE(base_->GetDoubleIndentification()) << "cancelled on the second try";
    ASSERT_EQ(relais_.mails.size(), 1u);
    const auto& mail = relais_.mails[0];
    EXPECT_EQ(mail.Destinataire, "rose@editeur.fr");
    EXPECT_TRUE(mail.HTML);
    // Only the start is compared, because the code that follows it changes from call to call.
    EXPECT_THAT(
        mail.Sujet,
        ::testing::StartsWith("Demande d'accés à une fonction protégée par la double identification (CODE="));
    EXPECT_THAT(mail.Corps, ::testing::HasSubstr("Le code demandé est le <b>"));
    ASSERT_EQ(interaction.asked().size(), 2u) << "no message after a cancel";
    EXPECT_EQ(interaction.asked()[0].kind, ScriptedInteraction::Kind::Input);
    EXPECT_EQ(interaction.asked()[0].text, "Entrez le code reçu de vérification reçu par mail)");

    // the code with a zero before it is refused: it is compared as text
    relais_.repond = [&](const std::string& code) {
        // If the code is 42, "042" is tried first. A comparison by value would accept it at once
        // and leave the second answer unused, which the check of the queue near the end would
        // report.
        interaction.QueueInput("0" + code);
        interaction.QueueInput(code);
    };
    EXPECT_TRUE(base_->GetDoubleIndentification());
    EXPECT_EQ(relais_.mails.size(), 2u) << "every call mails a new code";
    // Two calls have been made by now and only one row is found, so the cancelled call has left no
    // login in the trail.
    EXPECT_EQ(Evenements("<TPAUserLogin ClientType=\"lctDoubleAuthentification\""), 1u);

    relais_.repond = [&](const std::string&) {
        for (int essai = 0; essai < 5; ++essai) {
            interaction.QueueInput("10000");
        }
    };
    EXPECT_FALSE(base_->GetDoubleIndentification());
    // The message comes after the fifth input, which makes it the last thing shown to the user.
    EXPECT_EQ(interaction.asked().back().text, kTropDeTentatives);
    EXPECT_EQ(Evenements("<TPAEntreEcranNonAutorise NomEcran=\"Double authentification\""), 1u);
    // Taken before the locked call, to show that the lock is tested before a code is made and
    // mailed.
    const auto mails = relais_.mails.size();
    EXPECT_FALSE(base_->GetDoubleIndentification()) << "five wrong codes lock it";
    EXPECT_EQ(relais_.mails.size(), mails) << "no code is mailed while locked";
    EXPECT_EQ(interaction.asked().back().text, kTropDeTentatives);
    // This also shows that wrong tries do not add up from one call to the next. The first two
    // calls each had one wrong code; had these counted, the lock would have come after three more
    // and left answers in the queue.
    EXPECT_TRUE(interaction.AllAnswersUsed());

    // Setting the identification by hand passes over the lock: the next call succeeds at once and
    // the number of mails stays the same.
    base_->SetDoubleIndentification(true);
    EXPECT_TRUE(base_->GetDoubleIndentification());
    EXPECT_EQ(relais_.mails.size(), mails);
}

TEST_F(BaseIdentite, NoCodeIsAskedWhenNoMailCanBeSent)
{
    ScriptedInteraction interaction;
    // Without a relay the call has to fail before any input box, as the user could never receive
    // the code he is asked for.
    base_->SetEnvoiMail(nullptr);
    EXPECT_THROW(base_->GetDoubleIndentification(), EBase);
    EXPECT_TRUE(interaction.asked().empty());
}

TEST_F(BaseIdentite, ASystemErrorOfTheBaseGoesToSupportAndAFailingMailHidesNothing)
{
    // The first text ends up in the subject of the mail, behind a fixed beginning; the mail goes
    // to the support address of the settings and is plain text, unlike the mails that carry a
    // code.
    base_->PisteAuditDataset().PostErreurSystem("Correction 4", "la base est verrouillée");
    ASSERT_EQ(relais_.mails.size(), 1u);
    EXPECT_EQ(relais_.mails[0].Sujet, "ARDELA WEB : Correction 4");
    EXPECT_EQ(relais_.mails[0].Destinataire, "aide@editeur.fr");
    EXPECT_FALSE(relais_.mails[0].HTML);

    // a batch refused by the base: in the audit trail, and to support
    data::TSQLBatch batch(base_->RestClient(), data::TSQLSecteur::StaticClass());
    data::TSQLSecteur doublon;
    // The fixture's sector already holds this ID, so the insertion is bound to collide and the
    // whole batch is refused.
    doublon.ID = 1;
    batch.Add(doublon, true, true);
    EXPECT_FALSE(base_->EnvoieBatchAvecPisteAudit(batch, "Lot en double"));
    // The refusal itself has sent the second mail; the test made no call to report it.
    EXPECT_EQ(relais_.mails.size(), 2u);

    // From here the relay throws. The error must stop inside the reporting method, or a failed
    // mail would replace the error being reported.
    relais_.injoignable = true;
    EXPECT_NO_THROW(base_->PisteAuditDataset().PostErreurSystem("Correction 5", "autre"));
}

TEST_F(BaseIdentite, AnAliasIsProvedOnceOnAPermittedDomain)
{
    ScriptedInteraction interaction;
    // Three ways to miss the permitted domain: another domain, a domain that merely ends with the
    // permitted text, and a text with no @ at all. The second shows that comparing the end of the
    // address would not be enough.
    for (const char* refuse : {"rose@gmail.com", "rose@faux-editeur.fr", "editeur.fr"}) {
        EXPECT_FALSE(base_->AutoriseUtilisationAliasPourMailing(refuse)) << refuse;
        EXPECT_THAT(interaction.asked().back().text,
                    ::testing::StartsWith("Afin de rendre les remises de mails plus acceptables"))
            << refuse;
    }
    // The stored alias is in lower case, so the list is searched without regard to case, and a hit
    // needs no mail.
    EXPECT_TRUE(base_->AutoriseUtilisationAliasPourMailing("DEJA@asso.org")) << "already proved";
    EXPECT_TRUE(relais_.mails.empty());

    relais_.repond = [&](const std::string&) {
        interaction.QueueInput("abc");
        interaction.QueueInput(std::nullopt);
    };
    // The domain is permitted but the alias is not on the list yet, so a code goes to the alias
    // itself, not to the user's own address: receiving it is the proof.
    EXPECT_FALSE(base_->AutoriseUtilisationAliasPourMailing("tresorier@asso.org"));
    EXPECT_EQ(Utilisateur().ListeAliasValide, "deja@asso.org") << "a cancelled proof writes nothing";
    // The proof writes in two places, the user's row and the configuration, so both are checked to
    // be untouched after the cancel.
    EXPECT_EQ(data::TSQLConfig::GetValue(*seed_, "Alias", foundation::Value("")).ToText(), "");
    ASSERT_EQ(relais_.mails.size(), 1u);
    EXPECT_EQ(relais_.mails[0].Destinataire, "tresorier@asso.org");
    EXPECT_THAT(
        relais_.mails[0].Sujet,
        ::testing::StartsWith("Demande d'utilisation d'alias - vérification de son existence (CODE="));

    relais_.repond = [&](const std::string& code) {
        interaction.QueueInput("1000");
        interaction.QueueInput(code);
    };
    EXPECT_TRUE(base_->AutoriseUtilisationAliasPourMailing("tresorier@asso.org"));
    // The new alias is added behind the old one with a semicolon, so earlier proofs are kept.
    EXPECT_EQ(Utilisateur().ListeAliasValide, "deja@asso.org;tresorier@asso.org");
    EXPECT_EQ(data::TSQLConfig::GetValue(*seed_, "Alias", foundation::Value("")).ToText(),
              "tresorier@asso.org")
        << "the base's configuration records the proved alias too";
    // The last thing shown is still the input box, so a right code is accepted without a further
    // message. The text names the address, because the code is waiting in that mailbox.
    EXPECT_EQ(interaction.asked().back().text,
              "Entrez le code de vérification reçu par mail\r à l'adresse de redirection de l'alias\r"
              "tresorier@asso.org");
    EXPECT_TRUE(interaction.AllAnswersUsed());
}

TEST_F(BaseIdentite, TheGDPRScreenShowsOnceADay)
{
    // Counts the calls of the display function, which stands in for the real screen.
    int montre = 0;
    const auto affiche = [&](IBaseComptable&) { ++montre; };
    const TDateTime debut = now_;
    base_->AfficherEcranRGPD(affiche);
    EXPECT_EQ(montre, 1) << "never shown before";
    // The time of display is kept in the user's row, so it outlives the open base.
    EXPECT_EQ(Utilisateur().Params.DernierAffichageMessageRGPD, debut);
    // A TDateTime counts in days, so this adds 23 hours and gives 11 March at 8:00. The calendar
    // day has changed and yet nothing is shown: the elapsed time counts, not the date.
    now_ = debut + 23.0 / 24;
    base_->AfficherEcranRGPD(affiche);
    EXPECT_EQ(montre, 1);
    // Now 25 hours have passed since the first display, so the screen is shown again and the
    // stored time moves on to the new one.
    now_ = debut + 25.0 / 24;
    base_->AfficherEcranRGPD(affiche);
    EXPECT_EQ(montre, 2);
    EXPECT_EQ(Utilisateur().Params.DernierAffichageMessageRGPD, now_);
}

TEST_F(BaseIdentite, TheGDPRColourOfAFieldFollowsItsClass)
{
    // The key drops the leading "DS" of the data source, puts both names in lower case and joins
    // them with a hyphen.
    EXPECT_EQ(TBase::CleRGPD("DSPersonne", "NomJeuneFille"), "personne-nomjeunefille");
    data::TSQLUtilisateurBase user;
    // Three different values, so that a mix-up between the classes shows up in the result.
    user.Params.CouleurRGPDNominative = 1;
    user.Params.CouleurRGPDObligatoire = 2;
    user.Params.CouleurRGPDNominativeObligatoire = 3;
    EXPECT_EQ(TBase::CouleurRGPD(true, true, &user), 3u);
    // The first flag stands for nominative data and the second for a required field: false and
    // true give 2, the colour of the required class alone.
    EXPECT_EQ(TBase::CouleurRGPD(false, true, &user), 2u);
    EXPECT_EQ(TBase::CouleurRGPD(true, false, &user), 1u);
    EXPECT_EQ(TBase::CouleurRGPD(false, false, &user), std::nullopt) << "the control keeps its colour";
}

TEST_F(BaseIdentite, AFieldTakesTheColourThatTheDisplayTableGivesItsKey)
{
    // One field with both classes, one with the nominative class only and one with neither, to
    // cover a combined colour, a single one and none.
    const struct {
        const char* Champ;
        bool Obligatoire;
        bool Nominative;
    } formats[] = {{"fp_taille", true, true}, {"fp_surnom", false, true}, {"fp_pointure", false, false}};
    for (const auto& f : formats) {
        data::TSQLTableFormat format;
        format.NomTable = "Personne";
        format.FieldName = f.Champ;
        format.Required = f.Obligatoire;
        format.InformationNominative = f.Nominative;
        seed_->Add(format);
    }
    auto user = Utilisateur();
    // The colour for a field that is only required is left unset, as no row of the table needs it.
    user.Params.CouleurRGPDNominative = 0x102030;
    user.Params.CouleurRGPDNominativeObligatoire = 0x405060;
    user.SetParams(*seed_, user.Params);
    // The fixture opened its base before these rows and colours were written, so a new one is
    // opened over them. The right side is evaluated first, so for a moment both bases are open on
    // the same session.
    base_ = Ouvre();
    // The capitals of the screen's names and the lower case of the table row meet in the same key,
    // personne-fp_taille. The field has both classes, so it takes the combined colour.
    EXPECT_EQ(base_->CouleurRGPD(TBase::CleRGPD("dsPersonne", "FP_Taille")), 0x405060u);
    EXPECT_EQ(base_->CouleurRGPD("personne-fp_surnom"), 0x102030u);
    // This key is in the table but has neither class; the next one is not in the table. Both give
    // no colour.
    EXPECT_EQ(base_->CouleurRGPD("personne-fp_pointure"), std::nullopt);
    EXPECT_EQ(base_->CouleurRGPD("famille-fp_taille"), std::nullopt) << "a key the table does not hold";
}

TEST_F(BaseIdentite, TheConsentCorrectionGrantsNoConsent)
{
    data::TSQLPersonne personne;
    personne.Nom = "Martin";
    seed_->Add(personne);
    // The number of the correction is also the ID of its row, which is why row 3 is read further
    // down.
    PassageCorrectifs::PasseCorrectif(*base_, 3, false);
    data::TSQLPersonne relue;
    ASSERT_TRUE(seed_->Retrieve(1, relue));
    EXPECT_FALSE(relue.AutoriseMailing);
    EXPECT_FALSE(relue.AutoriseSMS);
    data::TSQLCorrectif trois;
    ASSERT_TRUE(seed_->Retrieve(3, trois));
    // The correction leaves a row even though it changed nothing, and the status tells that it had
    // nothing to do.
    EXPECT_EQ(trois.Statut, data::TSQLCorrectifEtat::Corr_SansObjet);
}

TEST_F(BaseIdentite, PersonsTakeTheAddressOfTheirFamilyAgain)
{
    // a family's number is its ID
    data::TSQLFamille famille;
    famille.Adresse1 = "3 rue des Lys";
    famille.Ville = "Nîmes";
    famille.TelPerso = "0466000000";
    const data::TID idFamille = seed_->Add(famille);
    // The two persons differ only in the flag and the name. The loop order decides their IDs: 1
    // follows the family's address, 2 has his own, and the checks below rely on that.
    for (const bool adresseFamille : {true, false}) {
        data::TSQLPersonne personne;
        personne.Nom = adresseFamille ? "Avec" : "Sans";
        personne.Famille.value = idFamille;
        personne.AdresseFamille = adresseFamille;
        // Both start with a town other than the family's, so a copied town can be told from one
        // left alone.
        personne.Ville = "Alès";
        seed_->Add(personne);
    }
    foundation::TProgress progress(1);
    base_->ReinitInfoPersFromFam(&progress);
    data::TSQLPersonne avec;
    ASSERT_TRUE(seed_->Retrieve(1, avec));
    EXPECT_EQ(avec.Adresse1, "3 rue des Lys");
    EXPECT_EQ(avec.Ville, "Nîmes");
    EXPECT_EQ(avec.Telperso, "0466000000");
    data::TSQLPersonne sans;
    ASSERT_TRUE(seed_->Retrieve(2, sans));
    EXPECT_EQ(sans.Ville, "Alès") << "a person with his own address keeps it";
    EXPECT_FALSE(base_->IsBaseVide());
}

TEST(BaseSansBase, NamesVersionsAndBackupTypes)
{
    ardela::testing::TempFolder home;
    // The variable has to be set before the program folders are initialised on the next line, so
    // that they lie under the temporary folder.
    ardela::testing::ScopedEnv env("ARDELA_HOME", home.str());
    foundation::InitialiseDossiersProgramme();
    for (const auto& [nom, valide] : std::vector<std::pair<std::string, bool>>{{"Paroisse 12", true},
                                                                               {"", false},
                                                                               {"a.b", false},
                                                                               {"a/b", false},
                                                                               {"..", false},
                                                                               {"a:b", false}}) {
        EXPECT_EQ(TBase::IsValidBaseName(nom), valide) << nom;
    }
    foundation::FinaliseDossiersProgramme();

    EXPECT_TRUE(TBase::IsValideV9("9.12.0.0"));
    EXPECT_FALSE(TBase::IsValideV9("8.9.0.0"));
    EXPECT_TRUE(TBase::IsValideMajToV9("8.6.0.0"));
    // The highest values just under the 8.6 limit, to show that the second number decides whatever
    // follows it.
    EXPECT_FALSE(TBase::IsValideMajToV9("8.5.9.9"));

    struct Cas {
        std::string type, versionProduit, demande;
        bool attendu;
    };
    for (const auto& c : std::vector<Cas>{{"ArDeLaCsv", "9.0.0.0", "Sauvegarde", true},
                                          {"ArDeLaCsv", "9.0.0.0", "ArDeLaCsv", true},
                                          {"ArDeLaCsv", "9.0.0.0", "Export", false},
                                          {"", "9.0.0.0", "Sauvegarde", true},
                                          {"Export", "4.0.0.0", "Sauvegarde", true},
                                          {"Export", "9.0.0.0", "Sauvegarde", false}}) {
        TEnteteSauvegarde entete{{{"Base", "Lys"}, {"Type", c.type}},
                                 {{"VersionProduit", c.versionProduit}, {"VersionFichier", "9.1"}}};
        std::string version;
        std::string nom;
        EXPECT_EQ(TBase::CheckSauvegardeType(entete, c.demande, version, nom), c.attendu)
            << c.type << " " << c.demande;
        // Name and version are filled in for the refused cases as well, so a caller can still say
        // which backup was turned down.
        EXPECT_EQ(nom, "Lys");
        EXPECT_EQ(version, "9.1");
    }
}

TEST_F(BaseIdentite, DemoBasesAndCleanedImportRows)
{
    EXPECT_FALSE(base_->isDemoBase());
    base_->SetNomBase("Demo Lys");
    EXPECT_TRUE(base_->isDemoBase());
    base_->SetNomBase("demo Lys");
    EXPECT_FALSE(base_->isDemoBase()) << "case counts";

    // Stands for a table of imported families with only the columns the clean-up is told about;
    // they must be defined before the table is opened.
    data::TQDMemoryTable familles;
    familles.AddFieldDef("ASupprimer", data::TFieldType::ftBoolean);
    familles.AddFieldDef("ClasserSous", data::TFieldType::ftString, 50);
    familles.AddFieldDef("DateCreation", data::TFieldType::ftDateTime);
    familles.Open();
    const TDateTime connue = foundation::EncodeDate(2020, 5, 4);
    for (const auto& [classer, date] :
         std::vector<std::pair<const char*, foundation::Value>>{{"Hélène", foundation::Value::Null()},
                                                                {"Zoé", foundation::Value(connue)},
                                                                {"Ève", foundation::Value::Null()}}) {
        familles.Append();
        familles.SetFieldValue("ClasserSous", foundation::Value(classer));
        familles.SetFieldValue("DateCreation", date);
        familles.Post();
    }
    // Columns are given by name; the three names match those defined above and the arguments for
    // the other columns stay empty.
    base_->NettoieFamille(familles, "", "ASupprimer", "ClasserSous", "DateCreation", "", "");
    // The sort name loses its accents and goes to capitals, Hélène becoming HELENE. A missing date
    // takes the fixture's clock, while the known date of 4 May 2020 stays.
    const std::vector<std::pair<std::string, TDateTime>> attendu = {
        {"HELENE", now_}, {"ZOE", connue}, {"EVE", now_}};
    // The clean-up may leave the cursor on any row, so the reading starts again from the first
    // one.
    familles.First();
    for (const auto& [classer, date] : attendu) {
        ASSERT_FALSE(familles.Eof());
        EXPECT_EQ(familles.FieldValue("ClasserSous").ToText(), classer);
        // An absent date falls back to the zero date, so the comparison fails with a message
        // instead of reading an empty value.
        EXPECT_EQ(familles.FieldValue("DateCreation").Get<TDateTime>()
                      ? *familles.FieldValue("DateCreation").Get<TDateTime>()
                      : TDateTime(),
                  date)
            << classer << ": a date left out becomes the time of the clean-up, not a day to come";
        // The test never filled this column, so the value comes from the clean-up.
        EXPECT_EQ(familles.FieldValue("ASupprimer").ToText(), foundation::Value(false).ToText());
        familles.Next();
    }
}

} // namespace
} // namespace ardela::session

namespace ardela::session {
namespace {

TEST_F(BaseIdentite, BackupsCarryTheBaseHeaderAndTheBaseIdentity)
{
    ardela::testing::TempFolder home;
    ardela::testing::ScopedEnv env("ARDELA_HOME", home.str());
    foundation::InitialiseDossiersProgramme();
    // Declared after the folder and the variable, the guard runs before they are undone, and it
    // runs even when an ASSERT leaves the test early.
    const foundation::ScopeGuard fin([] { foundation::FinaliseDossiersProgramme(); });
    // The test does not create the "copies" folder; the backup has to.
    const std::string fichier = (folder_.path() / "copies" / "lys.sauvegarde").string();

    std::vector<int> avancement;
    auto sauvegarde =
        base_->CreateSauvegardeObj(fichier, "secret", "", [&](int position, int, const std::string&) {
            avancement.push_back(position);
        });
    ASSERT_TRUE(sauvegarde->Sauvegarde(true)) << "no question is put";
    EXPECT_FALSE(avancement.empty());
    // This is a reference into the backup object, which must stay alive as long as the header is
    // read.
    const auto& entete = sauvegarde->BFEntete();
    const auto cles = entete.ReadSection("INFORMATION");
    // Only the first six keys are compared, with their order; further ones, such as Password, may
    // follow.
    const std::vector<std::string> ordre(cles.begin(), cles.begin() + 6);
    EXPECT_EQ(ordre,
              (std::vector<std::string>{"Base", "SUID", "IdParoisse", "Date", "VersionSauvegarde", "Type"}));
    EXPECT_EQ(entete.ReadString("INFORMATION", "Base", ""), base_->InformationSauvegarde("").front().second);
    EXPECT_EQ(entete.ReadString("INFORMATION", "Type", ""), "Sauvegarde");
    // The check goes through PasswordCorrespond, so the test does not depend on the form in which
    // the header keeps the password.
    EXPECT_TRUE(foundation::TVortanSauvegarde::PasswordCorrespond(
        "secret", entete.ReadString("INFORMATION", "Password", "")));

    std::string version;
    std::string nom;
    // This form takes a file and reads the header from the archive. No password is given, so the
    // type, name and version can be read without it.
    EXPECT_TRUE(TBase::CheckSauvegardeType(fichier, "Sauvegarde", version, nom));
    EXPECT_EQ(nom, entete.ReadString("INFORMATION", "Base", ""));
    EXPECT_FALSE(version.empty());
    // The tolerance works one way: an ArDeLaCsv backup passes as a Sauvegarde, but not the
    // reverse.
    EXPECT_FALSE(TBase::CheckSauvegardeType(fichier, "ArDeLaCsv"));
    const std::string pasUneArchive = (folder_.path() / "texte.txt").string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // file is examined.
    std::ofstream(pasUneArchive) << "bonjour";
    // A file that is no archive gives a plain refusal, not an exception.
    EXPECT_FALSE(TBase::CheckSauvegardeType(pasUneArchive, "Sauvegarde"));

    EXPECT_EQ(TBase::GUIDFromBackup(fichier), "") << "a backup without identity";
    const std::string identite = (folder_.path() / "identite.txt").string();
    // The line end is written on purpose: the identity read back must equal the bare GUID, so it
    // has to be trimmed.
    std::ofstream(identite) << base_->GUID() << "\r\n";
    foundation::TVortanSauvegarde avecIdentite;
    avecIdentite.DemandePassword = false;
    avecIdentite.SetFichierCompresse((folder_.path() / "avec-guid.sauvegarde").string());
    // Each item pairs a path with the name it gets in the archive; GUID is the one under which the
    // identity is looked up.
    avecIdentite.SetListe(std::vector<std::string>{identite + "=GUID"});
    ASSERT_TRUE(avecIdentite.Sauvegarde(true));
    EXPECT_EQ(TBase::GUIDFromBackup(avecIdentite.FichierCompresse()), base_->GUID());
}

} // namespace
} // namespace ardela::session
