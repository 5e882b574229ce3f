// The program that the kill test of the restore starts and kills: it restores two backups over
// one base in turn, for ever, and says on its standard output when it starts.
#include "data/connection/qd_connection.h"
#include "data/connection/sauvegarde_sql.h"
#include "foundation/platform/program_folders.h"

#include <exception>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: restaure_en_boucle BASE SAUVEGARDE0 SAUVEGARDE1\n";
        return 2;
    }
    using namespace ardela;
    try {
        foundation::InitialiseDossiersProgramme();
        const char started = 's';
        if (::write(STDOUT_FILENO, &started, 1) != 1) {
            return 1;
        }
        for (int version = 0;; version = 1 - version) {
            auto connexion = data::TQDConnection::CreateLocal(argv[1]);
            connexion->Connect();
            data::TSauvegardeSQL restauration;
            restauration.SetConnection(connexion.get());
            restauration.SetFichierCompresse(argv[2 + version]);
            restauration.DemandePassword = false;
            if (!restauration.Restaure(0, nullptr)) {
                std::cerr << "restore refused\n";
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
