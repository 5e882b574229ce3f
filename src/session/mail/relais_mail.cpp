/*
 * Sends mail through a relay server reached over HTTP: the mail and its attachments are first
 * stored there as records, then one call asks the relay to send them. The shorter entry points all
 * end in EnvoiMailParRelais, which needs the relay settings to be set beforehand. A failure comes
 * out as an exception, EEnvoiMail for those raised here. Error reports take the same road after
 * their texts have been masked.
 */
#include "session/mail/relais_mail.h"

#include "data/model/sql_utilisateur_base.h"
#include "data/orm/outside_json.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/base/base.h"
#include "session/login/reglages_connexion.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <typeinfo>

namespace ardela::session {

// Ties each field to the name under which it is stored and exchanged, so a name changed here no
// longer matches the records of the relay.
ARDELA_DEFINE_PERSISTENT(TSQLMail)
{
    using C = TSQLMail;
    c.Add("DateEnvoi", &C::DateEnvoi);
    c.Add("Emetteur", &C::Emetteur);
    c.Add("Destinataires", &C::Destinataires);
    c.Add("DestinatairesCC", &C::DestinatairesCC);
    c.Add("DestinatairesCCB", &C::DestinatairesCCB);
    c.Add("Texte", &C::Texte);
    c.Add("TexteHTML", &C::TexteHTML);
    c.Add("Titre", &C::Titre);
    c.Add("Rapport", &C::Rapport);
    c.Add("NbPiece", &C::NbPiece);
}

ARDELA_DEFINE_PERSISTENT(TSQLPiece)
{
    using C = TSQLPiece;
    c.Add("NomFichier", &C::NomFichier);
    // Links an attachment to its mail; setNbPiece searches by this name.
    c.Add("IDMail", &C::IDMail);
    c.Add("Contenu", &C::Contenu);
}

namespace {

// One object for the process: the reference given by ReglagesRelaisMail shows the values of a
// later set.
TReglagesRelaisMail& ReglagesCourants()
{
    static TReglagesRelaisMail reglages;
    return reglages;
}

struct PieceLue {
    std::string NomFichier;
    foundation::Bytes Contenu;
};

PieceLue LitPiece(const std::string& chemin)
{
    std::ifstream in(chemin, std::ios::binary);
    if (!in) {
        throw EEnvoiMail("Fichier illisible : " + chemin);
    }
    // Only the last part of the path is kept, so "/tmp/x/plan.pdf" is sent as "plan.pdf" and the
    // local folders stay unknown to the relay.
    PieceLue piece{std::filesystem::path(chemin).filename().string(),
                   foundation::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
    // Reaching the end of the file is normal and does not set this flag; a read error does, and
    // would otherwise pass for a shorter file.
    if (in.bad()) {
        throw EEnvoiMail("Fichier illisible : " + chemin);
    }
    return piece;
}

} // namespace

void SetReglagesRelaisMail(TReglagesRelaisMail reglages)
{
    ReglagesCourants() = std::move(reglages);
}

const TReglagesRelaisMail& ReglagesRelaisMail()
{
    return ReglagesCourants();
}

// Counts the attachments whose IDMail is this mail's ID, so the mail must have been stored first.
// Only the field in memory changes; the record is not saved here.
void TSQLMail::setNbPiece(data::TSQLRest& Rest)
{
    NbPiece = static_cast<int>(Rest.RetrieveList(TSQLPiece::StaticClass(), "IDMail=?", {ID}, "ID").size());
}

// Built on the first call and then shared, so each connection uses the same model.
std::shared_ptr<const data::TSQLModel> ModelMail()
{
    static const auto model = std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{&TSQLMail::StaticClass(), &TSQLPiece::StaticClass()},
        "mail");
    return model;
}

std::unique_ptr<data::TSQLRestHttp> ConnecteRelais(std::shared_ptr<const data::TSQLModel> Model)
{
    const auto& reglages = ReglagesRelaisMail();
    auto client = std::make_unique<data::TSQLRestHttp>(std::move(Model), reglages.hote, reglages.port, true);
    // Also serves as the test of the connection: a client that fails here is dropped and not
    // returned.
    if (!client->SynchronizeServerTime()) {
        throw EEnvoiMail("************ ERREUR CONNEXION PELIX (ServerTimeStampSynchronize) *************");
    }
    return client;
}

void LitReponseEnvoiMail(const data::THttpAnswer& answer)
{
    const auto json = data::ParseOutsideOrderedJson(answer.Body);
    // Each test guards the next, so an odd answer is refused and not misread. Status 200 with
    // {"result":true} passes; {"result":"true"} does not, being a text.
    const bool accepte = answer.Status == 200 && json.is_object() && json.contains("result") &&
                         json["result"].is_boolean() && json["result"].get<bool>();
    if (accepte) {
        return;
    }
    const bool decrit = json.is_object() && json.contains("errorText") && json["errorText"].is_string();
    // The relay's own words are used when it gives errorText as a text; otherwise the message
    // tells the status, which also becomes the code of the error.
    throw EEnvoiMail("Le relais n'a pas accepté l'envoi du mail : " +
                         (decrit ? json["errorText"].get<std::string>()
                                 : "réponse " + std::to_string(answer.Status) + " illisible"),
                     static_cast<int>(answer.Status));
}

void EnvoiMailParRelais(const std::string& Emetteur, const std::string& Destinataires,
                        const std::string& DestinatairesCC, const std::string& DestinatairesCCB,
                        const std::vector<std::string>& Pieces, const std::string& Titre,
                        const std::string& Texte, const std::string& TexteHTML)
{
    // read first: a missing file must not leave a half-built mail on the relay
    std::vector<PieceLue> pieces;
    pieces.reserve(Pieces.size());
    for (const auto& chemin : Pieces) {
        pieces.push_back(LitPiece(chemin));
    }
    // From here on a failure raises before the final call, so the relay is not asked to send a
    // mail that lacks an attachment.
    const auto client = ConnecteRelais(ModelMail());
    TSQLMail mail;
    mail.Emetteur = Emetteur;
    mail.Destinataires = Destinataires;
    mail.DestinatairesCC = DestinatairesCC;
    mail.DestinatairesCCB = DestinatairesCCB;
    mail.Titre = Titre;
    mail.Texte = Texte;
    mail.TexteHTML = TexteHTML;
    if (client->Add(mail) <= 0) {
        throw EEnvoiMail("Le relais n'a pas enregistré le mail");
    }
    for (const auto& lue : pieces) {
        TSQLPiece piece;
        piece.NomFichier = lue.NomFichier;
        // The mail's ID is known only once it has been added, so the attachments must come after
        // it.
        piece.IDMail.value = mail.ID;
        if (client->Add(piece) <= 0) {
            throw EEnvoiMail("Le relais n'a pas enregistré la pièce jointe " + lue.NomFichier);
        }
        // The content goes apart from the record, and needs the ID that the record received when
        // added.
        client->UpdateBlob(TSQLPiece::StaticClass(), piece.ID, "Contenu", lue.Contenu);
    }
    // The records alone send nothing as far as this function goes; this call asks for the sending,
    // and its answer decides between a return and an exception.
    LitReponseEnvoiMail(client->CallBackGet("envoiMail", {{"ID", std::to_string(mail.ID)}}));
}

// The user's own logon is accepted at once; any other sender, or a base with no user, is left to
// the alias rule of the base. Outer spaces are ignored in both cases.
bool EmetteurAutorise(TBase& Base, const std::string& Emetteur)
{
    const auto* utilisateur = Base.Utilisateur();
    if (utilisateur != nullptr && foundation::SameText(foundation::Trim(Emetteur), utilisateur->LogonName)) {
        return true;
    }
    return Base.AutoriseUtilisationAliasPourMailing(foundation::Trim(Emetteur));
}

void EnvoiMailAvecPiecesParRelais(const std::string& Titre, const std::string& Corps,
                                  const std::string& Emetteur, const std::string& Destinataire,
                                  const std::vector<std::string>& Pieces, bool IsHTML)
{
    // The body goes into one of the two texts and the other stays empty, according to IsHTML.
    EnvoiMailParRelais(Emetteur, Destinataire, {}, {}, Pieces, Titre, IsHTML ? std::string() : Corps,
                       IsHTML ? Corps : std::string());
}

void EnvoiMailSimpleParRelais(const std::string& Titre, const std::string& Corps, const std::string& Emetteur,
                              const std::string& Destinataire, bool IsHTML)
{
    EnvoiMailAvecPiecesParRelais(Titre, Corps, Emetteur, Destinataire, {}, IsHTML);
}

void EnvoiMailDepuisAssistance(const std::string& Titre, const std::string& Corps,
                               const std::string& Destinataire, bool IsHTML)
{
    EnvoiMailSimpleParRelais(Titre, Corps, ReglagesConnexion().EmailAssistance, Destinataire, IsHTML);
}

void TEnvoiMailAssistanceParRelais::EnvoiMailDepuisAssistance(const std::string& Sujet,
                                                              const std::string& Corps,
                                                              const std::string& Destinataire, bool HTML)
{
    // The namespace must be written: the bare name would find this method and call itself without
    // end.
    session::EnvoiMailDepuisAssistance(Sujet, Corps, Destinataire, HTML);
}

std::shared_ptr<TBase> CreeBaseAvecRelais(const std::string& DBName, data::TQDSession& Session,
                                          const std::string& Titre)
{
    // The base receives only the address of this object, so it is static and outlives the call;
    // the bases made here share it.
    static TEnvoiMailAssistanceParRelais relais;
    // TBase takes the title before the session, unlike this function, whose parameters follow the
    // order of the TCreeBase hook.
    auto base = std::make_shared<TBase>(DBName, Titre, Session);
    base->SetEnvoiMail(&relais);
    return base;
}

namespace {

bool CaractereCourriel(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above count as part of an address, so an accented letter in UTF-8 is
    // removed whole and not cut in two.
    return u >= 0x80 || std::isalnum(u) != 0 || std::string_view("._%+-").find(c) != std::string_view::npos;
}

// The messages of the program quote the values they were given ("Le courriel "…" est invalide");
// those values, and any e-mail address, are personal data that has nothing to do in a report
// sent to the support team.
std::string SansDonneesPersonnelles(const std::string& texte)
{
    std::string sortie;
    for (std::size_t i = 0; i < texte.size();) {
        if (texte[i] == '"') {
            // A quote that is never closed hides nothing: it falls through and is copied like an
            // ordinary character.
            const auto fin = texte.find('"', i + 1);
            if (fin != std::string::npos) {
                sortie += "\"…\"";
                i = fin + 1;
                continue;
            }
        }
        if (texte[i] == '@') {
            while (!sortie.empty() && CaractereCourriel(sortie.back())) {
                sortie.pop_back();
            }
            ++i;
            while (i < texte.size() && CaractereCourriel(texte[i])) {
                ++i;
            }
            sortie += "[courriel]";
            continue;
        }
        sortie += texte[i++];
    }
    return sortie;
}

} // namespace

// Builds a plain text report of the exception and of the machine, and sends it to the support
// address. A failure to send raises from here too, so a caller inside an error handler must expect
// it.
void EnvoiMailErreurInquietante(const std::exception& E, const std::string& Contexte,
                                const std::string& DetailBrut)
{
    // Masked once at the start, because the message appears twice below, as text and in the JSON.
    const std::string message = SansDonneesPersonnelles(E.what());
    const std::string Detail = SansDonneesPersonnelles(DetailBrut);
    nlohmann::ordered_json objet{{"ClassName", foundation::ClassNameOf(typeid(E))}, {"Message", message}};
    // Only the program's own errors carry a code; for another exception the member is left out.
    if (const auto* erreur = dynamic_cast<const foundation::Error*>(&E)) {
        objet["Code"] = erreur->code();
    }
    foundation::TEnvironnementInfo info;
    foundation::GetEnvironnementInfo(info);
    std::string corps = "Contexte  : " + Contexte + "\r\n";
    corps += "Message d'erreur  : \r\n";
    corps += "   message : " + message + "\r\n";
    // Bytes that are not valid UTF-8 are replaced; by default dump would raise on them, and the
    // report would be lost.
    corps += "   json : " + objet.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\r\n";
    corps += "\r\n";
    corps += "LogicielNom : " + info.LogicielNom + "\r\n";
    corps += "LogicielVersion : " + info.LogicielVersion + "\r\n";
    corps += "Executable : " + info.Executable + "\r\n";
    corps += "OrdinateurNom : " + info.OrdinateurNom + "\r\n";
    corps += "OrdinateurIP : " + info.OrdinateurIP + "\r\n";
    corps += "CompagnieNom : " + info.CompagnieNom + "\r\n";
    if (!Detail.empty()) {
        corps += "\r\n" + Detail + "\r\n";
    }
    EnvoiMailSimpleParRelais("ERREUR INQUIETANTE :" + Contexte, corps, ReglagesRelaisMail().adresseSysteme,
                             ReglagesConnexion().EmailAssistance, false);
}

} // namespace ardela::session
