// The entry engine over a member base of either kind: the checks in their order, the save with
// its member update and audit rows, the request of the ledger lines, deletion and restoration
// with the stand-in's ledger lines, and the life-cycle rules of a row.
#include "accounting/saisie/gere_saisie.h"

#include "accounting/saisie/saisie_fixture.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "server/dispatch/service_registry.h"
#include "session/base/comptes_lucratif_list.h"
#include "session/config/info_config.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace ardela::accounting {
namespace {

using foundation::Answer;
using foundation::EncodeDate;
using foundation::Money;
using foundation::TTypeOperation;
using foundation::Value;

using testing::Saisies;

// Table-driven test of the rule order. Each case takes the row that Recette fills, spoils it with
// its gache and saves; the save must return 0 and show exactly one dialog, that of the first rule
// broken. Cases with several faults pin the ranking: a missing label or treasury account beats the
// closed status, the closed status and the missing member each beat the date outside the year, and
// both date rules beat the amount questions. Moving a check in the engine changes which text
// appears here.
TEST_F(Saisies, BadEntriesGetTheCodeOfTheirFirstFailedRule)
{
    using Gache = std::function<void(data::TQDQuery&)>;
    // Builds a fault that sets one field. The value is captured by copy because the closure lives
    // on in the table after this lambda has returned; the name is kept as a bare pointer, which
    // holds only for string literals.
    const auto champ = [](const char* nom, Value valeur) {
        return [nom, valeur](data::TQDQuery& t) { t.SetFieldValue(nom, valeur); };
    };
    // Chains two faults, the first argument first. Since the result is itself a Gache, calls nest:
    // the first case stacks an empty label, the closed status and the wrong year that way.
    const auto et = [](Gache a, Gache b) {
        return [a, b](data::TQDQuery& t) {
            a(t);
            b(t);
        };
    };
    const Gache horsExercice = champ("DateOperation", Value(EncodeDate(2025, 2, 1)));
    const Gache cloturee = champ("Status", Value(3));
    // One spoiled entry with its expected dialog. The field reponse also decides whether an answer
    // is queued before the save, so a case whose rule asks a question must give one, and texte is
    // searched as a substring of the dialog.
    struct Cas {
        const char* what;
        TTypeOperation kind;
        std::string compte;
        Gache gache;
        Answer reponse; // None: the dialog offers OK alone
        std::string texte;
    };
    // Raw amounts count ten-thousandths: 123450 is 12,3450, which has more than two decimals. The
    // last two cases are questions with opposite senses. Answering Yes to the decimals stops the
    // save, while for the zero amount it is No that stops it.
    const std::vector<Cas> cas = {
        {"no label, closed and outside the year", TTypeOperation::C_OPERATION_RECETTE, "706000",
         et(champ("Libelle", Value("")), et(cloturee, horsExercice)), Answer::None,
         "4:100 Le champ \"Libelle\" est obligatoire"},
        {"a receipt without treasury account, closed", TTypeOperation::C_OPERATION_RECETTE, "706000",
         et(champ("ModePaiement", Value::Null()), cloturee), Answer::None,
         "4:100 Le champ \"Compte de trésorerie\" est obligatoire"},
        {"a transfer without destination", TTypeOperation::C_OPERATION_VIREMENT, "530000",
         champ("ModePaiement", Value("")), Answer::None,
         "4:100 Le champ \"Compte destination\" est obligatoire"},
        {"closed and outside the year", TTypeOperation::C_OPERATION_RECETTE, "706000",
         et(cloturee, horsExercice), Answer::None, "Action impossible, la saisie est clôturée."},
        {"nominative without member, outside the year", TTypeOperation::C_OPERATION_RECETTE, "756000",
         horsExercice, Answer::None, "4:115 Vous devez saisir un adhérent"},
        {"a donation without form", TTypeOperation::C_OPERATION_RECETTE, "754000",
         champ("Adherent", Value(1)), Answer::None,
         "4:140 Nature ou forme du don invalide!\n\rCliquez sur l'icône jaune dans la zone de saisie pour "
         "les "
         "spécifier"},
        {"outside the year, in cents", TTypeOperation::C_OPERATION_RECETTE, "706000",
         et(horsExercice, champ("Montant", Value(Money::FromRaw(123450)))), Answer::None,
         "4:120 La date d'opération ne fait pas partie de l'exercice."},
        {"in the closed period", TTypeOperation::C_OPERATION_RECETTE, "706000",
         et(champ("DateOperation", Value(EncodeDate(2024, 3, 31))), champ("Montant", Value(Money()))),
         Answer::None, "La date d'opération est sur une période cloturée."},
        {"three decimals", TTypeOperation::C_OPERATION_RECETTE, "706000",
         champ("Montant", Value(Money::FromRaw(123450))), Answer::Yes,
         "4:138 Le montant de l'opération comporte plus de 2 chiffre aprés la virgule. ( 12,3450)"},
        {"zero, refused", TTypeOperation::C_OPERATION_RECETTE, "706000", champ("Montant", Value(Money())),
         Answer::No, "4:122 Le montant de l'opération est égal à zéro.\n\rContinuer ?"},
    };
    for (const Cas& c : cas) {
        // A new engine for each case, built with the kind of that case, so neither the screen kind
        // nor a half-edited row carries over to the next one.
        TGereSaisie gere(*base_, c.kind);
        Recette(gere, c.compte);
        c.gache(gere.TableSaisie());
        if (c.reponse != Answer::None) {
            interaction_.QueueAnswer(c.reponse);
        }
        // The dialog list grows over the whole loop, so the count before the save is kept and
        // exactly one more is required. A second failing rule that also spoke up would break the
        // assertion.
        const auto avant = interaction_.Dialogs().size();
        EXPECT_EQ(gere.Valider(nullptr, false, false, true), 0) << c.what;
        const auto dialogs = interaction_.Dialogs();
        ASSERT_EQ(dialogs.size(), avant + 1) << c.what;
        EXPECT_THAT(dialogs.back().text, ::testing::HasSubstr(c.texte)) << c.what;
        // A refused save must leave the row in edit or insert state, so that the user can correct
        // it and save again. The test then drops the row itself with AnnuleModification.
        EXPECT_NE(gere.TableSaisie().State(), data::TDataSetState::dsBrowse)
            << c.what << ": still being edited";
        gere.AnnuleModification();
    }
    // Both checks cover the whole table: each queued answer was consumed by a question, and none
    // of the refused entries reached the database.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
}

TEST_F(Saisies, TheChecksCorrectWhatTheyAccept)
{
    // IsValidable does more than answer: it rewrites fields of the row it accepts. Both accounts
    // are tried with a member and an empty value date set on purpose, and afterwards the member is
    // null, the value date is null rather than a zero date, and the operation date is the plain
    // day.
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    struct Cas {
        std::string compte;
        Money montant;
        std::string analytique;
    };
    // The analytic codes depend on the account: 706000 gets the code 9999 in the first and third
    // axis, while 530000 gets empty ones. The amounts -12.34 and 0.01 show that a negative amount
    // and a single cent both pass.
    for (const Cas& c :
         {Cas{"706000", Money::FromCents(-1234), "9999"}, Cas{"530000", Money::FromCents(1), ""}}) {
        Recette(gere, c.compte);
        auto& table = gere.TableSaisie();
        table.SetFieldValue("Montant", Value(c.montant));
        table.SetFieldValue("Adherent", Value(personne_));
        table.SetFieldValue("DateValeur", Value(foundation::TDateTime()));
        EXPECT_TRUE(gere.IsValidable(nullptr, false)) << c.compte;
        EXPECT_EQ(table.FieldValue("DateOperation").ToDateTime(), EncodeDate(2024, 5, 2)) << "the bare day";
        EXPECT_EQ(table.FieldValue("CodeAnalytique1").ToTextOr(""), c.analytique) << c.compte;
        EXPECT_EQ(table.FieldValue("CodeAnalytique3").ToTextOr(""), c.analytique) << c.compte;
        EXPECT_TRUE(table.FieldValue("Adherent").IsNull()) << "not a nominative row";
        EXPECT_TRUE(table.FieldValue("DateValeur").IsNull());
        gere.AnnuleModification();
    }
    // forced: an empty label passes
    Recette(gere);
    gere.TableSaisie().SetFieldValue("Libelle", Value(""));
    // The flag lifts the rule that refuses an empty label with 4:100 in the previous test. It is
    // set last because it belongs to the engine and would also affect later checks made with it.
    gere.FForceValide = true;
    EXPECT_TRUE(gere.IsValidable(nullptr, false));
}

// The trigger aborts each insert into Ecriture, so the entry can be stored but its ledger lines
// cannot. The save must then show an error, leave a row in the audit trail and end in EAbort,
// while the entry itself stays. A caller that catches EAbort therefore cannot conclude that
// nothing was written.
TEST_F(Saisies, ASaveWhoseGenerationFailsIsShownAndRecorded)
{
    // the local server cannot write the ledger lines
    seed_->Execute("CREATE TRIGGER refus BEFORE INSERT ON Ecriture BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(gere, "756000");
    gere.TableSaisie().SetFieldValue("Adherent", Value(personne_));
    gere.TableSaisie().SetFieldValue("InfoCompte", Value("Mme Martin"));
    EXPECT_THROW(gere.Valider(nullptr, false, false, true), foundation::EAbort);
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_THAT(interaction_.Dialogs().back().text, ::testing::HasSubstr("n'ont pas été générées"));
    EXPECT_EQ(interaction_.Dialogs().back().type, foundation::DialogType::Error);
    // The doubled quotes are SQL escaping for the apostrophe in the message. The exact count of 1
    // also rules out the same failure being recorded twice.
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%n''ont pas été générées%'"), 1)
        << "the failure is in the trail";
    // the entry itself and its member are saved
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Libelle='Quête' AND Status=0"), 1);
    data::TSQLPersonne personne;
    ASSERT_TRUE(seed_->Retrieve(personne_, personne));
    EXPECT_EQ(personne.Infocompte, "Mme Martin");
}

// Counterpart of the failed generation: here the trigger refuses the entry itself. Nothing may
// remain of the save, so the member keeps its old information and the trail gains no row. An
// engine that updated the member or wrote the audit independently of a successful post would fail
// here.
TEST_F(Saisies, ARefusedPostLeavesTheMemberAndTheTrailAsTheyWere)
{
    // Counted before the engine runs and compared at the end, so the test does not depend on how
    // many audit rows the fixture has already produced.
    const auto audit = Nombre("SELECT count(*) FROM PisteAudit");
    seed_->Execute("CREATE TRIGGER refus BEFORE INSERT ON Saisie BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(gere, "756000");
    gere.TableSaisie().SetFieldValue("Adherent", Value(personne_));
    gere.TableSaisie().SetFieldValue("InfoCompte", Value("Mme Martin"));
    EXPECT_THROW(gere.Valider(nullptr, false, false, true), foundation::EAbort);
    data::TSQLPersonne personne;
    ASSERT_TRUE(seed_->Retrieve(personne_, personne));
    EXPECT_EQ(personne.Infocompte, "ancienne");
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit"), audit);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
}

// The same zero amount is saved twice. The first save asks and needs the queued Yes. The second
// passes true as second argument, which marks a counter-part, and has no answer queued; the dialog
// count staying at 1 proves that the question was skipped.
TEST_F(Saisies, AZeroAmountSavesOnYesAndACounterPartNeverAsks)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(gere);
    gere.TableSaisie().SetFieldValue("Montant", Value(Money()));
    interaction_.QueueAnswer(Answer::Yes);
    EXPECT_GT(gere.Valider(nullptr, false, false, true), 0);
    EXPECT_EQ(interaction_.Dialogs().size(), 1u) << "the zero amount asks";
    Recette(gere);
    gere.TableSaisie().SetFieldValue("Montant", Value(Money()));
    EXPECT_GT(gere.Valider(nullptr, true, false, true), 0);
    EXPECT_EQ(interaction_.Dialogs().size(), 1u) << "a counter-part never asks";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Montant=0"), 2);
}

// What a save writes is signed and stays so after a change of a signed column, on a local base
// (no server signs there) as on a server; a row changed behind the program's back is not.
void UneSaisieEnregistreeEstSignee(session::TBase& base, data::TSQLRestLocal& graine, TGereSaisie& gere,
                                   const std::function<void(TGereSaisie&)>& nouvelle)
{
    // The signer comes from the base under test, the same one the engine works on, so the check is
    // made with the signing data of that base.
    auto& signataire = base.PisteAuditDataset().Signer();
    // Reads the row again from the store before checking, so the signature is compared with the
    // columns really written and not with what the engine still holds in its dataset.
    const auto signee = [&](data::TID id) {
        data::TSQLSaisie saisie;
        EXPECT_TRUE(graine.Retrieve(id, saisie));
        return saisie.SignatureCorrecte(graine, signataire);
    };
    nouvelle(gere);
    const data::TID id = gere.Valider(nullptr, false, false, true);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(signee(id)) << "a new entry";
    auto& table = gere.TableSaisie();
    // The second save goes through an edit of the same row. Valider must return the same id, which
    // shows an update rather than a new entry, and the signature must have been computed again for
    // the new value of Libre.
    ASSERT_TRUE(table.Locate("ID", {Value(id)}));
    table.Edit();
    table.SetFieldValue("Libre", Value("changé"));
    ASSERT_EQ(gere.Valider(nullptr, false, false, true), id);
    EXPECT_TRUE(signee(id)) << "a changed entry";
    // Plain SQL goes round the engine, so the column changes while the stored signature stays as
    // it was. The check must now fail; otherwise the two successes above would prove nothing.
    graine.DB().Execute("UPDATE Saisie SET Libre='falsifié' WHERE ID=" + std::to_string(id));
    EXPECT_FALSE(signee(id)) << "changed behind the program's back";
}

// Run over the plain fixture here; SaisiesHttp repeats the same helper further down, so both kinds
// of base are held to one rule.
TEST_F(Saisies, ASavedEntryIsSigned)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    UneSaisieEnregistreeEstSignee(*base_, *seed_, gere, [this](TGereSaisie& g) { Recette(g); });
}

// Walks through the rules that depend on the kind and state of a row: the filter text, the screen
// name, the where clause for several kinds, then the reasons that block a change.
TEST_F(Saisies, LifeCycleRulesOfARow)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    EXPECT_EQ(gere.GetFilter(), "(Origine = 1)");
    // A multi-line number puts its Ventilation condition in front of the kind condition, and
    // nullopt takes it away again. The text is compared literally, so a change of spacing or order
    // in the filter fails here.
    gere.SetNumeroMultiligne(12);
    EXPECT_EQ(gere.GetFilter(), "(Ventilation=12)and(Origine = 1)");
    gere.SetNumeroMultiligne(std::nullopt);
    EXPECT_EQ(gere.StEcranEnCour(), "Recette");
    // The null kind has no screen, so asking for its name throws instead of giving an empty text.
    EXPECT_THROW(TGereSaisie(*base_, TTypeOperation::C_OPERATION_NULL).StEcranEnCour(), EGereSaisie);
    // The numbers are the stored values of the kinds: 1 for a receipt, 2 for an expense, 4 for a
    // transfer. An empty list throws, since "in ()" would select no kind.
    EXPECT_EQ(TGereSaisie::BuildTypeOperationWhere({TTypeOperation::C_OPERATION_RECETTE,
                                                    TTypeOperation::C_OPERATION_DEPENSE,
                                                    TTypeOperation::C_OPERATION_VIREMENT}),
              "(Origine in (1,2,4))");
    EXPECT_THROW(TGereSaisie::BuildTypeOperationWhere({}), EGereSaisie);
    EXPECT_EQ(TGereSaisie::DonneFiltreMormotDesEcrituresLieeAUneSaisie(7, "NumeroSaisie"),
              "(NumeroSaisie=7)");

    // the blocking reasons, the later overriding the earlier
    struct Cas {
        std::vector<std::pair<const char*, Value>> valeurs;
        std::string texte;
    };
    // The first two cases show one reason each: owner 10 for a shared expense, 11 for a closed
    // one. The other two combine reasons to fix the ranking: the tax receipt number wins over the
    // owner, and status 2 wins over the tax receipt number. The last case must stay last, because
    // the assertions after the loop use the row it leaves current.
    const std::vector<Cas> cas = {
        {{{"Proprietaire", Value(10)}}, "Cette dépense a été mutualisée. Elle ne peut plus être modifiée"},
        {{{"Proprietaire", Value(11)}},
         "Cette saisie à fait l'objet d'une clôture, elle ne peut plus être modifiée"},
        {{{"Proprietaire", Value(10)}, {"NumCerfa", Value(3)}},
         "La saisie a servi dans un reçu fiscal édité : elle est non modifiable"},
        {{{"NumCerfa", Value(3)}, {"Status", Value(2)}}, "La saisie est validée : elle est non modifiable"},
    };
    for (const Cas& c : cas) {
        data::TSQLSaisie saisie;
        saisie.Exercice.value = 2024;
        saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
        saisie.Libelle = c.texte;
        const auto id = seed_->Add(saisie);
        for (const auto& [nom, valeur] : c.valeurs) {
            // The state is written by SQL after the insert, without passing through the engine.
            // The value goes in unquoted, which works because the cases hold integers only; a text
            // value would need quotes or a parameter.
            seed_->Execute("UPDATE Saisie SET " + std::string(nom) + "=" + valeur.ToText() +
                           " WHERE ID=" + std::to_string(id));
        }
        // The row was added outside the engine's dataset, so it has to be loaded by Refresh before
        // AllerAuNumero can make it current. ModifiableCourant judges the current row and shows
        // its reason in a dialog.
        gere.Refresh(id);
        ASSERT_TRUE(gere.AllerAuNumero(id));
        EXPECT_FALSE(gere.ModifiableCourant()) << c.texte;
        EXPECT_EQ(interaction_.Dialogs().back().text, c.texte);
    }
    // The current row is still that of the last case, with status 2. This gives the label read
    // here and is the reason why EffaceSaisie must refuse it.
    EXPECT_EQ(gere.GetStatusDisplayLabel(nullptr), "Approuvée");
    // an approved entry is not deleted
    EXPECT_THROW(TGereSaisie::EffaceSaisie(*base_, gere.TableSaisie().FieldValue("ID").ToInt64()),
                 EGereSaisie);
}

// Checks what a new row takes from the previous one. Only the label and the treasury account are
// set to be copied for receipts, so "Loyer" and 530000 come across. The account stays null, the
// amount is zero instead of 50.00, and the analytic code is 9999 instead of 0001.
TEST_F(Saisies, ANewRowCarriesTheValuesOfTheScreenKind)
{
    base_->SetTypeRecopie(TTypeOperation::C_OPERATION_RECETTE,
                          {session::TRecopie::TRLibelle, session::TRecopie::TRCompteTresorie});
    data::TSQLSaisie saisie;
    saisie.Exercice.value = 2024;
    saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
    saisie.Libelle = "Loyer";
    saisie.CodeArticle = "706000";
    saisie.ModePaiement = "530000";
    saisie.Montant = Money::FromCents(5000);
    saisie.CodeAnalytique1 = "0001";
    seed_->Add(saisie);
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    // Loads the seeded row first, so that Nouveau has a previous row to copy from.
    gere.Refresh(0);
    gere.Nouveau(0);
    auto& table = gere.TableSaisie();
    EXPECT_EQ(table.State(), data::TDataSetState::dsInsert);
    EXPECT_EQ(table.FieldValue("Libelle").ToText(), "Loyer");
    EXPECT_EQ(table.FieldValue("ModePaiement").ToText(), "530000");
    EXPECT_TRUE(table.FieldValue("CodeArticle").IsNull());
    EXPECT_EQ(table.FieldValue("CodeAnalytique1").ToText(), "9999");
    EXPECT_EQ(table.FieldValue("Montant").ToMoney(), Money());
    EXPECT_TRUE(table.FieldValue("DateOperation").IsNull()) << "no operation date";
    EXPECT_EQ(table.FieldValue("Origine").ToInt64(), 1);
    EXPECT_EQ(table.FieldValue("Exercice").ToInt64(), 2024);
    // A derived default: the copied treasury account 530000 gives the cash form of donation, as in
    // the table of the donation test below. Without the copy of ModePaiement this value would have
    // no account to come from.
    EXPECT_EQ(table.FieldValue("NatureDon").ToInt64(), static_cast<int>(foundation::TNatureDon::ndLiquide))
        << "the cash account of the previous row";
}

// UsagesComptes is a class function, so the whole mapping is tested without an engine. For
// single-line entries the kind alone makes the difference; for multi-line ones the type matters
// too, since the credit kind gives three different results here for the slip, the quote and the
// duplicate.
TEST_F(Saisies, EachScreenKindGivesItsControlsTheirUsages)
{
    using T = TypeComboCompte;
    using M = foundation::TMultiLigneType;
    struct Cas {
        TTypeOperation kind;
        M type;
        SetComboCompte compte;
        SetComboCompte tresorerie;
    };
    // In each case the third member is the account control and the fourth the treasury control.
    // The quote type is a special one: its second control offers invoice third parties and no
    // treasury account. The last two cases expect empty sets, without even ComboVisible.
    const std::vector<Cas> cas = {
        {TTypeOperation::C_OPERATION_RECETTE,
         M::PasMultiLigne,
         {T::ComboVisible, T::ComboCredit, T::ComboTiers},
         {T::ComboVisible, T::ComboTresorerie, T::ComboTiers}},
        {TTypeOperation::C_OPERATION_DEPENSE,
         M::PasMultiLigne,
         {T::ComboVisible, T::ComboDebit, T::ComboTiers},
         {T::ComboVisible, T::ComboTresorerie, T::ComboTiers}},
        {TTypeOperation::C_OPERATION_OD, M::PasMultiLigne, {T::ComboVisible}, {T::ComboVisible}},
        {TTypeOperation::C_OPERATION_VIREMENT,
         M::PasMultiLigne,
         {T::ComboVisible, T::ComboTresorerie, T::ComboVirement},
         {T::ComboVisible, T::ComboTresorerie, T::ComboVirement}},
        {TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT,
         M::MultiLigneANouveau,
         {T::ComboVisible},
         {T::ComboVisible}},
        {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT,
         M::MultiLigneBordereau,
         {T::ComboVisible, T::ComboCredit, T::ComboTiers},
         {T::ComboVisible, T::ComboTresorerie}},
        {TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT,
         M::MultiLigneDepense,
         {T::ComboVisible, T::ComboDebit, T::ComboTiers},
         {T::ComboVisible, T::ComboTresorerie, T::ComboTiersFournisseur}},
        {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT,
         M::MultiLigneDevis,
         {T::ComboVisible, T::ComboCredit, T::ComboTiers},
         {T::ComboVisible, T::ComboTiersFacture}},
        {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, M::MultiLigneDupliquer, {}, {}},
        {TTypeOperation::C_OPERATION_ANOUVEAU, M::PasMultiLigne, {}, {}},
    };
    for (const Cas& c : cas) {
        const auto [compte, tresorerie] = TGereSaisie::UsagesComptes(c.kind, c.type);
        EXPECT_EQ(compte, c.compte) << static_cast<int>(c.kind) << "/" << static_cast<int>(c.type);
        EXPECT_EQ(tresorerie, c.tresorerie) << static_cast<int>(c.kind) << "/" << static_cast<int>(c.type);
    }
}

// A control with no list, for the engine's menus.
class ControleVide : public IControleCompte {
public:
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    // Neither a dataset nor a list is given, so the engine has to build its menus without reading
    // anything from the control. The tests use the control only by its address, as the key passed
    // to PopupMenu.
    data::TQDCustomDataSet* DataSet() const override { return nullptr; }
    std::string Champ() const override { return {}; }
    data::TQDCustomDataSet* Liste() const override { return nullptr; }
    std::string ChampListe() const override { return {}; }
    void AfficheColonne(int) override {}
    void Redessine() override {}
};

// The settings are written when the engine is destroyed, hence the inner scope: the checks after
// it read what the destructor stored. The two controls are declared outside, so they are still
// alive while the engine goes.
TEST_F(Saisies, TheMenusAndTheAmountModeAreStoredWhenTheEngineGoes)
{
    ControleVide compte;
    ControleVide tresorerie;
    {
        TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_DEPENSE);
        gere.InitComposantCommun(&compte, nullptr, &tresorerie, nullptr, nullptr, nullptr, true);
        ASSERT_NE(gere.PopupMenu(&compte), nullptr);
        // The screen name joins the kind and the control, and it is also the key under which the
        // choices are stored: "Depense.CompteOfficiel" is read back below.
        EXPECT_EQ(gere.PopupMenu(&compte)->NomEcran(), "Depense.CompteOfficiel");
        EXPECT_EQ(gere.PopupMenu(&tresorerie)->NomEcran(), "Depense.Tresorerie");
        EXPECT_TRUE(gere.PopupMenu(&compte)->MenusOD());
        EXPECT_FALSE(gere.PopupMenu(&tresorerie)->MenusOD());
        // Both settings are moved away from their starting value. The amount mode goes from no
        // comma to comma, and the third-party choice is read later with a default of false, so a
        // true can only come from what was stored.
        gere.PopupMenu(&compte)->UpdateFilterClick(TItemMenuCompte::Tiers);
        ASSERT_NE(gere.ModeMontant(), nullptr);
        EXPECT_FALSE(gere.ModeMontant()->AvecVirgule());
        gere.ModeMontant()->Bascule();
    }
    EXPECT_TRUE(base_->InfoConfig().Compta_ParamEcran("Depense.CompteOfficiel", "TIERS", false));
    EXPECT_TRUE(TModeSaisieMontant::Charge(*base_).AvecVirgule());
    // A second engine on the same base must start from the stored choices, which tests the loading
    // as well as the saving.
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_DEPENSE);
    gere.InitComposantCommun(&compte, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_TRUE(gere.PopupMenu(&compte)->Coche(TItemMenuCompte::Tiers));
    EXPECT_TRUE(gere.ModeMontant()->AvecVirgule());
}

// Follows one row through its piece number and its file. The number, the label and the operation
// date all go into the file name, so the search depends on the current values of the row.
TEST_F(Saisies, PieceNumbersAndFilesOfTheCurrentRow)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_DEPENSE);
    Recette(gere);
    auto& table = gere.TableSaisie();
    gere.UpdateNumeroPiece();
    EXPECT_EQ(table.FieldValue("NumeroPiece").ToText(), "P05-01");
    table.SetFieldValue("NumeroPiece", Value("P05-07"));
    gere.UpdateNumeroPiece();
    EXPECT_EQ(table.FieldValue("NumeroPiece").ToText(), "P05-07") << "a number given stays";
    EXPECT_EQ(gere.NomPieceComptableCourante(), "") << "no file yet";
    // DonneNomPiece gives the name without extension. The test adds ".pdf" and creates the
    // folders, and the engine must find the file and return the name with its extension. The
    // unnamed stream closes at the end of its statement, so the file is complete before the
    // search.
    const std::filesystem::path nom(base_->DonneNomPiece(EncodeDate(2024, 5, 2), "P05-07", "Quête"));
    std::filesystem::create_directories(nom.parent_path());
    std::ofstream(nom.string() + ".pdf") << "scan";
    EXPECT_EQ(gere.NomPieceComptableCourante(), nom.string() + ".pdf");
    // a label never takes the search out of the pieces
    table.SetFieldValue("Libelle", Value("../../../../x"));
    const std::string trouve = gere.NomPieceComptableCourante();
    EXPECT_TRUE(trouve.empty() || trouve.starts_with(folder_.str() + "/Achats/")) << trouve;
}

// The form of the donation follows the treasury account: 530000 gives cash, 512000 a cheque and
// 580000 the remaining kind, while the declaration form is the same for all three.
TEST_F(Saisies, DonationDefaultsFromTheTreasuryAccount)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    struct Cas {
        std::string tresorerie;
        foundation::TNatureDon nature;
    };
    for (const Cas& c :
         {Cas{"530000", foundation::TNatureDon::ndLiquide}, Cas{"512000", foundation::TNatureDon::ndCheque},
          Cas{"580000", foundation::TNatureDon::ndAutre}}) {
        Recette(gere);
        gere.TableSaisie().SetFieldValue("ModePaiement", Value(c.tresorerie));
        // Both results start from the empty value, so the assertions can only pass if
        // InitFormeNatureDon has really written them.
        auto forme = foundation::TFormeDon::fdVide;
        auto nature = foundation::TNatureDon::ndVide;
        EXPECT_TRUE(gere.InitFormeNatureDon(gere.TableSaisie(), forme, nature));
        EXPECT_EQ(nature, c.nature) << c.tresorerie;
        EXPECT_EQ(forme, foundation::TFormeDon::fdDeclDon);
        gere.AnnuleModification();
    }
}

// Counterpart of the type 13 test below, with the same account 70610. On the base type of the
// plain fixture the missing activity code is accepted and filled with 9999 instead of being
// refused.
TEST_F(Saisies, OnOtherBaseTypesTheActivityCodeIsNotAsked)
{
    TGereSaisie autre(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(autre);
    autre.TableSaisie().SetFieldValue("CompteInterne", Value("70610"));
    EXPECT_TRUE(autre.IsValidable(nullptr, false));
    EXPECT_EQ(autre.TableSaisie().FieldValue("CodeAnalytique3").ToText(), "9999");
}

class SaisiesType13 : public Saisies {
protected:
    // The first argument is false where SaisiesHttp passes true, so this fixture differs from the
    // plain one by its base type number only. The rule under test depends on that number.
    SaisiesType13() : Saisies(false, 13) {}
};

TEST_F(SaisiesType13, ALucrativeAccountNeedsItsActivityCode)
{
    ASSERT_EQ(base_->TypeBaseNum(), 13);
    // The lucrative account is registered as 7061, while the entry uses 70610: a longer account
    // under a registered one is lucrative as well. 7062, tried at the end, is not covered.
    base_->ListeComptesLucratifs().AjouteCode("BAR", "7061");
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(gere);
    gere.TableSaisie().SetFieldValue("CompteInterne", Value("70610"));
    // Called directly, IsValidable throws the error with its code, 146, where a save through
    // Valider shows a dialog and returns 0. ADD_FAILURE is reached only if nothing was thrown.
    try {
        gere.IsValidable(nullptr, false);
        ADD_FAILURE() << "no activity code";
    } catch (const foundation::ErrorArdeLa& e) {
        EXPECT_EQ(e.ErrorCode(), 146);
    }
    gere.TableSaisie().SetFieldValue("CodeAnalytique3", Value("B01"));
    EXPECT_TRUE(gere.IsValidable(nullptr, false));
    // not lucrative: the activity code is none
    gere.TableSaisie().SetFieldValue("CompteInterne", Value("7062"));
    EXPECT_TRUE(gere.IsValidable(nullptr, false));
    EXPECT_EQ(gere.TableSaisie().FieldValue("CodeAnalytique3").ToText(), "9999");
}

TEST_F(Saisies, ReconciliationsAreUndoneAndStatementsListed)
{
    struct Cas {
        const char* releve;
        foundation::TDateTime pointage;
        const char* compte;
        int exercice;
    };
    // The five rows cover the cases of the statement list: R1 occurs twice, one row has no
    // statement name, and R3 belongs to another account. The dates put R2, of June, after both R1
    // rows, of February.
    for (const Cas& c :
         {Cas{"R1", EncodeDate(2024, 2, 1), "512000", 2024},
          Cas{"R2", EncodeDate(2024, 6, 1), "512000", 2024}, Cas{"", EncodeDate(2024, 7, 1), "512000", 2024},
          Cas{"R3", EncodeDate(2024, 8, 1), "530000", 2024},
          Cas{"R1", EncodeDate(2024, 2, 2), "512000", 2024}}) {
        data::TSQLSaisie saisie;
        saisie.Exercice.value = c.exercice;
        saisie.ModePaiement = c.compte;
        saisie.Releve = c.releve;
        saisie.DatePointage = c.pointage;
        saisie.Pointer = true;
        seed_->Add(saisie);
    }
    // The list starts with an old item to show that it is replaced and not extended. The result
    // holds each statement once, the most recent first, without the empty name and without R3. An
    // empty account gives an empty list rather than the statements of all accounts.
    std::vector<std::string> releves{"ancien"};
    TGereSaisie::GetListReleve(*base_, "512000", releves);
    EXPECT_EQ(releves, (std::vector<std::string>{"R2", "R1"}));
    TGereSaisie::GetListReleve(*base_, "", releves);
    EXPECT_TRUE(releves.empty());

    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_NULL);
    gere.Refresh(0);
    ASSERT_FALSE(gere.IsTableSaisieVide());
    // Works on the current row and posts it itself, so the caller has no post to make. The row is
    // read again from the store to check that the mark, the date and the statement name were all
    // three removed.
    TGereSaisie::ClearPointerDataset(gere.TableSaisie());
    EXPECT_EQ(gere.TableSaisie().State(), data::TDataSetState::dsBrowse) << "posted";
    const auto id = gere.TableSaisie().FieldValue("ID").ToInt64();
    data::TSQLSaisie relue;
    ASSERT_TRUE(seed_->Retrieve(id, relue));
    EXPECT_FALSE(relue.Pointer);
    EXPECT_FALSE(relue.DatePointage.has_value());
    EXPECT_TRUE(relue.Releve.empty());

    // A tax receipt number counts as not set when it is null, an empty text or 0. Code that tests
    // for null alone would miss the other two.
    const struct {
        Value valeur;
        bool vide;
    } champs[] = {{Value::Null(), true}, {Value(""), true}, {Value(0), true}, {Value(3), false}};
    for (const auto& c : champs) {
        EXPECT_EQ(TGereSaisie::IsNotInitCerfa(c.valeur), c.vide) << c.valeur.ToTextOr("null");
    }
}

// In a one-sided multi-line entry, the lines on one side are balanced by a single counter-part
// held in a second dataset. The test adds two lines, changes one, then checks that the account,
// the amount and the header totals follow.
TEST_F(Saisies, AOneSidedMultiLineEntryKeepsItsCounterPartInStep)
{
    data::TSQLMultiligne entete;
    entete.Libelle = "Bordereau";
    entete.Exercice.value = 2024;
    entete.DateOperation = EncodeDate(2024, 5, 2);
    entete.TypeMultiligne = foundation::TMultiLigneType::MultiLigneRecette;
    const auto numero = seed_->Add(entete);
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_NULL);
    // Changes the engine from the null kind to the credit lines of this multi-line entry, and
    // opens the second dataset for the counter-part. Both are needed before a line can be added.
    gere.BasculeModeMultiligne(foundation::TMultiLigneType::MultiLigneRecette, numero);
    EXPECT_EQ(gere.TypeUtilisation(), TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
    ASSERT_NE(gere.TableSaisieBis(), nullptr);
    std::vector<data::TID> lignes;
    // Adds 10.00 on 706000 and 5.00 on 756000, both with a member. Only 756000 is a nominative
    // account, so only that line keeps the member.
    for (const std::int64_t centimes : {1000, 500}) {
        TLigneMultiligne ligne;
        ligne.TypeOp = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
        ligne.DateOp = EncodeDate(2024, 5, 2);
        ligne.Montant = Money::FromCents(centimes);
        ligne.Libelle = "Quête";
        ligne.Compte = centimes == 1000 ? "706000" : "756000";
        ligne.NumeroMultiligne = numero;
        ligne.Adherent = personne_;
        lignes.push_back(gere.AjouteSaisieMultiligne(ligne));
        ASSERT_GT(lignes.back(), 0);
    }
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Adherent IS NOT NULL AND Adherent<>0"), 1)
        << "the member of the nominative line only";
    // the same account again updates its line
    TLigneMultiligne encore;
    encore.TypeOp = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    encore.DateOp = EncodeDate(2024, 5, 2);
    encore.Montant = Money::FromCents(2000);
    encore.Libelle = "Quête";
    encore.Compte = "706000";
    encore.NumeroMultiligne = numero;
    // Within the same multi-line entry the account 706000 already has a line, so that line is
    // updated and its id returned. Its amount goes from 10.00 to 20.00, and the total of the lines
    // becomes 20.00 + 5.00 = 25.00.
    EXPECT_EQ(gere.ModifieOuAjouteSaisieMultiligne(encore), lignes.front());

    // The counter-part dataset is put in insert state first, so that MetAjourContreEcriture has a
    // new row to fill. The next call then brings its amount to the total of the lines.
    gere.TableSaisieBis()->Append();
    gere.MetAjourContreEcriture(numero, "512000", "Bordereau", 1, EncodeDate(2024, 5, 2),
                                TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, false, "", "", "");
    gere.MetAjourMontantContreEcriture();
    // The lines are stored with kind 7 and the counter-part with the opposite kind, 6. The
    // treasury account was given for the counter-part only, yet both lines must now carry 512000.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Ventilation=" + std::to_string(numero) +
                     " AND ModePaiement='512000' AND Origine=7"),
              2)
        << "the lines take the counter-part's account";
    EXPECT_EQ(seed_
                  ->OneFieldValue("SELECT Montant FROM Saisie WHERE Origine=6 AND Ventilation=" +
                                  std::to_string(numero))
                  ->ToMoney(),
              Money::FromCents(2500));
    EXPECT_TRUE(interaction_.Dialogs().empty());

    auto entetes = data::CreateTable(base_->Connection(), "Multiligne");
    // VerifieTotauxMultiligne works on the current row of the header table it is given, so the
    // header must be located first. Debit and credit both come to 25.00, and reading the header
    // again shows that the totals were stored.
    ASSERT_TRUE(entetes->Locate("ID", {Value(numero)}));
    gere.VerifieTotauxMultiligne(*entetes);
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(numero, relu));
    EXPECT_EQ(relu.TotalCredit, Money::FromCents(2500));
    EXPECT_EQ(relu.TotalDebit, Money::FromCents(2500));
}

// The payer text is the member's own when there is one, otherwise it is built as title, first
// name, name. The hint and the lookup use another order, name then first name, and the hint ends
// with the id.
TEST_F(Saisies, ThePayerInformationComesFromTheMember)
{
    data::TSQLPersonne sans;
    sans.Nom = "Durand";
    sans.Prenom = "Paul";
    sans.Titre = "M.";
    const auto durand = seed_->Add(sans);
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(gere, "756000");
    auto& table = gere.TableSaisie();
    table.SetFieldValue("Adherent", Value(personne_));
    EXPECT_TRUE(gere.UpdateInfoCompteAdherent());
    EXPECT_EQ(table.FieldValue("InfoCompte").ToText(), "ancienne");
    table.SetFieldValue("Adherent", Value(durand));
    EXPECT_TRUE(gere.UpdateInfoCompteAdherent());
    EXPECT_EQ(table.FieldValue("InfoCompte").ToText(), "M. Paul Durand") << "without one: title and names";
    EXPECT_EQ(gere.UpdateHintAdherent(Value(durand)), "Durand Paul - " + std::to_string(durand));
    // Inserted by SQL with the name alone, so that the other columns are left unset instead of
    // holding empty texts. The hint must cope with that; the gap of the missing first name stays,
    // hence the two spaces expected.
    base_->Connection().ExecSQL("INSERT INTO Personne (Nom) VALUES (:nom)", {Value("Seul")});
    const auto seul =
        base_->Connection().ValueFromSQL("SELECT max(ID) FROM Personne", {}, Value(0)).ToInt64();
    EXPECT_EQ(gere.UpdateHintAdherent(Value(seul)), "Seul  - " + std::to_string(seul)) << "no first name";
    EXPECT_EQ(gere.UpdateHintAdherent(Value::Null()), "");
    auto& lookup = gere.GetAdherentLookup();
    ASSERT_TRUE(lookup.Locate("ID", {Value(durand)}));
    EXPECT_EQ(lookup.FieldValue("value").ToText(), "Durand Paul");
    gere.AnnuleModification();

    // a saved row whose member changes asks before its information is replaced
    data::TSQLSaisie saisie;
    saisie.Exercice.value = 2024;
    saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
    saisie.Adherent.value = personne_;
    saisie.InfoCompte = "sur le bordereau";
    const auto id = seed_->Add(saisie);
    gere.Refresh(id);
    ASSERT_TRUE(gere.AllerAuNumero(id));
    // On a row already saved, a change of member must not silently replace the payer text. No
    // keeps the old text, and the second call asks again and replaces it on Yes. Both calls return
    // true, so the return value does not tell whether the text changed.
    table.Edit();
    table.SetFieldValue("Adherent", Value(durand));
    interaction_.QueueAnswer(Answer::No);
    EXPECT_TRUE(gere.UpdateInfoCompteAdherent());
    EXPECT_EQ(table.FieldValue("InfoCompte").ToText(), "sur le bordereau");
    interaction_.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(gere.UpdateInfoCompteAdherent());
    EXPECT_EQ(table.FieldValue("InfoCompte").ToText(), "M. Paul Durand");
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// Only rows where both the account and the internal account match are cleared. Of the four, the
// first two match; the third has another internal account and the fourth another account, so one
// 7061 remains.
TEST_F(Saisies, ClearingAnInternalAccountTakesEveryEntryOfThePairWithItsTrail)
{
    for (const auto& [article, interne] : std::vector<std::pair<const char*, const char*>>{
             {"706000", "7061"}, {"706000", "7061"}, {"706000", "7062"}, {"706100", "7061"}}) {
        data::TSQLSaisie saisie;
        saisie.Exercice.value = 2024;
        saisie.CodeArticle = article;
        saisie.CompteInterne = interne;
        seed_->Add(saisie);
    }
    const auto audit = Nombre("SELECT count(*) FROM PisteAudit");
    TGereSaisie::ClearCompteInterne(*base_, "706000", "7061", "lien supprimé");
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE CompteInterne IS NULL OR CompteInterne=''"), 2);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE CompteInterne='7061'"), 1);
    // One audit row is expected for each entry cleared, and each carries the reason passed by the
    // caller; a single row for the whole operation would not do.
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit"), audit + 2);
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%lien supprimé%'"), 2);
}

// The lookups open only with the dropdown option, and the accounting context decides which chart
// they read: the one of the user or the shared one. The test accepts either and works out its
// expectations from the context.
TEST_F(Saisies, WithTheDropdownTheLookupsAreOpenedOnTheContextsCharts)
{
    const bool parUtilisateur = base_->ContexteComptable().PlanComptableOfficiel() ==
                                &data::TSQLPlanComptableOfficielUser::StaticClass();
    for (const auto& [numero, libelle] :
         std::vector<std::pair<const char*, const char*>>{{"706000", "Quête du dimanche"}, {"512000", ""}}) {
        data::TSQLPlanComptableOfficielUser compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        compte.CompteTerminal = true;
        compte.LibelleAuto = libelle;
        compte.Utilisateur.value = base_->ContexteComptable().GetUtilisateurID();
        compte.Secteur.value = 1;
        seed_->Add(compte);
        data::TSQLPlanComptableOfficiel partage;
        // The shared chart gets longer numbers than the user's, 7060009 beside 706000, so an
        // account found in one chart cannot be mistaken for one of the other.
        partage.Numero = std::string(numero) + "9";
        partage.Exercice.value = 2024;
        partage.CompteTerminal = true;
        partage.LibelleAuto = libelle;
        seed_->Add(partage);
    }
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE, {TGereSaisieOption::gsoDropdown});
    ASSERT_NE(gere.TablePosteOff(), nullptr);
    ASSERT_NE(gere.TableAdherent(), nullptr);
    // The user chart holds just the two accounts added here. In the shared one the same two come
    // on top of five others, which makes 7.
    EXPECT_EQ(gere.TablePosteOff()->RecordCount(), parUtilisateur ? 2 : 7)
        << "the terminal accounts of the context";
    ASSERT_NE(gere.PlanAnalytique(3), nullptr);
    EXPECT_EQ(gere.TableAdherent()->RecordCount(), 1);
    Recette(gere, parUtilisateur ? "706000" : "7060009");
    gere.TableSaisie().SetFieldValue("Libelle", Value::Null());
    // A null label is filled with the automatic label of the account, taken from the chart that is
    // open. The account number therefore has to be the one seeded in that same chart.
    gere.AutoLibelle();
    EXPECT_EQ(gere.TableSaisie().FieldValue("Libelle").ToText(), "Quête du dimanche");
    gere.TableSaisie().SetFieldValue("Libelle", Value("Donnée"));
    gere.AutoLibelle();
    EXPECT_EQ(gere.TableSaisie().FieldValue("Libelle").ToText(), "Donnée") << "a label typed stays";
    gere.AnnuleModification();

    // the controls of every table wait for the outermost end
    gere.BeginUpdate();
    gere.BeginUpdate();
    gere.EndUpdate();
    const std::vector<const data::TQDCustomDataSet*> tables = {&gere.TableSaisie(), gere.TablePosteOff(),
                                                               gere.TableAdherent(), gere.PlanAnalytique(1)};
    for (const auto* table : tables) {
        EXPECT_TRUE(table->ControlsDisabled());
    }
    gere.EndUpdate();
    EXPECT_FALSE(gere.TableSaisie().ControlsDisabled());
    EXPECT_FALSE(gere.TableAdherent()->ControlsDisabled());
}

class SaisiesHttp : public Saisies {
protected:
    SaisiesHttp() : Saisies(true) {}

    // A ledger line reduced to the columns compared. The amounts are raw, in ten-thousandths, so
    // 125000 is 12.50. The default comparison covers all four members.
    struct Ligne {
        std::string Numero;
        std::string Compte;
        std::int64_t Debit;
        std::int64_t Credit;
        bool operator==(const Ligne&) const = default;
    };
    std::vector<Ligne> Lignes(data::TID saisie)
    {
        std::vector<Ligne> lignes;
        // Read from the seed store and not through the engine, so the result shows what was really
        // stored. The order by number matters, since the tests compare whole lists.
        for (const auto& r : seed_->RetrieveList(data::TSQLEcriture::StaticClass(),
                                                 "NumeroSaisie=? ORDER BY Numero", {Value(saisie)})) {
            const auto& e = dynamic_cast<const data::TSQLEcriture&>(*r);
            lignes.push_back({e.Numero, e.Compte, e.MontantDebit.Raw(), e.MontantCredit.Raw()});
        }
        return lignes;
    }
};

TEST_F(SaisiesHttp, ASavedEntryIsSigned)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    UneSaisieEnregistreeEstSignee(*base_, *seed_, gere, [this](TGereSaisie& g) { Recette(g); });
}

// Deletion keeps the entry and sets its status to 1, while its ledger lines are removed.
// Restoration sets the status back to 0 and must produce the same lines again, numbers included.
TEST_F(SaisiesHttp, DeleteThenRestoreGivesBackTheSameLedgerLines)
{
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
    Recette(gere);
    const data::TID id = gere.Valider(nullptr, false, false, true);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(interaction_.Dialogs().empty());
    const auto lignes = Lignes(id);
    const auto n = std::to_string(id);
    // One receipt of 12.50 gives two balanced lines, numbered by the entry id with a suffix: the
    // treasury account in debit, then the account of the entry in credit.
    ASSERT_EQ(lignes, (std::vector<Ligne>{{n + "-1", "512000", 125000, 0}, {n + "-2", "706000", 0, 125000}}));

    // Deleting and restoring each ask for a confirmation, which consumes one queued Ok. The row is
    // located again before each action because both work on the current row.
    interaction_.QueueAnswer(Answer::Ok);
    ASSERT_TRUE(gere.AllerAuNumero(id));
    EXPECT_TRUE(gere.EffaceCourant(false));
    EXPECT_TRUE(Lignes(id).empty());
    EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=" + n), 1);

    interaction_.QueueAnswer(Answer::Ok);
    ASSERT_TRUE(gere.AllerAuNumero(id));
    EXPECT_TRUE(gere.RestaureCourant(false));
    EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=" + n), 0);
    EXPECT_EQ(Lignes(id), lignes);
    EXPECT_TRUE(interaction_.AllAnswersUsed());

    // a closed entry is neither deleted nor restored
    seed_->Execute("UPDATE Saisie SET Status=3 WHERE ID=" + n);
    // Wrapped in std::function because each lambda has its own type and a braced list needs a
    // single one. Both class operations must throw code 147, and the ledger lines must be the same
    // afterwards.
    for (const auto& action :
         {std::function<void()>([&] { TGereSaisie::EffaceSaisie(*base_, id); }),
          std::function<void()>([&] { TGereSaisie::RestaureSaisie(*base_, id, true); })}) {
        try {
            action();
            ADD_FAILURE() << "a closed entry changed";
        } catch (const foundation::ErrorArdeLa& e) {
            EXPECT_EQ(e.ErrorCode(), 147);
        }
    }
    EXPECT_EQ(Lignes(id), lignes);
}

// A line of a multi-line entry is saved without asking the server for its ledger lines.
TEST_F(SaisiesHttp, ALineOfAMultiLineEntryIsSavedWithoutGeneration)
{
    data::TSQLMultiligne entete;
    entete.Libelle = "Bordereau";
    entete.Exercice.value = 2024;
    entete.DateOperation = EncodeDate(2024, 5, 2);
    entete.TypeMultiligne = foundation::TMultiLigneType::MultiLigneClassique;
    const auto numero = seed_->Add(entete);
    TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_NULL);
    gere.BasculeModeMultiligne(foundation::TMultiLigneType::MultiLigneClassique, numero);
    EXPECT_EQ(gere.TypeUtilisation(), TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
    EXPECT_EQ(gere.GetFilter(), "(Ventilation=" + std::to_string(numero) + ")and(Origine = 6)");
    Recette(gere);
    // Recette fills the row as for a single receipt, yet the row carries the multi-line number and
    // kind 6: both come from the mode of the engine and not from the values filled in.
    EXPECT_EQ(gere.TableSaisie().FieldValue("Ventilation").ToInt64(), numero);
    EXPECT_EQ(gere.TableSaisie().FieldValue("Origine").ToInt64(), 6);
    // Clears the calls recorded so far, so that the empty list checked below speaks of this save
    // alone.
    standin_->server.Reset();
    EXPECT_GT(gere.Valider(nullptr, false, false, true), 0);
    EXPECT_TRUE(standin_->CallsTo("GenereEcritures").empty());
    EXPECT_TRUE(interaction_.Dialogs().empty());
}

TEST_F(SaisiesHttp, ARowInTheClosedPeriodIsNotRestored)
{
    // the rule of the save: the last day of the closed period is in it
    for (const auto& [jour, restauree] :
         {std::pair{EncodeDate(2024, 4, 1), true}, std::pair{EncodeDate(2024, 3, 31), false},
          std::pair{EncodeDate(2024, 3, 30), false}}) {
        data::TSQLSaisie saisie;
        saisie.Exercice.value = 2024;
        saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
        saisie.Libelle = "Ancienne";
        saisie.CodeArticle = "706000";
        saisie.ModePaiement = "512000";
        saisie.Montant = Money::FromCents(100);
        saisie.DateOperation = jour;
        saisie.Status = foundation::TStatusSaisie::statusSupprimee;
        const auto id = seed_->Add(saisie);
        TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
        gere.Refresh(id);
        ASSERT_TRUE(gere.AllerAuNumero(id));
        EXPECT_EQ(gere.RestaureCourant(true), restauree) << foundation::DateToISO8601(jour);
        EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=" + std::to_string(id)), restauree ? 0 : 1);
    }
    EXPECT_THAT(interaction_.Dialogs().back().text, ::testing::HasSubstr("ne peut donc pas être restaurée"));
    // nor by the class operation
    data::TSQLSaisie ancienne;
    ancienne.Exercice.value = 2024;
    ancienne.DateOperation = EncodeDate(2024, 3, 31);
    ancienne.Status = foundation::TStatusSaisie::statusSupprimee;
    const auto id = seed_->Add(ancienne);
    try {
        // The class operation has no current row or dialog to rely on, so it refuses by throwing
        // code 145. The row must still be marked as deleted afterwards.
        TGereSaisie::RestaureSaisie(*base_, id, true);
        ADD_FAILURE() << "restored in the closed period";
    } catch (const foundation::ErrorArdeLa& e) {
        EXPECT_EQ(e.ErrorCode(), 145);
    }
    EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=" + std::to_string(id)), 1);
}

} // namespace
} // namespace ardela::accounting
