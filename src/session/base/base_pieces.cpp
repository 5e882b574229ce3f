// The piece numbers of the open base (prefixes, next numbers, their text and kind) and the
// filing of scanned pieces under the roots of the cloud-link settings.
#include "data/model/records_accounting.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace ardela::session {

namespace {

using foundation::TDateTime;
using foundation::TTypePiece;
using foundation::Value;

// One address for the whole program, not one for each open base. The setter, the getter and
// EnregistrePiece share this string, which is created on first use and empty until
// SetAdressePortail is called.
std::string& AdressePortail()
{
    static std::string adresse;
    return adresse;
}

// Two digits: a date in March gives "03".
std::string Mois(TDateTime date)
{
    return foundation::FormatDateTime("mm", date, foundation::FrenchFormatSettings());
}

} // namespace

void IBaseComptable::SetAdressePortail(std::string adresse)
{
    AdressePortail() = std::move(adresse);
}

// Returns a reference to the shared string, so a later SetAdressePortail changes what the holder
// of the reference sees.
const std::string& IBaseComptable::AdressePortailWeb()
{
    return AdressePortail();
}

// The prefix is looked up for the current user, exercise and sector, so the same kind can have
// another prefix once one of these changes. Without a connected user the SUID is passed empty. An
// unknown kind gives an empty prefix.
std::string TBase::GetPrefixePiece(TTypePiece TypePiece)
{
    const auto* user = Utilisateur();
    const std::string suid = user != nullptr ? user->SUID : std::string();
    auto& rest = RestClient();
    switch (TypePiece) {
    case TTypePiece::tpFacture:
        return data::TSQLLienCloud::getFacturePrefix(rest, suid, AnneeExercice(), SecteurCourant());
    case TTypePiece::tpAchat:
        return data::TSQLLienCloud::getAchatPrefix(rest, suid, AnneeExercice(), SecteurCourant());
    case TTypePiece::tpDDR:
        return data::TSQLLienCloud::getDDRPrefix(rest, suid, AnneeExercice(), SecteurCourant());
    case TTypePiece::tpImmobilisation:
        return data::TSQLLienCloud::getImmobilisationPrefix(rest, suid, AnneeExercice(), SecteurCourant());
    case TTypePiece::tpDevis:
        return data::TSQLLienCloud::getDevisPrefix(rest, suid, AnneeExercice(), SecteurCourant());
    case TTypePiece::tpInconnu:
        break;
    }
    return {};
}

// Asks the server for a number on each call, so call it only when a piece is really to be
// numbered. An unknown kind gives 0 without asking the server; any failure to obtain a number
// raises EBase.
std::int64_t TBase::NumeroPieceCreer(TTypePiece TypePiece, TDateTime DateOperation)
{
    if (TypePiece == TTypePiece::tpInconnu) {
        return 0;
    }
    // Refused before the request, so no number is taken. NumeroPieceNormalise still formats a
    // number of this kind when the caller supplies it.
    if (TypePiece == TTypePiece::tpImmobilisation) {
        throw EBase("pas de creation dans ce mode");
    }
    // A legal number is given by the server's side, which reads and keeps it in one transaction:
    // two users asking at once never get the same one, on either kind of base.
    const auto* user = Utilisateur();
    TClient_RestServiceArDeLa services(RestClient());
    const auto answer = services.CallBackGet(
        "NumeroPieceCreer",
        {{"TypePiece", std::to_string(static_cast<int>(TypePiece))},
         {"DateOperation",
          foundation::FormatDateTime("yyyy-mm-dd", DateOperation, foundation::FrenchFormatSettings())},
         {"Exercice", std::to_string(AnneeExercice())},
         {"Prefixe", GetPrefixePiece(TypePiece)},
         {"SUIDUtilisateur", user != nullptr ? user->SUID : std::string()},
         {"Demandeur", user != nullptr ? user->LogonName : d_->FNomUtilisateur}});
    // A body {"result": 42} gives 42. A body that is not JSON, has no "result" or holds one of the
    // wrong type raises a JSON exception, and ends like a status other than 200 in the EBase
    // below.
    try {
        if (answer.Status == 200) {
            return nlohmann::json::parse(answer.Body).at("result").get<std::int64_t>();
        }
    } catch (const nlohmann::json::exception&) {
    }
    throw EBase("Le serveur n'a pas donné de numéro de pièce" +
                (services.LastErrorText().empty() ? std::string() : " : " + services.LastErrorText()));
}

// Builds the text of a piece number. Passing -1 asks for a new number first, with the failures of
// NumeroPieceCreer; any other value is only formatted.
std::string TBase::NumeroPieceNormalise(TTypePiece TypePiece, TDateTime DateOperation, std::int64_t Numero)
{
    if (Numero == -1) {
        Numero = NumeroPieceCreer(TypePiece, DateOperation);
    }
    switch (TypePiece) {
    case TTypePiece::tpAchat:
        // Purchases carry the month between the prefix and the number: for a prefix "A" and a date
        // in March the text starts with "A03-". The other kinds put the number straight after the
        // prefix.
        return GetPrefixePiece(TypePiece) + Mois(DateOperation) + "-" + data::NumeroPiece2(Numero);
    case TTypePiece::tpFacture:
    case TTypePiece::tpDDR:
    case TTypePiece::tpImmobilisation:
    case TTypePiece::tpDevis:
        return GetPrefixePiece(TypePiece) + data::NumeroPiece4(Numero);
    case TTypePiece::tpInconnu:
        break;
    }
    return {};
}

// Finds the kind from the beginning of the number, using the prefixes of the current user,
// exercise and sector. A number made under a prefix that is no longer current may therefore come
// back as tpInconnu.
TTypePiece TBase::TypePiece(const std::string& NumeroPiece)
{
    // This fixed form is recognised before any lookup, whatever prefix is set for the kind.
    if (NumeroPiece.starts_with("DDR")) {
        return TTypePiece::tpDDR;
    }
    const std::string numero = foundation::Trim(NumeroPiece);
    // The first match wins, so the order counts when one prefix begins another: with "D" for
    // tpDevis and "DA" for tpAchat, "DA03-1" is taken for tpDevis.
    for (const auto kind : {TTypePiece::tpDevis, TTypePiece::tpImmobilisation, TTypePiece::tpDDR,
                            TTypePiece::tpAchat, TTypePiece::tpFacture}) {
        const std::string prefixe = GetPrefixePiece(kind);
        // An empty prefix must be skipped, as it would match every number. A number shorter than
        // the prefix is compared whole and simply differs.
        if (!prefixe.empty() && foundation::SameText(prefixe, numero.substr(0, prefixe.size()))) {
            return kind;
        }
    }
    return TTypePiece::tpInconnu;
}

// Gives the full path without extension, which the caller adds. Kinds that have no folder here,
// tpImmobilisation and tpInconnu, give an empty text.
std::string TBase::DonneNomPiece(TDateTime aDateOperation, const std::string& NumeroPiece,
                                 const std::string& Libelle)
{
    const auto& reglages = foundation::FrenchFormatSettings();
    // the number and the label are typed by the person: one file name, never a path
    const std::string nom = foundation::NomFichierDepuisTexte(
        NumeroPiece + " " + foundation::FormatDateTime("dd-mm-yyyy", aDateOperation, reglages) + " " +
        Libelle);
    switch (TypePiece(NumeroPiece)) {
    case TTypePiece::tpFacture:
    case TTypePiece::tpDDR:
        // The root and the name are joined as they are, so the root must end with its separator.
        return Moteur().getFactureRacine(*this) + nom;
    case TTypePiece::tpAchat:
        // Purchases are filed in one subfolder for each month, its name written with the French
        // settings, as "mars 2024".
        return Moteur().getAchatRacine(*this) +
               foundation::FormatDateTime("mmmm yyyy", aDateOperation, reglages) + "/" + nom;
    case TTypePiece::tpDevis:
        return Moteur().getDevisRacine(*this) + nom;
    default:
        return {};
    }
}

// Files the scan of a purchase: checks the settings, lets the user choose the file, copies it
// under its normalised name and, if the option is set, erases the source. Other kinds of piece are
// ignored without a message.
void TBase::EnregistrePiece(TDateTime DateOperation, const std::string& Libelle,
                            const std::string& NumeroPiece)
{
    if (TypePiece(NumeroPiece) != TTypePiece::tpAchat) {
        return;
    }
    auto& interaction = foundation::Interaction();
    data::TSQLExercices exercice;
    // Checked before the file is asked for, so the user does not choose one that has nowhere to
    // go.
    if (!RestClient().Retrieve(AnneeExercice(), exercice) || exercice.AchatRacine.empty()) {
        interaction.ShowMessage(
            "Les dossiers des pièces comptables ne sont pas paramétrés : rendez-vous sur " +
            AdressePortail() + ", menu \"Paramétrage\" puis \"Paramétrage des pièces comptables\".");
        return;
    }
    foundation::FileChoiceRequest demande;
    demande.initialFolder = Moteur().getCheminSourcePiece(*this);
    const auto choisi = interaction.ChooseFile(demande);
    if (!choisi) {
        return;
    }
    const std::filesystem::path source(*choisi);
    // Remembered before the copy, so the next choice opens in the same folder even if this copy
    // fails.
    Moteur().setCheminSourcePiece(*this, source.parent_path().string() + "/");
    try {
        const std::string racine = Moteur().getAchatRacine(*this);
        const std::filesystem::path cible(DonneNomPiece(DateOperation, NumeroPiece, Libelle) +
                                          source.extension().string());
        // the label is the user's: its name never leaves the root of the pieces
        const auto relatif =
            cible.lexically_normal().lexically_relative(std::filesystem::path(racine).lexically_normal());
        // With a root "/p/achats/", a target "/p/x.pdf" gives "../x.pdf" and is refused, while
        // "/p/achats/mars 2024/x.pdf" gives "mars 2024/x.pdf" and passes. The exception is caught
        // below and shown as a message.
        if (racine.empty() || relatif.empty() || *relatif.begin() == "..") {
            throw EBase("Nom de pièce hors du dossier des pièces : " + cible.string());
        }
        const auto dossier = cible.parent_path();
        std::error_code erreur;
        std::filesystem::create_directories(dossier, erreur);
        // The folder itself is tested rather than the error code or the result of the creation,
        // which is false when the folder was already there.
        if (!std::filesystem::is_directory(dossier)) {
            interaction.ShowMessage("Chemin \"" + dossier.string() + "\" introuvable");
            return;
        }
        // Anything but 0 ends here, so the source is never erased without a successful copy.
        if (foundation::CopieFichier(source.string(), cible.string()) != 0) {
            return;
        }
        if (InfoConfig().Booleen("Compta_EffaceFichierAchat") &&
            !foundation::EffaceFichier(source.string())) {
            interaction.MessageDialog({"La pièce a été copiée, mais impossible de l'effacer.",
                                       foundation::DialogType::Warning, foundation::kButtonsOk, 0});
        }
    } catch (const std::exception& e) {
        interaction.ShowMessage(std::string("ERREUR ") + e.what());
    }
}

// The title is read in the chart of accounts of the current exercise, so it can differ from one
// year to another. A null title gives an empty text.
std::string TBase::NomClient(const std::string& NumCompte)
{
    Value intitule;
    Connection().TryValueFromSQL(
        "SELECT Intitule FROM plancomptableofficiel WHERE (Numero=:Numero) and (Exercice=:Exo)",
        {Value(NumCompte), Value(AnneeExercice())}, intitule);
    return intitule.ToTextOr("");
}

// The billing address comes first; the family's general address is used when it is null or empty.
std::string TBase::CourrielClient(const std::string& NumCompte)
{
    Value courriel;
    Connection().TryValueFromSQL("SELECT CourrielFacturation FROM famille WHERE (CompteTiers=:Numero)",
                                 {Value(NumCompte)}, courriel);
    if (courriel.ToTextOr("").empty()) {
        Connection().TryValueFromSQL("SELECT Email FROM famille WHERE (CompteTiers=:Numero)",
                                     {Value(NumCompte)}, courriel);
    }
    return courriel.ToTextOr("");
}

// Returns the customer's folder, ending with a slash, and creates it if needed: asking for the
// path has an effect on the disk.
std::string TBase::CheminDossierClient(const std::string& NumCompte, const std::string& SousDossier)
{
    Value stocke;
    Connection().TryValueFromSQL("SELECT sousdossiercompta FROM famille WHERE (CompteTiers=:Numero)",
                                 {Value(NumCompte)}, stocke);
    std::string dossier = stocke.ToTextOr("");
    // Without a stored folder, the name of the account, cleaned to serve as a file name, takes its
    // place.
    if (dossier.empty()) {
        dossier = foundation::NomFichierDepuisTexte(NomClient(NumCompte)) + "/";
    }
    // Done before the checks, so that a stored "a\b" is read as two folder levels and a "..\" is
    // seen as a step upwards.
    std::replace(dossier.begin(), dossier.end(), '\\', '/');
    const std::string racine = Moteur().getClientRacine(*this);
    std::string chemin = racine + dossier;
    if (!chemin.ends_with('/')) {
        chemin += '/';
    }
    if (!SousDossier.empty()) {
        chemin += SousDossier + "/";
    }
    // the folder comes from a family's row: it never leaves the customers' root
    const auto relatif = std::filesystem::path(chemin).lexically_normal().lexically_relative(
        std::filesystem::path(racine).lexically_normal());
    // The absolute test is on the stored text alone because joining hides it: root "/c/" and "/x"
    // give "/c//x", which normalises to a path under the root.
    if (racine.empty() || std::filesystem::path(dossier).is_absolute() || relatif.empty() ||
        *relatif.begin() == "..") {
        throw EBase("Dossier du client hors du dossier des clients : " + chemin);
    }
    // Comes after the check, so a refused path creates nothing. A creation that fails raises a
    // file system exception.
    std::filesystem::create_directories(chemin);
    return chemin;
}

// The date leads, year first, so that sorting by name sorts by date: "2024-03-05 F12 Libelle". No
// extension is added.
std::string IBaseNumerotation::NomFichierFactureNormaliseCLient(TDateTime DateOperation,
                                                                const std::string& Libelle,
                                                                const std::string& NumeroPiece)
{
    return foundation::FormatDateTime("yyyy-mm-dd", DateOperation, foundation::FrenchFormatSettings()) + " " +
           NumeroPiece + " " + Libelle;
}

// The date and the number are ignored: the label comes back unchanged, as in
// LibelleDepenseNormalise.
std::string IBaseNumerotation::LibelleFactureNormalise(TDateTime, const std::string& Libelle, std::int64_t)
{
    return Libelle;
}

std::string IBaseNumerotation::LibelleDepenseNormalise(TDateTime, const std::string& Libelle)
{
    return Libelle;
}

} // namespace ardela::session
