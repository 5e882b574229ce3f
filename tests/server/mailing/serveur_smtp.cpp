/*
 * Holds SMTP conversations on a background thread that serves one client at a time. The
 * constructor binds to loopback and starts the loop, which runs an accepted client's session to
 * its end before it takes the next. The refused addresses and the recorded messages are shared
 * with the test's thread, so both are read and written under the mutex. The destructor raises the
 * stop flag, joins the thread and then closes the listening socket that the loop polls.
 */
#include "serveur_smtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ardela::server::testing {

namespace {

void Ecrit(int client, const std::string& ligne)
{
    const std::string texte = ligne + "\r\n";
    std::size_t envoye = 0;
    while (envoye < texte.size()) {
        // send may take just part of the text, so the next turn starts at what is left.
        // MSG_NOSIGNAL turns a client that has gone into an error return instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(client, texte.data() + envoye, texte.size() - envoye, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        envoye += static_cast<std::size_t>(n);
    }
}

// The address between the angle brackets of a MAIL FROM or RCPT TO line.
std::string Adresse(const std::string& ligne)
{
    const auto debut = ligne.find('<');
    const auto fin = ligne.find('>', debut);
    return debut == std::string::npos || fin == std::string::npos ? std::string()
                                                                  : ligne.substr(debut + 1, fin - debut - 1);
}

} // namespace

ServeurSMTP::ServeurSMTP()
{
    ecoute_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the system choose a free one, which getsockname then reads back for
    // Port().
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    if (ecoute_ < 0 || ::bind(ecoute_, reinterpret_cast<sockaddr*>(&adresse), taille) != 0 ||
        ::listen(ecoute_, 8) != 0 ||
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0) {
        throw std::runtime_error("serveur SMTP de test impossible");
    }
    port_ = ntohs(adresse.sin_port);
    thread_ = std::thread([this] { Boucle(); });
}

ServeurSMTP::~ServeurSMTP()
{
    arret_ = true;
    thread_.join();
    ::close(ecoute_);
}

void ServeurSMTP::Refuse(const std::string& adresse)
{
    const std::lock_guard verrou(mutex_);
    refuses_.insert(adresse);
}

std::vector<MessageRecu> ServeurSMTP::Messages() const
{
    const std::lock_guard verrou(mutex_);
    return messages_;
}

void ServeurSMTP::Boucle()
{
    while (!arret_) {
        pollfd attente{ecoute_, POLLIN, 0};
        // The 50 ms limit brings the loop back to the stop flag when no client comes; a blocking
        // accept would leave the destructor waiting in join.
        if (::poll(&attente, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept(ecoute_, nullptr, nullptr);
        if (client >= 0) {
            Session(client);
            ::close(client);
        }
    }
}

void ServeurSMTP::Session(int client)
{
    Ecrit(client, "220 test ESMTP");
    std::string tampon;
    MessageRecu message;
    bool donnees = false;
    const auto ligneSuivante = [&](std::string& ligne) {
        for (;;) {
            // Buffered lines go first, so several commands received at once are answered one by
            // one, and a line cut between two packets waits for its end.
            if (const auto fin = tampon.find("\r\n"); fin != std::string::npos) {
                ligne = tampon.substr(0, fin);
                tampon.erase(0, fin + 2);
                return true;
            }
            char bloc[4096];
            const ssize_t n = ::recv(client, bloc, sizeof bloc, 0);
            if (n <= 0) {
                return false;
            }
            tampon.append(bloc, static_cast<std::size_t>(n));
        }
    };
    for (std::string ligne; ligneSuivante(ligne);) {
        if (donnees) {
            if (ligne == ".") {
                donnees = false;
                const std::lock_guard verrou(mutex_);
                // Recorded before the 250 goes out, so a client that has its answer finds the
                // message in Messages().
                messages_.push_back(message);
                Ecrit(client, "250 2.0.0 accepte");
            } else {
                message.Donnees += (ligne.starts_with("..") ? ligne.substr(1) : ligne) + "\r\n";
            }
            continue;
        }
        const std::string commande = ligne.substr(0, 4);
        if (commande == "EHLO" || commande == "HELO") {
            Ecrit(client, "250-test");
            Ecrit(client, "250 AUTH PLAIN");
        } else if (commande == "AUTH") {
            // the credentials come with the command or on the next line
            std::string reponse;
            // The search starts after "AUTH ": "AUTH PLAIN" has no further space and is prompted
            // with 334, while "AUTH PLAIN xyz" already carries its credentials.
            if (ligne.find(' ', 5) == std::string::npos) {
                Ecrit(client, "334 ");
                if (!ligneSuivante(reponse)) {
                    return;
                }
            }
            Ecrit(client, "235 2.7.0 ok");
        } else if (commande == "MAIL") {
            // MAIL starts a new message, so no recipient or text of an earlier one on the same
            // connection stays.
            message = {};
            message.De = Adresse(ligne);
            Ecrit(client, "250 ok");
        } else if (commande == "RCPT") {
            const std::string pour = Adresse(ligne);
            bool refuse = false;
            {
                const std::lock_guard verrou(mutex_);
                refuse = refuses_.contains(pour);
            }
            if (refuse) {
                Ecrit(client, "550 5.1.1 boite inconnue");
            } else {
                message.Pour.push_back(pour);
                Ecrit(client, "250 ok");
            }
        } else if (commande == "DATA") {
            donnees = true;
            Ecrit(client, "354 go");
        } else if (commande == "QUIT") {
            Ecrit(client, "221 bye");
            return;
        } else {
            Ecrit(client, "250 ok");
        }
    }
}

} // namespace ardela::server::testing
