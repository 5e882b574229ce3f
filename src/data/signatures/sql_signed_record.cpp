/*
 * Builds a text that stands for a row, has a signer sign it, and stores or checks the result. A
 * template found by class name and version lists the items; ItemValue turns each into text and
 * ChaineSignature joins them. Where the template holds %%LastSignature%%, the signature of row ID
 * − 1 enters the string, so altering that stored signature makes the next row fail its check.
 * SigneEtSauve adds or updates the row and signs it, with AjouteSigne for an insert inside a
 * transaction; SignatureCorrecte builds the string again and compares.
 */
#include "data/signatures/sql_signed_record.h"

#include "data/datasets/qd_custom_dataset.h"
#include "data/orm/column_text.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "data/orm/sql_table_indexes.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ardela::data {

using foundation::SameText;

namespace {

struct TSignatureTemplates {
    const char* table;
    const char* version2;
    const char* version3;
};

constexpr const char* kPisteAudit2 = "ID;Code;Intitule;GDHDate;CreatedUserSUID;%%vide%%;%%PremSignature%%;"
                                     "%%LastSignature%%";
// The maker's server signs the journal with this template in versions 2 and 3: a template of
// our own would refuse its rows.
constexpr const char* kJet = "ID;EVT_NUM;EVT_LIB;GDH;OPE_NID;%%vide%%;%%PremSignature%%;%%LastSignature%%";

// The items and their order shape the signed string: editing a template makes rows already signed
// with it fail their check. An empty text means that the version does not sign the table.
constexpr std::array kTemplates{
    TSignatureTemplates{"TSQLPisteAudit", kPisteAudit2,
                        "ID;Code;Intitule;GDHDate;CreatedUserSUID;%%vide%%;%%PremSignature%%;"
                        "%%LastSignature%%;CreatedUser;Identifiant;Data"},
    TSignatureTemplates{"TSQLJET", kJet, kJet},
    TSignatureTemplates{"TSQLSaisieBase", "", "Id;Adherent;InfoCompteLibelle;Libre;FormeDon"},
    TSignatureTemplates{"TSQLEcriture", "DateOperation;Compte;MontantCredit;MontantDebit;NumeroCloture",
                        "DateOperation;Compte;MontantCredit;MontantDebit;NumeroCloture;Adherent;"
                        "InfoCompteLibelle;Libre;FormeDon"},
    TSignatureTemplates{"TSQLFamille", "",
                        "ClasserSous;Email;FaxPerso;Intitule;Memo;MemoPerso;Portable;TelPerso;Adresse1;"
                        "Adresse2;Adresse3;LieuDit;Codepostal;Ville;Pays;Data"},
    TSignatureTemplates{"TSQLPersonne", "",
                        "Datenaissance;Email;Faxperso;Faxprof;InfoCompte;MembreAC;Memo;MemoPerso;"
                        "Nationalite;Nom;Portable;PortablePerso;Prenom;Profession;Sexe;Telperso;Telprof;"
                        "Titre;Adresse1;Adresse2;Adresse3;LieuDit;Codepostal;Ville;Pays;Data;DateDeces"},
};

// Written in place of an empty value, so that each item keeps its place in the string.
constexpr const char* kEspace = "<espace>";
constexpr const char* kInfoCompteLibelle = "InfoCompteLibelle";

std::string ErreurCalcul(const std::string& what)
{
    return "Erreur dans \"TSQLSignedRecord : CalculChaineSignature\" : " + what;
}

// Accepts commas as well as semicolons. There is one item more than there are separators, so
// "ID;Code;" gives "ID", "Code" and an empty item, and an empty text gives one empty item.
std::vector<std::string> Items(std::string listeChampSignature)
{
    std::replace(listeChampSignature.begin(), listeChampSignature.end(), ',', ';');
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = listeChampSignature.find(';', start);
        items.push_back(foundation::Trim(std::string_view(listeChampSignature).substr(start, end - start)));
        if (end == std::string::npos) {
            return items;
        }
        start = end + 1;
    }
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLSignedRecord)
{
    c.Add("Signature", &TSQLSignedRecord::Signature);
}

std::string TSQLSignedRecord::GetChaineDeSignature(int version) const
{
    if (version != 2 && version != kVersionSignature) {
        return {};
    }
    // A class without an entry takes that of its nearest listed ancestor. The first entry found
    // ends the search even when its text is empty: TSQLFamille in version 2 signs nothing,
    // whatever its parents are.
    for (const ClassDescriptor* table = &ClassType(); table != nullptr; table = table->Parent()) {
        for (const auto& templates : kTemplates) {
            if (table->Name() == templates.table) {
                return version == 2 ? templates.version2 : templates.version3;
            }
        }
    }
    return {};
}

// Commands are tried before columns, and an unknown one raises rather than being signed as plain
// text. An empty result is allowed here: ChaineSignature replaces it.
std::string TSQLSignedRecord::ItemValue(const std::string& item, const std::string& soFar,
                                        const std::string& lastSignature, int version) const
{
    if (SameText(item, "ID")) {
        return std::to_string(ID);
    }
    if (item == "%%LastSignature%%") {
        return lastSignature;
    }
    if (item == "%%PremSignature%%") {
        // Depends on the text built so far, which is never empty once one item is written: "O" is
        // given only when this command opens the template.
        return soFar.empty() ? "O" : "N";
    }
    if (item == "%%vide%%") {
        return kEspace;
    }
    if (item.starts_with('%')) {
        throw ESignature(ErreurCalcul("La commande " + item + " est inconnue"));
    }
    if (SameText(item, kInfoCompteLibelle)) {
        return {}; // one item of the entry templates that names no column
    }
    const TSQLColumn* column = TSQLRecordProperties::Of(ClassType()).Find(item);
    if (column == nullptr) {
        // a signature that silently left a column out would not cover what it claims
        throw ESignature(ErreurCalcul("La colonne " + item + " est inconnue"));
    }
    // A column with no text reads as "null". Version 2 signs that word; version 3 empties it, and
    // it ends up as "<espace>" in the string.
    std::string text = ColumnText(*column, *this).value_or("null");
    if (version >= 3 && SameText(text, "null")) {
        text.clear();
    }
    return text;
}

std::string TSQLSignedRecord::ChaineSignature(const std::string& listeChampSignature,
                                              const std::string& lastSignature, int version) const
{
    std::string chaine;
    // Needed before the split, which would make one empty item out of an empty template and then
    // look for a column of that name.
    if (listeChampSignature.empty()) {
        return chaine;
    }
    for (const std::string& item : Items(listeChampSignature)) {
        const std::string value = ItemValue(item, chaine, lastSignature, version);
        if (!chaine.empty()) {
            chaine += ',';
        }
        // With the template "ID;Code;Intitule" in version 3, a row with ID 7, Code "A" and no
        // Intitule gives "7,A,<espace>".
        chaine += value.empty() ? kEspace : value;
    }
    return chaine;
}

std::string TSQLSignedRecord::CalculChaineSignature(TSQLRest* rest, const std::string& listeChampSignature,
                                                    int version, std::string lastSignature) const
{
    // A previous signature passed by the caller is taken as it is; the base is read only when none
    // is given. For ID 1 the row asked for is 0, which answers empty without a query.
    if (rest != nullptr && lastSignature.empty()) {
        lastSignature = GetSignature(*rest, ClassType(), ID - 1);
    }
    return ChaineSignature(listeChampSignature, lastSignature, version);
}

std::string TSQLSignedRecord::GetSignature(TSQLRest& rest, const ClassDescriptor& table, TID id)
{
    if (id <= 0) {
        return {};
    }
    const auto rows = rest.RetrieveList(table, "ID=?", {id}, "Signature");
    // The cast is not checked: the table must be a class derived from TSQLSignedRecord.
    return rows.empty() ? std::string() : static_cast<const TSQLSignedRecord&>(*rows.front()).Signature;
}

std::string TSQLSignedRecord::SignatureValue(ISignatureService& signer, const std::string& lastSignature,
                                             int version) const
{
    const std::string chaine = ChaineSignature(GetChaineDeSignature(version), lastSignature, version);
    // A version or class without a template arrives here as an empty string, so the signer is
    // never asked to sign nothing.
    if (chaine.empty()) {
        throw ESignature("La table " + SQLTableName() + " n'a pas de signature en version " +
                         std::to_string(version));
    }
    std::string signature = signer.SignatureFromSignatureChaine(version, chaine);
    if (signature.empty()) {
        throw ESignature("Aucune signature n'a été donnée pour l'enregistrement " + std::to_string(ID) +
                         " de la table " + SQLTableName());
    }
    return signature;
}

std::string TSQLSignedRecord::SignatureValue(TSQLRest& rest, ISignatureService& signer,
                                             const ClassDescriptor& table, TQDCustomDataSet& dataSet,
                                             const std::string& lastSignature)
{
    // A scratch record receives the dataset's values, so that the string is built by the same code
    // as for a saved row.
    auto created = TSQLRecord::CreateOf(table);
    auto* record = dynamic_cast<TSQLSignedRecord*>(created.get());
    if (record == nullptr) {
        throw ESignature("La table " + created->SQLTableName() + " n'est pas signée");
    }
    const auto items = Items(record->GetChaineDeSignature(kVersionSignature));
    const bool withData =
        std::any_of(items.begin(), items.end(), [](const auto& i) { return SameText(i, "Data"); });
    // posted before the fields are read, so that a new row signs with the ID it receives
    const bool posted =
        withData && (dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert);
    if (posted) {
        dataSet.Post();
    }
    TDataRow row;
    for (const std::string& item : items) {
        // Data is left to the read from the base below. A field that the dataset lacks is not
        // passed on, so the scratch record keeps its initial value for it. The ID is renamed
        // because a template may spell it "Id", as that of TSQLSaisieBase does.
        if (!SameText(item, "Data") && dataSet.HasField(item)) {
            row.emplace_back(SameText(item, "ID") ? std::string("ID") : item, dataSet.FieldValue(item));
        }
    }
    TUtilSynopse::RowToSQLRecord(row, *record);
    // a table without the column fails below, where the signature string names it
    if (const TSQLColumn* data = TSQLRecordProperties::Of(table).Find("Data"); withData && data != nullptr) {
        const auto stored = rest.RetrieveList(table, "ID=?", {dataSet.FieldValue("ID").ToInt64Or(0)}, "Data");
        if (!stored.empty()) {
            data->FromSql(*record, data->ToSql(*stored.front()));
        }
    }
    // Gives the caller back a dataset in edition. After an insert, this is now an edition of the
    // row just posted.
    if (posted) {
        dataSet.Edit();
    }
    record->Signe(signer, lastSignature);
    return record->Signature;
}

// Changes the field in memory only; writing it is left to the caller.
void TSQLSignedRecord::Signe(ISignatureService& signer, const std::string& lastSignature)
{
    Signature = SignatureValue(signer, lastSignature, kVersionSignature);
}

TID TSQLSignedRecord::SigneEtSauve(TSQLRest& rest, ISignatureService& signer, bool forceSauveToutLesChamps)
{
    TScopedTransaction transaction(rest);
    // Settled before anything gives the record an ID, because the undo below must still know that
    // the row was new.
    const bool adding = ID == 0;
    // The record goes back to what it was; without a transaction, so does the base.
    foundation::ScopeGuard undo([&, before = Signature] {
        Signature = before;
        if (adding) {
            // The ID goes back to 0, so that a later call adds the row again instead of updating
            // one that is gone. The old value serves to delete the row when no transaction will
            // roll it back.
            const TID added = std::exchange(ID, 0);
            if (!transaction.Covered()) {
                rest.Delete(ClassType(), added);
            }
        }
    });
    // Inside a transaction the next ID can be worked out beforehand, and one insert writes the row
    // already signed. Otherwise the row is inserted first to learn its ID, then signed and
    // updated.
    if (adding && rest.InTransaction()) {
        AjouteSigne(rest, signer);
        transaction.Commit();
        undo.Dismiss();
        return ID;
    }
    if (adding) {
        rest.Add(*this, true);
    }
    Signe(signer, GetSignature(rest, ClassType(), ID - 1));
    // A row just added was written whole by its insert: its signature is all that is left.
    if (forceSauveToutLesChamps && !adding) {
        rest.Update(*this);
    } else {
        rest.Update(*this, {"Signature"});
    }
    // Reads the signature back: if the base holds anything else than what was just computed, the
    // throw undoes the whole operation.
    if (GetSignature(rest, ClassType(), ID) != Signature) {
        throw ESignature("Erreur signature mmodifiée");
    }
    // The commit comes before the dismissal, so that a commit that raises still restores the
    // record.
    transaction.Commit();
    undo.Dismiss();
    return ID;
}

void TSQLSignedRecord::AjouteSigne(TSQLRest& rest, ISignatureService& signer)
{
    // While the transaction holds the base, the row will take the ID after the last one (the
    // key is SQLite's row ID): the signature chained on that last row is made before the insert,
    // which writes the row whole, signature included. Runs on every signed insert: two single
    // values read, no record made.
    const std::string table = SQLTableName();
    const auto derniere = rest.OneFieldValue("SELECT max(ID) FROM " + table);
    // On an empty table max(ID) is null, which counts as 0: the first row takes ID 1 and has no
    // previous signature. With a last ID of 41, the row takes 42 and chains on row 41.
    const TID precedente = derniere ? derniere->ToInt64Or(0) : 0;
    ID = precedente + 1;
    // the numbers held equal to the ID are right before the insert, in the row and its signature
    for (const auto& nom : TSQLTableIndexes::EgalIDOf(ClassType())) {
        if (const TSQLColumn* column = TSQLRecordProperties::Of(ClassType()).Find(nom)) {
            column->FromSql(*this, SqlValue(ID));
        }
    }
    // Must come before the signature, so that the string covers the values set here, and after the
    // ID, which they may depend on.
    ComputeFieldsBeforeWrite(rest);
    const auto signature = precedente > 0
                               ? rest.OneFieldValue("SELECT Signature FROM " + table +
                                                    " WHERE ID=" + SqlPlaceholders::InlineInteger(precedente))
                               : std::nullopt;
    // A previous row without a signature chains like a first row, on an empty text.
    Signe(signer, signature ? signature->ToTextOr("") : std::string());
    const TID attendu = ID;
    // The signed string may contain the foreseen ID and is chained on the row before it. If the
    // insert lands on another ID the signature does not fit the row, and the throw lets the guard
    // in SigneEtSauve undo it.
    if (rest.Add(*this, true, true) != attendu) {
        throw ESignature("Erreur signature mmodifiée");
    }
}

bool TSQLSignedRecord::SignatureCorrecte(TSQLRest& rest, ISignatureService& signer) const
{
    // An unsigned row is answered false without a call to the signer. Errors of the signer or of
    // the template are raised, not turned into false.
    return !Signature.empty() &&
           SignatureValue(signer, GetSignature(rest, ClassType(), ID - 1), kVersionSignature) == Signature;
}

} // namespace ardela::data
