/*
 * Turns a supplier invoice typed with its spread into debit and credit lines, then into entries.
 * CalculeDepense checks the inputs, converts the rows through ConvertitPostes and adds the VAT,
 * supplier and payment lines; EnregistreDepense accepts its result only when it carries no error,
 * and posts it. EnregistrePostes and ChargePostes save and reload the spread through the same
 * keys, independently of the posting.
 */
#include "accounting/saisie/depense_tiers.h"

#include "accounting/saisie/compta_lignes.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/format.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/trim.h"

namespace ardela::accounting {

namespace {

using foundation::Money;

std::string Euros(Money montant)
{
    return foundation::FormatCurr("# ### ##0.00 €", montant, foundation::FrenchFormatSettings());
}

// Keys count from 1: the first account is stored as "Poste_Compte_1". Saving and loading both
// build them here, so changing the pattern makes spreads already saved unreadable.
std::string Cle(const char* nom, std::size_t ligne)
{
    return std::string("Poste_") + nom + "_" + std::to_string(ligne);
}

} // namespace

// "606=Achats" gives "606". Without "=", find returns npos and substr keeps the whole text, so a
// bare code passes unchanged.
std::string CodeDe(const std::string& Item)
{
    return foundation::Trim(Item.substr(0, Item.find('=')));
}

// Both CalculeDepense and EnregistreDepense rely on this test to refuse an operation, so a message
// field added to the struct must be added here too.
bool TErreursDepense::Aucune() const
{
    return DateOperation.empty() && Libelle.empty() && Tiers.empty() && TVA.empty() && Banque.empty() &&
           Postes.empty();
}

// Stops at the first bad row: the lines, the total and the cells already rewritten for the rows
// before it remain as they are.
TConversionPostes ConvertitPostes(std::vector<TCellulesPoste>& Postes)
{
    TConversionPostes conversion;
    for (std::size_t i = 0; i < Postes.size(); ++i) {
        auto& poste = Postes[i];
        // A row without an amount is ignored even if its account is filled in.
        if (foundation::Trim(poste.Montant).empty()) {
            continue;
        }
        // Counts ignored rows as well, so the number matches the row's position in the list.
        const std::string ligne = std::to_string(i + 1);
        if (CodeDe(poste.Compte).empty()) {
            conversion.Erreur = "Erreur sur le compte dans les postes ligne " + ligne;
            return conversion;
        }
        // an invoice is in cents: what is typed beyond them is not kept
        const Money montant =
            foundation::StrToMontantDef(poste.Montant, Money()).Rounded(foundation::Rounding::HalfEvenToCent);
        // Only a negative amount is refused; zero passes and produces a line.
        if (montant < Money()) {
            conversion.Erreur = "Erreur sur montant dans les postes ligne " + ligne;
            return conversion;
        }
        conversion.Lignes.push_back({true, CodeDe(poste.Compte), CodeDe(poste.Ana1), CodeDe(poste.Ana2),
                                     CodeDe(poste.Ana3), montant});
        // Sums the rounded amounts so that the total equals its lines: 10.004 typed twice gives
        // 20.00, not 20.01.
        conversion.Total = conversion.Total + montant;
        poste.Montant = foundation::FormatCurr("0.00", montant, foundation::FrenchFormatSettings());
    }
    // Reached with no line only when every amount was blank, since a bad row has already returned.
    if (conversion.Lignes.empty()) {
        conversion.Erreur = "Aucun montant valide";
    }
    return conversion;
}

void EnregistrePostes(foundation::TBloqueFile& Fichier, const std::string& Section,
                      const std::vector<TCellulesPoste>& Postes)
{
    // Clears the section first, so that a spread cut from five rows to three leaves no keys of
    // rows 4 and 5 behind.
    Fichier.EraseSection(Section);
    Fichier.WriteInteger(Section, "Poste_Nb", static_cast<int>(Postes.size()));
    for (std::size_t i = 0; i < Postes.size(); ++i) {
        const auto& poste = Postes[i];
        // Only the code is kept; a reloaded row has no label after it. The amount is stored as the
        // text in its cell.
        Fichier.WriteString(Section, Cle("Compte", i + 1), CodeDe(poste.Compte));
        Fichier.WriteString(Section, Cle("Montant", i + 1), poste.Montant);
        Fichier.WriteString(Section, Cle("Ana1", i + 1), CodeDe(poste.Ana1));
        Fichier.WriteString(Section, Cle("Ana2", i + 1), CodeDe(poste.Ana2));
        Fichier.WriteString(Section, Cle("Ana3", i + 1), CodeDe(poste.Ana3));
    }
}

std::vector<TCellulesPoste> ChargePostes(const foundation::TBloqueFile& Fichier, const std::string& Section)
{
    // The default of 2 supplies the two empty rows of a supplier without a saved spread. A
    // negative count gives no rows.
    const int nombre = Fichier.ReadInteger(Section, "Poste_Nb", 2);
    std::vector<TCellulesPoste> postes;
    for (int i = 1; i <= std::max(nombre, 0); ++i) {
        const auto lit = [&](const char* nom) {
            return foundation::Trim(Fichier.ReadString(Section, Cle(nom, static_cast<std::size_t>(i)), ""));
        };
        // The values follow the field order of TCellulesPoste.
        postes.push_back({lit("Compte"), lit("Montant"), lit("Ana1"), lit("Ana2"), lit("Ana3")});
    }
    return postes;
}

// Collects every missing input before returning, so that each control can show its own message at
// once. The cells of Postes are reformatted even when the operation is refused.
TOperationDepense CalculeDepense(const TSaisieDepenseTiers& Saisie, std::vector<TCellulesPoste>& Postes)
{
    TOperationDepense operation;
    auto& erreurs = operation.Erreurs;
    if (!Saisie.DateOperation) {
        erreurs.DateOperation = "Date d'opération obligatoire";
    }
    if (foundation::Trim(Saisie.Libelle).empty()) {
        erreurs.Libelle = "Libelle obligatoire";
    }
    if (Saisie.Tiers.empty()) {
        erreurs.Tiers = "Tiers obligatoire";
    }
    if (Saisie.ExisteTVA && Saisie.CompteTVA.empty()) {
        erreurs.TVA = "TVA obligatoire";
    }
    if (Saisie.EstPaye && Saisie.CompteBanque.empty()) {
        erreurs.Banque = "Mode de paiement obligatoire";
    }
    auto conversion = ConvertitPostes(Postes);
    erreurs.Postes = conversion.Erreur;
    operation.TotalHT = conversion.Total;
    // TotalHT is already set here, so a refused operation still carries the total of the amounts
    // read.
    if (!erreurs.Aucune()) {
        return operation;
    }
    operation.Principale = std::move(conversion.Lignes);
    // With 100.00 before tax at 20 %, the VAT is 20.00 and is debited next to the expenses; the
    // supplier is then credited 120.00. Taking the total from the rounded VAT keeps both sides
    // equal.
    if (Saisie.ExisteTVA) {
        operation.TVA = Saisie.TVAManuel ? Saisie.MontantTVA.Rounded(foundation::Rounding::HalfEvenToCent)
                                         : operation.TotalHT.Multiply(Saisie.TauxTVA / 100.0,
                                                                      foundation::Rounding::HalfEvenToCent);
        operation.Principale.push_back({true, Saisie.CompteTVA, {}, {}, {}, operation.TVA});
    }
    operation.TotalTTC = operation.TotalHT + operation.TVA;
    operation.Principale.push_back({false, Saisie.Tiers, {}, {}, {}, operation.TotalTTC});
    if (Saisie.EstPaye) {
        // Compares calendar days without the time, and a missing payment date counts as the same
        // day. The payment then joins the invoice's lines: the supplier's 120.00 credit is met by
        // an equal debit, and the bank is credited 120.00.
        const bool memeJour = !Saisie.DatePaiement || foundation::DateOf(*Saisie.DatePaiement) ==
                                                          foundation::DateOf(*Saisie.DateOperation);
        auto& paiement = memeJour ? operation.Principale : operation.Paiement;
        paiement.push_back({true, Saisie.Tiers, {}, {}, {}, operation.TotalTTC});
        paiement.push_back({false, Saisie.CompteBanque, {}, {}, {}, operation.TotalTTC});
    }
    return operation;
}

std::string ListeLignes(const std::vector<TLignePoste>& Lignes, bool Debit)
{
    std::string texte;
    Money total;
    for (const auto& ligne : Lignes) {
        if (ligne.Debit == Debit) {
            texte += ligne.Compte + " : " + Euros(ligne.Montant) + "\n";
            total = total + ligne.Montant;
        }
    }
    return texte + (Debit ? "TOTAL DEBIT  : " : "TOTAL CREDIT : ") + Euros(total);
}

std::vector<std::int64_t> EnregistreDepense(session::IBaseComptable& Base, const TSaisieDepenseTiers& Saisie,
                                            const TOperationDepense& Operation,
                                            const std::string& NumeroPiece)
{
    // The date is tested as well because a default TOperationDepense has no errors, and the date
    // is dereferenced below.
    if (!Operation.Erreurs.Aucune() || !Saisie.DateOperation) {
        throw EComptaLignes("La dépense n'est pas complète");
    }
    const auto ecriture = [&](const std::vector<TLignePoste>& lignes, foundation::TDateTime date) {
        auto compta = std::make_unique<TComptaLignes>(
            Saisie.Libelle, foundation::TSaisieProprietaire::spDefault, date, Base, NumeroPiece);
        // When paid, both entries receive the payment date, falling back on the operation date.
        if (Saisie.EstPaye) {
            compta->DatePaiement = Saisie.DatePaiement.value_or(*Saisie.DateOperation);
        }
        for (const auto& ligne : lignes) {
            if (ligne.Debit) {
                compta->AddDebit(ligne.Compte, ligne.Montant, ligne.Ana1, ligne.Ana2, ligne.Ana3, {});
            } else {
                compta->AddCredit(ligne.Compte, ligne.Montant, ligne.Ana1, ligne.Ana2, ligne.Ana3, {});
            }
        }
        return compta;
    };
    // Owns the entries while liste lends plain pointers to them; it must live until GenereEnsemble
    // returns.
    std::vector<std::unique_ptr<TComptaLignes>> ecritures;
    ecritures.push_back(ecriture(Operation.Principale, *Saisie.DateOperation));
    // Paiement is filled only for a payment on another day, and then makes a second entry at that
    // date with the same piece number.
    if (!Operation.Paiement.empty()) {
        ecritures.push_back(
            ecriture(Operation.Paiement, Saisie.DatePaiement.value_or(*Saisie.DateOperation)));
    }
    std::vector<TComptaLignes*> liste;
    for (auto& e : ecritures) {
        liste.push_back(e.get());
    }
    const auto numeros =
        TComptaLignes::GenereEnsemble(liste, foundation::TMultiLigneType::MultiLigneClassique);
    return {numeros.begin(), numeros.end()};
}

} // namespace ardela::accounting
