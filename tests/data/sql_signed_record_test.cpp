/*
 * Follows a record from its fields to a stored signature. GetChaineDeSignature gives the template
 * of a version, ChaineSignature fills it with field values and the previous row's signature, and a
 * signer turns that text into the signature. SigneEtSauve does all this against a store, so each
 * audit row is chained to the one before it. The first tests need only records in memory; the last
 * ones use the store and signer of AuditBase, or signers that fail, to check that no unsigned row
 * stays behind.
 */
#include "data/sql_signed_record.h"

#include "audit_test_base.h"
#include "data/records_back_office.h"
#include "data/sql_piste_audit.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using testing::AuditBase;
using testing::TSignerEnPanne;
using testing::TSQLRestSansTransaction;

// Audit row 8 of the trail: code 999, its title, a time stamp, no user SUID, user Rose.
TSQLPisteAudit Ligne8()
{
    TSQLPisteAudit row;
    row.ID = 8;
    row.Code = 999;
    row.Intitule = "Fonction éditeur générique";
    row.GDHDate = "20240105103000";
    row.CreatedUser = "Rose";
    return row;
}

TEST(SignedRecord, SignatureStringsFollowTheTemplates)
{
    const std::string v3 = Ligne8().GetChaineDeSignature(3);
    // Items are joined by commas, and an empty one is written <espace> so that the others keep
    // their place. %%PremSignature%% depends on its position in the template, not on the row: it
    // gives O as the first item and N elsewhere, even for row 1, which has no previous signature.
    struct Case {
        const char* what;
        TID id;
        std::string modele;
        std::string last;
        int version;
        std::string attendu;
    } cases[] = {
        {"row 8 chained to row 7", 8, v3, "S7", 3,
         "8,999,Fonction éditeur générique,20240105103000,<espace>,<espace>,N,S7,Rose,<espace>,<espace>"},
        {"row 1 has no previous signature", 1, v3, "", 3,
         "1,999,Fonction éditeur "
         "générique,20240105103000,<espace>,<espace>,N,<espace>,Rose,<espace>,<espace>"},
        {"version 2 stops at the previous signature", 8, Ligne8().GetChaineDeSignature(2), "S7", 2,
         "8,999,Fonction éditeur générique,20240105103000,<espace>,<espace>,N,S7"},
        {"first item", 8, "%%PremSignature%%;ID", "", 3, "O,8"},
        {"commas and blanks", 8, "ID, Code", "", 3, "8,999"},
        {"any case", 8, "id;CODE;createduser", "", 3, "8,999,Rose"},
        {"empty template", 8, "", "S7", 3, ""},
    };
    for (const Case& c : cases) {
        // Only the ID changes from case to case; the previous signature is passed in as text, so
        // no store is needed.
        TSQLPisteAudit row = Ligne8();
        row.ID = c.id;
        EXPECT_EQ(row.ChaineSignature(c.modele, c.last, c.version), c.attendu) << c.what;
    }
}

TEST(SignedRecord, ValuesAreWrittenAsTheyStand)
{
    TSQLPisteAudit row = Ligne8();
    row.Intitule = "Démarrage du terminal, connexion, ouverture de session";
    row.CreatedUser = "NULL";
    row.IsDataConsultable = true;
    row.CreatedDate = foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 0);
    // The commas inside the title are not escaped. In version 3 a field holding the text "NULL" is
    // written like an empty one, while version 2 below keeps it as it is.
    EXPECT_EQ(row.ChaineSignature("Intitule;CreatedUser", "", 3),
              "Démarrage du terminal, connexion, ouverture de session,<espace>");
    // A boolean is written 1, a date in ISO form with a T, and a link that was never set 0.
    EXPECT_EQ(row.ChaineSignature("CreatedUser;IsDataConsultable;CreatedDate;Exercice", "", 2),
              "NULL,1,2024-01-05T10:30:00,0");
}

TEST(SignedRecord, UnknownItemsAreRefused)
{
    const TSQLPisteAudit row = Ligne8();
    // An unknown command and an unknown field both raise an error: skipping them would sign less
    // than the template asks for.
    try {
        row.ChaineSignature("ID;%%Autre%%", "", 3);
        FAIL();
    } catch (const ESignature& e) {
        EXPECT_STREQ(
            e.what(),
            "Erreur dans \"TSQLSignedRecord : CalculChaineSignature\" : La commande %%Autre%% est inconnue");
    }
    EXPECT_THROW(row.ChaineSignature("ID;Inconnue", "", 3), ESignature);
}

// An empty template means that the table has none for that version: the audit trail has one from
// version 2, families from version 3, and persons none in version 4. The order of the items shapes
// the signed text, so changing a template would make the signatures already stored under its
// version stop matching.
TEST(SignedRecord, TemplatesOfTheSignedTables)
{
    const TSQLPisteAudit audit;
    const TSQLFamille famille;
    const TSQLPersonne personne;
    const TSQLSaisie saisie;
    const TSQLEcriture ecriture;
    const TSQLJET jet;
    const TSQLMultiligne multiligne;
    struct Case {
        // Held by reference, so the records above must outlive the array.
        const TSQLSignedRecord& record;
        int version;
        std::string modele;
    } cases[] = {
        {audit, 1, ""},
        {audit, 2, "ID;Code;Intitule;GDHDate;CreatedUserSUID;%%vide%%;%%PremSignature%%;%%LastSignature%%"},
        {audit, 3,
         "ID;Code;Intitule;GDHDate;CreatedUserSUID;%%vide%%;%%PremSignature%%;%%LastSignature%%;CreatedUser;"
         "Identifiant;Data"},
        {jet, 3, "ID;EVT_NUM;EVT_LIB;GDH;OPE_NID;%%vide%%;%%PremSignature%%;%%LastSignature%%"},
        {saisie, 2, ""},
        {saisie, 3, "Id;Adherent;InfoCompteLibelle;Libre;FormeDon"},
        {multiligne, 3, "Id;Adherent;InfoCompteLibelle;Libre;FormeDon"},
        {ecriture, 2, "DateOperation;Compte;MontantCredit;MontantDebit;NumeroCloture"},
        {ecriture, 3,
         "DateOperation;Compte;MontantCredit;MontantDebit;NumeroCloture;Adherent;InfoCompteLibelle;Libre;"
         "FormeDon"},
        {famille, 2, ""},
        {famille, 3,
         "ClasserSous;Email;FaxPerso;Intitule;Memo;MemoPerso;Portable;TelPerso;Adresse1;Adresse2;Adresse3;"
         "LieuDit;"
         "Codepostal;Ville;Pays;Data"},
        {personne, 3,
         "Datenaissance;Email;Faxperso;Faxprof;InfoCompte;MembreAC;Memo;MemoPerso;Nationalite;Nom;Portable;"
         "PortablePerso;Prenom;Profession;Sexe;Telperso;Telprof;Titre;Adresse1;Adresse2;Adresse3;LieuDit;"
         "Codepostal;"
         "Ville;Pays;Data;DateDeces"},
        {personne, 4, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record.GetChaineDeSignature(c.version), c.modele)
            << c.record.ClassName() << " version " << c.version;
    }
}

TEST(SignedRecord, LocalSignerIsAKeyedHashWithoutBuiltInKey)
{
    THmacSignatureService signer("key");
    // This is the well-known HMAC-SHA-256 example for the key "key", so it checks the algorithm
    // and its lowercase hexadecimal form independently of this code.
    EXPECT_EQ(signer.SignatureFromSignatureChaine(3, "The quick brown fox jumps over the lazy dog"),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
    EXPECT_THROW(THmacSignatureService(""), ESignature);
    // The settings are shared by the whole process. Without a key the local service is refused,
    // not replaced by a default one.
    SetSignatureSettings({});
    EXPECT_THROW(SignatureServiceLocale(), ESignature);
    SetSignatureSettings({"key"});
    EXPECT_EQ(SignatureServiceLocale()->SignatureFromSignatureChaine(3, "x"),
              signer.SignatureFromSignatureChaine(3, "x"));
    // Clears the key again so that tests run later in the same process do not inherit it.
    SetSignatureSettings({});
}

using SignedRecordBase = AuditBase<>;

TEST_F(SignedRecordBase, SigneEtSauveAddsSignsAndChains)
{
    TSQLPisteAudit first = Ligne8();
    // With an ID of 0 SigneEtSauve adds the row and gives it its ID, 1 in an empty table.
    first.ID = 0;
    EXPECT_EQ(first.SigneEtSauve(rest, signer), 1);
    TSQLPisteAudit second = Ligne8();
    second.ID = 0;
    second.SigneEtSauve(rest, signer);
    EXPECT_EQ(TSQLSignedRecord::GetSignature(rest, TSQLPisteAudit::StaticClass(), 2), second.Signature);
    // Computes the signature again from the first row's signature, which proves the chain. The ID
    // is part of the signed text, so it has to be known before the row can be signed.
    EXPECT_EQ(second.Signature,
              signer.SignatureFromSignatureChaine(
                  3, second.ChaineSignature(second.GetChaineDeSignature(3), first.Signature, 3)));
    // No row has the ID 0 or 9: both give an empty text and no error, which is what the first row
    // of a chain needs.
    EXPECT_EQ(TSQLSignedRecord::GetSignature(rest, TSQLPisteAudit::StaticClass(), 0), "");
    EXPECT_EQ(TSQLSignedRecord::GetSignature(rest, TSQLPisteAudit::StaticClass(), 9), "");

    // without forcing, only the signature is written
    second.CreatedUser = "Eve";
    second.SigneEtSauve(rest, signer);
    TSQLPisteAudit read;
    ASSERT_TRUE(rest.Retrieve(2, read));
    EXPECT_EQ(read.CreatedUser, "Rose");
    // The new signature covers "Eve" while the stored field still says "Rose", so the signature
    // computed from the stored row differs.
    EXPECT_FALSE(read.SignatureCorrecte(rest, signer));
}

// A template so that the same checks run on a store with transactions and on one without.
template <typename Rest>
void NoUnsignedRowIsKept(Rest& rest)
{
    for (const auto panne : {TSignerEnPanne::Panne::Exception, TSignerEnPanne::Panne::Vide}) {
        TSignerEnPanne signer(panne);
        TSQLPisteAudit row = Ligne8();
        row.ID = 0;
        // Whichever way the signer fails, the caller must get an ESignature.
        EXPECT_THROW(row.SigneEtSauve(rest, signer), ESignature);
        // The record goes back to its state before the call: an ID left in it would make a second
        // try look like the update of an existing row.
        EXPECT_EQ(row.ID, 0);
        EXPECT_EQ(row.Signature, "");
        EXPECT_TRUE(rest.RetrieveList(TSQLPisteAudit::StaticClass(), {}, {}).empty());
    }
}

TEST_F(SignedRecordBase, AFailedSignatureLeavesNoRow)
{
    NoUnsignedRowIsKept(rest);
}

using SignedRecordSansTransaction = AuditBase<TSQLRestSansTransaction>;

TEST_F(SignedRecordSansTransaction, AFailedSignatureLeavesNoRowWithoutTransactions)
{
    // With no rollback to rely on, a row added before the signature failed has to be removed in
    // some other way.
    NoUnsignedRowIsKept(rest);
}

} // namespace
} // namespace ardela::data
