// The ledger lines the server writes from simple and multi-line entries, and their pointing, on a
// local base in-process and through the stand-in: both kinds must give the same lines; and the
// lines of the multi-line entries that the balanced-entry builder posts on an open base.
#include "server/services/genere_ecritures.h"

#include "accounting/saisie/compta_lignes.h"
#include "accounting/saisie/gere_multiligne.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/registration.h"
#include "testing/data/base_users.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace ardela::server {
namespace {

using data::TID;
using foundation::EncodeDate;
using foundation::Money;
using foundation::TDateTime;
using foundation::TMultiLigneType;
using foundation::TSaisieProprietaire;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

constexpr const char* kRoot = "membres";
// Shared by the signer of the server, in either kind, and by the signers that the tests build to
// verify the lines; with different keys every signature check would fail.
constexpr const char* kCle = "clé des écritures";

enum class Sorte { EnProcessus, Standin };

// A signer that cannot sign, as a server whose key store is down.
class SignataireEnPanne final : public data::ISignatureService {
public:
    // Throws rather than returning some text. The thrown message is expected word for word at the
    // end of the finding that the service records for the entry.
    std::string SignatureFromSignatureChaine(int, const std::string&) override
    {
        throw foundation::Error("Clé de signature indisponible");
    }
};

// Gives both kinds one shape, so a test can compare an answer without knowing whether it came from
// the registry or over HTTP.
struct Reponse {
    long Status = 0;
    std::string Result; // the "result" member as text
};

std::string Montant(Money m)
{
    // Units, then cents without a leading zero: 45.50 gives "45,50" but 100.00 gives "100,0". No
    // sign has to be handled for the lines expected here, because a negative amount is written as
    // a positive one on the other side.
    return std::to_string(m.Raw() / Money::kScale) + "," + std::to_string(m.Raw() % Money::kScale / 100);
}

// A line as "<account>/<counter-part> D<debit> C<credit> <journal> [<internal>|<internal
// counter-part>|<analytic 1>]".
std::string Decrit(const data::TSQLEcriture& ligne)
{
    // A receipt of 100.00 on 706000 with the internal account I706 gives, for its bank line,
    // "512000/706000 D100,0 C0,0 BQ [|I706|]": the internal account appears as the counter-part's,
    // since it belongs to the other line.
    return ligne.Compte + "/" + ligne.ContrePartie + " D" + Montant(ligne.MontantDebit) + " C" +
           Montant(ligne.MontantCredit) + " " + ligne.Journal + " [" + ligne.CompteInterne + "|" +
           ligne.ContrePartieInterne + "|" + ligne.CodeAnalytique1 + "]";
}

// A member base with the fiscal year 2024 closed up to 31 March and a small chart, served
// in-process or by the stand-in.
class GenereEcrituresTest : public ::testing::TestWithParam<Sorte> {
protected:
    GenereEcrituresTest()
    {
        RegisterServerLayer();
        std::string chemin;
        if (GetParam() == Sorte::Standin) {
            standin_ = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela(kRoot));
            // Written and closed within the statement, before the connection is opened. The
            // in-process kind sets no key here: Appelle hands a signer to the service at each
            // call.
            std::ofstream(standin_->folder.path() / "standin.json")
                << nlohmann::json{{"SignatureKey", kCle}}.dump();
            chemin = (standin_->folder.path() / (std::string(kRoot) + ".s3db")).string();
        } else {
            chemin = (folder_.path() / (std::string(kRoot) + ".s3db")).string();
        }
        base_ = ardela::testing::CreateMemberBase(chemin, kRoot);
        data::testing::AjouteUtilisateurBase(*base_, "alice", "SUID-alice");
        // The closing date is set while the year is being created. Entries are dated 6 May by
        // default and so fall in the open part; the tests of closed periods use dates up to 31
        // March, that day included.
        ardela::testing::AddDefaultFiscalYear(*base_, 2024, [](data::TSQLExercices& exercice) {
            exercice.DateFinPeriodeCloture = EncodeDate(2024, 3, 31);
        });
        // Terminal accounts with no journal of their own, so the journal of their lines comes from
        // the kind of entry or from the treasury account. 581000, added next, names the journal HA
        // to cover the other case.
        for (const char* numero : {"706000", "754000", "601000", "512000", "530000", "110000"}) {
            Compte(numero);
        }
        Compte("581000", "HA");
        data::TSQLPlanComptableInterne interne;
        interne.Numero = "I706";
        interne.Exercice.value = 2024;
        base_->Add(interne);
        if (standin_) {
            connexion_ = standin_->Connection();
            connexion_->Connect();
        }
    }

    void Compte(const std::string& numero, const std::string& journal = {})
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        compte.CompteTerminal = true;
        compte.Journal = journal;
        base_->Add(compte);
    }

    TID Saisie(TTypeOperation origine, const std::string& compte, const std::string& tresorerie,
               Money montant, std::function<void(data::TSQLSaisie&)> autre = {})
    {
        // compte goes to CodeArticle and tresorerie to ModePaiement, whatever the kind of entry.
        // For a transfer these are the account the money leaves and the one it reaches.
        data::TSQLSaisie saisie;
        saisie.Origine = origine;
        saisie.CodeArticle = compte;
        saisie.ModePaiement = tresorerie;
        saisie.Montant = montant;
        saisie.Libelle = "Saisie " + compte;
        saisie.DateOperation = EncodeDate(2024, 5, 6);
        saisie.Exercice.value = 2024;
        saisie.Secteur.value = 1;
        saisie.CodeAnalytique1 = "9999";
        // Applied last, so a test can override any default above, the date and the sector
        // included.
        if (autre) {
            autre(saisie);
        }
        return base_->Add(saisie);
    }

    Reponse Appelle(const std::string& service, const data::THttpParams& params)
    {
        if (standin_) {
            // A cast to a reference throws if the client is not the HTTP one, which stops the test
            // at once instead of calling the service some other way.
            auto& rest = dynamic_cast<data::TSQLRestHttp&>(*connexion_->RestClient());
            // The call is made in its own statement, before the error code is read: the code
            // belongs to the last call of this client.
            std::string result = rest.CallGet(service, params);
            return {rest.LastErrorCode(), result};
        }
        // The signer is chosen when the service asks for it, not when the fixture is built, so a
        // test can generate lines normally, set signataireEnPanne_ and call again on the same
        // base.
        const TServeurContexte contexte{[this]() -> std::unique_ptr<data::ISignatureService> {
                                            if (signataireEnPanne_) {
                                                return std::make_unique<SignataireEnPanne>();
                                            }
                                            return std::make_unique<data::THmacSignatureService>(kCle);
                                        },
                                        folder_.path(), VersionDeCeServeur()};
        const auto answer = TServiceRegistry::Instance().Dispatch(service, {kRoot, params, {}, "alice", {}},
                                                                  *base_, contexte);
        const auto body = nlohmann::json::parse(answer.Body);
        // A refusal leaves Result empty in this kind, which is what the test of refused requests
        // expects from both.
        if (answer.Status != 200 || !body.contains("result")) {
            return {answer.Status, {}};
        }
        // A text is taken as it is, without the quotes that dump would add; another value is given
        // in its JSON form, so true becomes "true".
        return {answer.Status,
                body["result"].is_string() ? body["result"].get<std::string>() : body["result"].dump()};
    }

    Reponse Genere(const std::vector<TID>& ids)
    {
        // The IDs travel as the text of a JSON array, for instance "[4,5]".
        return Appelle("GenereEcritures", {{"Table", "Saisie"}, {"IDs", nlohmann::json(ids).dump()}});
    }

    // The lines of an entry as "<position> <account>/<counter-part> D<debit> C<credit> <journal>
    // [<internal>|<internal counter-part>|<analytic 1>]", in number order.
    std::vector<std::string> Lignes(TID saisie)
    {
        std::vector<std::string> lignes;
        for (const auto& ligne :
             base_->RetrieveRows<data::TSQLEcriture>("NumeroSaisie=? ORDER BY Numero", {Value(saisie)})) {
            // A number is made of the entry's ID, a dash and the position: "12-1" and "12-2" for
            // entry 12. The first part is checked against the entry and the second kept, so the
            // expected texts do not depend on the IDs given by the base.
            const auto tiret = ligne.Numero.find('-');
            EXPECT_EQ(ligne.Numero.substr(0, tiret), std::to_string(saisie));
            lignes.push_back(ligne.Numero.substr(tiret + 1) + " " + Decrit(ligne));
        }
        return lignes;
    }

    std::vector<std::string> Messages(TID saisie)
    {
        // The reference is stored as text, hence the ID turned into a string. A list of one
        // message after two failed runs shows that the findings are replaced and not piled up.
        std::vector<std::string> messages;
        for (const auto& constat :
             base_->RetrieveRows<data::TSQLLogGeneration>("(TableReference=?) AND (IDReference=?)",
                                                          {Value("Saisie"), Value(std::to_string(saisie))})) {
            messages.push_back(constat.Message);
        }
        return messages;
    }

    foundation::TNiveauErreur StatusErreur(TID id)
    {
        data::TSQLSaisie saisie;
        base_->Retrieve(id, saisie);
        return saisie.StatusErreur;
    }

    // A row of a multi-line entry: its side, account, amount in cents, and what else it holds.
    struct Rang {
        // The account has no treasury account beside it: in a multi-line entry the counter-part
        // comes from the rows on the other side.
        TTypeOperation Origine;
        std::string Compte;
        std::int64_t Centimes;
        std::function<void(data::TSQLSaisie&)> Autre = {};
    };

    // A multi-line entry as the engine stores it: the header numbered by its ID, its rows pointing
    // at it, analytic codes "9999" on income and expense rows as the builder writes them.
    TID Multiligne(TMultiLigneType type, const std::vector<Rang>& rangs,
                   const std::function<void(data::TSQLMultiligne&)>& autre = {})
    {
        data::TSQLMultiligne entete;
        entete.TypeMultiligne = type;
        entete.Libelle = "Multiligne";
        entete.DateOperation = EncodeDate(2024, 5, 6);
        entete.Exercice.value = 2024;
        entete.Secteur.value = 1;
        if (autre) {
            autre(entete);
        }
        // The header is added first because its number is its own ID, known only after the insert;
        // it is then written back, and the rows can point at it.
        const TID numero = base_->Add(entete);
        entete.Numero = static_cast<std::int32_t>(numero);
        base_->Update(entete, {"Numero"});
        for (const Rang& r : rangs) {
            // The label holds the account, so a test can tell that a line took the label of its
            // row and not "Multiligne" from the header. r.Autre runs after the other settings and
            // can replace any of them.
            Saisie(r.Origine, r.Compte, "", Money::FromCents(r.Centimes), [&](data::TSQLSaisie& s) {
                s.Ventilation = numero;
                s.Libelle = "Multiligne " + r.Compte;
                s.Proprietaire = static_cast<std::int64_t>(entete.Proprietaire);
                s.CodeAnalytique1 = r.Compte.starts_with("6") || r.Compte.starts_with("7") ? "9999" : "";
                if (r.Autre) {
                    r.Autre(s);
                }
            });
        }
        return numero;
    }

    std::vector<data::TSQLSaisie> Rangs(TID multiligne)
    {
        // The order of the IDs is the order in which Multiligne added the rows, so Rangs(id)[1] is
        // the second row of the list given to it.
        return base_->RetrieveRows<data::TSQLSaisie>("Ventilation=? ORDER BY ID", {Value(multiligne)});
    }

    Reponse GenereMultilignes(const std::vector<TID>& ids)
    {
        // ForceRegeneration is sent as "0"; the value "1" is among the requests expected to be
        // refused.
        return Appelle(
            "GenereEcritures",
            {{"Table", "Multiligne"}, {"IDs", nlohmann::json(ids).dump()}, {"ForceRegeneration", "0"}});
    }

    // The lines of a multi-line entry as "<row> <account>/<counter-part> D<debit> C<credit> <journal>
    // [<internal>|<internal counter-part>|<analytic 1>]", <row> being the place of the line's row in
    // the entry; each line numbered after its row.
    std::vector<std::string> LignesMultiligne(TID multiligne)
    {
        // Positions are used in place of IDs: with rows 11, 12 and 13, the line of row 12 is shown
        // as "2". A row that gives no line leaves a gap in the positions, and a line of no known
        // row would show one more than the number of rows.
        std::vector<TID> rangs;
        for (const auto& rang : Rangs(multiligne)) {
            rangs.push_back(rang.ID);
        }
        std::vector<std::string> lignes;
        for (const auto& ligne : base_->RetrieveRows<data::TSQLEcriture>(
                 "Ventilation=? ORDER BY NumeroSaisie", {Value(multiligne)})) {
            // One row gives one line, so the suffix is "-1" throughout, unlike a simple entry,
            // whose two lines end in "-1" and "-2".
            EXPECT_EQ(ligne.Numero, std::to_string(ligne.NumeroSaisie) + "-1");
            const auto place = std::find(rangs.begin(), rangs.end(), ligne.NumeroSaisie) - rangs.begin() + 1;
            lignes.push_back(std::to_string(place) + " " + Decrit(ligne));
        }
        return lignes;
    }

    std::vector<std::string> MessagesMultiligne(TID multiligne)
    {
        // Findings on a multi-line entry are filed under the header's ID and table, not under the
        // faulty row; the type of action is checked as well, on each one.
        std::vector<std::string> messages;
        for (const auto& constat : base_->RetrieveRows<data::TSQLLogGeneration>(
                 "(TableReference=?) AND (IDReference=?)",
                 {Value("Multiligne"), Value(std::to_string(multiligne))})) {
            EXPECT_EQ(constat.TypeAction,
                      static_cast<std::int64_t>(foundation::TTypeAction::taViewMultiligne));
            messages.push_back(constat.Message);
        }
        return messages;
    }

    foundation::TNiveauErreur StatusErreurMultiligne(TID id)
    {
        data::TSQLMultiligne entete;
        base_->Retrieve(id, entete);
        return entete.StatusErreur;
    }

    void Change(TID multiligne, const std::function<void(data::TSQLMultiligne&)>& change)
    {
        // Changes the stored header and nothing else; the lines stay as they are until a
        // generation is asked for.
        data::TSQLMultiligne entete;
        base_->Retrieve(multiligne, entete);
        change(entete);
        base_->Update(entete);
    }

    bool signataireEnPanne_ = false; // in-process only
    // Declared before the base and the connection, so it is destroyed after them and the files are
    // closed when the folder goes.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    std::unique_ptr<data::TQDConnection> connexion_;
};

TEST_P(GenereEcrituresTest, EverySimpleKindGetsItsTwoBalancedSignedLines)
{
    struct Case {
        std::string kind;
        TTypeOperation origine;
        std::string compte;
        std::string tresorerie;
        Money montant;
        std::vector<std::string> lignes;
    };
    // Applied to the cases whose own account is 706000. The other cases keep an empty internal
    // account and the code "9999", which shows on the line of the entry's own account and not on
    // that of its counter-part.
    const auto internes = [](data::TSQLSaisie& s) {
        s.CompteInterne = "I706";
        s.CodeAnalytique1 = "L1";
    };
    // A receipt debits the treasury and an expense credits it; the negative receipt of -30.50 is
    // turned round, with 706000 debited for 30.50. A miscellaneous operation and an opening
    // balance debit the entry's own account, while a transfer debits the account the money
    // reaches. The journal is BQ or CA after the treasury account, unless that account has its
    // own, HA for 581000; the last kinds use OD and AN.
    const std::vector<Case> cases = {
        {"receipt on the bank",
         TTypeOperation::C_OPERATION_RECETTE,
         "706000",
         "512000",
         Money::FromCents(10000),
         {"1 512000/706000 D100,0 C0,0 BQ [|I706|]", "2 706000/512000 D0,0 C100,0 BQ [I706||L1]"}},
        {"negative receipt in cash",
         TTypeOperation::C_OPERATION_RECETTE,
         "706000",
         "530000",
         Money::FromCents(-3050),
         {"1 706000/530000 D30,50 C0,0 CA [I706||L1]", "2 530000/706000 D0,0 C30,50 CA [|I706|]"}},
        {"expense",
         TTypeOperation::C_OPERATION_DEPENSE,
         "601000",
         "512000",
         Money::FromCents(4550),
         {"1 601000/512000 D45,50 C0,0 BQ [||9999]", "2 512000/601000 D0,0 C45,50 BQ [||]"}},
        {"receipt on an account with its own journal",
         TTypeOperation::C_OPERATION_RECETTE,
         "706000",
         "581000",
         Money::FromCents(700),
         {"1 581000/706000 D7,0 C0,0 HA [|I706|]", "2 706000/581000 D0,0 C7,0 HA [I706||L1]"}},
        {"miscellaneous operation",
         TTypeOperation::C_OPERATION_OD,
         "754000",
         "706000",
         Money::FromCents(1000),
         {"1 754000/706000 D10,0 C0,0 OD [||9999]", "2 706000/754000 D0,0 C10,0 OD [||]"}},
        {"transfer from the bank to the cash",
         TTypeOperation::C_OPERATION_VIREMENT,
         "512000",
         "530000",
         Money::FromCents(20000),
         {"1 530000/512000 D200,0 C0,0 OD [||]", "2 512000/530000 D0,0 C200,0 OD [||9999]"}},
        {"opening balance",
         TTypeOperation::C_OPERATION_ANOUVEAU,
         "512000",
         "110000",
         Money::FromCents(100000),
         {"1 512000/110000 D1000,0 C0,0 AN [||9999]", "2 110000/512000 D0,0 C1000,0 AN [||]"}},
        {"zero amount", TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money(), {}},
    };
    std::vector<TID> ids;
    for (const Case& c : cases) {
        ids.push_back(
            Saisie(c.origine, c.compte, c.tresorerie, c.montant,
                   c.compte == "706000" ? std::function<void(data::TSQLSaisie&)>(internes) : nullptr));
    }
    // All the entries go in one request, so each must get its own lines without mixing accounts or
    // internal accounts with its neighbours.
    const Reponse reponse = Genere(ids);
    ASSERT_EQ(reponse.Status, 200);
    EXPECT_EQ(reponse.Result, "true");
    data::THmacSignatureService signataire(kCle);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Lignes(ids[i]), cases[i].lignes) << cases[i].kind;
        EXPECT_TRUE(Messages(ids[i]).empty()) << cases[i].kind;
        for (const auto& ligne : base_->RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(ids[i])})) {
            // The signature is checked on the row as read back from the base, so a field altered
            // between signing and storing would show here.
            EXPECT_TRUE(ligne.SignatureCorrecte(*base_, signataire)) << cases[i].kind << " " << ligne.Numero;
            EXPECT_EQ(ligne.Libelle, "Saisie " + cases[i].compte);
            EXPECT_EQ(ligne.DateOperation, EncodeDate(2024, 5, 6));
            EXPECT_EQ(ligne.Exercice.value, 2024);
            EXPECT_EQ(ligne.Origine, cases[i].origine);
        }
    }
}

TEST_P(GenereEcrituresTest, GeneratingAgainGivesTheSameLinesAndADeletedEntryLosesThem)
{
    const TID recette =
        Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(1234));
    const TID depense = Saisie(TTypeOperation::C_OPERATION_DEPENSE, "601000", "530000", Money::FromCents(99));
    ASSERT_EQ(Genere({recette, depense}).Status, 200);
    // Taken after the first generation and compared after two more, one of which names the expense
    // alone: the receipt's lines must survive a request that does not mention them.
    const auto avant = std::pair{Lignes(recette), Lignes(depense)};
    ASSERT_EQ(avant.first.size(), 2u);
    ASSERT_EQ(Genere({recette, depense}).Status, 200);
    ASSERT_EQ(Genere({depense}).Status, 200);
    EXPECT_EQ((std::pair{Lignes(recette), Lignes(depense)}), avant);
    const auto toutes = base_->RetrieveRows<data::TSQLEcriture>({}, {});
    // Counts the lines of the whole base: two entries, two lines each, after three requests. Old
    // lines left behind under another entry or number would be missed by Lignes but not by this
    // total.
    EXPECT_EQ(toutes.size(), 4u);
    data::THmacSignatureService signataire(kCle);
    for (const auto& ligne : toutes) {
        EXPECT_TRUE(ligne.SignatureCorrecte(*base_, signataire)) << ligne.Numero;
    }

    data::TSQLSaisie supprimee;
    base_->Retrieve(depense, supprimee);
    // The entry's row stays, marked as deleted; generating it then removes its two lines and
    // writes none, while the receipt keeps its own.
    supprimee.Status = TStatusSaisie::statusSupprimee;
    base_->Update(supprimee, {"Status"});
    ASSERT_EQ(Genere({depense}).Status, 200);
    EXPECT_TRUE(Lignes(depense).empty());
    EXPECT_EQ(Lignes(recette), avant.first);
}

TEST_P(GenereEcrituresTest, AnEntryThatCannotGetItsLinesKeepsItsOldOnesAndGetsItsMessage)
{
    struct Case {
        std::string fault;
        // The same fault is put on two entries: one that already has lines, which must keep them,
        // and a new one, which must get none.
        std::function<void(data::TSQLSaisie&)> change;
        std::vector<std::string> messages;
    };
    // Each case breaks one thing and expects one message. The date of the closed period is its
    // very last day, 31 March, so the limit itself is tested.
    const std::vector<Case> cases = {
        {"unknown account",
         [](data::TSQLSaisie& s) { s.CodeArticle = "709999"; },
         {"Le compte 709999 n'existe pas dans le plan comptable officiel de l'exercice 2024."}},
        {"unknown treasury account",
         [](data::TSQLSaisie& s) { s.ModePaiement = "512999"; },
         {"Le compte 512999 n'existe pas dans le plan comptable officiel de l'exercice 2024."}},
        {"unknown internal account",
         [](data::TSQLSaisie& s) { s.CompteInterne = "I999"; },
         {"Le compte interne I999 n'existe pas dans le plan comptable interne de l'exercice 2024."}},
        {"closed period",
         [](data::TSQLSaisie& s) { s.DateOperation = EncodeDate(2024, 3, 31); },
         {"La date d'opération est sur une période cloturée."}},
        {"no treasury account",
         [](data::TSQLSaisie& s) { s.ModePaiement.clear(); },
         {"La saisie n'a pas de compte de trésorerie."}},
    };
    for (const Case& c : cases) {
        // A new pair of entries is made for each case, so messages and lines of one fault cannot
        // be taken for those of the next.
        const TID saine =
            Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(500));
        ASSERT_EQ(Genere({saine}).Status, 200);
        const auto anciennes = Lignes(saine);
        data::TSQLSaisie saisie;
        base_->Retrieve(saine, saisie);
        c.change(saisie);
        base_->Update(saisie);
        const TID neuve = Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000",
                                 Money::FromCents(500), [&](data::TSQLSaisie& s) { c.change(s); });

        // The answer is 200 although no line is written: a fault of the entry is reported by its
        // message and its error level, not by the status of the request. Compare the signer's
        // failure, which gives 500.
        EXPECT_EQ(Genere({saine, neuve}).Status, 200) << c.fault;
        EXPECT_EQ(Lignes(saine), anciennes) << c.fault;
        EXPECT_TRUE(Lignes(neuve).empty()) << c.fault << ": no half-written lines";
        EXPECT_EQ(Messages(saine), c.messages) << c.fault;
        EXPECT_EQ(Messages(neuve), c.messages) << c.fault;
        EXPECT_EQ(StatusErreur(neuve), foundation::TNiveauErreur::neError) << c.fault;

        // mended, the entry gets its lines and loses its message
        Genere({neuve});
        EXPECT_EQ(Messages(neuve).size(), 1u) << c.fault << ": a new generation replaces the findings";
        // Puts back all the fields that some case may have changed, so the same repair serves
        // every fault. The lines must then equal the first ones, as the entry is again what it
        // was.
        base_->Retrieve(saine, saisie);
        saisie.CodeArticle = "706000";
        saisie.ModePaiement = "512000";
        saisie.CompteInterne.clear();
        saisie.DateOperation = EncodeDate(2024, 5, 6);
        base_->Update(saisie);
        ASSERT_EQ(Genere({saine}).Status, 200);
        EXPECT_EQ(Lignes(saine), anciennes) << c.fault;
        EXPECT_TRUE(Messages(saine).empty()) << c.fault;
        EXPECT_EQ(StatusErreur(saine), foundation::TNiveauErreur::neNone) << c.fault;
    }
}

TEST_P(GenereEcrituresTest, AFailedSignatureKeepsThePreviousLinesAndIsReported)
{
    if (GetParam() == Sorte::Standin) {
        GTEST_SKIP() << "the stand-in's signer cannot be made to fail";
    }
    const TID id = Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(500));
    // This entry has no lines yet, so the test covers both sides: the first entry keeps its two
    // old lines, the second gets none.
    const TID autre = Saisie(TTypeOperation::C_OPERATION_DEPENSE, "601000", "512000", Money::FromCents(700));
    ASSERT_EQ(Genere({id}).Status, 200);
    const auto anciennes = Lignes(id);
    data::TSQLSaisie saisie;
    base_->Retrieve(id, saisie);
    // The amount goes from 5.00 to 9.00, so that lines written in spite of the failure would
    // differ from the old ones.
    saisie.Montant = Money::FromCents(900);
    base_->Update(saisie, {"Montant"});

    signataireEnPanne_ = true;
    EXPECT_EQ(Genere({id, autre}).Status, 500);
    EXPECT_EQ(Lignes(id), anciennes);
    EXPECT_TRUE(Lignes(autre).empty());
    EXPECT_EQ(Messages(id),
              std::vector<std::string>{"La génération des écritures de la saisie a échoué : Clé "
                                       "de signature indisponible"});
    EXPECT_EQ(StatusErreur(autre), foundation::TNiveauErreur::neError);
    // The two lines are those of the first entry before the failure. A larger count would mean
    // that lines had been stored before their signature was known.
    EXPECT_EQ(base_->RetrieveRows<data::TSQLEcriture>({}, {}).size(), 2u) << "no line left unsigned";
}

TEST_P(GenereEcrituresTest, RefusedRequestsWriteNothing)
{
    // A valid entry, named in some requests beside a bad ID: the request must be refused as a
    // whole, without writing the lines of the good one.
    const TID id = Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(500));
    // a row of a multi-line entry whose header is gone
    const TID orphelin = Saisie(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "512000", "",
                                Money::FromCents(500), [](data::TSQLSaisie& s) { s.Ventilation = 999; });
    struct Case {
        data::THttpParams params;
        long status;
    };
    // The list covers a text that is not JSON, an object in place of an array, an element that is
    // not a number, the ID 0, an unknown entry after a valid one, a table that is not handled, a
    // missing table, a forced regeneration, and a row whose header does not exist.
    const std::vector<Case> cases = {
        {{{"Table", "Saisie"}, {"IDs", "pas du json"}}, 400},
        {{{"Table", "Saisie"}, {"IDs", R"({"id":1})"}}, 400},
        {{{"Table", "Saisie"}, {"IDs", "[1,\"a\"]"}}, 400},
        {{{"Table", "Saisie"}, {"IDs", "[0]"}}, 400},
        {{{"Table", "Saisie"}, {"IDs", "[" + std::to_string(id) + ",999]"}}, 400},
        {{{"Table", "Personne"}, {"IDs", "[1]"}}, 400},
        {{{"IDs", "[1]"}}, 400},
        {{{"Table", "Multiligne"}, {"IDs", "[1]"}, {"ForceRegeneration", "1"}}, 400},
        {{{"Table", "Multiligne"}, {"IDs", "[0]"}}, 400},
        {{{"Table", "Saisie"}, {"IDs", "[" + std::to_string(id) + "," + std::to_string(orphelin) + "]"}},
         400},
    };
    for (const Case& c : cases) {
        const auto reponse = Appelle("GenereEcritures", c.params);
        EXPECT_EQ(reponse.Status, c.status) << c.params.back().second;
        EXPECT_EQ(reponse.Result, "");
    }
    // Checked once after all the cases: no request, even with the valid entry in it, has left a
    // line.
    EXPECT_TRUE(base_->RetrieveRows<data::TSQLEcriture>({}, {}).empty());
}

TEST_P(GenereEcrituresTest, PointingChangesWhatItsFlagsNameOnTheEntryAndAllItsLines)
{
    const TID virement =
        Saisie(TTypeOperation::C_OPERATION_VIREMENT, "512000", "530000", Money::FromCents(500));
    const TID autre = Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(500));
    ASSERT_EQ(Genere({virement, autre}).Status, 200);
    // a regeneration gives new rows: the screen reads the line again, and so does this test
    const auto ids = [&] {
        // Finds the first line of the transfer by its number, which a regeneration keeps while its
        // ID changes. Only this line is named in the pointing requests; the entry and its other
        // line must follow. Anything but one match gives an empty list, which fails the step.
        const auto lignes =
            base_->RetrieveRows<data::TSQLEcriture>("Numero=?", {Value(std::to_string(virement) + "-1")});
        return lignes.size() == 1 ? "[" + std::to_string(lignes[0].ID) + "]" : std::string("[]");
    };
    const auto pointe = [&](const std::string& releve, const std::string& date, bool pointer,
                            bool modifReleve, bool modifDate, bool modifPointer) {
        // The values are all sent each time, and the three Modif flags say which of them count. A
        // step can thus send "R2" with ModifReleve at 0 and expect the statement to stay at "R1".
        return Appelle("PointerEcritures", {{"Releve", releve},
                                            {"DateValeur", date},
                                            {"Pointer", pointer ? "1" : "0"},
                                            {"IDs", ids()},
                                            {"LogonName", "alice"},
                                            {"ModifReleve", modifReleve ? "1" : "0"},
                                            {"ModifDateValeur", modifDate ? "1" : "0"},
                                            {"ModifPointer", modifPointer ? "1" : "0"}});
    };
    // each row of the entry: its statement, value date, pointer flag and whether it has a pointing date
    const auto etats = [&](TID saisie) {
        std::vector<std::string> rangs;
        // The same reading serves the entry and its lines. "R1|2024-06-01|PD" is a row on
        // statement R1 with its value date, pointed and with a pointing date; "R1||--" has neither
        // value date nor pointing.
        const auto etat = [](const data::TSQLSaisieBase& r) {
            return r.Releve + "|" + (r.DateValeur ? foundation::DateToISO8601(*r.DateValeur) : "") + "|" +
                   (r.Pointer ? "P" : "-") + (r.DatePointage ? "D" : "-");
        };
        // The entry comes first, then its two lines, which makes the three equal texts expected at
        // each step.
        data::TSQLSaisie entree;
        base_->Retrieve(saisie, entree);
        rangs.push_back(etat(entree));
        for (const auto& ligne : base_->RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(saisie)})) {
            rangs.push_back(etat(ligne));
        }
        return rangs;
    };
    using Etats = std::vector<std::string>;
    struct Etape {
        std::string what;
        std::function<Reponse()> action;
        Etats attendu;
    };
    // Each step starts from the state the one before left, so their order counts. The regeneration
    // replaces the lines, yet the pointing must come through it; unpointing removes the pointing
    // date with the flag but keeps the statement and the value date.
    const std::vector<Etape> etapes = {
        {"statement and pointing", [&] { return pointe("R1", "2024-06-01", true, true, false, true); },
         Etats(3, "R1||PD")},
        {"a regeneration keeps them", [&] { return Genere({virement}); }, Etats(3, "R1||PD")},
        {"value date alone", [&] { return pointe("R2", "2024-06-01", false, false, true, false); },
         Etats(3, "R1|2024-06-01|PD")},
        {"unpointing alone", [&] { return pointe("", "", false, false, false, true); },
         Etats(3, "R1|2024-06-01|--")},
        {"an empty value date clears it", [&] { return pointe("", "", false, false, true, false); },
         Etats(3, "R1||--")},
    };
    for (const auto& etape : etapes) {
        EXPECT_EQ(etape.action().Status, 200) << etape.what;
        EXPECT_EQ(etats(virement), etape.attendu) << etape.what;
    }
    EXPECT_EQ(etats(autre), Etats(3, "||--")) << "the other entry is left alone";
    // An unreadable date refuses the whole request: the statement "R" and the pointing sent with
    // it must not be applied, which the last check of the test confirms.
    EXPECT_EQ(pointe("R", "demain", true, false, true, false).Status, 400);
    EXPECT_EQ(Appelle("PointerEcritures", {{"IDs", "[999]"}, {"ModifPointer", "1"}, {"Pointer", "1"}}).Status,
              400);
    EXPECT_EQ(etats(virement), Etats(3, "R1||--"));
}

TEST_P(GenereEcrituresTest, ALineOfAClosedPeriodMayBePointedOnceAndThenKeepsItsPointing)
{
    // the fixture's year is closed up to 31 March
    const auto ligne = [&](const std::string& numero, TDateTime date, bool pointee, bool cloturee) {
        // Adds a ledger line directly, without an entry behind it, so its date and its status can
        // be set freely. A pointed line starts on statement R-MARS.
        data::TSQLEcriture e;
        e.Numero = numero;
        e.Compte = "512000";
        e.DateOperation = date;
        e.Exercice.value = 2024;
        e.Secteur.value = 1;
        e.Montant = Money::FromCents(1000);
        e.Pointer = pointee;
        e.Releve = pointee ? "R-MARS" : "";
        if (cloturee) {
            e.Status = foundation::TStatusSaisie::statusCloturee;
        }
        return base_->Add(e);
    };
    const auto etat = [&](TID id) {
        data::TSQLEcriture e;
        base_->Retrieve(id, e);
        return e.Releve + (e.Pointer ? "|P" : "|-");
    };
    struct Case {
        std::string what;
        TDateTime date;
        bool pointee;
        bool cloturee;
        data::THttpParams params;
        long status;
        std::string attendu;
    };
    // Points a line and gives it a statement in the same request, the one change a closed line
    // accepts, provided that it is not pointed yet.
    const data::THttpParams pointer = {
        {"Releve", "R-AVRIL"}, {"Pointer", "1"}, {"ModifReleve", "1"}, {"ModifPointer", "1"}};
    const data::THttpParams depointer = {{"Pointer", "0"}, {"ModifPointer", "1"}};
    const data::THttpParams releve = {{"Releve", "R-AVRIL"}, {"ModifReleve", "1"}};
    const TDateTime mars = EncodeDate(2024, 3, 15);
    const TDateTime mai = EncodeDate(2024, 5, 15);
    // A line is closed if its date is not after 31 March 2024 or if its status says so, as for the
    // line of 15 May closed by its status. On a closed line, removing or repeating the pointing,
    // or changing the statement alone, is refused with 403 and leaves the line as it was; on an
    // open one the same requests go through.
    const std::vector<Case> cases = {
        {"a closed month's first pointing", mars, false, false, pointer, 200, "R-AVRIL|P"},
        {"the last closed day counts as closed", EncodeDate(2024, 3, 31), true, false, depointer, 403,
         "R-MARS|P"},
        {"unpointing a closed line", mars, true, false, depointer, 403, "R-MARS|P"},
        {"pointing a pointed closed line again", mars, true, false, pointer, 403, "R-MARS|P"},
        {"the statement alone of an unpointed closed line", mars, false, false, releve, 403, "|-"},
        {"a line the closing closed, dated after the period", mai, true, true, depointer, 403, "R-MARS|P"},
        {"an open line is unpointed", mai, true, false, depointer, 200, "R-MARS|-"},
        {"an open line changes its statement", mai, true, false, releve, 200, "R-AVRIL|P"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each line a number of its own, L-1, L-2 and so on.
        const TID id = ligne("L-" + std::to_string(++n), c.date, c.pointee, c.cloturee);
        // A copy, because the request is completed with the line's ID and the same three parameter
        // lists serve several cases.
        auto params = c.params;
        params.emplace_back("IDs", "[" + std::to_string(id) + "]");
        const auto reponse = Appelle("PointerEcritures", params);
        EXPECT_EQ(reponse.Status, c.status) << c.what;
        EXPECT_EQ(etat(id), c.attendu) << c.what;
    }
    // one refused line stops the whole request: the open line named with it is left as it was
    const TID ouverte = ligne("L-ouverte", mai, true, false);
    const TID fermee = ligne("L-fermee", mars, true, false);
    auto params = depointer;
    // The open line is named first: if the lines were changed one by one until a refusal, it would
    // have lost its pointing.
    params.emplace_back("IDs", "[" + std::to_string(ouverte) + "," + std::to_string(fermee) + "]");
    const auto reponse = Appelle("PointerEcritures", params);
    EXPECT_EQ(reponse.Status, 403);
    EXPECT_EQ(etat(ouverte), "R-MARS|P");
    EXPECT_EQ(etat(fermee), "R-MARS|P");
}

TEST_P(GenereEcrituresTest, ASharedSimpleEntryIsSharedOnTheLineOfItsOwnAccount)
{
    const auto partage = EncodeDate(2024, 6, 30);
    const TID id = Saisie(TTypeOperation::C_OPERATION_DEPENSE, "601000", "512000", Money::FromCents(1500),
                          [&](data::TSQLSaisie& s) {
                              // The entry is shared with its date. Both must pass to the line of
                              // 601000, the account the sharing is about, and not to the bank's
                              // line.
                              s.Mutualisation = true;
                              s.DateMutualisation = partage;
                          });
    ASSERT_EQ(Genere({id}).Status, 200);
    std::vector<std::string> partagees;
    for (const auto& ligne :
         base_->RetrieveRows<data::TSQLEcriture>("NumeroSaisie=? ORDER BY Numero", {Value(id)})) {
        partagees.push_back(ligne.Compte + (ligne.Mutualisation ? " shared" : "") +
                            (ligne.DateMutualisation ? " dated" : ""));
    }
    EXPECT_EQ(partagees, (std::vector<std::string>{"601000 shared dated", "512000"}));
}

TEST_P(GenereEcrituresTest, EveryMultiLineKindGetsOneBalancedSignedLinePerLiveRow)
{
    // Accounts needed by the kinds below and not part of the fixture's chart.
    for (const char* numero : {"606000", "626000", "411000", "4110000012", "445710", "701900", "681100",
                               "281800", "164000", "661100", "616000", "120000"}) {
        Compte(numero);
    }
    data::TSQLPlanComptableInterne interne;
    interne.Numero = "19-112";
    interne.Exercice.value = 2024;
    base_->Add(interne);
    // The accounts whose normal side is the credit. The set is used twice: to set the flag in the
    // chart just below, then to work out the expected sign of Montant for each line. Both uses
    // must come from the same list.
    const std::set<std::string> credit = {"706000", "754000", "701900", "110000",
                                          "120000", "281800", "164000"};
    for (const auto& numero : credit) {
        // The fixture's Compte does not set the flag, so it is set here by SQL, before anything is
        // generated.
        base_->DB().Execute("UPDATE PlanComptableOfficiel SET Credit=1 WHERE Numero=?", {numero});
    }
    constexpr auto D = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    constexpr auto C = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    const auto partage = EncodeDate(2024, 6, 30);
    struct Case {
        std::string kind;
        TMultiLigneType type;
        std::vector<Rang> rangs;
        // One text per row that gives a line, with the row's position first; a zero or deleted row
        // has none.
        std::vector<std::string> lignes;
        std::function<void(data::TSQLMultiligne&)> entete = {};
    };
    // A line names a counter-part when the other side has a single line, and leaves it empty
    // otherwise, as in the opening balance with two on each side. The sides are counted after
    // negative rows are turned round: in the receipt of 80.00 and -30.00, the second becomes a
    // debit of 30.00, the credit side is left with one line, and the debit total, 50.00 + 30.00,
    // matches the 80.00. Slips, receipts and expenses take the treasury's journal, invoices VT,
    // opening balances AN and the plain kind OD.
    const std::vector<Case> cases = {
        {"deposit slip of two donations",
         TMultiLigneType::MultiLigneBordereau,
         {{D, "512000", 8000}, {C, "754000", 5000}, {C, "754000", 3000}},
         {"1 512000/ D80,0 C0,0 BQ [||]", "2 754000/512000 D0,0 C50,0 BQ [||9999]",
          "3 754000/512000 D0,0 C30,0 BQ [||9999]"}},
        {"multi-line receipt in cash",
         TMultiLigneType::MultiLigneRecette,
         {{D, "530000", 10000},
          {C, "706000", 6000,
           [](data::TSQLSaisie& s) {
               s.CompteInterne = "I706";
               s.CodeAnalytique1 = "L1";
           }},
          {C, "706000", 4000}},
         {"1 530000/ D100,0 C0,0 CA [||]", "2 706000/530000 D0,0 C60,0 CA [I706||L1]",
          "3 706000/530000 D0,0 C40,0 CA [||9999]"}},
        {"multi-line expense",
         TMultiLigneType::MultiLigneDepense,
         {{D, "606000", 7000}, {D, "626000", 3000}, {C, "512000", 10000}},
         {"1 606000/512000 D70,0 C0,0 BQ [||9999]", "2 626000/512000 D30,0 C0,0 BQ [||9999]",
          "3 512000/ D0,0 C100,0 BQ [||]"}},
        {"invoice on a customer's personal account",
         TMultiLigneType::MultiLigneFacture,
         {{C, "706000", 10000, [](data::TSQLSaisie& s) { s.CompteInterne = "I706"; }},
          {C, "445710", 2000},
          {D, "4110000012", 12000}},
         {"1 706000/4110000012 D0,0 C100,0 VT [I706||9999]", "2 445710/4110000012 D0,0 C20,0 VT [||]",
          "3 4110000012/ D120,0 C0,0 VT [||]"}},
        {"repayment request of cost sharing",
         TMultiLigneType::MultiLigneFacture,
         {{C, "701900", 25000,
           [&](data::TSQLSaisie& s) {
               // With one row on each side, the internal account of this row also shows on the
               // customer's line, as its counter-part's. The sharing and its date are checked
               // further down against each line's own row.
               s.CompteInterne = "19-112";
               s.Mutualisation = true;
               s.DateMutualisation = partage;
           }},
          {D, "411000", 25000}},
         {"1 701900/411000 D0,0 C250,0 VT [19-112||9999]", "2 411000/701900 D250,0 C0,0 VT [|19-112|]"},
         [](data::TSQLMultiligne& m) { m.Proprietaire = TSaisieProprietaire::spMutualisation; }},
        {"opening balance",
         TMultiLigneType::MultiLigneANouveau,
         {{D, "512000", 100000}, {D, "530000", 20000}, {C, "110000", 90000}, {C, "120000", 30000}},
         {"1 512000/ D1000,0 C0,0 AN [||]", "2 530000/ D200,0 C0,0 AN [||]", "3 110000/ D0,0 C900,0 AN [||]",
          "4 120000/ D0,0 C300,0 AN [||]"},
         [](data::TSQLMultiligne& m) { m.Proprietaire = TSaisieProprietaire::spANouveau; }},
        {"depreciation of an asset",
         TMultiLigneType::MultiLigneClassique,
         {{D, "681100", 50000, [](data::TSQLSaisie& s) { s.CodeAnalytique1 = "L1"; }}, {C, "281800", 50000}},
         {"1 681100/281800 D500,0 C0,0 OD [||L1]", "2 281800/681100 D0,0 C500,0 OD [||]"},
         [](data::TSQLMultiligne& m) { m.Proprietaire = TSaisieProprietaire::spComposanteAmort; }},
        {"repayment of a loan",
         TMultiLigneType::MultiLigneClassique,
         {{D, "164000", 30000}, {D, "661100", 5000}, {D, "616000", 1000}, {C, "512000", 36000}},
         {"1 164000/512000 D300,0 C0,0 OD [||]", "2 661100/512000 D50,0 C0,0 OD [||9999]",
          "3 616000/512000 D10,0 C0,0 OD [||9999]", "4 512000/ D0,0 C360,0 OD [||]"},
         [](data::TSQLMultiligne& m) { m.Proprietaire = TSaisieProprietaire::spEmpruntRembourse; }},
        {"receipt with a negative and a zero row",
         TMultiLigneType::MultiLigneRecette,
         {{D, "512000", 5000}, {C, "706000", 8000}, {C, "706000", -3000}, {C, "754000", 0}},
         {"1 512000/706000 D50,0 C0,0 BQ [||]", "2 706000/ D0,0 C80,0 BQ [||9999]",
          "3 706000/706000 D30,0 C0,0 BQ [||9999]"}},
        {"approved entry with a deleted row",
         TMultiLigneType::MultiLigneClassique,
         {{D, "601000", 4000},
          {C, "512000", 4000},
          {D, "601000", 9900, [](data::TSQLSaisie& s) { s.Status = TStatusSaisie::statusSupprimee; }}},
         {"1 601000/512000 D40,0 C0,0 OD [||9999]", "2 512000/601000 D0,0 C40,0 OD [||]"},
         [](data::TSQLMultiligne& m) { m.Status = TStatusSaisie::statusApprouvee; }},
        {"quote", TMultiLigneType::MultiLigneDevis, {{D, "411000", 10000}, {C, "706000", 10000}}, {}},
        {"deleted entry",
         TMultiLigneType::MultiLigneRecette,
         {{D, "512000", 1000}, {C, "706000", 1000}},
         {},
         [](data::TSQLMultiligne& m) { m.Status = TStatusSaisie::statusSupprimee; }},
    };
    std::vector<TID> ids;
    for (const Case& c : cases) {
        ids.push_back(Multiligne(c.type, c.rangs, c.entete));
    }
    // One request for all the kinds, the quote and the deleted entry included: those two give no
    // lines, yet they must not make the request fail or leave a message.
    const Reponse reponse = GenereMultilignes(ids);
    ASSERT_EQ(reponse.Status, 200);
    EXPECT_EQ(reponse.Result, "true");
    data::THmacSignatureService signataire(kCle);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(LignesMultiligne(ids[i]), cases[i].lignes) << cases[i].kind;
        EXPECT_TRUE(MessagesMultiligne(ids[i]).empty()) << cases[i].kind;
        data::TSQLMultiligne entete;
        base_->Retrieve(ids[i], entete);
        for (const auto& ligne : base_->RetrieveRows<data::TSQLEcriture>("Ventilation=?", {Value(ids[i])})) {
            // The line's NumeroSaisie is the ID of its row. Label, side, sharing and sharing date
            // are compared with that row, the owner with the header.
            data::TSQLSaisie rang;
            ASSERT_TRUE(base_->Retrieve(ligne.NumeroSaisie, rang)) << cases[i].kind;
            EXPECT_TRUE(ligne.SignatureCorrecte(*base_, signataire)) << cases[i].kind << " " << ligne.Numero;
            EXPECT_EQ(ligne.Libelle, rang.Libelle) << cases[i].kind;
            EXPECT_EQ(ligne.DateOperation, EncodeDate(2024, 5, 6)) << cases[i].kind;
            EXPECT_EQ(ligne.Origine, rang.Origine) << cases[i].kind;
            EXPECT_EQ(ligne.Proprietaire, static_cast<std::int64_t>(entete.Proprietaire)) << cases[i].kind;
            EXPECT_EQ(ligne.Mutualisation, rang.Mutualisation) << cases[i].kind;
            EXPECT_EQ(ligne.DateMutualisation, rang.DateMutualisation) << cases[i].kind;
            // The amount is positive on the account's normal side: 754000 credited with 50.00
            // holds 50.00, while 706000, a credit account, debited with 30.00 by the negative row
            // holds -30.00.
            EXPECT_EQ(ligne.Montant, credit.contains(ligne.Compte) ? ligne.MontantCredit - ligne.MontantDebit
                                                                   : ligne.MontantDebit - ligne.MontantCredit)
                << cases[i].kind << " " << ligne.Numero << ": the amount signed by the account's side";
        }
    }
    EXPECT_EQ(base_->RetrieveRows<data::TSQLEcriture>("Mutualisation=?", {Value(true)}).size(), 1u)
        << "only the shared row's line is shared";
}

TEST_P(GenereEcrituresTest, AMultiLineEntryGeneratedAgainOrThroughItsRowsGetsTheSameLines)
{
    Compte("606000");
    constexpr auto D = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    constexpr auto C = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    // Two multi-line entries, of three and two rows, and a simple one beside them, to see that
    // each kind of generation leaves the other's lines alone.
    const TID recu = Multiligne(TMultiLigneType::MultiLigneRecette,
                                {{D, "512000", 9000}, {C, "706000", 6000}, {C, "754000", 3000}});
    const TID depense =
        Multiligne(TMultiLigneType::MultiLigneDepense, {{D, "606000", 2500}, {C, "530000", 2500}});
    const TID simple = Saisie(TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(700));
    ASSERT_EQ(GenereMultilignes({recu, depense}).Status, 200);
    ASSERT_EQ(Genere({simple}).Status, 200);
    const auto avant = std::tuple{LignesMultiligne(recu), LignesMultiligne(depense), Lignes(simple)};
    ASSERT_EQ(std::get<0>(avant).size(), 3u);

    // again, naming an entry twice, then through rows of both entries beside a simple entry
    ASSERT_EQ(GenereMultilignes({depense, recu, depense}).Status, 200);
    const auto rangs = Rangs(recu);
    // Naming some rows must rebuild the whole entry they belong to. The middle row of the receipt
    // is left out on purpose of the list, and a simple entry stands between two rows of the same
    // entry.
    ASSERT_EQ(Genere({rangs[2].ID, simple, rangs[0].ID, Rangs(depense)[1].ID}).Status, 200);
    EXPECT_EQ((std::tuple{LignesMultiligne(recu), LignesMultiligne(depense), Lignes(simple)}), avant);
    const auto toutes = base_->RetrieveRows<data::TSQLEcriture>({}, {});
    // Three lines, two and two: naming an entry twice or through several rows has not doubled any
    // of them.
    EXPECT_EQ(toutes.size(), 7u);
    data::THmacSignatureService signataire(kCle);
    for (const auto& ligne : toutes) {
        EXPECT_TRUE(ligne.SignatureCorrecte(*base_, signataire)) << ligne.Numero;
    }

    // deleted, the entry loses its lines; restored, its rows ask for them again
    Change(recu, [](data::TSQLMultiligne& m) { m.Status = TStatusSaisie::statusSupprimee; });
    ASSERT_EQ(GenereMultilignes({recu}).Status, 200);
    EXPECT_TRUE(LignesMultiligne(recu).empty());
    Change(recu, [](data::TSQLMultiligne& m) { m.Status = TStatusSaisie::statusBrouillard; });
    // The three rows of one entry are all named, and the entry must still get its lines once, with
    // the same numbers as at first.
    ASSERT_EQ(Genere({rangs[0].ID, rangs[1].ID, rangs[2].ID}).Status, 200);
    EXPECT_EQ(LignesMultiligne(recu), std::get<0>(avant));

    // a quote leaves the ledger; a closed entry keeps the lines its closing numbered
    Change(depense, [](data::TSQLMultiligne& m) { m.TypeMultiligne = TMultiLigneType::MultiLigneDevis; });
    // Turned into a quote, the entry loses the lines it had, just as a deleted one does.
    ASSERT_EQ(GenereMultilignes({depense}).Status, 200);
    EXPECT_TRUE(LignesMultiligne(depense).empty());
    Change(recu, [](data::TSQLMultiligne& m) { m.Status = TStatusSaisie::statusCloturee; });
    // The amount of a row of the closed entry is changed to 0.01. A generation that did not
    // respect the closing would then either write another amount or report the entry as
    // unbalanced; the lines must stay as they were.
    data::TSQLSaisie rang = rangs[1];
    rang.Montant = Money::FromCents(1);
    base_->Update(rang, {"Montant"});
    ASSERT_EQ(GenereMultilignes({recu}).Status, 200);
    EXPECT_EQ(LignesMultiligne(recu), std::get<0>(avant));
    EXPECT_EQ(Lignes(simple), std::get<2>(avant));
}

TEST_P(GenereEcrituresTest, AFailedSignatureKeepsTheMultiLineEntrysPreviousLines)
{
    if (GetParam() == Sorte::Standin) {
        GTEST_SKIP() << "the stand-in's signer cannot be made to fail";
    }
    constexpr auto D = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    constexpr auto C = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    const TID id = Multiligne(TMultiLigneType::MultiLigneRecette, {{D, "512000", 1000}, {C, "706000", 1000}});
    ASSERT_EQ(GenereMultilignes({id}).Status, 200);
    const auto anciennes = LignesMultiligne(id);
    // Both rows are doubled, so the entry stays balanced at 20.00 and the signature is the one
    // thing that can stop it.
    for (auto rang : Rangs(id)) {
        rang.Montant = Money::FromCents(2000);
        base_->Update(rang, {"Montant"});
    }

    signataireEnPanne_ = true;
    // As for simple entries, a failing signer makes the request fail, whereas a fault of the entry
    // is answered with 200. The finding is filed under the multi-line entry.
    EXPECT_EQ(GenereMultilignes({id}).Status, 500);
    EXPECT_EQ(LignesMultiligne(id), anciennes);
    EXPECT_EQ(MessagesMultiligne(id),
              std::vector<std::string>{"La génération des écritures de la saisie a échoué : Clé "
                                       "de signature indisponible"});
    EXPECT_EQ(StatusErreurMultiligne(id), foundation::TNiveauErreur::neError);
}

TEST_P(GenereEcrituresTest, AMultiLineEntryThatCannotGetItsLinesKeepsItsOldOnesAndGetsItsMessage)
{
    constexpr auto D = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    constexpr auto C = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    struct Case {
        std::string fault;
        std::function<void(data::TSQLSaisie&)> change; // on the second row
        std::string message;                           // "{}" stands for the second row's ID
    };
    // One fault on one row is enough to stop the whole entry. For the last case the second row
    // goes from 60.00 to 90.50: with the third at 40.00 the credit is 130.50 against a debit of
    // 100.00, the figures the message must show.
    const std::vector<Case> cases = {
        {"missing account", [](data::TSQLSaisie& s) { s.CodeArticle = "709999"; },
         "Le compte 709999 n'existe pas dans le plan comptable officiel de l'exercice 2024."},
        {"missing internal account", [](data::TSQLSaisie& s) { s.CompteInterne = "I999"; },
         "Le compte interne I999 n'existe pas dans le plan comptable interne de l'exercice 2024."},
        {"closed period", [](data::TSQLSaisie& s) { s.DateOperation = EncodeDate(2024, 3, 31); },
         "La date d'opération est sur une période cloturée."},
        {"row on no side", [](data::TSQLSaisie& s) { s.Origine = TTypeOperation::C_OPERATION_RECETTE; },
         "La ligne {} n'est ni au débit ni au crédit."},
        {"unbalanced", [](data::TSQLSaisie& s) { s.Montant = Money::FromCents(9050); },
         "La saisie multiligne est déséquilibrée : débit 100,00, crédit 130,50."},
    };
    // Balanced as made, 100.00 against 60.00 and 40.00, so the change made by a case is its only
    // fault.
    const auto entree = [&] {
        return Multiligne(TMultiLigneType::MultiLigneRecette,
                          {{D, "512000", 10000}, {C, "706000", 6000}, {C, "754000", 4000}});
    };
    const auto abime = [&](TID multiligne, const Case& c) {
        // Breaks the second row and returns the messages to expect. The row's ID is known only
        // now, so it is put in place of "{}" here: for row 42, "La ligne 42 n'est ni au débit ni
        // au crédit."
        data::TSQLSaisie rang = Rangs(multiligne)[1];
        c.change(rang);
        base_->Update(rang);
        std::string message = c.message;
        if (const auto place = message.find("{}"); place != std::string::npos) {
            message.replace(place, 2, std::to_string(rang.ID));
        }
        return std::vector<std::string>{message};
    };
    for (const Case& c : cases) {
        const TID saine = entree();
        ASSERT_EQ(GenereMultilignes({saine}).Status, 200);
        const auto anciennes = LignesMultiligne(saine);
        ASSERT_EQ(anciennes.size(), 3u);
        const auto messageSaine = abime(saine, c);
        const TID neuve = entree();
        const auto messageNeuve = abime(neuve, c);
        // Taken before the faulty request, and includes the lines of the cases already run; an
        // equal count afterwards shows that nothing was added or lost anywhere.
        const auto avant = base_->RetrieveRows<data::TSQLEcriture>({}, {}).size();

        // The entry with old lines and the new one go together, so one faulty entry must not keep
        // the other from getting its own message.
        EXPECT_EQ(GenereMultilignes({saine, neuve}).Status, 200) << c.fault;
        EXPECT_EQ(LignesMultiligne(saine), anciennes) << c.fault;
        EXPECT_TRUE(LignesMultiligne(neuve).empty()) << c.fault << ": no half-written lines";
        EXPECT_EQ(base_->RetrieveRows<data::TSQLEcriture>({}, {}).size(), avant) << c.fault;
        EXPECT_EQ(MessagesMultiligne(saine), messageSaine) << c.fault;
        EXPECT_EQ(MessagesMultiligne(neuve), messageNeuve) << c.fault;
        EXPECT_EQ(StatusErreurMultiligne(neuve), foundation::TNiveauErreur::neError) << c.fault;

        // mended, the entry gets its lines back and loses its message
        data::TSQLSaisie rang = Rangs(saine)[1];
        // Sets all the fields that a case may have changed back to those of entree(), so one
        // repair fits every fault.
        rang.CodeArticle = "706000";
        rang.CompteInterne.clear();
        rang.DateOperation = EncodeDate(2024, 5, 6);
        rang.Origine = C;
        rang.Montant = Money::FromCents(6000);
        base_->Update(rang);
        ASSERT_EQ(GenereMultilignes({saine}).Status, 200) << c.fault;
        EXPECT_EQ(LignesMultiligne(saine), anciennes) << c.fault;
        EXPECT_TRUE(MessagesMultiligne(saine).empty()) << c.fault;
        EXPECT_EQ(StatusErreurMultiligne(saine), foundation::TNiveauErreur::neNone) << c.fault;
    }
}

INSTANTIATE_TEST_SUITE_P(DeuxSortes, GenereEcrituresTest,
                         ::testing::Values(Sorte::EnProcessus, Sorte::Standin),
                         [](const ::testing::TestParamInfo<Sorte>& p) {
                             return p.param == Sorte::Standin ? "Standin" : "EnProcessus";
                         });

// An open base of either kind on which the balanced-entry builder posts, the server it asks
// writing the lines.
class ConstructeurTest : public accounting::testing::Saisies, public ::testing::WithParamInterface<Sorte> {
protected:
    // The parent fixture builds the base of the kind asked for. The tests here go through base_,
    // which the builder posts on, and read the results through seed_.
    ConstructeurTest() : Saisies(GetParam() == Sorte::Standin)
    {
        // Accounts used by the builder's entries below. They must exist for 2024, as must the
        // internal account, or the lines would be refused with a message.
        for (const char* numero : {"164000", "661100", "701900", "411000"}) {
            Compte(numero);
        }
        data::TSQLPlanComptableInterne interne;
        interne.Numero = "19-112";
        interne.Exercice.value = 2024;
        seed_->Add(interne);
    }
};

TEST_P(ConstructeurTest, TheBuildersMultiLineEntriesGetTheirLines)
{
    struct Ligne {
        bool Debit;
        std::string Compte;
        std::int64_t Centimes;
        bool Mutualise = false;
        std::string CompteInterne = {};
    };
    struct Case {
        std::string kind;
        TSaisieProprietaire proprietaire;
        // With true the builder keeps the type given; with false it may choose another. The last
        // case passes MultiLigneClassique with false and gets lines in the bank's journal BQ,
        // where the loan, forced to the same type, gets OD.
        bool force;
        TMultiLigneType type;
        std::vector<Ligne> lignes;
        std::vector<std::string> ecritures; // in the order of the lines
    };
    // The expected lines follow the rule seen for entries made by hand: an empty counter-part when
    // the other side has several lines, and the internal account of a lone counter-part on the
    // facing line.
    const std::vector<Case> cases = {
        {"repayment of a loan",
         TSaisieProprietaire::spEmpruntRembourse,
         true,
         TMultiLigneType::MultiLigneClassique,
         {{true, "164000", 30000}, {true, "661100", 5000}, {false, "512000", 35000}},
         {"164000/512000 D300,0 C0,0 OD [||]", "661100/512000 D50,0 C0,0 OD [||9999]",
          "512000/ D0,0 C350,0 OD [||]"}},
        {"repayment request of cost sharing",
         TSaisieProprietaire::spMutualisation,
         true,
         TMultiLigneType::MultiLigneFacture,
         {{false, "701900", 25000, true, "19-112"}, {true, "411000", 25000}},
         {"701900/411000 D0,0 C250,0 VT [19-112||9999]", "411000/701900 D250,0 C0,0 VT [|19-112|]"}},
        {"bank against two incomes, a receipt by the builder's choice",
         TSaisieProprietaire::spComposanteAmort,
         false,
         TMultiLigneType::MultiLigneClassique,
         {{true, "512000", 10000}, {false, "706000", 6000}, {false, "706000", 4000}},
         {"512000/ D100,0 C0,0 BQ [||]", "706000/512000 D0,0 C60,0 BQ [||9999]",
          "706000/512000 D0,0 C40,0 BQ [||9999]"}},
    };
    const auto partage = EncodeDate(2024, 6, 30);
    for (const Case& c : cases) {
        accounting::TComptaLignes constructeur(c.kind, c.proprietaire, EncodeDate(2024, 6, 3), *base_, "");
        // Set for all the cases, and expected further down on each line, whether or not the line
        // itself is shared.
        constructeur.DateMutualisation = partage;
        for (const Ligne& l : c.lignes) {
            constructeur.Add(l.Debit, l.Compte, Money::FromCents(l.Centimes), "", "", "", l.Mutualise, 0, 0,
                             0, l.Compte, l.CompteInterne);
        }
        const std::string numero = constructeur.Genere(c.force, c.type);
        ASSERT_FALSE(constructeur.GenereError()) << c.kind << ": " << numero;
        const TID multiligne = constructeur.LastNumero();
        // The builder's number is made of the year, a fixed word and the ID of the header, the
        // same ID that the lines carry in Ventilation.
        EXPECT_EQ(numero, "2024-MultiLigne-" + std::to_string(multiligne)) << c.kind;

        std::vector<std::string> ecritures;
        // Read in the order of the rows' IDs, which must be the order in which the lines were
        // given to the builder.
        for (const auto& ligne : seed_->RetrieveRows<data::TSQLEcriture>(
                 "Ventilation=? ORDER BY NumeroSaisie", {Value(multiligne)})) {
            ecritures.push_back(Decrit(ligne));
            EXPECT_EQ(ligne.Proprietaire, static_cast<std::int64_t>(c.proprietaire)) << c.kind;
            // In these cases the one shared line is also the one with an internal account, so its
            // presence tells which line to expect as shared. A new case that separates the two
            // would need another test here.
            EXPECT_EQ(ligne.Mutualisation, !ligne.CompteInterne.empty()) << c.kind;
            EXPECT_EQ(ligne.DateMutualisation, foundation::TNullableDateTime(partage)) << c.kind;
        }
        EXPECT_EQ(ecritures, c.ecritures) << c.kind;
        Money debit;
        Money credit;
        // Recomputes both totals from the base. It returns false for these balanced entries and
        // fills debit and credit, which must equal the totals the builder kept while the lines
        // were added.
        EXPECT_FALSE(accounting::TGereMultiligne::CalculEquilibreEcriture(*seed_, multiligne, debit, credit))
            << c.kind;
        EXPECT_EQ(debit, constructeur.TotalDebit()) << c.kind;
        EXPECT_EQ(credit, constructeur.TotalCredit()) << c.kind;
        // Without a filter: no finding may exist for any entry, whatever its table.
        EXPECT_TRUE(seed_->RetrieveRows<data::TSQLLogGeneration>({}, {}).empty()) << c.kind;
    }
}

INSTANTIATE_TEST_SUITE_P(DeuxSortes, ConstructeurTest, ::testing::Values(Sorte::EnProcessus, Sorte::Standin),
                         [](const ::testing::TestParamInfo<Sorte>& p) {
                             return p.param == Sorte::Standin ? "Standin" : "EnProcessus";
                         });

} // namespace
} // namespace ardela::server
