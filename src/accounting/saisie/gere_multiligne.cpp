/*
 * Manages the headers of multi-line entries and keeps them in step with their rows in `saisie`,
 * which hold the header's number in Ventilation. An object works on the current row of its own
 * table: a Nouveau method appends a header, Valider checks and posts it, and the static methods
 * reach an entry by its number through the connection. Writes that touch both header and rows
 * share a transaction, and where an audit change is open it is validated just before the commit.
 * Ledger lines are asked for after the commit, never inside it.
 */
#include "accounting/saisie/gere_multiligne.h"

#include "accounting/saisie/champs_saisie.h"
#include "accounting/saisie/compta_lignes.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/datasets/edit_guard.h"
#include "data/orm/sql_batch.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_provider.h"
#include "foundation/files/file_util.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/base/moteur_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_numerotation.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace ardela::accounting {

using foundation::ErrorArdeLa;
using foundation::Money;
using foundation::TDateTime;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

constexpr const char* kTableMultiligne = "multiligne";
constexpr std::size_t kLignesParTransaction = 5000;

// True while a record is being typed, whether new or existing. Callers use it to tell an edit
// already begun from one they must open and post themselves.
bool EnEditionLike(const data::TQDCustomDataSet& table)
{
    const auto state = table.State();
    return state == data::TDataSetState::dsEdit || state == data::TDataSetState::dsInsert;
}

// Every occurrence of `ancien` in `texte` by `nouveau`, letters compared without case.
std::string RemplaceSansCasse(const std::string& texte, const std::string& ancien, const std::string& nouveau)
{
    // An empty search text is found at every position and the search would never move on, so the
    // text is returned unchanged.
    if (ancien.empty()) {
        return texte;
    }
    // the accented capitals of French take the same bytes as their small letters
    const auto bas = [](std::string s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto octet = static_cast<unsigned char>(s[i]);
            const auto suivant = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
            // In UTF-8 the capitals from À to Þ are C3 80 to C3 9E, and adding 20 to the second
            // byte gives the small letter: É, C3 89, becomes é, C3 A9. C3 97 is the multiplication
            // sign and has no small form. Œ, C5 92, becomes C5 93. Each change keeps the length,
            // so a position found in the lowered text is valid in the original.
            if (octet == 0xC3 && suivant >= 0x80 && suivant <= 0x9E && suivant != 0x97) {
                s[++i] = static_cast<char>(suivant + 0x20);
            } else if (octet == 0xC5 && suivant == 0x92) {
                s[++i] = static_cast<char>(0x93);
            } else {
                s[i] = foundation::LowerAscii(s[i]);
            }
        }
        return s;
    };
    const std::string texteBas = bas(texte);
    const std::string ancienBas = bas(ancien);
    std::string resultat;
    std::size_t debut = 0;
    // The search runs on the lowered copies while the pieces kept come from the original: "LOYER
    // mai" with "loyer" replaced by "Bail" gives "Bail mai". The search resumes after the text
    // replaced and never reads the new text, so replacing "a" by "aa" ends.
    for (std::size_t trouve = texteBas.find(ancienBas); trouve != std::string::npos;
         trouve = texteBas.find(ancienBas, debut)) {
        resultat.append(texte, debut, trouve - debut).append(nouveau);
        debut = trouve + ancien.size();
    }
    return resultat.append(texte, debut);
}

// A batch whose automatic transactions never commit a transaction opened around it.
std::unique_ptr<data::TSQLBatch> Lot(session::IBaseComptable& Base, const foundation::ClassDescriptor& classe)
{
    auto& rest = Base.RestClient();
    // Both the REST client and the connection are asked, since a transaction may have been opened
    // through either. When one is open, the batch gets 0 in place of 5000 rows per transaction,
    // and the commit stays with whoever opened it.
    const bool ouverte = rest.InTransaction() || Base.Connection().InTransaction();
    return std::make_unique<data::TSQLBatch>(rest, classe, ouverte ? 0 : kLignesParTransaction);
}

// Turns a refused batch into an exception, so a caller inside a transaction leaves before its
// commit.
void Envoie(session::IBaseComptable& Base, data::TSQLBatch& batch, const std::string& What)
{
    if (!Base.EnvoieBatchAvecPisteAudit(batch, What)) {
        throw EGereMultiligne("Erreur lors de l'enregistrement " + What);
    }
}

// Gives the rows in ID order whatever their status, deleted ones included; RestaureMultiligne
// depends on that to find the rows it brings back.
std::vector<std::unique_ptr<data::TSQLRecord>> Lignes(session::IBaseComptable& Base, TID Ventilation)
{
    return Base.RestClient().RetrieveList(data::TSQLSaisie::StaticClass(), "ventilation=? ORDER BY ID",
                                          {Value(Ventilation)});
}

data::TSQLSaisie& EnSaisie(data::TSQLRecord& record)
{
    // The cast is to a reference, so a record of another class raises std::bad_cast instead of
    // giving a null pointer.
    return dynamic_cast<data::TSQLSaisie&>(record);
}

// Asks the base, not an open table. A number with no header counts 0 and gives false for every
// status, so such an entry is neither closed nor modifiable. The lookup by ID works because
// PosteNouvelEntete copies the ID into Numero.
bool StatusEst(session::IBaseComptable& Base, TID Numero, TStatusSaisie status)
{
    Value compte;
    Base.Connection().TryValueFromSQL("SELECT count(*) FROM multiligne WHERE ID=:n and status=:d",
                                      {Value(Numero), Value(Rang(status))}, compte);
    return compte.ToInt64Or(0) == 1;
}

std::int64_t Compte(session::IBaseComptable& Base, const std::string& sql, const std::vector<Value>& params)
{
    Value compte;
    Base.Connection().TryValueFromSQL(sql, params, compte);
    return compte.ToInt64Or(0);
}

bool DossierPret(const std::filesystem::path& dossier)
{
    std::error_code erreur;
    // The error code only keeps create_directories from throwing; what decides is the next test,
    // so a folder that was already there passes.
    std::filesystem::create_directories(dossier, erreur);
    if (std::filesystem::is_directory(dossier)) {
        return true;
    }
    foundation::Interaction().ShowMessage("Chemin \"" + dossier.string() + "\" introuvable");
    return false;
}

} // namespace

// The year is written into the filter as text here, so the table goes on listing the opening
// balance of the year that was open when the object was made.
TGereMultiligne::TGereMultiligne(session::IBaseComptable& aBase)
    : FBase(aBase), FConnection(aBase.Connection()),
      // the opening balance of the year is listed whatever its sector
      fTableMultiligne(data::CreateTable(
          FConnection, kTableMultiligne,
          FBase.ContexteComptable().SaisieWhere() +
              " OR ((TypeMultiligne=7)and(Exercice=" + std::to_string(FBase.AnneeExercice()) + "))"))
{
    const foundation::UpdateGuard<TGereMultiligne> fin(*this);
    // Without an engine the root of the purchase pieces stays empty, and
    // MAJNomPieceComptableCourante then looks for no file.
    if (auto* moteur = session::IBaseComptable::MoteurComptable()) {
        fAchatRacine = moteur->getAchatRacine(FBase);
    }
    FBase.RestClient().Retrieve(FBase.AnneeExercice(), fExercice);
}

TGereMultiligne::~TGereMultiligne() = default;

void TGereMultiligne::SetAfterScroll(data::TQDCustomDataSet::TDataSetNotifyEvent Event)
{
    fTableMultiligne->AfterScroll = std::move(Event);
}

TID TGereMultiligne::Numero() const
{
    return Entier(*fTableMultiligne, "numero");
}

TMultiLigneType TGereMultiligne::Typer() const
{
    return static_cast<TMultiLigneType>(Entier(*fTableMultiligne, "TypeMultiligne"));
}

void TGereMultiligne::BeginUpdate()
{
    // Calls may be nested: only the first BeginUpdate and the last EndUpdate reach the table.
    // Convert2Facture holds a guard while SetTyper takes another, and the table still sees one
    // pair.
    if (FcountUpdate++ == 0) {
        fTableMultiligne->BeginUpdate();
    }
}

void TGereMultiligne::EndUpdate()
{
    // An EndUpdate without its BeginUpdate does nothing, so the counter never goes below 0.
    if (FcountUpdate > 0 && --FcountUpdate == 0) {
        fTableMultiligne->EndUpdate();
    }
}

bool TGereMultiligne::AllerAuNumero(TID aNumero)
{
    return fTableMultiligne->Locate("ID", {Value(aNumero)});
}

void TGereMultiligne::Refresh()
{
    // The number is read before the refresh, which may leave the table on another row, and is then
    // used to come back to the same entry.
    const TID numero = Numero();
    fTableMultiligne->Refresh();
    AllerAuNumero(numero);
}

bool TGereMultiligne::ExistANouveau()
{
    return Compte(FBase, "SELECT count(*) FROM multiligne WHERE (TypeMultiligne=:t)and(exercice=:e)",
                  {Value(Rang(TMultiLigneType::MultiLigneANouveau)), Value(FBase.AnneeExercice())}) > 0;
}

void TGereMultiligne::AjouteEnregistrementTableMultiLigne(session::IBaseComptable& ABase,
                                                          data::TQDCustomDataSet& Table, TID aSecteur)
{
    // Appends a header and fills its defaults, but posts nothing: the table is left in insertion
    // for the caller to complete. It must be open and must not hold an edit, or the record being
    // typed would be mixed up with the new one.
    if (!Table.Active()) {
        throw EGereMultiligne("Erreur AjouteEnregistrementTableMultiLigne : table non active");
    }
    if (EnEditionLike(Table)) {
        throw EGereMultiligne("Erreur AjouteEnregistrementTableMultiLigne : table en edition");
    }
    Table.Append();
    Table.SetFieldValue("Libelle", Value(""));
    Table.SetFieldValue("TotalDebit", Value(Money()));
    Table.SetFieldValue("TotalCredit", Value(Money()));
    Table.SetFieldValue("NbLigneCredit", Value(0));
    Table.SetFieldValue("NbLigneDebit", Value(0));
    Table.SetFieldValue("Releve", Value(""));
    Table.SetFieldValue("Pointer", Value(false));
    Table.SetFieldValue("DatePointage", Value::Null());
    Table.SetFieldValue("DateValeur", Value::Null());
    Table.SetFieldValue("AllEcritures", Value(false));
    Table.SetFieldValue("Status", Value(0));
    // A sector of 0 or less means the current sector of the base.
    Table.SetFieldValue("Secteur", Value(aSecteur > 0 ? aSecteur : ABase.SecteurCourant()));
    Table.SetFieldValue("Exercice", Value(ABase.AnneeExercice()));
}

void TGereMultiligne::Nouveau(TMultiLigneType Typ, TID aSecteur)
{
    // Duplicates, invoices and quotes need more than the defaults set here, so they are refused;
    // the overload that takes the old label sends each of them to its own method.
    if (Typ == TMultiLigneType::MultiLigneDupliquer || Typ == TMultiLigneType::MultiLigneFacture ||
        Typ == TMultiLigneType::MultiLigneDevis) {
        throw EGereMultiligne("Création incorrecte d'une multiligne");
    }
    auto& table = *fTableMultiligne;
    AjouteEnregistrementTableMultiLigne(FBase, table, aSecteur);
    table.SetFieldValue("TypeMultiligne", Value(Rang(Typ)));
    if (Typ == TMultiLigneType::MultiLigneANouveau) {
        // The opening balance starts the day after the closed period: closed up to 31/12/2022, it
        // is dated 01/01/2023. That is the first day Valider accepts, as it refuses a date equal
        // to the end of the closed period.
        table.SetFieldValue("DateOperation", Value(FBase.DateFinPeriodeCloture() + 1.0));
        table.SetFieldValue("Libelle", Value("Balance d'ouverture"));
    }
}

void TGereMultiligne::Nouveau(TMultiLigneType Typ, std::string& FAncLibelle, TID aSecteur)
{
    // Chooses the way to create each type. FAncLibelle is filled only for a duplicate: it gives
    // back the label of the source, the text DupliqueMultiligne has to be given to find and
    // replace in the copied rows.
    switch (Typ) {
    case TMultiLigneType::MultiLigneDupliquer:
        NouveauDuplique(FAncLibelle, aSecteur);
        break;
    case TMultiLigneType::MultiLigneFacture:
    case TMultiLigneType::MultiLigneDevis:
        NouveauFacture(Typ, aSecteur);
        break;
    default:
        Nouveau(Typ, aSecteur);
    }
}

TDateTime TGereMultiligne::AujourdhuiDansExercice() const
{
    // Today, but no later than the last day of the year: with 2023 open, 10/02/2024 gives
    // 31/12/2023. The start of the year is not applied, so a day before it is returned as it is.
    return std::min(foundation::DateOf(FBase.Maintenant()), foundation::DateOf(FBase.FinExercice()));
}

void TGereMultiligne::NouveauDuplique(std::string& FAncLibelle, TID aSecteur)
{
    auto& table = *fTableMultiligne;
    if (table.IsEmpty()) {
        throw EGereMultiligne("Création incorrecte d'une multiligne");
    }
    // The source values are read before the append, because the append makes the new, empty record
    // the current one and the source could no longer be read from the table.
    std::map<std::string, Value, std::less<>> source;
    for (const char* champ : {"Libelle", "NbLigneCredit", "NbLigneDebit", "Libre", "TypeMultiligne"}) {
        source[champ] = table.FieldValue(champ);
    }
    const auto valeur = [&](std::string_view champ) { return source.find(champ)->second; };
    FAncLibelle = valeur("Libelle").ToTextOr("");
    AjouteEnregistrementTableMultiLigne(FBase, table, aSecteur);
    table.SetFieldValue("AVerifier", Value(false));
    table.SetFieldValue("NbLigneCredit", valeur("NbLigneCredit"));
    table.SetFieldValue("NbLigneDebit", valeur("NbLigneDebit"));
    // The copy options of the base decide what follows the source. Without the option for the
    // label, the empty one set by the append stays; without the one for the date, the date is null
    // and has to be typed before Valider accepts the header.
    const auto recopie = FBase.GetTypeRecopie(TTypeOperation::C_OPERATION_NULL);
    if (recopie.Contains(session::TRecopie::TRLibelle)) {
        table.SetFieldValue("Libelle", valeur("Libelle"));
    }
    if (recopie.Contains(session::TRecopie::TRInfoComple)) {
        table.SetFieldValue("Libre", valeur("Libre"));
    }
    const auto type = static_cast<TMultiLigneType>(valeur("TypeMultiligne").ToInt64Or(0));
    // The copy of an invoice is a quote, to be turned into an invoice by Convert2Facture, which
    // then takes a new invoice number. Other types are kept.
    table.SetFieldValue(
        "TypeMultiligne",
        Value(Rang(type == TMultiLigneType::MultiLigneFacture ? TMultiLigneType::MultiLigneDevis : type)));
    table.SetFieldValue("DateOperation", recopie.Contains(session::TRecopie::TRDateOperation)
                                             ? Value(AujourdhuiDansExercice())
                                             : Value::Null());
    table.SetFieldValue("NumeroFacture", Value::Null());
    table.SetFieldValue("NumeroPiece", Value::Null());
}

void TGereMultiligne::NouveauFacture(TMultiLigneType Typ, TID aSecteur)
{
    auto& table = *fTableMultiligne;
    AjouteEnregistrementTableMultiLigne(FBase, table, aSecteur);
    table.SetFieldValue("TypeMultiligne", Value(Rang(Typ)));
    const TDateTime date = AujourdhuiDansExercice();
    table.SetFieldValue("DateOperation", Value(date));
    auto& contexte = FBase.ContexteComptable();
    // The last condition narrows the first: of the accounts starting with 4, only those in 41 and
    // 45 are offered, sorted by name.
    const auto comptes = data::CreateView(
        FConnection, "SELECT numero, intitule FROM " +
                         data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel()) +
                         " WHERE (numero like " + session::InlineValue(std::string("4%")) + ") AND " +
                         contexte.GetPlanComptableOfficielWhere(true) +
                         " AND ((numero like '41%') or (numero like '45%')) ORDER BY intitule");
    std::string intitule;
    if (!ChoisiUnCompte(FBase, *comptes, intitule, fCompteChoisi)) {
        // the invoice is made all the same, its customer chosen later
        fCompteChoisi.clear();
        intitule.clear();
    }
    const auto piece = TypePiece(Typ);
    // The number depends on the kind of piece and on the date, so both are settled first. An
    // invoice stores it in NumeroFacture and in the piece number, a quote only in the piece
    // number.
    const std::int64_t numero = FBase.Numerotation().NumeroPieceCreer(piece, date);
    if (Typ == TMultiLigneType::MultiLigneFacture) {
        table.SetFieldValue("NumeroFacture", Value(numero));
    }
    table.SetFieldValue("NumeroPiece", Value(FBase.Numerotation().NumeroPieceNormalise(piece, date, numero)));
    // The label is built last because it reads NumeroFacture back from the record; when the field
    // holds nothing, as for a quote, the label is made with 0.
    table.SetFieldValue("Libelle", Value(session::IBaseNumerotation::LibelleFactureNormalise(
                                             date, intitule, table.FieldValue("NumeroFacture").ToInt64Or(0)) +
                                         " : "));
}

void TGereMultiligne::Genere(TID aNumero)
{
    GenereOuSignale(FBase, "la multiligne " + std::to_string(aNumero),
                    [&] { FBase.Services().GenereMultiligne(aNumero, false); });
}

bool TGereMultiligne::Valider(bool ReleveModifie, bool InfoCompteModifie, bool LibreModifie,
                              bool& IsNewRecord)
{
    auto& table = *fTableMultiligne;
    std::string message;
    // The checks go from the fields to the status and then to the date, and each one throws before
    // anything is written, so a refused header stays open as it was typed.
    if (!table.FiltrerValiderRecord(kTableMultiligne, message, false)) {
        throw ErrorArdeLa(100, {Value(ChampRefuse(message))});
    }
    if (IsCloturer()) {
        throw ErrorArdeLa(148);
    }
    const TDateTime date = table.FieldValue("DateOperation").ToDateTimeOr({});
    if (date < FBase.DebutExercice() || date > FBase.FinExercice()) {
        throw ErrorArdeLa::DeQuestion(120);
    }
    // The last closed day is refused too: with a period closed up to 31/03/2023, the first date
    // accepted is 01/04/2023.
    if (date <= FBase.DateFinPeriodeCloture()) {
        throw ErrorArdeLa(145);
    }
    const auto type = Typer();
    if (type == TMultiLigneType::MultiLigneANouveau) {
        table.SetFieldValue("DateValeur", Value(date));
        table.SetFieldValue("Pointer", Value(true));
    }
    const auto propage = [&](bool modifie, std::string_view champ) {
        // Null means "leave the rows alone" and differs from an empty text: a field the user
        // emptied is passed as an empty text and clears the same field in each row.
        return modifie ? Value(foundation::Trim(Texte(table, champ))) : Value::Null();
    };
    const Value releve = propage(ReleveModifie, "Releve");
    const Value infoCompte = propage(InfoCompteModifie, "InfoCompte");
    const Value libre = propage(LibreModifie, "Libre");
    // The state is read before any Post, which would put the table back in browse and hide that
    // the record was new.
    IsNewRecord = table.State() == data::TDataSetState::dsInsert;
    auto& piste = FBase.PisteAuditDataset();
    TID numero = 0;
    // a row the base took back is shown again as the base holds it; what was typed stays
    foundation::ScopeGuard relit([&] {
        if (IsNewRecord && Entier(table, "ID") > 0 && EnEditionLike(table)) {
            table.Cancel();
        }
        if (table.State() == data::TDataSetState::dsBrowse) {
            table.Refresh();
        }
    });
    {
        data::ConnectionTransaction transaction(FConnection);
        data::TChangementAudite changement(piste);
        if (IsNewRecord) {
            numero = PosteNouvelEntete(FBase, table);
        } else {
            numero = Entier(table, "ID");
            piste.RecordUpdate(kTableMultiligne, table, "");
            // The rows are updated before the header is posted, because the method compares the
            // old value of the label with the typed one, and that difference ends with the Post.
            MetAJourEcritureMultiLigne(FBase, numero, Texte(table, "NumeroPiece"), date, type, table, libre,
                                       infoCompte, releve);
            table.Post();
        }
        changement.Valide();
        transaction.Commit();
    }
    relit.Dismiss();
    // A new header has only just received its number, so no row points to it yet and there is
    // nothing to generate.
    if (!IsNewRecord) {
        Genere(numero);
    }
    return true;
}

TID TGereMultiligne::PosteNouvelEntete(session::IBaseComptable& Base, data::TQDCustomDataSet& Table)
{
    // The header is posted twice, first to get its ID and then to store it in Numero. In between
    // it has no number of its own, so the caller must hold a transaction around the call, as
    // Valider and LoadFromPersistent do. The audit entry comes last in order to record the
    // finished header.
    Table.Post();
    // the number of a header is its ID, known once the base gave it
    const TID numero = Entier(Table, "ID");
    data::EditGuard edition(Table);
    Table.SetFieldValue("Numero", Value(numero));
    edition.Post();
    Base.PisteAuditDataset().RecordAdd(kTableMultiligne, Table, "");
    return numero;
}

void TGereMultiligne::MetAJourEcritureMultiLigne(session::IBaseComptable& Base, TID aNumero,
                                                 const std::string& NumeroPiece, TDateTime DateOperation,
                                                 TMultiLigneType aTyper, const data::TQDCustomDataSet& Entete,
                                                 const Value& Libre, const Value& InfoCompte,
                                                 const Value& Releve)
{
    const int champ = Entete.FieldIndex("Libelle");
    // The old label is the text to look for in the rows and the current one is its replacement;
    // the header must therefore still be in edition, not yet posted.
    const std::string ancien = Entete.OldValue(champ).ToTextOr("");
    const std::string nouveau = Entete.Cell(champ).ToTextOr("");
    const auto contrePartie = CoteContrePartie(aTyper);
    auto batch = Lot(Base, data::TSQLSaisie::StaticClass());
    for (const auto& record : Lignes(Base, aNumero)) {
        auto& ligne = EnSaisie(*record);
        // For these three fields null keeps the value of the row and an empty text clears it. The
        // piece number and the date have no such difference: an empty number or no date keeps what
        // the row has.
        if (!Releve.IsNull()) {
            ligne.Releve = Releve.ToText();
        }
        if (!InfoCompte.IsNull()) {
            ligne.InfoCompte = InfoCompte.ToText();
        }
        if (!Libre.IsNull()) {
            ligne.Libre = Libre.ToText();
        }
        if (!NumeroPiece.empty()) {
            ligne.NumeroPiece = NumeroPiece;
        }
        if (!DateOperation.IsNoDate()) {
            ligne.DateOperation = DateOperation;
        }
        // The counterpart row takes the whole label of the header. In the others only the old
        // label is replaced: when "Loyer mai" becomes "Loyer juin", the row "Loyer mai bureau"
        // becomes "Loyer juin bureau", and a row without that text keeps its label. A type with no
        // counterpart side treats all its rows in this second way.
        if (contrePartie && ligne.Origine == *contrePartie) {
            ligne.Libelle = nouveau;
        } else if (ancien != nouveau) {
            ligne.Libelle = RemplaceSansCasse(ligne.Libelle, ancien, nouveau);
        }
        // Only the named fields are sent, so amounts and accounts cannot be changed from here.
        batch->Update(ligne, {"Releve", "InfoCompte", "Libre", "NumeroPiece", "DateOperation", "Libelle"});
    }
    Envoie(Base, *batch, "[MetAJourEcritureMultiLigne]");
}

void TGereMultiligne::AnnuleModification()
{
    auto& table = *fTableMultiligne;
    if (table.State() == data::TDataSetState::dsEdit) {
        const int champ = table.FieldIndex("AVerifier");
        // SwitchAVerifier writes the flag to the rows at once, even while the header is still
        // being typed, and cancelling the header would not take that back. If the flag was false
        // and was switched, the rows hold true: a second switch writes false to them, then Cancel
        // restores the header.
        if (!(table.Cell(champ) == table.OldValue(champ))) {
            SwitchAVerifier();
        }
    }
    if (EnEditionLike(table)) {
        table.Cancel();
    }
}

void TGereMultiligne::EffaceMultiligne(session::IBaseComptable& Base, TID ID)
{
    // The closed status is tested first because it has an error of its own. Deleting removes no
    // line here: the header takes the deleted status, and its rows go one by one through
    // EffaceSaisie.
    if (IsCloturer(Base, ID)) {
        throw ErrorArdeLa(148);
    }
    if (StatusEst(Base, ID, TStatusSaisie::statusApprouvee)) {
        throw EGereMultiligne("La multi-ligne est approuvée : elle est non modifiable");
    }
    // every row and the header go together, or nothing does
    data::ConnectionTransaction transaction(Base.Connection());
    auto& piste = Base.PisteAuditDataset();
    data::TChangementAudite changement(piste);
    for (const auto& ligne : Lignes(Base, ID)) {
        TGereSaisie::EffaceSaisie(Base, ligne->ID);
    }
    foundation::TVariantList champs;
    champs.Add("status", Value(Rang(TStatusSaisie::statusSupprimee)));
    data::UpdateTableORM(Base.Connection(), kTableMultiligne, champs, {Value(ID)}, "numero=:numero");
    // The audit entry gives the status before and after as ranks: 0 is a draft, 1 is deleted.
    // RestaureMultiligne records the opposite change.
    piste.RecordArchived(kTableMultiligne, ID, "status", "0", "1", "");
    changement.Valide();
    transaction.Commit();
}

void TGereMultiligne::EffaceMultilignes(session::IBaseComptable& Base, const std::string& Where,
                                        const std::vector<Value>& Params)
{
    const auto vue = data::CreateViewField(Base.Connection(), "numero", kTableMultiligne, Where, Params);
    // The numbers are all read before the first deletion, because deleting changes the table the
    // view reads. EffaceMultiligne then opens a transaction for each number, and the first refusal
    // ends the loop.
    std::vector<TID> numeros;
    for (vue->First(); !vue->Eof(); vue->Next()) {
        numeros.push_back(vue->FieldValue("numero").ToInt64());
    }
    for (const TID numero : numeros) {
        EffaceMultiligne(Base, numero);
    }
}

void TGereMultiligne::EffaceCourant()
{
    EffaceMultiligne(FBase, Numero());
    // The deletion went through the connection, not through this table, so the table is read again
    // to show the new status.
    Refresh();
}

void TGereMultiligne::RestaureMultiligne(session::IBaseComptable& Base, TID aIDMultiLigne)
{
    if (IsCloturer(Base, aIDMultiLigne)) {
        throw ErrorArdeLa(148);
    }
    // The row IDs are gathered inside the transaction but declared outside it, since the service
    // that makes their ledger lines is called after the commit. An entry without rows makes no
    // call.
    std::vector<TID> ids;
    {
        data::ConnectionTransaction transaction(Base.Connection());
        auto& piste = Base.PisteAuditDataset();
        data::TChangementAudite changement(piste);
        foundation::TVariantList champs;
        champs.Add("status", Value(Rang(TStatusSaisie::statusBrouillard)));
        data::UpdateTableORM(Base.Connection(), kTableMultiligne, champs, {Value(aIDMultiLigne)}, "ID=:ID");
        for (const auto& ligne : Lignes(Base, aIDMultiLigne)) {
            TGereSaisie::RestaureSaisie(Base, ligne->ID, false);
            ids.push_back(ligne->ID);
        }
        piste.RecordDesarchived(kTableMultiligne, aIDMultiLigne, "status", "1", "0", "");
        changement.Valide();
        transaction.Commit();
    }
    if (!ids.empty()) {
        GenereOuSignale(Base, "la multiligne " + std::to_string(aIDMultiLigne),
                        [&] { Base.Services().GenereSaisie(ids); });
    }
}

void TGereMultiligne::RestaureCourant()
{
    // For the current entry a closed date is answered by a message and nothing is changed, where
    // the method by number throws on a closed status.
    if (fTableMultiligne->FieldValue("DateOperation").ToDateTimeOr({}) < FBase.DateFinPeriodeCloture()) {
        foundation::Interaction().ShowMessage(
            "La date d'opération est définie dans une période clôturée, cette "
            "saisie ne peut donc pas être restaurée.");
        return;
    }
    RestaureMultiligne(FBase, Numero());
    Refresh();
}

TStatusSaisie TGereMultiligne::GetStatus() const
{
    return static_cast<TStatusSaisie>(Entier(*fTableMultiligne, "Status"));
}

std::string TGereMultiligne::GetStatusDisplayLabel() const
{
    // The labels follow the order of the status ranks, so a status added to the type needs its
    // label at the same place. A rank outside 0 to 3 is shown as a number.
    static constexpr const char* kLabels[] = {"Brouillard", "Supprimée", "Approuvée", "Cloturée"};
    const auto status = Entier(*fTableMultiligne, "Status");
    if (status >= 0 && status < 4) {
        return kLabels[status];
    }
    return std::to_string(status);
}

bool TGereMultiligne::IsModifiable() const
{
    // The methods without parameters read the row shown in the table, as last refreshed, while the
    // static ones ask the base. With an empty table the entry is neither modifiable nor closed.
    return !fTableMultiligne->IsEmpty() && GetStatus() == TStatusSaisie::statusBrouillard;
}

bool TGereMultiligne::IsModifiable(session::IBaseComptable& Base, TID aNumero)
{
    return StatusEst(Base, aNumero, TStatusSaisie::statusBrouillard);
}

bool TGereMultiligne::IsCloturer() const
{
    return !fTableMultiligne->IsEmpty() && GetStatus() == TStatusSaisie::statusCloturee;
}

bool TGereMultiligne::IsCloturer(session::IBaseComptable& Base, TID aNumero)
{
    return StatusEst(Base, aNumero, TStatusSaisie::statusCloturee);
}

bool TGereMultiligne::SetStatus(TStatusSaisie aStatus, bool aPropageToSaisie)
{
    auto& rest = FBase.RestClient();
    const TID numero = Numero();
    data::TSQLMultiligne entete;
    // The header is read again from the base, not from the open table, and only its Status is sent
    // back. The table is refreshed at the end because the batch wrote past it.
    if (!rest.Retrieve(numero, entete)) {
        throw EGereMultiligne("Multi-ligne " + std::to_string(numero) + " introuvable");
    }
    auto batch = Lot(FBase, data::TSQLMultiligne::StaticClass());
    entete.Status = aStatus;
    batch->Update(entete, {"Status"});
    if (aPropageToSaisie) {
        for (const auto& record : Lignes(FBase, numero)) {
            auto& ligne = EnSaisie(*record);
            ligne.Status = aStatus;
            batch->Update(ligne, {"Status"});
        }
    }
    Envoie(FBase, *batch, "[TGereMultiligne.SetStatus]");
    Refresh();
    return true;
}

bool TGereMultiligne::SwitchAVerifier()
{
    auto& table = *fTableMultiligne;
    if (table.IsEmpty()) {
        return false;
    }
    data::ConnectionTransaction transaction(FConnection);
    // a header being typed keeps its change for the typist's own save
    std::optional<data::EditGuard> edition;
    if (!EnEditionLike(table)) {
        edition.emplace(table);
    }
    const bool valeur = !table.FieldValue("AVerifier").ToBooleanOr(false);
    table.SetFieldValue("AVerifier", Value(valeur));
    // The rows take the new value directly, whether or not the header is posted here. When the
    // header was already in edition, its own change waits for the user's save, and
    // AnnuleModification switches the rows back if the edit is given up.
    FConnection.ExecSQL("Update saisie set AVerifier=:AVerifier where Ventilation=:numero",
                        {Value(valeur), Value(Numero())});
    if (edition) {
        // The header is posted before the commit, so that header and rows change together.
        edition->Post();
    }
    transaction.Commit();
    return true;
}

void TGereMultiligne::InverseSens(session::IBaseComptable& Base, TID aNumero)
{
    if (IsCloturer(Base, aNumero)) {
        throw ErrorArdeLa(148);
    }
    // Only a draft may be reversed. A closed entry has already been refused with its own error, so
    // this stops the approved and the deleted ones, and a number that has no header.
    if (!IsModifiable(Base, aNumero)) {
        throw EGereMultiligne("La multi-ligne n'est pas modifiable : le sens de ses lignes ne peut pas être "
                              "inversé.");
    }
    data::ConnectionTransaction transaction(Base.Connection());
    auto& piste = Base.PisteAuditDataset();
    data::TChangementAudite changement(piste);
    auto batch = Lot(Base, data::TSQLSaisie::StaticClass());
    for (const auto& record : Lignes(Base, aNumero)) {
        auto& ligne = EnSaisie(*record);
        if (ligne.Status == TStatusSaisie::statusApprouvee || ligne.Status == TStatusSaisie::statusCloturee) {
            // A locked row may turn up after others were already reversed in memory. The batch is
            // sent only after the loop, so none of those changes has been written, and the audit
            // change is left without being validated.
            throw EGereMultiligne(
                "La multi-ligne contient des saisies non modifiables : le sens de ses lignes "
                "ne peut pas être inversé.");
        }
        const auto ancienne = ligne.Origine;
        if (ligne.Origine == TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT) {
            ligne.Origine = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
        } else if (ligne.Origine == TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT) {
            ligne.Origine = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
        } else {
            // Only debit and credit rows are swapped; a row of another origin is left as it is,
            // with neither an audit entry nor an update.
            continue;
        }
        piste.RecordArchived("saisie", ligne.ID, "Origine", std::to_string(Rang(ancienne)),
                             std::to_string(Rang(ligne.Origine)), "Inversion du sens de la multi-ligne");
        batch->Update(ligne, {"Origine"});
    }
    Envoie(Base, *batch, "[TGereMultiligne.InverseSens]");
    changement.Valide();
    transaction.Commit();
}

void TGereMultiligne::CalculCourantEcriture(Money& TotalDebit, Money& TotalCredit, int& NbDebit,
                                            int& NbCredit)
{
    // The results start at zero, so a side whose query fails reads as 0. The loop runs the same
    // query for credit, then debit, and writes through pointers to the matching pair of results.
    TotalDebit = TotalCredit = Money();
    NbDebit = NbCredit = 0;
    const TID numero = Numero();
    for (const auto& [origine, total, nombre] :
         {std::tuple{TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, &TotalCredit, &NbCredit},
          std::tuple{TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, &TotalDebit, &NbDebit}}) {
        try {
            const auto vue =
                data::CreateView(FConnection,
                                 "SELECT sum(Montant) as total, Count(Montant) as Nb FROM saisie "
                                 "WHERE (Ventilation=:ventil) and (Origine=:origine) and (status<>1)",
                                 {Value(numero), Value(Rang(origine))});
            // A sum over no rows still returns one line, with a null total and a count of 0, which
            // gives an amount of zero. Rows of status 1, the deleted ones, are left out.
            vue->First();
            if (!vue->Eof()) {
                *total = vue->FieldValue("total").ToMoneyOr({}).Rounded(foundation::Rounding::HalfEvenToCent);
                *nombre = static_cast<int>(vue->FieldValue("Nb").ToInt64Or(0));
            }
        } catch (const std::exception& e) {
            // one side unread leaves the other one
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->Log(foundation::TSynLogInfo::sllError,
                         std::string("TGereMultiligne.CalculCourantEcriture.Calcul : ") + e.what());
            }
        }
    }
}

void TGereMultiligne::ModifieCourantEcriture(bool /*Depointer*/)
{
    Money debit;
    Money credit;
    int nbDebit = 0;
    int nbCredit = 0;
    // The totals are computed from the rows as the base holds them, never adjusted by a
    // difference, so rows must be written before this call. The current row of the table must be
    // the header concerned.
    CalculCourantEcriture(debit, credit, nbDebit, nbCredit);
    auto& table = *fTableMultiligne;
    data::EditGuard edition(table);
    table.SetFieldValue("TotalCredit", Value(credit));
    table.SetFieldValue("TotalDebit", Value(debit));
    table.SetFieldValue("NbLigneDebit", Value(nbDebit));
    table.SetFieldValue("NbLigneCredit", Value(nbCredit));
    edition.Post();
}

std::string TGereMultiligne::DonneFiltreMormotDesEcrituresLieeAUneMultiLigne(data::TSQLRest& aRest,
                                                                             TID aMultiLigneID,
                                                                             const std::string& Champ)
{
    std::string filtre;
    for (const auto& record :
         aRest.RetrieveList(data::TSQLSaisie::StaticClass(), "Ventilation=? AND Status<>1 ORDER BY ID",
                            {Value(aMultiLigneID)})) {
        // Rows 5 and 8 with the field NumeroSaisie give "(NumeroSaisie=5) OR (NumeroSaisie=8)".
        // `Champ` goes into the text as it stands, so it has to be a column name. With no live row
        // the result is empty, and a caller must test for that before using it as a condition.
        filtre += (filtre.empty() ? "(" : " OR (") + Champ + "=" + std::to_string(record->ID) + ")";
    }
    return filtre;
}

bool TGereMultiligne::CalculEquilibreEcriture(data::TSQLRest& aRest, TID aMultiLigneID, Money& TotalDebit,
                                              Money& TotalCredit)
{
    TotalDebit = TotalCredit = Money();
    const std::string filtre =
        DonneFiltreMormotDesEcrituresLieeAUneMultiLigne(aRest, aMultiLigneID, "NumeroSaisie");
    // An empty filter would set no condition on the ledger lines, so an entry without live rows
    // stops here, with both totals at zero and false as the answer.
    if (filtre.empty()) {
        return false;
    }
    for (const auto& record : aRest.RetrieveList(data::TSQLEcriture::StaticClass(), filtre, {})) {
        const auto& ecriture = dynamic_cast<const data::TSQLEcriture&>(*record);
        TotalDebit = TotalDebit + ecriture.MontantDebit;
        TotalCredit = TotalCredit + ecriture.MontantCredit;
    }
    // True means that the entry does not balance: a debit of 100 against a credit of 80 gives
    // true, equal totals give false.
    return TotalDebit != TotalCredit;
}

std::int64_t TGereMultiligne::GetCountSaisiePointee()
{
    return Compte(FBase, "SELECT count(*) FROM saisie WHERE (ventilation = :v)and(pointer = :p)",
                  {Value(Numero()), Value(true)});
}

void TGereMultiligne::SetTyper(TMultiLigneType Value)
{
    auto& table = *fTableMultiligne;
    const foundation::UpdateGuard<TGereMultiligne> fin(*this);
    // an edit already begun stays the person's to post
    std::optional<data::EditGuard> edition;
    // Only a table at rest is opened and posted here. Convert2Facture opens its own edit first, so
    // this change joins the others of the conversion in a single post.
    if (table.State() == data::TDataSetState::dsBrowse) {
        edition.emplace(table);
    }
    // AllEcritures keeps its value only for these four types; a change to another type sets it to
    // false.
    const bool garde =
        Value == TMultiLigneType::MultiLigneRecette || Value == TMultiLigneType::MultiLigneDepense ||
        Value == TMultiLigneType::MultiLigneBordereau || Value == TMultiLigneType::MultiLigneFacture;
    // The parameter is called Value and hides the class of the same name, hence the full name of
    // the class here.
    table.SetFieldValue("TypeMultiligne", foundation::Value(Rang(Value)));
    table.SetFieldValue("AllEcritures",
                        foundation::Value(garde && table.FieldValue("AllEcritures").ToBooleanOr(false)));
    if (edition) {
        edition->Post();
    }
}

std::string TGereMultiligne::TyperString()
{
    auto* reference = FBase.BaseParametrageServeur();
    // Without the base of reference settings the type has no text, and an empty one is returned.
    return reference != nullptr ? reference->GetConstanteSerieTexte(12, Rang(Typer())) : std::string();
}

void TGereMultiligne::UpdateNumeroPiece()
{
    // The kind of piece comes from the type the header has at this moment, so the type must be set
    // before the call.
    TGereSaisie::UpdateNumeroPiece(FBase, *fTableMultiligne, TypePiece(Typer()));
}

bool TGereMultiligne::CanConvert2DebitCredit() const
{
    const auto& table = *fTableMultiligne;
    // The table must be in browse because the conversion posts at once; an edit under way would be
    // left open with the new type in it.
    return !IsCloturer() && table.State() == data::TDataSetState::dsBrowse && !table.IsEmpty() &&
           Typer() != TMultiLigneType::MultiLigneClassique && Entier(table, "Proprietaire") == 0;
}

void TGereMultiligne::Convert2DebitCredit()
{
    SetTyper(TMultiLigneType::MultiLigneClassique);
}

bool TGereMultiligne::CanConvert2Facture() const
{
    const auto& table = *fTableMultiligne;
    // Only a quote can become an invoice, and only while it is not closed, is not being edited and
    // has 0 as Proprietaire.
    return !IsCloturer() && table.State() == data::TDataSetState::dsBrowse && !table.IsEmpty() &&
           Typer() == TMultiLigneType::MultiLigneDevis && Entier(table, "Proprietaire") == 0;
}

void TGereMultiligne::Convert2Facture()
{
    auto& table = *fTableMultiligne;
    const foundation::UpdateGuard<TGereMultiligne> fin(*this);
    // The number is kept now to find the rows later and to ask for the ledger lines after the
    // commit.
    const TID numero = Numero();
    {
        data::ConnectionTransaction transaction(FConnection);
        auto& piste = FBase.PisteAuditDataset();
        data::TChangementAudite changement(piste);
        data::EditGuard edition(table);
        SetTyper(TMultiLigneType::MultiLigneFacture);
        const TDateTime date = AujourdhuiDansExercice();
        table.SetFieldValue("DateOperation", Value(date));
        const std::int64_t facture =
            FBase.Numerotation().NumeroPieceCreer(foundation::TTypePiece::tpFacture, date);
        table.SetFieldValue("NumeroFacture", Value(facture));
        const std::string libre = Texte(table, "Libre");
        // The number of the quote is saved in the free text before the number of the invoice
        // replaces it: with D12, an empty text becomes "Devis n° D12" and "Urgent" becomes "Urgent
        // (Devis n° D12)".
        const std::string devis = "Devis n° " + Texte(table, "NumeroPiece");
        table.SetFieldValue("Libre", Value(libre.empty() ? devis : libre + " (" + devis + ")"));
        const std::string piece =
            FBase.Numerotation().NumeroPieceNormalise(foundation::TTypePiece::tpFacture, date, facture);
        table.SetFieldValue("NumeroPiece", Value(piece));
        // The change is recorded before the Post, while the record is still in edition, as Valider
        // does.
        piste.RecordUpdate(kTableMultiligne, table, "");
        edition.Post();
        // the header is posted: a failure now makes the base take it back, and the table shows
        // again what the base holds
        foundation::ScopeGuard relit([&] {
            // The rollback is explicit because this guard runs before the transaction's own end;
            // without it the refresh would still read the posted invoice.
            transaction.Rollback();
            table.Refresh();
        });
        auto batch = Lot(FBase, data::TSQLSaisie::StaticClass());
        for (const auto& record : Lignes(FBase, numero)) {
            // The rows take the date and the piece number of the new invoice, so they agree with
            // their header.
            auto& ligne = EnSaisie(*record);
            ligne.DateOperation = date;
            ligne.NumeroPiece = piece;
            batch->Update(ligne, {"DateOperation", "NumeroPiece"});
        }
        Envoie(FBase, *batch, "[TGereMultiligne.Convert2Facture]");
        changement.Valide();
        transaction.Commit();
        relit.Dismiss();
    }
    Genere(numero);
}

void TGereMultiligne::DupliqueMultiligne(TID NumSource, const std::string& Libelle, bool LibreModifie)
{
    const auto& table = *fTableMultiligne;
    const auto recopie = FBase.GetTypeRecopie(TTypeOperation::C_OPERATION_NULL);
    const std::string libelle = Texte(table, "Libelle");
    const std::string libre = Texte(table, "Libre");
    // The current row of the table must be the new header, already posted: its ID becomes the
    // Ventilation of the copies. `NumSource` is the entry copied, and `Libelle` the old label to
    // be replaced by the new one.
    const TID numero = Entier(table, "ID");
    const TDateTime date = table.FieldValue("DateOperation").ToDateTimeOr({});
    const std::string piece = Texte(table, "NumeroPiece");
    const std::string releve = foundation::Trim(Texte(table, "Releve"));
    data::TSQLBatch batch(FBase.RestClient(), data::TSQLSaisie::StaticClass());
    for (const auto& record :
         FBase.RestClient().RetrieveList(data::TSQLSaisie::StaticClass(),
                                         "ventilation=? AND Status<>1 ORDER BY ID", {Value(NumSource)})) {
        auto& ligne = EnSaisie(*record);
        // the base gives each copy its ID
        ligne.ID = 0;
        ligne.Libelle = RemplaceSansCasse(ligne.Libelle, Libelle, libelle);
        if (!recopie.Contains(session::TRecopie::TRMontant)) {
            ligne.Montant = Money();
        }
        if (!recopie.Contains(session::TRecopie::TRCompteAnalyt)) {
            ligne.CodeAnalytique1 = ligne.CodeAnalytique2 = ligne.CodeAnalytique3 = "9999";
        }
        // Three cases: without the option for extra information the free text is emptied; with it,
        // the text of the new header is used if the user changed it, and otherwise the row keeps
        // the text of its source.
        if (!recopie.Contains(session::TRecopie::TRInfoComple)) {
            ligne.Libre.clear();
        } else if (LibreModifie) {
            ligne.Libre = libre;
        }
        ligne.Ventilation = numero;
        ligne.DateOperation = date;
        ligne.DateValeur = date;
        ligne.NumeroPiece = piece;
        ligne.Releve = releve;
        ligne.Pointer = false;
        // The copies start again as drafts: nothing of the source's reconciliation, closing,
        // receipt or owner follows them, and the date of the new header serves also as their value
        // date.
        ligne.Status = TStatusSaisie::statusBrouillard;
        ligne.Exporter = false;
        ligne.Averifier = false;
        ligne.DatePointage = {};
        ligne.DateCloture = {};
        ligne.NumCerfa = {};
        ligne.Proprietaire = std::nullopt;
        ligne.DateMutualisation = {};
        batch.Add(ligne);
    }
    {
        // The insertion and the numbering share a transaction, so copies are never left in the
        // base without a number.
        data::ConnectionTransaction transaction(FConnection);
        Envoie(FBase, batch, "[TGereMultiligne.DupliqueMultiligne]");
        // each copy is numbered by the ID the base gave it
        FConnection.ExecSQL("UPDATE saisie SET Numero=ID WHERE Ventilation=:v", {Value(numero)});
        transaction.Commit();
    }
    // The totals are read back by SQL, so they are updated only once the copies are stored.
    ModifieCourantEcriture(false);
}

bool TGereMultiligne::isAutoGenerer()
{
    // An empty table or a header not yet numbered has no rows to look for, so the question is
    // answered without a query.
    if (fTableMultiligne->FieldValue("numero").HoldsNoValue()) {
        return false;
    }
    return Compte(FBase,
                  "SELECT count(*) FROM saisie WHERE (ventilation=:ventilation)and(Proprietaire is not "
                  "null)and(Proprietaire>0)",
                  {Value(Numero())}) > 0;
}

bool TGereMultiligne::haveLockedLine()
{
    if (fTableMultiligne->FieldValue("numero").HoldsNoValue()) {
        return false;
    }
    // A row is locked when it has a Proprietaire or a NumCerfa above 0; one such row is enough for
    // the whole entry.
    return isAutoGenerer() ||
           Compte(FBase,
                  "SELECT count(*) FROM saisie WHERE (ventilation=:ventilation)and(NumCerfa is not "
                  "null)and(NumCerfa>0)",
                  {Value(Numero())}) > 0;
}

void TGereMultiligne::FormeNatureDon(int& FormeDon, int& NatureDon)
{
    // -1 marks that no row has been found yet, so the test for two zeros cannot end the loop too
    // early. The last row with a membership account wins, unless one gives 0 and 0, which stops
    // the search: rows of (2,1) then (0,0) give 0 and 0. With no such row, the final max turns -1
    // into 0.
    FormeDon = NatureDon = -1;
    for (const auto& record : Lignes(FBase, Numero())) {
        const auto& ligne = EnSaisie(*record);
        if (FBase.IsCotisation(ligne.CodeArticle) || FBase.IsCotisation(ligne.ModePaiement)) {
            FormeDon = Rang(ligne.FormeDon);
            NatureDon = Rang(ligne.NatureDon);
        }
        if (FormeDon == 0 && NatureDon == 0) {
            break;
        }
    }
    FormeDon = std::max(FormeDon, 0);
    NatureDon = std::max(NatureDon, 0);
}

void TGereMultiligne::AppliqueFormeNatureDon(session::IBaseComptable& Base, TID ID,
                                             foundation::TFormeDon FormeDon, foundation::TNatureDon NatureDon)
{
    auto batch = Lot(Base, data::TSQLSaisie::StaticClass());
    for (const auto& record : Lignes(Base, ID)) {
        auto& ligne = EnSaisie(*record);
        // One named account on either side of the row is enough. The other rows are set to the
        // empty values, which also clears what they held before.
        const bool nominatif = Base.IsNominatif(ligne.CodeArticle) || Base.IsNominatif(ligne.ModePaiement);
        ligne.FormeDon = nominatif ? FormeDon : foundation::TFormeDon::fdVide;
        ligne.NatureDon = nominatif ? NatureDon : foundation::TNatureDon::ndVide;
        batch->Update(ligne, {"FormeDon", "NatureDon"});
    }
    Envoie(Base, *batch, "[TGereMultiligne.AppliqueFormeNatureDon]");
}

void TGereMultiligne::MAJNomPieceComptableCourante()
{
    // The name is cleared first, so each early return leaves it empty and not on the piece of the
    // entry shown before.
    fNomPieceComptableCourante.clear();
    if (fAchatRacine.empty()) {
        return;
    }
    const auto& table = *fTableMultiligne;
    const std::filesystem::path nom(
        FBase.Numerotation().DonneNomPiece(table.FieldValue("DateOperation").ToDateTimeOr({}),
                                           Texte(table, "NumeroPiece"), Texte(table, "Libelle")));
    // a label never takes the search out of the root of the pieces
    const auto relatif =
        nom.lexically_normal().lexically_relative(std::filesystem::path(fAchatRacine).lexically_normal());
    // Seen from the root, a path that climbs out of it begins with "..", and one that cannot be
    // related to it is empty; in both cases nothing is searched.
    if (nom.empty() || relatif.empty() || *relatif.begin() == "..") {
        return;
    }
    std::error_code erreur;
    std::vector<std::filesystem::path> trouves;
    // With the error code, a folder that does not exist gives an empty loop and not an exception.
    // The name is compared without the extension, so for a piece F12 both F12.pdf and F12.jpg
    // match.
    for (const auto& entree : std::filesystem::directory_iterator(nom.parent_path(), erreur)) {
        if (entree.is_regular_file() && !entree.is_symlink() && entree.path().stem() == nom.filename()) {
            trouves.push_back(entree.path());
        }
    }
    if (!trouves.empty()) {
        // The order of a folder's entries is not fixed, so the smallest path is taken: with
        // F12.jpg and F12.pdf it is F12.jpg every time.
        fNomPieceComptableCourante = std::ranges::min(trouves).string();
    }
}

bool isInitRacines(session::IBaseComptable& Base)
{
    // All four roots must be set, even if a caller needs only one of them; without an engine the
    // answer is false.
    auto* moteur = session::IBaseComptable::MoteurComptable();
    return moteur != nullptr && !moteur->getAchatRacine(Base).empty() &&
           !moteur->getFactureRacine(Base).empty() && !moteur->getClientRacine(Base).empty() &&
           !moteur->getDevisRacine(Base).empty();
}

// Prints the current entry to a PDF, copies it into the customer's folder and returns the path of
// the first file. A missing setting, template or folder gives an empty result, while a file that
// cannot be written or copied throws.
std::string TGereMultiligne::RangeFactureDD(const std::string& NomEtat, bool Isdevis)
{
    if (!isInitRacines(FBase)) {
        return {};
    }
    std::string nomEtat = NomEtat;
    std::unique_ptr<foundation::TFileProvider> magasin;
    std::unique_ptr<foundation::TFileProvider> modeles;
    if (!session::ExpandCodeFileName(FBase.Etats(), nomEtat, magasin, modeles)) {
        foundation::Interaction().ShowMessage("Initialisez les états par défaut");
        return {};
    }
    // a module of its own: the reports screen keeps the template and filter it had
    const auto module = FBase.Etats().CreateReport(false);
    auto& rapport = *module;
    rapport.SetFilter("Numero like '" + std::to_string(Numero()) + "'");
    if (!rapport.LoadFromFileProvider(magasin.get(), modeles.get(), false, nomEtat)) {
        foundation::Interaction().ShowMessage("Initialisez les états par défaut");
        return {};
    }
    const auto& table = *fTableMultiligne;
    const TDateTime date = table.FieldValue("DateOperation").ToDateTimeOr({});
    const std::string piece = Texte(table, "NumeroPiece");
    Value client;
    // The customer is the account of the first debit row, as the debit side is the counterpart
    // side of invoices and quotes.
    FConnection.TryValueFromSQL("SELECT CodeArticle FROM saisie WHERE (Ventilation=:Ventilation) and "
                                "(Origine=:Origine) ORDER BY ID LIMIT 1",
                                {Value(Numero()), Value(Rang(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT))},
                                client);
    const std::string compte = client.ToTextOr("");
    const std::filesystem::path chemin(
        FBase.Numerotation().DonneNomPiece(date, piece, Texte(table, "Libelle")) + ".pdf");
    // the customer's name and the piece number are typed text: they make one file name only
    const std::string nomClient =
        foundation::NomFichierDepuisTexte(session::IBaseNumerotation::NomFichierFactureNormaliseCLient(
                                              date, FBase.Numerotation().NomClient(compte), piece) +
                                          ".pdf");
    // A path of ".pdf" alone means the numbering gave no name for the piece.
    if (chemin == ".pdf" || !DossierPret(chemin.parent_path())) {
        return {};
    }
    if (!rapport.ExportPDF(chemin.string(), true)) {
        throw EGereMultiligne("Impossible d'écrire le fichier " + chemin.string());
    }
    const std::filesystem::path dossier(
        FBase.Numerotation().CheminDossierClient(compte, Isdevis ? "Devis" : "Facture"));
    if (!DossierPret(dossier)) {
        return {};
    }
    if (foundation::CopieFichier(chemin.string(), (dossier / nomClient).string()) != 0) {
        throw EGereMultiligne("Impossible de copier le fichier " + chemin.string() + " dans " +
                              dossier.string());
    }
    return chemin.string();
}

TID TGereMultiligne::AjouterLigneBordereau(session::IBaseComptable& Base, const std::string& Libelle,
                                           TID NumeroPersonne, const data::TQDCustomDataSet& Informations,
                                           bool IsRecuFixe, const std::string& ChampCodeArticle,
                                           const std::string& ChampMontant)
{
    const TID bordereau = Entier(Informations, "bordereau");
    const std::string compte = Texte(Informations, ChampCodeArticle);
    TGereSaisie saisie(Base, TTypeOperation::C_OPERATION_NULL);
    saisie.BasculeModeMultiligne(TMultiLigneType::MultiLigneRecette, bordereau);
    auto* contrePartie = saisie.TableSaisieBis();
    // The slip must already have its counterpart row, such as the one CreeMultiligneBordereau
    // makes: the new line takes its date and treasury account from it.
    if (contrePartie == nullptr || contrePartie->IsEmpty()) {
        throw EGereMultiligne("Le bordereau " + std::to_string(bordereau) + " n'a pas de contrepartie");
    }
    contrePartie->First();
    TLigneMultiligne ligne;
    ligne.TypeOp = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    ligne.DateOp = contrePartie->FieldValue("DateOperation").ToDateTimeOr({});
    ligne.Tresorerie = Texte(*contrePartie, "CodeArticle");
    ligne.Montant = Informations.FieldValue(ChampMontant).ToMoneyOr({});
    ligne.Libelle = Libelle;
    ligne.Compte = compte;
    ligne.CodeAna1 = Texte(Informations, "CodeAnalytique1");
    ligne.CodeAna2 = Texte(Informations, "CodeAnalytique2");
    ligne.CodeAna3 = Texte(Informations, "CodeAnalytique3");
    ligne.Adherent = NumeroPersonne;
    ligne.NumeroMultiligne = bordereau;
    ligne.InfoCompte = Texte(Informations, "InfoCompte");
    ligne.Libre = Texte(Informations, "Libre");
    ligne.CompteInterne = Texte(Informations, "CompteInterne");
    ligne.FormeDon = static_cast<int>(Entier(Informations, "FormeDon"));
    ligne.NatureDon = static_cast<int>(Entier(Informations, "NatureDon"));
    // The order matters: the line is added, the counterpart amount follows from it, then the
    // header's totals are computed from the stored rows, and the ledger lines come last.
    const TID numero = saisie.AjouteSaisieMultiligne(ligne);
    saisie.MetAjourMontantContreEcriture();
    TGereMultiligne entete(Base);
    // ModifieCourantEcriture writes to the current row, so the table has to stand on the slip
    // first; if it cannot be found, the totals of another entry would be changed.
    if (!entete.AllerAuNumero(bordereau)) {
        throw EGereMultiligne("Le bordereau " + std::to_string(bordereau) + " est introuvable");
    }
    entete.ModifieCourantEcriture(false);
    entete.Genere(bordereau);
    if (IsRecuFixe && Base.IsCotisation(compte)) {
        foundation::Interaction().ShowMessage(
            "La génération des reçus fiscaux à la saisie a été désactivée.\rMerci de contacter l'assistance "
            "de "
            "ArDeLa si vous avez des questions suite à ce message d'erreur.");
    }
    return numero;
}

foundation::TTypePiece TGereMultiligne::TypePiece(TMultiLigneType Type)
{
    // Types not listed, the opening balance among them, give tpInconnu.
    switch (Type) {
    case TMultiLigneType::MultiLigneClassique:
    case TMultiLigneType::MultiLigneRecette:
    case TMultiLigneType::MultiLigneDepense:
    case TMultiLigneType::MultiLigneBordereau:
        return foundation::TTypePiece::tpAchat;
    case TMultiLigneType::MultiLigneFacture:
        return foundation::TTypePiece::tpFacture;
    case TMultiLigneType::MultiLigneDevis:
        return foundation::TTypePiece::tpDevis;
    default:
        return foundation::TTypePiece::tpInconnu;
    }
}

std::optional<TTypeOperation> TGereMultiligne::CoteContrePartie(TMultiLigneType Type)
{
    // The counterpart is the side facing the detail rows: money coming in is detailed in credit
    // and faced by a debit, an expense is the reverse. The other types have no such side, and
    // their rows are then all treated alike.
    switch (Type) {
    case TMultiLigneType::MultiLigneRecette:
    case TMultiLigneType::MultiLigneBordereau:
    case TMultiLigneType::MultiLigneFacture:
    case TMultiLigneType::MultiLigneDevis:
        return TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    case TMultiLigneType::MultiLigneDepense:
        return TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    default:
        return std::nullopt;
    }
}

TID CreeMultiligneBordereau(session::IBaseComptable& Base, const std::string& Libelle,
                            const std::string& Compte, TDateTime DateOperation)
{
    constexpr std::string_view kMarque = "%NUMERO%";
    const auto avecNumero = [&](TID numero) {
        std::string libelle = Libelle;
        // Each mark is replaced, and the search resumes at the number just written; digits never
        // contain the mark, so the loop ends.
        for (auto p = libelle.find(kMarque); p != std::string::npos; p = libelle.find(kMarque, p)) {
            libelle.replace(p, kMarque.size(), std::to_string(numero));
        }
        return libelle;
    };
    Value plusGrand;
    Base.Connection().TryValueFromSQL("SELECT ifnull(max(ID),0) FROM multiligne", {}, plusGrand);
    // The label needs the number before the entry exists, so it is foreseen: with 41 as the
    // highest ID, or 0 for an empty table, the next is taken to be 42, or 1.
    const TID prevu = plusGrand.ToInt64Or(0) + 1;
    TComptaLignes lignes(avecNumero(prevu), foundation::TSaisieProprietaire::spDefault,
                         foundation::DateOf(DateOperation), Base, "");
    lignes.ForceGenere = true;
    // A debit of zero gives the slip its counterpart row, whose amount grows as
    // AjouterLigneBordereau adds lines.
    lignes.AddDebit(Compte, Money(), "", "", "", "");
    const std::string resultat = lignes.Genere(true, TMultiLigneType::MultiLigneRecette);
    if (lignes.GenereError()) {
        throw EGereMultiligne(resultat);
    }
    const TID numero = lignes.LastNumero();
    // another user's entry took the number foreseen: the label says the one it got
    if (numero != prevu && avecNumero(numero) != avecNumero(prevu)) {
        data::ConnectionTransaction transaction(Base.Connection());
        for (const char* table : {"multiligne", "saisie"}) {
            Base.Connection().ExecSQL(std::string("UPDATE ") + table + " SET Libelle=:l WHERE " +
                                          (std::string_view(table) == "saisie" ? "Ventilation" : "ID") +
                                          "=:n",
                                      {Value(avecNumero(numero)), Value(numero)});
        }
        transaction.Commit();
    }
    return numero;
}

std::string CompteContrePartieMultiligne(session::IBaseComptable& Base, TID Num)
{
    Value compte;
    // With several matching rows the one of the lowest ID is used, and with none the result is an
    // empty text.
    Base.Connection().TryValueFromSQL(
        "SELECT CodeArticle FROM saisie WHERE (Ventilation=:Num) and (Origine='6') ORDER BY ID LIMIT 1",
        {Value(Num)}, compte);
    return compte.ToTextOr("");
}

std::string IntituleContrePartieMultiligne(session::IBaseComptable& Base, TID Num)
{
    auto& contexte = Base.ContexteComptable();
    Value intitule;
    // The name comes from the chart of accounts through a join, limited to terminal accounts, so a
    // row whose account is not in that chart gives no name.
    Base.Connection().TryValueFromSQL(
        "SELECT P.Intitule FROM saisie S JOIN " +
            data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel()) +
            " P ON S.CodeArticle=P.Numero WHERE (S.Ventilation=:Num) and (S.Origine='6') and "
            "(P.CompteTerminal=1) ORDER BY S.ID LIMIT 1",
        {Value(Num)}, intitule);
    return intitule.ToTextOr("");
}

} // namespace ardela::accounting
