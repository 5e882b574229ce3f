/*
 * Collects the debit and credit lines of one operation in memory, then posts them as a simple
 * entry or a multi-line one. Add classes each line by its account and keeps the totals and
 * counters that Verifie and Forme rely on. Genere checks balance and accounts, lets Forme choose,
 * then calls GenereSimple or GenereMultiligne; GenereEnsemble posts several entries in one
 * transaction. A multi-line entry is stored first and its ledger lines are requested after the
 * commit. The text number that Genere returns is what DeComposeNumeroEcriture, IsEffacable and
 * EffaceLigne take back.
 */
#include "accounting/saisie/compta_lignes.h"

#include "accounting/charts/compte_au_plan.h"
#include "accounting/saisie/echange_multiligne.h"
#include "accounting/saisie/gere_multiligne.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/edit_guard.h"
#include "data/model/records_accounting.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/number_text.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_numerotation.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

namespace ardela::accounting {

using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

// Other accounts of class 5, such as 580, are not treasury: Add counts them in NbAutre and Forme
// never takes them as its key line.
bool EstTresorerie(const std::string& compte)
{
    return compte.starts_with("50") || compte.starts_with("51") || compte.starts_with("53");
}

// Add uses this test to decide which lines keep analytic codes, and GenereSimple to find the line
// to read them from, so both must go on sharing it.
bool EstAnalytique(const std::string& compte)
{
    return compte.starts_with('6') || compte.starts_with('7');
}

// Add passes the three codes through here, so a line on class 6 or 7 never carries an empty one.
std::string CodeOuAucun(const std::string& code)
{
    return code.empty() ? "9999" : code;
}

// The label of a row: the line's own when it already begins with the operation's.
std::string LibelleLigne(const std::string& libelle, const std::string& sousLibelle)
{
    if (sousLibelle.empty()) {
        return libelle;
    }
    // With the operation "Loyer", "Loyer mars" stays as it is and "mars" becomes "Loyer mars". An
    // empty libelle matches here too, which avoids a leading space.
    if (foundation::SameText(sousLibelle.substr(0, libelle.size()), libelle)) {
        return sousLibelle;
    }
    return libelle + " " + sousLibelle;
}

// A plain decimal number, without currency sign nor thousands separator.
std::string TexteMontant(Money montant)
{
    return foundation::CurrToStr(montant, foundation::FrenchFormatSettings());
}

void Signale(const std::string& texte)
{
    foundation::Interaction().ShowMessage(texte);
}

} // namespace

TComptaLignes::TComptaLignes(const std::string& Libelle, foundation::TSaisieProprietaire Proprietaire,
                             foundation::TDateTime DateOperation, session::IBaseComptable& Base,
                             const std::string& NumeroPiece)
    : fProprietaire(Proprietaire), fLibelle(Libelle), fDateOperation(DateOperation), fBase(Base),
      FNumeroPiece(NumeroPiece)
{}

bool TComptaLignes::Add(bool Debit, const std::string& Compte, Money Montant, const std::string& Ana1,
                        const std::string& Ana2, const std::string& Ana3, bool Mutualise, TID Adherent,
                        int NatureDon, int FormeDon, const std::string& MessageErr,
                        const std::string& CompteInterne)
{
    // A zero amount is dropped before the account is looked at, so an optional amount may come
    // with an empty account and not raise. ForceGenere keeps the line, and the account is then
    // required.
    if (!ForceGenere && Montant.IsZero()) {
        return true;
    }
    if (Compte.empty()) {
        throw EComptaLignes("Opération impossible initialisez le compte " + MessageErr);
    }
    TLigneCompta ligne;
    // Stored amounts are not negative: the sign moves the line to the other side. A debit of -50
    // becomes a credit of 50, and the totals and counters below follow the side stored, not the
    // one asked for.
    ligne.Debit = Montant.IsNegative() ? !Debit : Debit;
    ligne.Montant = Montant.IsNegative() ? -Montant : Montant;
    ligne.Compte = Compte;
    ligne.CompteInterne = CompteInterne;
    // MessageErr serves twice: it completes the error raised above and becomes the sub-label that
    // LibelleLigne joins to the operation's label.
    ligne.SousLibelle = MessageErr;
    // Outside classes 6 and 7 the codes and the Mutualise flag given by the caller are ignored,
    // and the line keeps its defaults.
    if (EstAnalytique(Compte)) {
        ligne.Analytique1 = CodeOuAucun(Ana1);
        ligne.Analytique2 = CodeOuAucun(Ana2);
        ligne.Analytique3 = CodeOuAucun(Ana3);
        ligne.Mutualise = Mutualise;
    }
    ligne.Tresorerie = EstTresorerie(Compte);
    ligne.TiersFacture = Compte.starts_with('4');
    ligne.Adherent = Adherent;
    ligne.NatureDon = NatureDon;
    ligne.FormeDon = FormeDon;
    if (ligne.Debit) {
        FTotalDebit = FTotalDebit + ligne.Montant;
        ++NbLigneDebit;
    } else {
        FTotalCredit = FTotalCredit + ligne.Montant;
        ++NbLigneCredit;
    }
    // Each line lands in exactly one of these counters, as the leading digits exclude one another:
    // 706 goes to NbProduit, 601 to NbCharge, 401 to NbTiers, 512 to NbTresorerie and 580 to
    // NbAutre.
    if (Compte.starts_with('7')) {
        ++NbProduit;
    } else if (Compte.starts_with('6')) {
        ++NbCharge;
    } else if (ligne.TiersFacture) {
        ++NbTiers;
    } else if (ligne.Tresorerie) {
        ++NbTresorerie;
    } else {
        ++NbAutre;
    }
    fLignes.push_back(std::move(ligne));
    return true;
}

bool TComptaLignes::AddDebit(const std::string& Compte, Money Montant, const std::string& Ana1,
                             const std::string& Ana2, const std::string& Ana3, const std::string& MessageErr)
{
    return Add(true, Compte, Montant, Ana1, Ana2, Ana3, false, 0, 0, 0, MessageErr, "");
}

bool TComptaLignes::AddCredit(const std::string& Compte, Money Montant, const std::string& Ana1,
                              const std::string& Ana2, const std::string& Ana3, const std::string& MessageErr)
{
    return Add(false, Compte, Montant, Ana1, Ana2, Ana3, false, 0, 0, 0, MessageErr, "");
}

bool TComptaLignes::AddDebitBanque(Money Montant, const std::string& MessageErr, std::string& CompteBanque)
{
    return AddBanque(true, Montant, MessageErr, CompteBanque);
}

bool TComptaLignes::AddCreditBanque(Money Montant, const std::string& MessageErr, std::string& CompteBanque)
{
    return AddBanque(false, Montant, MessageErr, CompteBanque);
}

bool TComptaLignes::AddBanque(bool Debit, Money Montant, const std::string& MessageErr,
                              std::string& CompteBanque)
{
    // The choice is written back to CompteBanque, so a caller who passes the same variable for the
    // next line does not make the person choose again. When the list is empty or the person
    // cancels, no line is added and the result is false.
    if (CompteBanque.empty()) {
        auto& contexte = fBase.ContexteComptable();
        // The prefixes are those of EstTresorerie, so that Add counts the chosen account as
        // treasury and Forme can use it as the key line.
        const auto comptes =
            data::CreateView(fBase.Connection(),
                             "SELECT numero, visible, intitule FROM " +
                                 data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel()) +
                                 " WHERE ((numero like '50%') or (numero like '51%')or(numero like "
                                 "'53%'))and(CompteTerminal=" +
                                 session::InlineValue(true) + ")and(visible=" + session::InlineValue(true) +
                                 ")and" + fBase.ContexteUtilisateur().GetWhereClause(true, true));
        std::string intitule;
        if (!ChoisiUnCompte(fBase, *comptes, intitule, CompteBanque)) {
            return false;
        }
    }
    return Add(Debit, CompteBanque, Montant, "", "", "", false, 0, 0, 0, MessageErr, "");
}

TFormeCompta TComptaLignes::Forme(bool ForceMultiLignes, TMultiLigneType mtype) const
{
    if (ForceMultiLignes) {
        return {std::nullopt, mtype};
    }
    // The key line is the treasury one, or the class 4 one when the entry has no treasury. Unless
    // there is exactly one, the default form is returned: a transfer between 512 and 530 has two
    // and stops there.
    const bool parTresorerie = NbTresorerie > 0;
    const auto cle = [&](const TLigneCompta& l) { return parTresorerie ? l.Tresorerie : l.TiersFacture; };
    const auto k = std::ranges::count_if(fLignes, cle);
    const auto l = static_cast<std::int64_t>(fLignes.size());
    if (k != 1) {
        return {};
    }
    const auto& ligneCle = *std::ranges::find_if(fLignes, cle);
    // With an expense, or a third party and a single debit, the side of the key line decides. 601
    // debited and 512 credited is a DEPENSE; a refund, with 512 debited and 601 credited, is a
    // RECETTE.
    if (l == 2 && (NbProduit == 1 || NbCharge == 1 || NbTiers == 1)) {
        if (NbCharge == 1 || (NbTiers == 1 && NbLigneDebit == 1)) {
            return {ligneCle.Debit ? TTypeOperation::C_OPERATION_RECETTE
                                   : TTypeOperation::C_OPERATION_DEPENSE};
        }
        // Reached when the branch above did not apply, for instance 512 debited and 706 credited:
        // no expense and no third party, one product, so a RECETTE.
        if (NbProduit == 1 || (NbTiers == 1 && NbLigneCredit == 1)) {
            return {TTypeOperation::C_OPERATION_RECETTE};
        }
        return {};
    }
    // One debit against several credits: 512 for 100 against 706 for 60 and 756 for 40 makes two
    // credits out of three lines, a MultiLigneRecette. If the key line is on class 4, such as 411
    // in place of 512, it is a MultiLigneFacture.
    if (NbLigneCredit == l - 1) {
        return {std::nullopt, ligneCle.TiersFacture ? TMultiLigneType::MultiLigneFacture
                                                    : TMultiLigneType::MultiLigneRecette};
    }
    // The mirror case: 601 for 60 and 606 for 40 debited against 512 for 100 credited makes two
    // debits out of three lines.
    if (NbLigneDebit == l - 1) {
        return {std::nullopt, TMultiLigneType::MultiLigneDepense};
    }
    return {};
}

void TComptaLignes::Verifie() const
{
    // ForceGenere lifts both tests, so the steps that follow may then meet an unbalanced entry,
    // one of zero, or one without lines.
    if (!ForceGenere) {
        if (FTotalDebit != FTotalCredit) {
            throw EComptaLignes("Erreur TotalDebit<>TotalCredit dans TComptaLignes.Genere (Debit= " +
                                TexteMontant(FTotalDebit) + " Credit= " + TexteMontant(FTotalCredit));
        }
        if (FTotalDebit.IsZero()) {
            throw EComptaLignes("Erreur TotalDebit et TotalCredit nul dans TComptaLignes.Genere");
        }
    }
}

void TComptaLignes::VerifieComptes() const
{
    // a line on an account outside the chart would be saved without its ledger lines
    std::vector<CompteSaisi> comptes;
    for (const auto& ligne : fLignes) {
        comptes.push_back({LibelleLigne(fLibelle, ligne.SousLibelle), ligne.Compte});
    }
    if (const auto refus = RefusComptesHorsPlan(fBase, comptes)) {
        throw EComptaLignes(*refus);
    }
}

std::string TComptaLignes::Genere(bool ForceMultiLignes, TMultiLigneType mtype)
{
    // Verifie stands outside the try: an unbalanced entry raises, whereas a failure in the steps
    // below is caught, sets FGenereError and comes back as the returned text. Callers have to test
    // FGenereError before taking the result for an entry number.
    Verifie();
    FGenereError = false;
    // An empty text tells the caller that nothing was posted and that nothing failed;
    // GenereExportEfface tests for it.
    if (fLignes.empty()) {
        return {};
    }
    try {
        VerifieComptes();
        const auto forme = Forme(ForceMultiLignes, mtype);
        const std::string annee = std::to_string(fBase.AnneeExercice());
        if (forme.Simple) {
            const TID numero = GenereSimple(*forme.Simple);
            // Entry 15 of 2024 gives "2024-Recette-15". DeComposeNumeroEcriture relies on the two
            // dashes and on the first letter of the middle word, so a change here must be made
            // there too.
            return annee +
                   (*forme.Simple == TTypeOperation::C_OPERATION_RECETTE ? "-Recette-" : "-Depense-") +
                   std::to_string(numero);
        }
        return annee + "-MultiLigne-" + std::to_string(GenereMultiligne(ForceMultiLignes, forme.Multiligne));
    } catch (const std::exception& e) {
        FGenereError = true;
        FGenereErrorMsg = e.what();
        return FGenereErrorMsg;
    }
}

std::vector<TID> TComptaLignes::GenereEnsemble(const std::vector<TComptaLignes*>& Ecritures,
                                               TMultiLigneType Type)
{
    std::vector<std::pair<TComptaLignes*, TMultiLigneType>> avecType;
    for (auto* ecriture : Ecritures) {
        avecType.emplace_back(ecriture, Type);
    }
    return GenereEnsemble(avecType, {});
}

std::vector<TID>
TComptaLignes::GenereEnsemble(const std::vector<std::pair<TComptaLignes*, TMultiLigneType>>& Ecritures,
                              const std::function<void()>& DansLaTransaction)
{
    // The whole set is checked before anything is numbered or written, so one bad entry stops it
    // without a piece number having been asked for.
    for (const auto& [ecriture, type] : Ecritures) {
        ecriture->Verifie();
        ecriture->VerifieComptes();
    }
    // the piece numbers are the server's: asked before the entries are written
    for (const auto& [ecriture, type] : Ecritures) {
        ecriture->NumerotePiece();
    }
    std::vector<TID> numeros;
    if (Ecritures.empty()) {
        return numeros;
    }
    {
        // The transaction is opened on the connection of the first entry, so all the entries must
        // belong to that same base for the set to be kept or dropped as a whole.
        data::ConnectionTransaction transaction(Ecritures.front().first->fBase.Connection());
        for (const auto& [ecriture, type] : Ecritures) {
            numeros.push_back(ecriture->EcritMultiligne(true, type));
        }
        // Runs once the entries are written and before the commit. If it raises, Commit is not
        // reached and the entries are not kept, so work that must stand or fall with them belongs
        // here.
        if (DansLaTransaction) {
            DansLaTransaction();
        }
        transaction.Commit();
    }
    // Done after the commit, so the numbers recorded are those of stored entries. DemandeLignes
    // absorbs the abort of one entry, and the loop goes on to the next.
    for (std::size_t i = 0; i < Ecritures.size(); ++i) {
        Ecritures[i].first->FLastNumero = numeros[i];
        Ecritures[i].first->DemandeLignes(numeros[i]);
    }
    return numeros;
}

TID TComptaLignes::GenereSimple(TTypeOperation Type)
{
    TGereSaisie saisie(fBase, Type);
    // Forme answers with a simple entry only for two lines, so both indexes exist. Without
    // ForceGenere the balance makes one line a debit and the other a credit of the same amount,
    // which is why seconde.Montant can stand for both.
    const auto& premiere = fLignes[0];
    const auto& seconde = fLignes[1];
    const auto& debit = premiere.Debit ? premiere : seconde;
    const auto& credit = premiere.Debit ? seconde : premiere;
    const TLigneCompta aucune;
    // The first line on class 6 or 7 supplies the codes, the Adherent and the gift fields. When
    // neither line is, as with 401 and 512, the blank aucune gives defaults; it is a named local
    // so that the reference stays valid.
    const auto& analytique = EstAnalytique(premiere.Compte)  ? premiere
                             : EstAnalytique(seconde.Compte) ? seconde
                                                             : aucune;
    const bool recette = Type == TTypeOperation::C_OPERATION_RECETTE;
    // The sides of the two accounts passed depend on the type: for a recette the credited one
    // comes first, such as 706 then 512; for a depense the debited one, such as 601 then 512.
    const TID numero = saisie.AjouteSaisie(
        fDateOperation, seconde.Montant, fLibelle, recette ? credit.Compte : debit.Compte,
        recette ? debit.Compte : credit.Compte, FNumeroPiece, analytique.Analytique1, analytique.Analytique2,
        analytique.Analytique3, analytique.Adherent, analytique.NatureDon, analytique.FormeDon,
        fBase.SecteurCourant(), fProprietaire, Libre, analytique.CompteInterne, analytique.Mutualise);
    // Zero or less means that no entry was saved. Raising lets Genere report a failure instead of
    // returning a number such as "2024-Recette-0".
    if (numero <= 0) {
        throw EComptaLignes("La saisie de " + fLibelle + " n'a pas été enregistrée");
    }
    // The value date is not among the arguments of AjouteSaisie, so it is written in a second
    // edit, through the engine's own table.
    if (!DateValeur.IsNoDate()) {
        auto& table = saisie.TableSaisie();
        data::EditGuard edition(table);
        table.SetFieldValue("DateValeur", Value(DateValeur));
        edition.Post();
    }
    return numero;
}

void TComptaLignes::NumerotePiece()
{
    const auto date = foundation::DateOf(fDateOperation);
    // A number already held is kept, whether given at construction or obtained by an earlier call,
    // so posting the same object again does not ask for a new one.
    if (FNumeroPiece.empty()) {
        FNumeroPiece = fBase.Numerotation().NumeroPieceNormalise(
            foundation::TTypePiece::tpAchat, date,
            fBase.Numerotation().NumeroPieceCreer(foundation::TTypePiece::tpAchat, date));
    }
}

TID TComptaLignes::GenereMultiligne(bool ForceMultiLignes, TMultiLigneType Type)
{
    // The number goes into the header and into each row, and EcritMultiligne does not ask for it,
    // so this call has to come first. FLastNumero changes only if the writing succeeded.
    NumerotePiece();
    const TID numero = EcritMultiligne(ForceMultiLignes, Type);
    FLastNumero = numero;
    DemandeLignes(numero);
    return numero;
}

TID TComptaLignes::EcritMultiligne(bool ForceMultiLignes, TMultiLigneType Type)
{
    const auto date = foundation::DateOf(fDateOperation);
    TID numero = 0;
    {
        // the header and every row land together, or none of them
        data::ConnectionTransaction transaction(fBase.Connection());
        auto entetes = data::CreateTable(fBase.Connection(), "multiligne", "ID=0");
        auto& entete = *entetes;
        TGereMultiligne::AjouteEnregistrementTableMultiLigne(fBase, entete, 0);
        entete.SetFieldValue("Libelle", Value(fLibelle));
        entete.SetFieldValue("Libre", Value(Libre));
        entete.SetFieldValue("TotalDebit", Value(FTotalDebit));
        entete.SetFieldValue("TotalCredit", Value(FTotalCredit));
        entete.SetFieldValue("NbLigneCredit", Value(NbLigneCredit));
        entete.SetFieldValue("NbLigneDebit", Value(NbLigneDebit));
        // The header gets the day alone, while the rows further down get fDateOperation as it was
        // given.
        entete.SetFieldValue("DateOperation", Value(date));
        entete.SetFieldValue("TypeMultiligne", Value(static_cast<int>(Type)));
        if (!DatePaiement.IsNoDate()) {
            entete.SetFieldValue("DatePaiement", Value(foundation::DateOf(DatePaiement)));
        }
        // Zero stands for no invoice, and the field is then left as it is.
        if (Numerofacture != 0) {
            entete.SetFieldValue("NumeroFacture", Value(Numerofacture));
        }
        entete.SetFieldValue("NumeroPiece", Value(FNumeroPiece));
        if (fProprietaire != foundation::TSaisieProprietaire::spDefault) {
            entete.SetFieldValue("Proprietaire", Value(static_cast<int>(fProprietaire)));
        }
        if (!DateValeur.IsNoDate()) {
            entete.SetFieldValue("DateValeur", Value(DateValeur));
        }
        // The header is posted before the rows because each row carries its number, and the engine
        // has to be switched to that number before the first row is added.
        numero = TGereMultiligne::PosteNouvelEntete(fBase, entete);
        TGereSaisie saisie(fBase, TTypeOperation::C_OPERATION_NULL);
        saisie.FForceValide = ForceMultiLignes;
        saisie.BasculeModeMultiligne(Type, numero);
        for (const auto& l : fLignes) {
            TLigneMultiligne ligne;
            // Amounts are stored without sign, so the operation type alone carries the side of the
            // row.
            ligne.TypeOp = l.Debit ? TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT
                                   : TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
            ligne.Libelle = LibelleLigne(fLibelle, l.SousLibelle);
            ligne.FormeDon = l.FormeDon;
            ligne.NatureDon = l.NatureDon;
            ligne.CompteInterne = l.CompteInterne;
            ligne.Mutualise = l.Mutualise;
            ligne.DateMutualisation = DateMutualisation;
            ligne.Libre = Libre;
            ligne.Proprietaire = fProprietaire;
            ligne.NumeroMultiligne = numero;
            ligne.Adherent = l.Adherent;
            ligne.CodeAna1 = l.Analytique1;
            ligne.CodeAna2 = l.Analytique2;
            ligne.CodeAna3 = l.Analytique3;
            ligne.NumeroPiece = FNumeroPiece;
            ligne.Compte = l.Compte;
            ligne.Montant = l.Montant;
            ligne.DateOp = fDateOperation;
            // A refused row raises before the commit, so the header posted above is not left alone
            // or with part of its rows.
            if (saisie.AjouteSaisieMultiligne(ligne) <= 0) {
                throw EComptaLignes("La ligne " + ligne.Libelle +
                                    " de la multi-ligne n'a pas été enregistrée");
            }
        }
        transaction.Commit();
    }
    return numero;
}

void TComptaLignes::DemandeLignes(TID numero)
{
    // the rows are saved without their ledger lines: the whole entry asks for them once stored;
    // the entry stays posted when they fail, that failure told and kept in the trail
    try {
        GenereOuSignale(fBase, "la multiligne " + std::to_string(numero),
                        [&] { fBase.Services().GenereMultiligne(numero, false); });
    } catch (const foundation::EAbort&) {
        // already told and kept in the trail
    }
}

void TComptaLignes::SaveToFile(const std::string& NomFichier) const
{
    // The memory table is there for its CSV writer: nothing is posted to the base and the lines
    // are not changed. In the file a row's side is in Debit, since Montant carries no sign.
    data::TQDMemoryTable table;
    for (const auto& [nom, type, taille] :
         std::initializer_list<std::tuple<const char*, data::TFieldType, int>>{
             {"ExtensionLibelle", data::TFieldType::ftString, 255},
             {"Debit", data::TFieldType::ftBoolean, 0},
             {"Compte", data::TFieldType::ftString, 25},
             {"CompteInterne", data::TFieldType::ftString, 25},
             {"Analytique1", data::TFieldType::ftString, 25},
             {"Analytique2", data::TFieldType::ftString, 25},
             {"Analytique3", data::TFieldType::ftString, 25},
             {"Mutualise", data::TFieldType::ftBoolean, 0},
             {"Montant", data::TFieldType::ftCurrency, 0},
             {"Tresorerie", data::TFieldType::ftBoolean, 0},
             {"TiersFacture", data::TFieldType::ftBoolean, 0},
             {"SousLibelle", data::TFieldType::ftString, 300},
             {"NumeroPiece", data::TFieldType::ftString, 50},
             {"Adherent", data::TFieldType::ftInteger, 0},
             {"NatureDon", data::TFieldType::ftInteger, 0},
             {"FormeDon", data::TFieldType::ftInteger, 0}}) {
        table.AddFieldDef(nom, type, taille);
    }
    table.Open();
    for (const auto& l : fLignes) {
        table.Append();
        table.SetFieldValue("Debit", Value(l.Debit));
        table.SetFieldValue("Compte", Value(l.Compte));
        table.SetFieldValue("CompteInterne", Value(l.CompteInterne));
        table.SetFieldValue("Analytique1", Value(l.Analytique1));
        table.SetFieldValue("Analytique2", Value(l.Analytique2));
        table.SetFieldValue("Analytique3", Value(l.Analytique3));
        table.SetFieldValue("Mutualise", Value(l.Mutualise));
        table.SetFieldValue("Montant", Value(l.Montant));
        table.SetFieldValue("Tresorerie", Value(l.Tresorerie));
        table.SetFieldValue("TiersFacture", Value(l.TiersFacture));
        table.SetFieldValue("SousLibelle", Value(l.SousLibelle));
        table.SetFieldValue("Adherent", Value(l.Adherent));
        table.SetFieldValue("NatureDon", Value(l.NatureDon));
        table.SetFieldValue("FormeDon", Value(l.FormeDon));
        table.Post();
    }
    table.SaveToCSV(NomFichier, nullptr);
}

void TComptaLignes::GenereExportEfface(const std::string& NomFichier)
{
    // SaveToBinFile takes its data from the base by entry number, so the entry is really posted,
    // copied to the file, then erased. The multi-line form is forced because a simple entry cannot
    // take this path.
    const std::string numeroLigne = Genere(true, TMultiLigneType::MultiLigneClassique);
    // Genere returns a failure as text; without this test the message would be parsed below as an
    // entry number.
    if (FGenereError) {
        throw EComptaLignes(FGenereErrorMsg);
    }
    if (numeroLigne.empty()) {
        Signale("Erreur GenereExportEfface n'est possible que sur les multi-lignes");
        return;
    }
    // an export that fails leaves nothing in the base either
    foundation::ScopeGuard efface([&] { EffaceLigne(fBase, numeroLigne, fProprietaire); });
    int exercice = 0;
    TTypeOperation type = TTypeOperation::C_OPERATION_NULL;
    TID numero = 0;
    DeComposeNumeroEcriture(numeroLigne, exercice, type, numero);
    if (type != TTypeOperation::C_OPERATION_NULL) {
        Signale("Erreur GenereExportEfface n'est possible que sur les multi-lignes");
    } else {
        foundation::TArDeLaBinFile fichier;
        SaveToBinFile(fBase, {numero}, fichier);
        fichier.SaveToFile(NomFichier);
    }
    // Dismissed before the normal erasure, or the guard would erase a second time on the way out.
    // From here on a refusal raises, because the exported entry would otherwise stay in the base
    // unnoticed.
    efface.Dismiss();
    if (!EffaceLigne(fBase, numeroLigne, fProprietaire)) {
        throw EComptaLignes("La saisie " + numeroLigne + " exportée n'a pas été effacée");
    }
}

void TComptaLignes::DeComposeNumeroEcriture(const std::string& NumeroEcriture, int& Exercice,
                                            TTypeOperation& TypeOperation, TID& NumLigne)
{
    // The text is cut at its first two dashes: "2024-MultiLigne-7" gives the year 2024, the kind
    // "MultiLigne" and the number 7. With fewer than two dashes it is refused.
    const auto premier = NumeroEcriture.find('-');
    const auto second =
        premier == std::string::npos ? std::string::npos : NumeroEcriture.find('-', premier + 1);
    if (second == std::string::npos) {
        throw EComptaLignes("'" + NumeroEcriture + "' n'est pas un numéro d'écriture valide");
    }
    try {
        std::size_t fin = 0;
        Exercice = std::stoi(NumeroEcriture.substr(0, premier), &fin);
        const std::string numero = NumeroEcriture.substr(second + 1);
        NumLigne = std::stoll(numero, &fin);
        // stoll stops at the first character that is not part of the number, so without this
        // comparison "15x" would be read as 15.
        if (fin != numero.size() || premier == 0) {
            throw std::invalid_argument(numero);
        }
    } catch (const std::logic_error&) {
        // std::stoi and std::stoll throw invalid_argument or out_of_range, both derived from
        // logic_error, so a text that is no number and a number too large end in the same message.
        throw EComptaLignes("'" + NumeroEcriture + "' n'est pas un numéro d'écriture valide");
    }
    const std::string genre = foundation::Majuscule(NumeroEcriture.substr(premier + 1, second - premier - 1));
    // Only the first letter counts, once in upper case, so "Recette", "recette" and "R" are the
    // same kind. C_OPERATION_NULL is the answer for a multi-line entry, and the callers test for
    // it to tell it from a simple one.
    switch (genre.empty() ? '\0' : genre.front()) {
    case 'R':
        TypeOperation = TTypeOperation::C_OPERATION_RECETTE;
        break;
    case 'D':
        TypeOperation = TTypeOperation::C_OPERATION_DEPENSE;
        break;
    case 'O':
        TypeOperation = TTypeOperation::C_OPERATION_OD;
        break;
    case 'M':
        TypeOperation = TTypeOperation::C_OPERATION_NULL;
        break;
    default:
        Signale("Erreur dans DeComposeNumeroEcriture " + genre);
    }
}

bool TComptaLignes::IsEffacable(session::IBaseComptable& Base, const std::string& NumeroLigne)
{
    if (NumeroLigne.empty()) {
        return false;
    }
    int exercice = 0;
    TTypeOperation type = TTypeOperation::C_OPERATION_NULL;
    TID numero = 0;
    DeComposeNumeroEcriture(NumeroLigne, exercice, type, numero);
    // Only the year is compared and the entry itself is not read, so true does not promise that
    // EffaceLigne will accept: it checks the owner as well. A malformed number raises instead of
    // giving false.
    return exercice == Base.AnneeExercice();
}

bool TComptaLignes::EffaceLigne(session::IBaseComptable& Base, const std::string& NumeroLigne,
                                foundation::TSaisieProprietaire Proprietaire)
{
    int exercice = 0;
    TTypeOperation type = TTypeOperation::C_OPERATION_NULL;
    TID numero = 0;
    DeComposeNumeroEcriture(NumeroLigne, exercice, type, numero);
    // fiscal years are numbered by the year they end in
    if (exercice != Base.AnneeExercice()) {
        // A refusal is shown to the person and gives false; a malformed number, or a simple entry
        // that is not found, raises.
        Signale("Impossible d'effacer la ligne " + NumeroLigne + " : Elle ne fait pas partie de l'exercice");
        return false;
    }
    const int proprietaire = static_cast<int>(Proprietaire);
    if (type != TTypeOperation::C_OPERATION_NULL) {
        // the number of a simple entry is the ID the engine answered
        const auto lignes =
            Base.RestClient().RetrieveList(data::TSQLSaisie::StaticClass(), "ID=?", {Value(numero)});
        if (lignes.size() != 1) {
            throw EComptaLignes("Erreur dans TComptaLignes.EffaceLigne Saisie ambigue");
        }
        const auto& saisie = dynamic_cast<const data::TSQLSaisie&>(*lignes.front());
        // A missing owner reads as 0, as ifnull does for the rows of a multi-line entry below, so
        // both kinds are compared in the same way.
        if (saisie.Proprietaire.value_or(0) != proprietaire) {
            Signale("Impossible d'effacer la ligne de saisie " + std::to_string(numero) +
                    " : Elle n'a pas été créée avec cet utilitaire");
            return false;
        }
        TGereSaisie::EffaceSaisie(Base, saisie.ID);
        return true;
    }
    // One row with another owner is enough to refuse the whole: if an entry of five rows created
    // by this class has received a sixth from a user, the count is 1 and nothing is erased.
    Value autres;
    Base.Connection().TryValueFromSQL(
        "SELECT count(*) FROM saisie WHERE ventilation=:v and ifnull(Proprietaire,0)<>:p",
        {Value(numero), Value(proprietaire)}, autres);
    if (autres.ToInt64Or(0) > 0) {
        Signale(foundation::Format(
            "Impossible d'effacer la multi-ligne %d, elle contient des saisies utilisateurs.",
            {Value(numero)}));
        return false;
    }
    if (!TGereMultiligne::IsCloturer(Base, numero)) {
        TGereMultiligne::EffaceMultiligne(Base, numero);
    }
    return true;
}

} // namespace ardela::accounting
