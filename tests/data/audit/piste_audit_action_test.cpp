/*
 * Follows the actions of the audit trail from object to stored row and back. An action is filled,
 * TXmlSerializer writes its data, ActionClassName gives the name to store beside them, and
 * CreateActionFromString or CreateActionFromField rebuilds the object from the two. Record changes
 * need one step more: UpdateData compares the old and the new record and keeps the differences as
 * Values, which CopyToDataset later lays out as rows for display. The tests share the class
 * registry of the process, because the stored name is resolved through it.
 */
#include "data/audit/piste_audit_action.h"

#include "data/audit/piste_audit_record.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "foundation/serialisation/xml_serializer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace ardela::data {
namespace {

using foundation::EncodeDate;

// The workstation whose details the server actions take over. An IP address is given too, yet the
// expected XML has OrdinateurIP empty.
foundation::TEnvironnementInfo Poste()
{
    return {"ArDeLa", "3.2.1", "/opt/ardela/ardela", "POSTE-1", "10.0.0.7", "ArDeLa"};
}

// Builds an action with its workstation fields already filled. Action must offer
// InitFromTEnvironnementInfo; the other classes are made with make_unique in the tests.
template <typename Action>
std::unique_ptr<Action> Serveur()
{
    auto action = std::make_unique<Action>();
    action->InitFromTEnvironnementInfo(Poste());
    return action;
}

// Begins every stored document, line break included; the cases leave it out of their expected text
// and the loop adds it back.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";
// The attributes filled from Poste, which come after the class's own attributes in each expected
// element.
const std::string kPoste =
    "LogicielNom=\"ArDeLa\" LogicielVersion=\"3.2.1\" Executable=\"/opt/ardela/ardela\" "
    "OrdinateurNom=\"POSTE-1\" OrdinateurIP=\"\"";

TEST(PisteAuditAction, EachKindOfActionIsStoredAsXml)
{
    // Each case holds a function rather than an action, so that the objects are built one at a
    // time inside the loop. The expected text is compared byte for byte, so attribute order,
    // indentation and CRLF all count.
    struct Case {
        std::function<std::unique_ptr<TPisteAuditAction>()> make;
        std::string xml;
    } cases[] = {
        {[] {
             // The root element is TPARecordChange although the object is a TPASynRecordChange. Of
             // the fields, only Nom differs between the two records, so it alone gives a value
             // line, and its ampersand is escaped.
             TSQLPersonne avant;
             avant.ID = 4;
             avant.Nom = "Rose";
             TSQLPersonne apres;
             apres.ID = 4;
             apres.Nom = "Ros & eau";
             auto action = std::make_unique<TPASynRecordChange>();
             action->State = TPisteAuditRecordState::rsUpdate;
             action->TableName = "Personne";
             action->OldRecord = &avant;
             action->NewRecord = &apres;
             // The action holds plain pointers to two locals of this lambda, so the comparison
             // must be done before it returns. What is written afterwards comes from the stored
             // differences.
             action->UpdateData();
             return action;
         },
         "<TPARecordChange Id=\"4\" TableName=\"Personne\" State=\"rsUpdate\">\r\n"
         "  <Data></Data>\r\n"
         "  <Values>\r\n"
         "    <TValue FieldName=\"Nom\" OldValue=\"Rose\" NewValue=\"Ros &amp; eau\"/>\r\n"
         "  </Values>\r\n"
         "</TPARecordChange>\r\n"},
        {[] {
             auto action = Serveur<TPAUserLogin>();
             action->ClientType = TArDeLaClientType::lctDesktop;
             return action;
         },
         "<TPAUserLogin ClientType=\"lctDesktop\" " + kPoste + "/>\r\n"},
        {[] {
             // ClientType is left alone here and is still written, as lctUnknown: default values
             // are not dropped.
             auto action = Serveur<TPAEntreEcran>();
             action->NomEcran = "Personnes";
             return action;
         },
         "<TPAEntreEcran NomEcran=\"Personnes\" ClientType=\"lctUnknown\" " + kPoste + "/>\r\n"},
        {[] {
             auto action = Serveur<TPAUserLogout>();
             action->ClientType = TArDeLaClientType::lctWeb;
             // True is written as -1, and false as 0, as InjectionReussi shows in the SQL case
             // below. The unset Version still appears, as an empty attribute.
             action->TimeOut = true;
             action->IdJetConnexion = 77;
             return action;
         },
         "<TPAUserLogout ClientType=\"lctWeb\" Version=\"\" IdJetConnexion=\"77\" TimeOut=\"-1\" " + kPoste +
             "/>\r\n"},
        {[] {
             // Dates are written as day/month/year. Built without Serveur, this action shows no
             // workstation attributes.
             auto action = std::make_unique<TPACloturePeriode>();
             action->DateDebut = EncodeDate(2024, 1, 1);
             action->DateFin = EncodeDate(2024, 3, 31);
             return action;
         },
         "<TPACloturePeriode DateDebut=\"01/01/2024\" DateFin=\"31/03/2024\"/>\r\n"},
        {[] {
             auto action = Serveur<TPAChangeDureeExercice>();
             action->AncienDebutExercice = EncodeDate(2024, 1, 1);
             action->AncienFinExercice = EncodeDate(2024, 12, 31);
             action->NouveauDebutExercice = EncodeDate(2024, 1, 1);
             action->NouveauFinExercice = EncodeDate(2025, 6, 30);
             return action;
         },
         "<TPAChangeDureeExercice AncienDebutExercice=\"01/01/2024\" AncienFinExercice=\"31/12/2024\" "
         "NouveauDebutExercice=\"01/01/2024\" NouveauFinExercice=\"30/06/2025\" " +
             kPoste + "/>\r\n"},
        {[] {
             auto action = Serveur<TPADataDefautIntegrite>();
             action->NomTable = "Ecriture";
             action->IDTable = 12;
             return action;
         },
         "<TPADataDefautIntegrite NomTable=\"Ecriture\" IDTable=\"12\" Demandeur=\"\" " + kPoste + "/>\r\n"},
        {[] {
             auto action = std::make_unique<TPADataExport>();
             action->Origine = "Personnes";
             // The JSON is stored as plain attribute text, so each of its quotation marks becomes
             // an entity.
             action->ExportInfo = "{\"but\":\"envoi\"}";
             return action;
         },
         "<TPADataExport Origine=\"Personnes\" ExportInfo=\"{&quot;but&quot;:&quot;envoi&quot;}\"/>\r\n"},
        {[] {
             auto action = std::make_unique<TPAPlanChange>();
             action->TableName = "PlanComptableOfficiel";
             action->TableID = 3;
             action->Compte = "512";
             action->CompteDst = "5121";
             action->Action = TPisteAuditRecordState::rsUpdate;
             return action;
         },
         "<TPAPlanChange TableName=\"PlanComptableOfficiel\" TableID=\"3\" Compte=\"512\" CompteDst=\"5121\" "
         "Action=\"rsUpdate\"/>\r\n"},
        {[] {
             // With no values added, the list is a self-closed element, while the empty Data keeps
             // an opening and a closing tag.
             auto action = std::make_unique<TPACompteChange>();
             action->State = TPisteAuditRecordState::rsUpdate;
             action->TableName = "Ecriture";
             action->Id = "9";
             action->CptSrc = "512";
             action->CptDst = "530";
             return action;
         },
         "<TPACompteChange CptSrc=\"512\" CptDst=\"530\" Id=\"9\" TableName=\"Ecriture\" "
         "State=\"rsUpdate\">\r\n"
         "  <Data></Data>\r\n"
         "  <Values/>\r\n"
         "</TPACompteChange>\r\n"},
        {[] {
             auto action = std::make_unique<TPASendMail>();
             action->email = "rose@lys.fr";
             action->WithBase = true;
             return action;
         },
         "<TPASendMail email=\"rose@lys.fr\" WithBase=\"-1\"/>\r\n"},
        {[] {
             auto action = std::make_unique<TPASendSQL>();
             // Holds an apostrophe and a less-than sign on purpose, as both must be escaped inside
             // an attribute.
             action->SQLText = "UPDATE Personne SET Nom='x' WHERE ID<3";
             action->NomBase = "Paroisse";
             return action;
         },
         "<TPASendSQL SQLText=\"UPDATE Personne SET Nom=&apos;x&apos; WHERE ID&lt;3\" NomBase=\"Paroisse\" "
         "InjectionReussi=\"0\"/>\r\n"},
        {[] {
             auto action = std::make_unique<TPABatch>();
             action->isStart = true;
             action->Origine = "Cerfa";
             return action;
         },
         "<TPABatch isStart=\"-1\" Origine=\"Cerfa\"/>\r\n"},
        {[] {
             auto action = std::make_unique<TPAUpgrade>();
             action->FromVersion = "3.1";
             action->ToVersion = "3.2";
             return action;
         },
         "<TPAUpgrade FromVersion=\"3.1\" ToVersion=\"3.2\"/>\r\n"},
        {[] {
             auto action = Serveur<TPASauvegarde>();
             action->TexteErreur = "disque plein";
             return action;
         },
         "<TPASauvegarde TexteErreur=\"disque plein\" " + kPoste + "/>\r\n"},
        {[] { return Serveur<TPAFinFonctionSpeciale>(); }, "<TPAFinFonctionSpeciale " + kPoste + "/>\r\n"},
    };
    for (const Case& c : cases) {
        const auto action = c.make();
        // The call goes through the base class, so the element name and the attributes must come
        // from the object's actual class.
        EXPECT_EQ(foundation::TXmlSerializer::WriteToBytes(*action), kDeclaration + c.xml)
            << action->ClassName();
    }
}

TEST(PisteAuditAction, ActionsAreStoredUnderTheirNearestRegisteredClass)
{
    struct Case {
        std::unique_ptr<TPisteAuditAction> action;
        std::string stored;
    };
    // The name is that of the class itself if it is registered, else of its nearest registered
    // ancestor: a TPAEntreEcran is stored as TPAUserLogin. With no registered ancestor the result
    // is empty, as for TPAMessage.
    Case cases[] = {
        {std::make_unique<TPAUserLogin>(), "TPAUserLogin"},
        {std::make_unique<TPAEntreEcran>(), "TPAUserLogin"},
        {std::make_unique<TPAEntreEcranNonAutorise>(), "TPAUserLogin"},
        {std::make_unique<TPASynRecordChange>(), "TPARecordChange"},
        {std::make_unique<TPAVarRecordChange>(), "TPARecordChange"},
        {std::make_unique<TPAArchivageChange>(), "TPAArchivageChange"},
        {std::make_unique<TPAMessage>(), ""},
        {std::make_unique<TPAResigne>(), ""},
        {std::make_unique<TPAUserServeur>(), ""},
        {std::make_unique<TPADataDefautSequence>(), ""},
        {std::make_unique<TPASendSQL>(), "TPASendSQL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionClassName(*c.action), c.stored) << c.action->ClassName();
    }
    // Reading a row back depends on this lookup from name to class.
    EXPECT_EQ(foundation::GetClass("TPACloturePeriode"), &TPACloturePeriode::StaticClass());
}

TEST(PisteAuditAction, DescriptionsNameTheUserAndTheProgram)
{
    auto login = Serveur<TPAUserLogin>();
    // The reference is taken before ownership moves to the record, and stays valid as long as the
    // record lives.
    TPisteAuditAction& action = *login;
    TPisteAuditRecord record(std::move(login));
    record.CreatedUser = "Rose";
    // The user and the detail code are set on the record, yet the action's sentence changes with
    // them: once wrapped, the action reads them from its record. Each letter below selects another
    // wording.
    record.CodeDetail = "h";
    EXPECT_EQ(action.GetDescription(),
              "L'utilisateur Rose s'est connecté en double authentification à la base");
    record.CodeDetail = "a";
    EXPECT_EQ(
        action.GetDescription(),
        "L'utilisateur Rose s'est connecté à la base depuis le \"client lourd\"(ArDeLa : 3.2.1 sur POSTE-1)");
    record.CodeDetail = "b";
    EXPECT_EQ(
        action.GetDescription(),
        "L'utilisateur Rose a été connecté à la base depuis le \"serveur\" (ArDeLa : 3.2.1 sur POSTE-1)");
    record.CodeDetail = "z";
    // A letter with no wording gives an empty text, not an exception.
    EXPECT_EQ(action.GetDescription(), "");

    // This action has no record, so its sentence must be built from its own fields alone.
    auto duree = Serveur<TPAChangeDureeExercice>();
    duree->AncienDebutExercice = EncodeDate(2024, 1, 1);
    duree->AncienFinExercice = EncodeDate(2024, 12, 31);
    duree->NouveauDebutExercice = EncodeDate(2024, 1, 1);
    duree->NouveauFinExercice = EncodeDate(2025, 6, 30);
    EXPECT_EQ(duree->GetDescription(),
              "Changement de la période de l'exercice \"01/01/2024\" au \"31/12/2024\" "
              "deviens \"01/01/2024\" au \"30/06/2025\"");

    TPABatch batch;
    batch.Origine = "Cerfa";
    // isStart was not set, so the sentence speaks of the end of the batch.
    EXPECT_EQ(batch.GetDescription(), "Fin d'un traitement par lot (Cerfa)");
    TPAPlanChange plan;
    plan.TableName = "PlanComptableOfficiel";
    plan.TableID = 3;
    plan.Compte = "512";
    plan.CompteDst = "5121";
    plan.Action = TPisteAuditRecordState::rsUpdate;
    // The identifier joins the table name and the row number with a dot, here
    // PlanComptableOfficiel and 3.
    EXPECT_EQ(plan.BuildId(), "PlanComptableOfficiel.3");
    EXPECT_EQ(plan.GetDescription(),
              "Le compte 512 est remplacé par le compte 5121 dans la table PlanComptableOfficiel");
}

TEST(PisteAuditAction, EventCodesHaveTheirOfficialTitles)
{
    EXPECT_EQ(IntituleCode(70), "Début de mode dégradé (hors connexion, …)");
    EXPECT_EQ(IntituleCode(327), "Passage en note « offerte »");
    EXPECT_EQ(IntituleCode(902), "Re-signature d'une table");
    // A code without a title still gives a readable text that carries its number.
    EXPECT_EQ(IntituleCode(900), "Intitulé du code \"900\" non documenté\"");
}

TEST(PisteAuditAction, OlderRowsListTheirValuesAsLines)
{
    // The older layout keeps one change per line in Data, as name=old=>new. The first equals sign
    // ends the name, so "Nom=Rose=>Roseau" gives Nom, Rose and Roseau.
    TPARecordChange change;
    foundation::TXmlSerializer::ReadFromBytes(
        change, "<TPARecordChange Id=\"4\" TableName=\"Personne\" "
                "State=\"rsUpdate\"><Data>Nom=Rose=&gt;Roseau\r\n"
                "=sans nom\r\nVille=Lyon\r\n</Data><Values/></TPARecordChange>");
    // Reading alone leaves the lines in Data; this call turns them into Values.
    change.ChargeAncienneForme();
    // Three lines give two values, because the one that starts with an equals sign has no name and
    // is left out.
    ASSERT_EQ(change.Values.size(), 2u);
    EXPECT_EQ(change.Values[0]->FieldName, "Nom");
    EXPECT_EQ(change.Values[0]->OldValue, "Rose");
    EXPECT_EQ(change.Values[0]->NewValue, "Roseau");
    EXPECT_EQ(change.Values[1]->FieldName, "Ville");
    EXPECT_EQ(change.Values[1]->OldValue, "Lyon");
    // "Ville=Lyon" has no arrow, so its whole text is the old value and the new one stays empty.
    EXPECT_EQ(change.Values[1]->NewValue, "");
    EXPECT_EQ(change.State, TPisteAuditRecordState::rsUpdate);
    EXPECT_EQ(change.BuildId(), "Personne.4");
}

TEST(PisteAuditAction, RecordChangesNeedTheirRecords)
{
    TPASynRecordChange change;
    // An update needs both records, and none is set here, so UpdateData must refuse instead of
    // storing an empty change.
    change.State = TPisteAuditRecordState::rsUpdate;
    try {
        change.UpdateData();
        FAIL();
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(),
                     "TPisteAudit: Lors d'un update, l'ancien et le nouveau record sont nécessaires.");
    }
    // The same change as two JSON documents. RowID supplies the action's Id, here 3, and Nom is
    // equal on both sides, so only Ville is kept.
    const nlohmann::json avant{{"RowID", 3}, {"Nom", "Rose"}, {"Ville", "Lyon"}};
    const nlohmann::json apres{{"RowID", 3}, {"Nom", "Rose"}, {"Ville", "Lille"}};
    TPAVarRecordChange var;
    var.State = TPisteAuditRecordState::rsUpdate;
    // The action only points at the documents, which must therefore stay alive until UpdateData
    // has run.
    var.OldDocument = &avant;
    var.NewDocument = &apres;
    var.UpdateData();
    EXPECT_EQ(var.Id, "3");
    ASSERT_EQ(var.Values.size(), 1u);
    EXPECT_EQ(var.Values[0]->FieldName, "Ville");
    EXPECT_EQ(var.Values[0]->OldValue, "Lyon");
    EXPECT_EQ(var.Values[0]->NewValue, "Lille");
}

// The memory table of the values frame: name, old value, new value.
std::unique_ptr<TQDMemoryTable> TableDesValeurs()
{
    // CopyToDataset insists on exactly three fields, and they are filled by position: name, old
    // value, new value.
    auto table = std::make_unique<TQDMemoryTable>();
    table->AddFieldDef("fieldname", TFieldType::ftString, 50);
    table->AddFieldDef("OldValue", TFieldType::ftString, 250);
    table->AddFieldDef("NewValue", TFieldType::ftString, 250);
    table->Open();
    return table;
}

// Walks the table from its first row and leaves the cursor at the end. Each row becomes its three
// cells joined by bars, so an empty cell shows as nothing between two bars: "Ville||Lille".
std::vector<std::string> Lignes(TQDCustomDataSet& table)
{
    std::vector<std::string> lignes;
    for (table.First(); !table.Eof(); table.Next()) {
        lignes.push_back(table.Cell(0).ToText() + "|" + table.Cell(1).ToText() + "|" +
                         table.Cell(2).ToText());
    }
    return lignes;
}

TEST(PisteAuditAction, ValuesAreCopiedIntoADatasetUnderTheirDisplayNames)
{
    // Each entry is a field name, an equals sign and a display name. "nom" matches the field Nom,
    // so case is ignored; Ville has no display name and keeps its own, as does Memo, which is not
    // listed.
    const foundation::StringList alias{"nom=Nom de famille", "Ville"};
    struct Case {
        TPisteAuditRecordState state;
        std::vector<std::vector<std::string>> values;
        // The expected rows depend on the state. An added record has its value passed first but
        // shown in the new column, a deleted one keeps it in the old column, and both lose their
        // empty fields. An update loses the fields whose two values are equal, such as Prenom with
        // Ana twice.
        std::vector<std::string> attendu;
    } cases[] = {
        {TPisteAuditRecordState::rsAdd,
         {{"Nom", "Rose", ""}, {"Prenom", "", ""}, {"Ville", "Lille", ""}},
         {"Nom de famille||Rose", "Ville||Lille"}},
        {TPisteAuditRecordState::rsUpdate,
         {{"Nom", "Rose", "Roseau"}, {"Prenom", "Ana", "Ana"}, {"Memo", "", "note"}},
         {"Nom de famille|Rose|Roseau", "Memo||note"}},
        {TPisteAuditRecordState::rsDelete,
         {{"Nom", "Rose", ""}, {"Prenom", "", ""}},
         {"Nom de famille|Rose|"}},
    };
    for (const Case& c : cases) {
        TPARecordChange change;
        change.State = c.state;
        for (const auto& v : c.values) {
            change.Add(v[0], v[1], v[2]);
        }
        const auto table = TableDesValeurs();
        change.CopyToDataset(*table, alias);
        EXPECT_EQ(Lignes(*table), c.attendu)
            << ArdelaEnumInfo(c.state).NameOf(static_cast<std::int64_t>(c.state));
        // The controls must be enabled again once the rows are in, or a grid bound to the table
        // would stay frozen.
        EXPECT_FALSE(table->ControlsDisabled());
    }
}

TEST(PisteAuditAction, ValuesNeedADatasetOfThreeFields)
{
    TPARecordChange change;
    change.State = TPisteAuditRecordState::rsUpdate;
    change.Add("Nom", "Rose", "Roseau");
    auto table = TableDesValeurs();
    // The fourth field is what must make the copy refuse the table.
    table->AddFieldDef("Autre", TFieldType::ftString, 10);
    try {
        change.CopyToDataset(*table, {});
        FAIL() << "a dataset of four fields was filled";
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "Echec de l'assertion");
    }
    // The refusal has to come before any row is added, and must not leave the controls disabled.
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST(PisteAuditAction, AFilterFailingOnTheNewRowsLeavesTheControlsEnabled)
{
    TPARecordChange change;
    change.State = TPisteAuditRecordState::rsUpdate;
    change.Add("Nom", "Rose", "Roseau");
    auto table = TableDesValeurs();
    // The filter throws when it is asked about a row, which brings the failure in the middle of
    // the copy and not at its start.
    table->OnFilterRecord = [](TQDCustomDataSet&, bool&) { throw foundation::Error("filtre en panne"); };
    table->SetFiltered(true); // no row to filter yet: it fails once the change's row is indexed
    EXPECT_THROW(change.CopyToDataset(*table, {}), foundation::Error);
    // The exception reaches the caller, but the controls must have been enabled again on its way
    // out.
    EXPECT_FALSE(table->ControlsDisabled());
}

} // namespace
} // namespace ardela::data

namespace ardela::data {
namespace {

// Rebuilding takes two inputs, as in a stored row: the class name and the XML. An unusable name
// gives a null result, while unreadable data for a known class raise an exception.
TEST(PisteAuditAction, ActionsAreCreatedAgainFromTheirStoredNameAndData)
{
    TPACloturePeriode cloture;
    cloture.DateDebut = EncodeDate(2024, 1, 1);
    cloture.DateFin = EncodeDate(2024, 3, 31);
    const auto relue = TPisteAuditAction::CreateActionFromString(
        "TPACloturePeriode", foundation::TXmlSerializer::WriteToString(cloture));
    // Also guards the static_cast on the next line, which checks nothing by itself.
    ASSERT_NE(dynamic_cast<TPACloturePeriode*>(relue.get()), nullptr);
    EXPECT_EQ(static_cast<TPACloturePeriode&>(*relue).DateFin, EncodeDate(2024, 3, 31));
    // A rebuilt action belongs to no record until one takes it.
    EXPECT_EQ(relue->FRecord, nullptr);

    // no action: a name that no class bears, a class that is no action, an empty name
    foundation::RegisterClass<TValue>();
    // TPAMessage is an action class, but it has no stored name, so it cannot be found again by
    // name either.
    for (const char* nom : {"TPAInconnue", "TValue", "", "TPAMessage"}) {
        EXPECT_EQ(TPisteAuditAction::CreateActionFromString(nom, "<x/>"), nullptr) << nom;
    }
    // a class without data reads nothing, whatever the column holds
    EXPECT_NE(dynamic_cast<TPAAccesPisteAudit*>(
                  TPisteAuditAction::CreateActionFromString("TPAAccesPisteAudit", "pas du XML").get()),
              nullptr);
    // Unlike the class without data above, this one has to parse the column, so the cut-off
    // element raises an error.
    EXPECT_ANY_THROW(TPisteAuditAction::CreateActionFromString("TPACloturePeriode", "<TPACloturePeriode"));

    // an older row lists its values as lines
    const auto ancienne = TPisteAuditAction::CreateActionFromField(
        foundation::Value("TPARecordChange"),
        foundation::Value("<TPARecordChange Id=\"4\" TableName=\"Personne\" State=\"rsUpdate\">"
                          "<Data>Nom=Rose=&gt;Roseau\r\n</Data><Values/></TPARecordChange>"));
    // A cast to a reference throws if the class is wrong or the object is missing, so no separate
    // check is needed.
    const auto& change = dynamic_cast<const TPARecordChange&>(*ancienne);
    ASSERT_EQ(change.Values.size(), 1u);
    // The test makes no call to ChargeAncienneForme, so the conversion of the old lines is part of
    // the rebuilding.
    EXPECT_EQ(change.Values[0]->NewValue, "Roseau");
    // A null name means that there is no action, just as an empty one does.
    EXPECT_EQ(TPisteAuditAction::CreateActionFromField(foundation::Value::Null(), foundation::Value::Null()),
              nullptr);

    // This overload takes the action and data columns from the current row of a dataset. The row
    // is posted first, and its data are left unset, which is enough to rebuild a
    // TPAClotureExercice.
    TQDMemoryTable evenements;
    evenements.AddFieldDef("action", TFieldType::ftString, 50);
    evenements.AddFieldDef("data", TFieldType::ftMemo);
    evenements.Open();
    evenements.Append();
    evenements.SetFieldValue("action", foundation::Value("TPAClotureExercice"));
    evenements.Post();
    EXPECT_NE(dynamic_cast<TPAClotureExercice*>(TPisteAuditAction::CreateActionFromField(evenements).get()),
              nullptr);
}

// A screen entry is stored under the name TPAUserLogin, so the name column cannot tell it from a
// login. The root element of its data can, and it decides which class is built.
TEST(PisteAuditAction, ScreenEntriesStoredAsLoginsAreReadBackAsTheClassTheirDataName)
{
    TPAEntreEcranNonAutorise refus;
    refus.NomEcran = "Comptabilité";
    refus.CodeDetail = "g";
    TPAEntreEcran entree;
    entree.NomEcran = "Personnes";
    TPADebutFonctionSpeciale autre;
    // Each case is read under the name TPAUserLogin; a null class means that the reader must
    // throw. The lower-case root shows that the element name is matched without regard to case.
    const struct {
        std::string data;
        const foundation::ClassDescriptor* attendu; // none: the reader's error
    } cases[] = {
        {foundation::TXmlSerializer::WriteToString(refus), &TPAEntreEcranNonAutorise::StaticClass()},
        {foundation::TXmlSerializer::WriteToString(entree), &TPAEntreEcran::StaticClass()},
        {foundation::TXmlSerializer::WriteToString(TPAUserLogin()), &TPAUserLogin::StaticClass()},
        {"<tpaentreecran NomEcran=\"Dons\"/>", &TPAEntreEcran::StaticClass()},
        // data of a class not stored under that name stay refused
        {foundation::TXmlSerializer::WriteToString(autre), nullptr},
        {"<TPAEntreEcranNonAutorise", nullptr},
    };
    for (const auto& c : cases) {
        if (c.attendu == nullptr) {
            EXPECT_THROW(TPisteAuditAction::CreateActionFromString("TPAUserLogin", c.data),
                         foundation::EXmlSerializer)
                << c.data;
            continue;
        }
        const auto relue = TPisteAuditAction::CreateActionFromString("TPAUserLogin", c.data);
        ASSERT_NE(relue, nullptr) << c.data;
        // Compares the exact class. A dynamic_cast to TPAUserLogin would not do, since it would
        // also accept a class derived from it.
        EXPECT_EQ(&relue->ClassType(), c.attendu) << c.data;
    }
    try {
        TPisteAuditAction::CreateActionFromString("TPAUserLogin",
                                                  foundation::TXmlSerializer::WriteToString(autre));
        ADD_FAILURE() << "read as a login";
    } catch (const foundation::EXmlSerializer& e) {
        // The message names the class that was asked for, not the one found in the data.
        EXPECT_STREQ(e.what(), "Impossible de charger l'objet TPAUserLogin");
    }
    const auto relue = TPisteAuditAction::CreateActionFromString(
        "TPAUserLogin", foundation::TXmlSerializer::WriteToString(refus));
    // Beyond its class, the rebuilt entry must also have kept its screen name, accent included, on
    // which its sentence depends.
    const auto& lu = dynamic_cast<const TPAEntreEcranNonAutorise&>(*relue);
    EXPECT_EQ(lu.NomEcran, "Comptabilité");
    EXPECT_EQ(lu.GetDescription(),
              "Tentative d'accés à la fonction \"Comptabilité\" sans les droits associés");
    // the screen entries are read back only where they are stored, under their login
    EXPECT_THROW(TPisteAuditAction::CreateActionFromString("TPACloturePeriode",
                                                           foundation::TXmlSerializer::WriteToString(entree)),
                 foundation::EXmlSerializer);
    // TPAEntreEcran is not registered under its own name, so that name finds nothing even though
    // the data are good.
    EXPECT_EQ(TPisteAuditAction::CreateActionFromString("TPAEntreEcran",
                                                        foundation::TXmlSerializer::WriteToString(entree)),
              nullptr);
}

// Looks through a list of records for the latest end among the closed periods, whatever the order
// of the list.
TEST(PisteAuditAction, TheLastClosedPeriodEndsAtTheLatestEnd)
{
    TPisteAuditRecordList records;
    // An empty list gives the default date, so a caller must take that value as no closed period.
    EXPECT_EQ(TPACloturePeriode::GetLastDateFin(records), foundation::TDateTime());
    // The latest date stands in the middle, so neither taking the first record nor taking the last
    // would pass.
    for (const auto fin : {EncodeDate(2024, 3, 31), EncodeDate(2024, 6, 30), EncodeDate(2024, 1, 31)}) {
        auto cloture = std::make_unique<TPACloturePeriode>();
        cloture->DateFin = fin;
        records.push_back(std::make_unique<TPisteAuditRecord>(std::move(cloture)));
    }
    // A record with another kind of action, and one with no action at all, must both be passed
    // over without changing the result.
    records.push_back(std::make_unique<TPisteAuditRecord>(std::make_unique<TPAClotureExercice>()));
    records.push_back(std::make_unique<TPisteAuditRecord>());
    EXPECT_EQ(TPACloturePeriode::GetLastDateFin(records), EncodeDate(2024, 6, 30));
}

} // namespace
} // namespace ardela::data
