/*
 * Carries multi-line entries from one base, year or sector to another: SaveToPersistent reads
 * headers and rows into a list, LoadFromPersistent adds such a list to the open base, and the two
 * bin-file functions wrap the same path for an exchange file. On loading, AjouteEntete posts a
 * header and returns its new ID, then AjouteLignes takes the rows whose Ventilation holds the old
 * number and stores them under that ID. One transaction covers all the headers and rows, and the
 * ledger lines are asked for only after its commit.
 */
#include "accounting/saisie/echange_multiligne.h"

#include "accounting/saisie/gere_saisie.h"
#include "data/connection/qd_connection.h"
#include "data/model/records_config.h"
#include "data/orm/sql_batch.h"
#include "foundation/core/checked_cast.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>
#include <string>

namespace ardela::accounting {

using foundation::TDateTime;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::Value;

ARDELA_DEFINE_PERSISTENT(TMemTableList)
{
    c.Add("multiligne", &TMemTableList::multiligne);
    c.Add("saisie", &TMemTableList::saisie);
}

namespace {

constexpr const char* kItem = "multiligne";

// Numbers only: the list goes into the SQL text, so it never holds anything but integers.
std::string ListeEntiers(const std::vector<TID>& ListNumero)
{
    std::string liste;
    for (const TID numero : ListNumero) {
        // The comma goes in only once something is written: 12 and 15 give "12,15". No numbers
        // give an empty text, which SaveToPersistent avoids by returning before it builds its "in
        // (...)".
        liste += (liste.empty() ? "" : ",") + std::to_string(numero);
    }
    return liste;
}

template <typename T>
foundation::Collection<T> Lis(session::IBaseComptable& Base, const std::string& where)
{
    foundation::Collection<T> rows;
    for (auto& record : Base.RestClient().RetrieveList(T::StaticClass(), where, {})) {
        rows.emplace_back(foundation::CheckedOwnerCast<T>(std::move(record)));
    }
    return rows;
}

// The date a pasted header takes in the open fiscal year; one inside the closed period is refused.
TDateTime DateDansExercice(session::IBaseComptable& Base, TDateTime date)
{
    // A date outside the year is replaced by today, but today may lie outside it too, so the same
    // test is made again. With 2023 open and today 01/02/2024, a header of 10/05/2022 becomes
    // 01/02/2024 and is then refused.
    if (date < Base.DebutExercice() || date > Base.FinExercice()) {
        date = foundation::DateOf(Base.Maintenant());
    }
    date = foundation::DateOf(date);
    if (date < Base.DebutExercice() || date > Base.FinExercice()) {
        throw foundation::ErrorArdeLa::DeQuestion(120);
    }
    if (date <= Base.DateFinPeriodeCloture()) {
        throw foundation::ErrorArdeLa(145);
    }
    return date;
}

void VerifieCompte(session::IBaseComptable& Base, const std::string& compte)
{
    // An empty account passes, since a row may leave one side unfilled. Any other must be a
    // terminal account in the chart of the open year, whatever it was in the base it comes from.
    if (compte.empty()) {
        return;
    }
    data::TSQLPlanComptableOfficiel plan;
    if (!Base.RestClient().Retrieve("Numero=? AND Exercice=? AND CompteTerminal=?",
                                    {Value(compte), Value(Base.AnneeExercice()), Value(true)}, plan)) {
        throw EGereMultiligne("Le compte " + compte + " n'existe pas dans le plan comptable de l'exercice");
    }
}

// The entry checks of the open base on a row that comes from elsewhere.
void VerifieLigne(session::IBaseComptable& Base, const data::TSQLSaisie& ligne)
{
    // The raw amount must be a multiple of 100, which leaves nothing beyond the cents: 12.3450,
    // held as 123450, leaves 50 and is refused, while 123400 passes.
    if (ligne.Montant.Raw() % 100 != 0 || ligne.MontantDevise.Raw() % 100 != 0) {
        throw EGereMultiligne("Un montant a plus de deux décimales : " + ligne.Libelle);
    }
    VerifieCompte(Base, ligne.CodeArticle);
    VerifieCompte(Base, ligne.ModePaiement);
}

void CopieEntete(const data::TSQLMultiligne& source, data::TQDCustomDataSet& table)
{
    for (const auto* property : data::TSQLMultiligne::StaticClass().Properties()) {
        const std::string& nom = property->Name();
        // ID and Numero belong to the source base; PosteNouvelEntete sets the new ones. A property
        // the table has no field for is skipped as well.
        if (!property->IsValueType() || foundation::SameText(nom, "ID") ||
            foundation::SameText(nom, "Numero") || !table.HasField(nom)) {
            continue;
        }
        table.SetFieldValue(nom, property->GetValue(source));
    }
}

TID AjouteEntete(TGereMultiligne& Gere, session::IBaseComptable& Base, const data::TSQLMultiligne& source)
{
    auto& table = Gere.TableMultiLigne();
    TGereMultiligne::AjouteEnregistrementTableMultiLigne(Base, table, Base.SecteurCourant());
    // The order matters: the copy overwrites the defaults of the new record, and the lines that
    // follow overwrite what must not come from the source, such as the year, sector, status and
    // piece numbers.
    CopieEntete(source, table);
    table.SetFieldValue("AVerifier", Value(true));
    table.SetFieldValue("Exercice", Value(Base.AnneeExercice()));
    table.SetFieldValue("Secteur", Value(Base.SecteurCourant()));
    table.SetFieldValue("status", Value(0));
    TGereSaisie::ClearPointerDataset(table);
    table.SetFieldValue("DateOperation", Value(DateDansExercice(Base, source.DateOperation)));
    table.SetFieldValue("DatePaiement", Value::Null());
    table.SetFieldValue("NumeroFacture", Value::Null());
    table.SetFieldValue("NumeroPiece", Value::Null());
    if (source.TypeMultiligne == TMultiLigneType::MultiLigneFacture) {
        // A pasted invoice becomes a quote and keeps no invoice number. This comes before
        // UpdateNumeroPiece, which chooses the kind of piece number from the type of the header.
        table.SetFieldValue("TypeMultiligne",
                            Value(static_cast<std::int64_t>(TMultiLigneType::MultiLigneDevis)));
    }
    Gere.UpdateNumeroPiece();
    try {
        return TGereMultiligne::PosteNouvelEntete(Base, table);
    } catch (const std::exception& e) {
        foundation::Interaction().ShowMessage(e.what());
        // The message is shown, then the error goes on up, so that LoadFromPersistent never
        // reaches its commit.
        throw;
    }
}

void AjouteLignes(session::IBaseComptable& Base, const TMemTableList& liste,
                  const data::TSQLMultiligne& source, TID entete, const data::TQDCustomDataSet& table,
                  bool memeBase)
{
    const TDateTime date = table.FieldValue("DateOperation").ToDateTimeOr({});
    const Value piece = table.FieldValue("NumeroPiece");
    // The sector is at least 2: a current sector of 1 gives 2, one of 5 stays 5. Rows of an
    // opening balance keep their own sector instead.
    const TID secteur = std::max<TID>(Base.SecteurCourant(), 2);
    data::TSQLBatch batch(Base.RestClient(), data::TSQLSaisie::StaticClass());
    for (const auto& origine : liste.saisie) {
        if (origine->Ventilation != source.Numero) {
            continue;
        }
        // The row is copied before it is changed, so the list stays as it was and its Ventilation
        // can still be matched.
        data::TSQLSaisie ligne = *origine;
        VerifieLigne(Base, ligne);
        ligne.Ventilation = entete;
        // With the ID at 0 the base gives a new one; Numero is filled from it after the batch is
        // sent.
        ligne.ID = 0;
        ligne.Numero = 0;
        ligne.Averifier = true;
        ligne.Exercice.value = Base.AnneeExercice();
        if (source.TypeMultiligne != TMultiLigneType::MultiLigneANouveau) {
            ligne.Secteur.value = secteur;
        }
        // a person of another base means nothing here
        if (!memeBase) {
            ligne.Adherent.value = 0;
        }
        ligne.NumCerfa = {};
        ligne.Proprietaire = std::nullopt;
        ligne.DateCloture = {};
        ligne.DateValeur = {};
        ligne.DatePointage = {};
        ligne.Status = TStatusSaisie::statusBrouillard;
        ligne.Releve.clear();
        ligne.Pointer = false;
        ligne.DateOperation = date;
        ligne.NumeroPiece = piece.HoldsNoValue() ? foundation::TNullableUTF8Text{} : piece.ToText();
        batch.Add(ligne);
    }
    if (!Base.EnvoieBatchAvecPisteAudit(batch, "[TGereMultiligne.LoadFromPersistent]")) {
        throw EGereMultiligne("Erreur lors de l'enregistrement [TGereMultiligne.LoadFromPersistent]");
    }
    // each row is numbered by the ID the base gave it, as the engine's own rows
    Base.Connection().ExecSQL("UPDATE saisie SET Numero=ID WHERE Ventilation=:v", {Value(entete)});
}

} // namespace

void RegisterEchangeMultiligne()
{
    foundation::RegisterClass<TMemTableList>();
    foundation::RegisterClass<data::TSQLMultiligne>();
    foundation::RegisterClass<data::TSQLSaisie>();
}

std::unique_ptr<TMemTableList> SaveToPersistent(session::IBaseComptable& Base,
                                                const std::vector<TID>& ListNumero)
{
    auto liste = std::make_unique<TMemTableList>();
    if (ListNumero.empty()) {
        return liste;
    }
    const std::string numeros = ListeEntiers(ListNumero);
    liste->multiligne = Lis<data::TSQLMultiligne>(Base, "numero in (" + numeros + ") ORDER BY ID");
    for (auto& ligne : Lis<data::TSQLSaisie>(Base, "(Ventilation in (" + numeros + ")) ORDER BY ID")) {
        if (ligne->Status == TStatusSaisie::statusSupprimee) {
            continue;
        }
        ligne->Status = TStatusSaisie::statusBrouillard;
        liste->saisie.push_back(std::move(ligne));
    }
    return liste;
}

std::string IdentiteBase(session::IBaseComptable& Base)
{
    // A base without a SUID gives an empty text, which LoadFromPersistent treats as an unknown
    // origin.
    return data::TSQLConfig::GetValue(Base.RestClient(), "Base.SUID", Value(std::string())).ToTextOr("");
}

bool LoadFromPersistent(TGereMultiligne& Gere, session::IBaseComptable& Base, const foundation::Persistent* p,
                        const std::string& baseOrigine)
{
    const auto* liste = dynamic_cast<const TMemTableList*>(p);
    if (liste == nullptr || liste->multiligne.empty()) {
        return false;
    }
    Gere.SetNumeroAfterPast(0);
    // an unknown origin is taken as another base
    const bool memeBase = !baseOrigine.empty() && baseOrigine == IdentiteBase(Base);
    std::vector<TID> ids;
    {
        data::ConnectionTransaction transaction(Base.Connection());
        auto& table = Gere.TableMultiLigne();
        // Declared after the transaction, the guard runs before it closes: a header left half
        // entered by an error is cancelled first. It is dismissed only after the commit, so a
        // failing commit is covered too.
        foundation::ScopeGuard annule([&] {
            if (table.State() != data::TDataSetState::dsBrowse) {
                table.Cancel();
            }
        });
        for (const auto& entete : liste->multiligne) {
            const TID id = AjouteEntete(Gere, Base, *entete);
            AjouteLignes(Base, *liste, *entete, id, table, memeBase);
            ids.push_back(id);
        }
        transaction.Commit();
        annule.Dismiss();
    }
    // The ledger lines are asked for outside the transaction's block, once the new entries are
    // committed.
    GenereOuSignale(Base, "les multilignes collées", [&] { Base.Services().GenereMultiligne(ids, false); });
    return true;
}

void SaveToBinFile(session::IBaseComptable& Base, const std::vector<TID>& ListNumero,
                   foundation::TArDeLaBinFile& BinFile)
{
    auto* header = BinFile.Header();
    if (header == nullptr) {
        throw EGereMultiligne("Le fichier d'échange n'a pas d'en-tête d'échange");
    }
    header->DataType = foundation::TArDeLaBinFileDataType::abfMultiligne;
    header->Identity = IdentiteBase(Base);
    BinFile.SetItems(kItem, SaveToPersistent(Base, ListNumero));
}

bool LoadFromBinFile(TGereMultiligne& Gere, session::IBaseComptable& Base,
                     foundation::TArDeLaBinFile* BinFile)
{
    if (BinFile == nullptr || BinFile->Header() == nullptr ||
        BinFile->Header()->DataType != foundation::TArDeLaBinFileDataType::abfMultiligne) {
        return false;
    }
    // The item owns the list while LoadFromPersistent reads it through a plain pointer, so it must
    // live until that call returns.
    const auto item = BinFile->GetItems(kItem);
    return LoadFromPersistent(Gere, Base, item.get(), BinFile->Header()->Identity);
}

} // namespace ardela::accounting
