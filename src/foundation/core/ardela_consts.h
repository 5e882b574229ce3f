/*
 * Gives the shared enumerations their fixed ordinals, the sets built on them, and constant tables
 * of texts, names and account-number lengths. A LastMember overload and a static_assert stand
 * beside each enumeration and must move with it when a member is appended. Most tables are listed
 * in the order of an enumeration, so a change to one means a change to the other. Nothing here
 * holds state that can change.
 */
#pragma once

// Enumerations, sets and constant tables shared by the accounting, member and support code.
// Ordinals are stored in bases and sets as bit masks (member n is bit n): never reorder or insert
// members; the static_asserts below hold the member counts.

#include "foundation/core/enum_set.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ardela::foundation {

using TNumeroCompte = std::string;
using TNominativeString = std::string;
using TTelString = std::string;
using TAdresseString = std::string;
using TVilleString = std::string;
using TEmailString = std::string;

enum class TPlanAnalytiques : std::uint8_t {
    PLAN_ANALYTIQUE_LIEU,
    PLAN_ANALYTIQUE_ANIM,
    PLAN_ANALYTIQUE_LUCR
};
// The parameter has no name because its type alone selects the overload. A member appended to the
// enumeration must be returned here and counted in the assert below.
constexpr TPlanAnalytiques LastMember(TPlanAnalytiques)
{
    return TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR;
}
static_assert(EnumSize<TPlanAnalytiques> == 3);

// Used as a set too: wcExercice and wcSecteur are bits 0 and 2, which make the mask 1 + 4 = 5.
enum class TContexteWhereClause : std::uint8_t {
    wcExercice,
    wcExerciceNMoins1,
    wcSecteur,
    wcSecteurDefaut,
    wcSecteurAll,
    wcUtilisateur
};
constexpr TContexteWhereClause LastMember(TContexteWhereClause)
{
    return TContexteWhereClause::wcUtilisateur;
}
static_assert(EnumSize<TContexteWhereClause> == 6);

enum class TSaisieProprietaire : std::uint8_t {
    spDefault,
    spGroupe,
    spFacture,
    spAnterieurNPointe,
    spAnterieurLettreNSolde,
    spAnterieurLettreNSoldeNPointe,
    spEmpruntContracte,
    spEmpruntRembourse,
    spComposanteAchat,
    spComposanteAmort,
    spMutualisation,
    spCloture,
    spANouveau,
    // Ordinal 13, apart from the other spAnterieur members at 3 to 5, so a range test over those
    // does not include it.
    spAnterieurNPointeEqui
};
constexpr TSaisieProprietaire LastMember(TSaisieProprietaire)
{
    return TSaisieProprietaire::spAnterieurNPointeEqui;
}
static_assert(EnumSize<TSaisieProprietaire> == 14);

enum class TTypeOperation : std::uint8_t {
    C_OPERATION_NULL,
    C_OPERATION_RECETTE,
    C_OPERATION_DEPENSE,
    C_OPERATION_OD,
    C_OPERATION_VIREMENT,
    C_OPERATION_ANOUVEAU,
    C_OPERATION_MULTILIGNE_DEBIT,
    // Ordinal 7, so a set of these operations fills eight bits exactly; one more member would need
    // bit 8, value 256.
    C_OPERATION_MULTILIGNE_CREDIT
};
constexpr TTypeOperation LastMember(TTypeOperation)
{
    return TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
}
static_assert(EnumSize<TTypeOperation> == 8);

enum class TMultiLigneType : std::uint8_t {
    MultiLigneClassique,
    MultiLigneRecette,
    MultiLigneDepense,
    MultiLigneDupliquer,
    // This is ordinal 4, not 0: a zero-initialised TMultiLigneType is MultiLigneClassique, so "no
    // multi-line" has to be set explicitly.
    PasMultiLigne,
    MultiLigneBordereau,
    MultiLigneFacture,
    MultiLigneANouveau,
    // Bit 8 in a set, value 256, so a mask of these types does not fit in one byte.
    MultiLigneDevis
};
constexpr TMultiLigneType LastMember(TMultiLigneType)
{
    return TMultiLigneType::MultiLigneDevis;
}
static_assert(EnumSize<TMultiLigneType> == 9);

enum class TTypePiece : std::uint8_t { tpInconnu, tpFacture, tpAchat, tpDDR, tpImmobilisation, tpDevis };
constexpr TTypePiece LastMember(TTypePiece)
{
    return TTypePiece::tpDevis;
}
static_assert(EnumSize<TTypePiece> == 6);

enum class TEtatDefaut : std::uint8_t {
    C_DEFAUT_ZERO,
    C_DEFAUT_ETAT_FACTURE,
    C_DEFAUT_ETAT_MULTILIGNE,
    C_DEFAUT_ETAT_ENVELOPPE_P,
    C_DEFAUT_ETAT_ETIQUETTE_P,
    C_DEFAUT_ETAT_ENVELOPPE_F,
    C_DEFAUT_ETAT_ETIQUETTE_F,
    C_DEFAUT_ETAT_MAILING,
    C_DEFAUT_ETAT_MUTUALISATION_BILAN,
    C_DEFAUT_ETAT_MUTUALISATION_FACTURE,
    C_DEFAUT_ETAT_RAPPROCHEMENT,
    C_DEFAUT_ETAT_EMPRUNT,
    C_DEFAUT_ETAT_DEVIS,
    C_DEFAUT_ETAT_BORDEREAU,
    C_DEFAUT_ETAT_PLANOFFICIEL,
    // The G pair has ordinals 15 and 16, while the P and F pairs run from 3 to 6. One pair cannot
    // be reached from another by a fixed step, so name the members.
    C_DEFAUT_ETAT_ENVELOPPE_G,
    C_DEFAUT_ETAT_ETIQUETTE_G,
    C_DEFAUT_ETAT_CERFA,
    C_DEFAUT_ETAT_MAILING_Etiquette
};
constexpr TEtatDefaut LastMember(TEtatDefaut)
{
    return TEtatDefaut::C_DEFAUT_ETAT_MAILING_Etiquette;
}
static_assert(EnumSize<TEtatDefaut> == 19);

enum class TStatusSaisie : std::uint8_t {
    statusBrouillard,
    // The deleted state has ordinal 1, between draft and approved, so comparing ordinals does not
    // tell how far an entry has come.
    statusSupprimee,
    statusApprouvee,
    statusCloturee
};
constexpr TStatusSaisie LastMember(TStatusSaisie)
{
    return TStatusSaisie::statusCloturee;
}
static_assert(EnumSize<TStatusSaisie> == 4);

// The valid state is 0, so a zero-initialised value means valid, and a cast to bool gives true for
// etatInvalide.
enum class TEtatSaisie : std::uint8_t { etatValide, etatInvalide };
constexpr TEtatSaisie LastMember(TEtatSaisie)
{
    return TEtatSaisie::etatInvalide;
}
static_assert(EnumSize<TEtatSaisie> == 2);

enum class TCompteDefaut : std::uint8_t {
    compteFournisseur,
    compteClient,
    compteVirementInterne,
    compteRemunerationdu,
    // The absence of a default account is the last member, not 0; a zero-initialised value is
    // compteFournisseur.
    compteSansDefaut
};
constexpr TCompteDefaut LastMember(TCompteDefaut)
{
    return TCompteDefaut::compteSansDefaut;
}
static_assert(EnumSize<TCompteDefaut> == 5);

enum class TNatureDon : std::uint8_t { ndVide, ndLiquide, ndCheque, ndVirement, ndTitre, ndAutre };
constexpr TNatureDon LastMember(TNatureDon)
{
    return TNatureDon::ndAutre;
}
static_assert(EnumSize<TNatureDon> == 6);
// Stored donation forms and natures out of the list are read as they are, so that the repair
// of an entry can see and replace them.
constexpr bool OrdinalHorsListeLu(TNatureDon)
{
    // A TNatureDon may thus hold an ordinal of 6 or more, which the fixed uint8_t base type
    // allows. Check the range before using one as a table index, and give a switch a default case.
    return true;
}

enum class TFormeDon : std::uint8_t { fdVide, fdActeAuth, fdActeSeing, fdDeclDon, fdFormeDonAutre };
constexpr TFormeDon LastMember(TFormeDon)
{
    return TFormeDon::fdFormeDonAutre;
}
static_assert(EnumSize<TFormeDon> == 5);
// The same allowance for donation forms, where the listed ordinals end at 4.
constexpr bool OrdinalHorsListeLu(TFormeDon)
{
    return true;
}

// Rights: the sets are stored as bit masks in the rights rows (16 bits for files and
// administration, 8 for accounting and specific rights).
enum class TDroitFichier : std::uint8_t {
    dfLecture,
    dfLectureConfidentielle,
    dfLectureComptable,
    dfEdition,
    dfAjout,
    dfSuppression,
    dfVoirArchive,
    dfMailing,
    // Ordinal 8 is mask 256, the first of these rights that does not fit in a byte, hence the
    // 16-bit column. Seven bits remain free.
    dfVoirEstDonateur
};
constexpr TDroitFichier LastMember(TDroitFichier)
{
    return TDroitFichier::dfVoirEstDonateur;
}
static_assert(EnumSize<TDroitFichier> == 9);

// In its 8-bit mask, reading and adding are bits 0 and 2, so the two together are stored as 5.
enum class TDroitCompta : std::uint8_t { dcLecture, dcEdition, dcAjout, dcSuppression };
constexpr TDroitCompta LastMember(TDroitCompta)
{
    return TDroitCompta::dcSuppression;
}
static_assert(EnumSize<TDroitCompta> == 4);

enum class TDroitAdmin : std::uint8_t {
    daGestionUtilisateur,
    daGestionSecteur,
    daSauvegarde,
    daRestaure,
    daExportData,
    daGestionPlan,
    daGestionChampPerso,
    daModificationEtat,
    daPisteAudit,
    // Bit 9, value 512, which leaves six free bits in the 16-bit mask.
    daImportData
};
constexpr TDroitAdmin LastMember(TDroitAdmin)
{
    return TDroitAdmin::daImportData;
}
static_assert(EnumSize<TDroitAdmin> == 10);

enum class TDroitSpecifique : std::uint8_t { dsDeveloppeur, dsSpecifique1 };
constexpr TDroitSpecifique LastMember(TDroitSpecifique)
{
    return TDroitSpecifique::dsSpecifique1;
}
static_assert(EnumSize<TDroitSpecifique> == 2);

enum class TStatusGeneration : std::uint8_t {
    sgInvalide,
    sgObsolete,
    sgEnCours,
    // The error states come after this one, so "at least sgValide" is no test for success; compare
    // with the member itself.
    sgValide,
    sgErreur,
    sgException
};
constexpr TStatusGeneration LastMember(TStatusGeneration)
{
    return TStatusGeneration::sgException;
}
static_assert(EnumSize<TStatusGeneration> == 6);

enum class TTypeGeneration : std::uint8_t { tgPointe, tgNonPointe, tgTout, tgANouveaux, tgCloture };
constexpr TTypeGeneration LastMember(TTypeGeneration)
{
    return TTypeGeneration::tgCloture;
}
static_assert(EnumSize<TTypeGeneration> == 5);

enum class TPeriodeGeneration : std::uint8_t { pgToutExercice, pgAujourdhui, pgDates };
constexpr TPeriodeGeneration LastMember(TPeriodeGeneration)
{
    return TPeriodeGeneration::pgDates;
}
static_assert(EnumSize<TPeriodeGeneration> == 3);

enum class TGEOption : std::uint8_t { geoDateOp, geoDateVal };
constexpr TGEOption LastMember(TGEOption)
{
    return TGEOption::geoDateVal;
}
static_assert(EnumSize<TGEOption> == 2);

enum class TTypeTest : std::uint8_t { ttSQL, ttProgramme, ttDirectMessage, ttUnit };
constexpr TTypeTest LastMember(TTypeTest)
{
    return TTypeTest::ttUnit;
}
static_assert(EnumSize<TTypeTest> == 4);

// The ordinals rise with severity, from 0 for none to 3 for an error. TCountNvErreur has one
// counter for each of them.
enum class TNiveauErreur : std::uint8_t { neNone, neInformation, neWarning, neError };
constexpr TNiveauErreur LastMember(TNiveauErreur)
{
    return TNiveauErreur::neError;
}
static_assert(EnumSize<TNiveauErreur> == 4);

enum class TTypeResultat : std::uint8_t { trListIDInteger, trListIDString, trListIDBool };
constexpr TTypeResultat LastMember(TTypeResultat)
{
    return TTypeResultat::trListIDBool;
}
static_assert(EnumSize<TTypeResultat> == 3);

enum class TTypeAction : std::uint8_t {
    taNone,
    taViewSaisie,
    taViewPersonne,
    taViewFamille,
    taViewMultiligne,
    taViewCompte,
    taDeleteCompte,
    // Its text in TextesTypeAction calls it obsolete, but it must keep ordinal 7: removing it
    // would shift the three members after it.
    taCorrige47,
    taReplaceCompte,
    taAssistantResultat,
    taReplaceCompteSaisie
};
constexpr TTypeAction LastMember(TTypeAction)
{
    return TTypeAction::taReplaceCompteSaisie;
}
static_assert(EnumSize<TTypeAction> == 11);

enum class TTMessageCategorie : std::uint8_t {
    mc_None,
    mc_PlanInterne,
    mc_SaisieComptable,
    mc_ImputationPlanOff,
    mc_Fichier,
    mc_PlanOffIncoherent,
    mc_IncherenceComptable,
    mc_ResumeTest
};
constexpr TTMessageCategorie LastMember(TTMessageCategorie)
{
    return TTMessageCategorie::mc_ResumeTest;
}
static_assert(EnumSize<TTMessageCategorie> == 8);

using TContexteWhereClauseSet = EnumSet<TContexteWhereClause>;
using TTypeOperationSet = EnumSet<TTypeOperation>;
using TMultiLigneTypeOption = EnumSet<TMultiLigneType>;
using TGEOptions = EnumSet<TGEOption>;
using TDroitsFichier = EnumSet<TDroitFichier>;
using TDroitsCompta = EnumSet<TDroitCompta>;
using TDroitsAdmin = EnumSet<TDroitAdmin>;
using TDroitsSpecifique = EnumSet<TDroitSpecifique>;

using TCompteDefautArray = EnumArray<TCompteDefaut, std::string_view>;
using TCountNvErreur = EnumArray<TNiveauErreur, std::int32_t>;

// Entries follow the ordinals, so neNone shows as "Autre". Being inline constexpr, the table is
// one object shared by the sources that include this header.
inline constexpr auto NomsNiveauErreur =
    MakeEnumArray<TNiveauErreur, std::string_view>("Autre", "Information", "Avertissement", "Erreur");

inline constexpr auto NomsTypeTest =
    MakeEnumArray<TTypeTest, std::string_view>("Requête SQL", "Programme", "Message", "Test unitaire");

inline constexpr auto NomsTypeResultat =
    MakeEnumArray<TTypeResultat, std::string_view>("Entier", "Chaîne", "Boolean");

// The text is chosen by position alone: mc_PlanOffIncoherent is ordinal 5 and gets the sixth text.
// Two texts swapped by mistake would still compile.
inline constexpr auto TextesMessageCategorie = MakeEnumArray<TTMessageCategorie, std::string_view>(
    "Inconnu", "Problème d'imputation sur le plan interne", "Problème dans les saisies comptables",
    "Problème d'imputation sur le plan officiel", "Problème dans le fichier",
    "Problème dans le plan comptable", "Problème de comptabilité générale", "Résumé des tests effectués");

// Eleven texts for eleven actions. The adjacent literals are separated by commas; a comma lost
// between two of them would join them into one text.
inline constexpr auto TextesTypeAction = MakeEnumArray<TTypeAction, std::string_view>(
    "Aucune", "Accéder à une \"saisie\"", "Accéder à une \"Personne\"", "Accéder à une \"Famille\"",
    "Accéder à une \"Multi-Lignes\"", "Voir un compte ????", "Effacer un compte",
    "Corriger les comptes 47 (obsolète)", "Remplace un compte dont la source est un numéro de compte",
    "Lancer l'assistant d'affectation du résultat",
    "Remplace un compte dont la source est un numéro de saisie");

// The number in the name is the ordinal plus one: PLAN_ANALYTIQUE_ANIM is ordinal 1 and uses
// "plananalytique2", with "codeanalytique2" in the next table.
inline constexpr auto TablesPlanAnalytique = MakeEnumArray<TPlanAnalytiques, std::string_view>(
    "plananalytique1", "plananalytique2", "plananalytique3");

inline constexpr auto ColonnesCodeAnalytique = MakeEnumArray<TPlanAnalytiques, std::string_view>(
    "codeanalytique1", "codeanalytique2", "codeanalytique3");

// The three plans share one file name, so the name does not tell which plan a file holds, and
// files written to the same folder would replace one another.
inline constexpr auto FichiersPlanAnalytique = MakeEnumArray<TPlanAnalytiques, std::string_view>(
    "PlanAnalytique.csv", "PlanAnalytique.csv", "PlanAnalytique.csv");

inline constexpr auto NomsTypeOperation = MakeEnumArray<TTypeOperation, std::string_view>(
    "", "Recettes", "Dépenses", "OD", "Virements", "A Nouveau", "Multi-ligne(Débit)", "Multi-ligne(Crédit)");

// The prefixes have different lengths, two digits or three for "421", so compare as many
// characters as the entry has.
inline constexpr TCompteDefautArray PrefixesCompteDefaut =
    MakeEnumArray<TCompteDefaut, std::string_view>("40", "41", "58", "421", "");

// No enumeration is tied to this array, so its order is the rule: "OD" is index 0 and "AN" is 6.
// With a stated size, a missing entry would leave an empty text instead of stopping the build.
inline constexpr std::array<std::string_view, 7> CodesJournaux = {"OD", "HA", "VT", "PA", "CA", "BQ", "AN"};

inline constexpr std::array<std::string_view, 4> LibellesTacheFacture = {"", "Tâche", "Facture à emettre",
                                                                         "Facture à payer"};

inline constexpr std::array<std::string_view, 2> TablesSecteur = {"Secteurs", "Secteurs0"};

// Account-number lengths by base type: base type 20 splits its ten digits 7 + 3, the others 6 + 4.
inline constexpr int kTypeBaseCompte7Chiffres = 20;

// Any base type other than 20, an unknown or negative one included, gets the 6 + 4 split; nothing
// is rejected.
constexpr int TailleCompteOfficiel(int typeBase)
{
    return typeBase == kTypeBaseCompte7Chiffres ? 7 : 6;
}
constexpr int TailleComptePersonnel(int typeBase)
{
    return typeBase == kTypeBaseCompte7Chiffres ? 3 : 4;
}
// The length is 4 whatever the base type, so it does not follow the personal part, which is 3 for
// base type 20.
constexpr int TailleCompteAnalytique(int /*typeBase*/)
{
    return 4;
}
// Computed from the two parts, so a change to either carries through: 7 + 3 and 6 + 4 both give
// 10.
constexpr int TailleCompteComplet(int typeBase)
{
    return TailleCompteOfficiel(typeBase) + TailleComptePersonnel(typeBase);
}

} // namespace ardela::foundation
