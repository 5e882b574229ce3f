// The identity checks of the open base: the second identification and the proof of a sender
// alias, both by a code mailed to the address to prove; and the GDPR display of the user.
#include "data/connection/qd_session.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/random_text.h"
#include "foundation/text/text_case.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/reference/setting_base.h"
#include "session/services/record_proprietaire.h"
#include "session/services/service_local.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ardela::session {

namespace {

constexpr int kEssaisCode = 5;
constexpr char kTropDeTentatives[] = "Trop de tentatives erronées";
// The special code of a refused second identification in the audit trail.
constexpr char kCodeSpecialDoubleAuthentification = static_cast<char>(105);

// The domain of an address: what follows its last "@".
std::string DomaineDe(const std::string& adresse)
{
    const auto arobase = adresse.rfind('@');
    return arobase == std::string::npos ? std::string() : adresse.substr(arobase + 1);
}

// Compares whole entries of a list separated by ";", so a part of a longer alias does not match.
bool ListeContient(const std::string& liste, const std::string& alias)
{
    std::size_t debut = 0;
    while (debut <= liste.size()) {
        // The last entry has no ";" after it: find gives npos and min brings it back to the size.
        // For "a;b" the entries are 0 to 1 and 2 to 3, then debut becomes 4, past the size of 3,
        // and the loop ends.
        const auto fin = std::min(liste.find(';', debut), liste.size());
        if (foundation::SameText(liste.substr(debut, fin - debut), alias)) {
            return true;
        }
        debut = fin + 1;
    }
    return false;
}

} // namespace

IEnvoiMailAssistance& TBase::EnvoiMail() const
{
    if (d_->envoiMail_ == nullptr) {
        throw EBase("Aucun relais de courriel n'est disponible pour envoyer le code de vérification");
    }
    return *d_->envoiMail_;
}

// Returns an empty function when there is no relay or no assistance address, so a receiver has to
// test it before calling. The function captures the relay and not the base, and reads the address
// when it sends, not when it is made.
std::function<void(const data::TCourrielAssistance&)> TBase::EnvoiAssistance() const
{
    if (d_->envoiMail_ == nullptr || Reglages().AdresseAssistance.empty()) {
        return {};
    }
    return [envoi = d_->envoiMail_](const data::TCourrielAssistance& courriel) {
        // the error is in the audit trail already: a mail that fails must not hide it
        try {
            envoi->EnvoiMailDepuisAssistance(courriel.Sujet, courriel.Corps, Reglages().AdresseAssistance,
                                             false);
        } catch (const std::exception& e) {
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->LogActionErreur("TBase.EnvoiAssistance", e);
            }
        }
    };
}

TBase::TResultatCode TBase::DemandeCode(std::uint32_t Code, const std::string& Sujet,
                                        const std::string& Corps, const std::string& Destinataire,
                                        const std::string& Titre, const std::string& Invite)
{
    // The mail goes first: with no relay, or when sending throws, the user is not asked for a code
    // that never left.
    EnvoiMail().EnvoiMailDepuisAssistance(Sujet, Corps, Destinataire, true);
    // Compared as text: the code is mailed without leading zeros, and "0042" is not "42".
    return Saisie(Titre, Invite, std::to_string(Code), false);
}

// Asks up to kEssaisCode times for the expected text, a mailed code or the session password.
// Cancelling returns at once as Annule, distinct from Epuise, because GetDoubleIndentification
// locks further requests only on the latter.
TBase::TResultatCode TBase::Saisie(const std::string& Titre, const std::string& Invite,
                                   const std::string& Attendu, bool Masque)
{
    for (int essai = 0; essai < kEssaisCode; ++essai) {
        const auto reponse = foundation::Interaction().InputBox({Titre, Invite, {}, Masque});
        if (!reponse) {
            return TResultatCode::Annule;
        }
        // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be equal
        // first. Its running time does not depend on where the bytes differ.
        if (reponse->size() == Attendu.size() &&
            CRYPTO_memcmp(reponse->data(), Attendu.data(), Attendu.size()) == 0) {
            return TResultatCode::Bon;
        }
    }
    foundation::Interaction().ShowMessage(kTropDeTentatives);
    return TResultatCode::Epuise;
}

bool TBase::GetDoubleIndentification()
{
    if (d_->fDoubleIndentification) {
        return true;
    }
    // Set after a series of wrong answers. From then on the request is refused without a prompt or
    // a mail, and nothing in this method lifts the lock.
    if (d_->doubleIdentificationBloquee_) {
        foundation::Interaction().ShowMessage(kTropDeTentatives);
        return false;
    }
    const auto* user = Utilisateur();
    if (user == nullptr) {
        throw EBase("Aucun utilisateur n'est connecté à la base " + d_->FNomBase);
    }
    // no mail reaches the person on the local server: the second identification is the password
    // of the session typed again
    const bool local = d_->fSession != nullptr && EstServeurLocal(*d_->fSession);
    // The 0 is a filler: on the local server the password is the expected answer and neither the
    // code nor the mail text is used.
    const std::uint32_t code = local ? 0 : foundation::EntierAleatoire(9999);
    const std::string texte = std::to_string(code);
    const std::string corps =
        "Bonjour<br><br>Vous avez demandé à accéder dans ArDeLa-Web à une fonction qui ne peut être exécutée "
        "qu'aprés une double identification.<br>Cette limitation est liée à la certification NF552 pour "
        "protéger les données personnelles que contient votre base<br><br><br>Le code demandé est le "
        "<b><font "
        "size=\"+2\">" +
        texte + "</font></b><br><br>ArDeLa-WEB";
    // Only the chosen branch runs, so the local server sends no mail. The password is typed
    // masked, the mailed code in clear.
    const auto resultat =
        local
            ? Saisie(
                  "Double identification",
                  "Cette fonction est protégée par une double identification.\rRetapez votre mot de passe :",
                  d_->fSession->Password, true)
            : DemandeCode(
                  code,
                  "Demande d'accés à une fonction protégée par la double identification (CODE=" + texte + ")",
                  corps, user->LogonName, "Double identification",
                  "Entrez le code reçu de vérification reçu par mail)");
    switch (resultat) {
    case TResultatCode::Bon:
        PisteAuditDataset().UserLogin(data::TArDeLaClientType::lctDoubleAuthentification);
        return true;
    case TResultatCode::Annule:
        // Giving up is neither locked nor written to the audit trail here, so the user may ask
        // again.
        return false;
    case TResultatCode::Epuise:
        break;
    }
    // The lock is set before the audit entry, so it holds even if writing that entry throws.
    d_->doubleIdentificationBloquee_ = true;
    PisteAuditDataset().TentativeEntreEcranSansDroits("Double authentification",
                                                      kCodeSpecialDoubleAuthentification);
    return false;
}

// Decides whether an alias may be used as sender, cheapest test first: its domain, then the user's
// list of proven aliases, and last a code mailed to the alias. A proven alias is stored, so the
// next call stops at the list.
bool TBase::AutoriseUtilisationAliasPourMailing(const std::string& Alias)
{
    const std::string domaineEditeur = TSQLProprietaire::Reglages().domaineCourriel;
    const std::string domaineAssociation = Reglages().DomaineCourrielAssociation;
    const std::string domaine = DomaineDe(Alias);
    // The whole domain is compared, so with "example.org" configured an address at
    // "mail.example.org" is refused. An alias without a domain is refused before either
    // comparison.
    const bool permis = !domaine.empty() &&
                        ((!domaineEditeur.empty() && foundation::SameText(domaine, domaineEditeur)) ||
                         (!domaineAssociation.empty() && foundation::SameText(domaine, domaineAssociation)));
    if (!permis) {
        foundation::Interaction().ShowMessage(
            "Afin de rendre les remises de mails plus acceptables par les serveurs des destinataires,\r"
            "et ainsi diminuer le nombre des courriels qui arrivent dans les boîtes Spam\r"
            "l'envoi n'est désormais possible qu'avec une adresse d'expéditeur du domaine @" +
            domaineEditeur + "\rSi vous n'avez pas d'adresse alias @" + domaineEditeur +
            " qui renvoie tous les courriels reçus vers votre boîte " + Reglages().NomEditeur +
            ",\rcontactez l'assistance pour en créer une.");
        return false;
    }
    auto* user = Utilisateur();
    if (user == nullptr) {
        throw EBase("Aucun utilisateur n'est connecté à la base " + d_->FNomBase);
    }
    if (ListeContient(user->ListeAliasValide, Alias)) {
        return true;
    }
    const std::uint32_t code = foundation::EntierAleatoire(999);
    const std::string texte = std::to_string(code);
    // The code goes to the alias itself, not to the user's logon address: reading it shows that
    // mail to the alias reaches the user.
    const auto resultat = DemandeCode(
        code, "Demande d'utilisation d'alias - vérification de son existence (CODE=" + texte + ")",
        "Vous avez demandé à utiliser l'alias " + Alias + " - " + "Le code demandé est le " + texte, Alias,
        "Utilisation d'un nouvel alias dans mailing",
        "Entrez le code de vérification reçu par mail\r à l'adresse de redirection de l'alias\r" + Alias);
    // Cancelling and running out of tries both refuse the alias, without the lasting lock of the
    // double identification.
    if (resultat != TResultatCode::Bon) {
        return false;
    }
    // Must come before the append: writing back the older copy of the list would lose aliases
    // stored since it was read.
    user->Recharge(RestClient()); // another session of the user may have added one since
    // The separator is added only after an existing entry: an empty list becomes "a", and "a"
    // becomes "a;b", the form ListeContient splits.
    user->ListeAliasValide += (user->ListeAliasValide.empty() ? "" : ";") + Alias;
    RestClient().Update(*user, {"ListeAliasValide"});
    InfoConfig().AddAlias(Alias);
    return true;
}

// Shows the GDPR screen at most about once a day for a user. With nobody connected it returns
// quietly, where the other checks throw.
void TBase::AfficherEcranRGPD(const std::function<void(IBaseComptable&)>& Affiche)
{
    auto* user = Utilisateur();
    if (user == nullptr) {
        return;
    }
    const foundation::TDateTime maintenant = Maintenant();
    // A copy of all the parameters: one field is changed and the whole set is saved, so the other
    // settings keep their values.
    auto params = user->Params;
    // whole hours, with the fuzz that keeps an exact hour from reading as one less
    const double heures = std::floor((maintenant - params.DernierAffichageMessageRGPD) * 24 + 1e-7);
    // Hours are already floored, so 24.9 reads as 24 and shows nothing; the screen returns from 25
    // full hours on.
    if (heures <= 24) {
        return;
    }
    // Saved before the screen opens, so a screen that throws still counts as shown and does not
    // come back at the next call.
    params.DernierAffichageMessageRGPD = maintenant;
    user->SetParams(RestClient(), params);
    Affiche(*this);
}

std::string IBaseComptable::CleRGPD(const std::string& NomDataSource, const std::string& DataField)
{
    // Drops the first two characters of the source name: "dsClient" and "Nom" give "client-nom". A
    // name of two characters or fewer leaves an empty source, as in "-nom".
    const std::string source = NomDataSource.size() > 2 ? NomDataSource.substr(2) : std::string();
    std::string cle = source + "-" + DataField;
    std::transform(cle.begin(), cle.end(), cle.begin(), foundation::LowerAscii);
    return cle;
}

std::optional<std::uint32_t> TBase::CouleurRGPD(bool IsNominative, bool IsObligatoire,
                                                const data::TSQLUtilisateurBase* Utilisateur)
{
    std::uint32_t nominative = 0;
    std::uint32_t obligatoire = 0;
    std::uint32_t les2 = 0;
    data::TSQLUtilisateurBase::GetCouleursRGPDUtilisateur(Utilisateur, nominative, obligatoire, les2);
    // Tested first, because either single test below would also be true for a field with both
    // marks and would hide the combined colour.
    if (IsNominative && IsObligatoire) {
        return les2;
    }
    if (IsObligatoire) {
        return obligatoire;
    }
    if (IsNominative) {
        return nominative;
    }
    // No value means that the field has neither mark, which differs from a colour of 0.
    return std::nullopt;
}

// Looks the field up by its key in the reference base's table, then leaves the choice to the
// overload above. No reference base, an unknown key and an entry without marks all give no colour.
std::optional<std::uint32_t> TBase::CouleurRGPD(const std::string& Cle)
{
    auto* reference = BaseParametrageServeur();
    if (reference == nullptr) {
        return std::nullopt;
    }
    const auto& affichage = reference->GetRGPDDonneeAffichage();
    const auto donnee = affichage.find(Cle);
    if (donnee == affichage.end()) {
        return std::nullopt;
    }
    return CouleurRGPD(donnee->second.IsNominative, donnee->second.IsObligatoire, Utilisateur());
}

} // namespace ardela::session
