#pragma once

// Who was present at each session of a group: one row per inscribed person (a person inscribed
// twice shows once), one column per session, ticked in memory and saved at once.

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"

#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
}

namespace ardela::members {

using data::TID;

class TMatricePresence {
public:
    static constexpr const char* kPresent = "Prèsent";
    static constexpr const char* kTousPresents = "Tous présents";
    static constexpr const char* kTousAbsents = "Tous absents";

    struct Membre {
        TID Adherent = 0;
        std::string Nom; // title, first name and name
    };
    struct Seance {
        TID Numero = 0;
        foundation::TDateTime Debut;
        foundation::TDateTime Fin;
    };

    // The persons inscribed in the group, its sessions by start, the presences stored.
    void Charge(data::TQDConnection& Connection, TID Groupe);

    TID Groupe() const { return groupe_; }
    const std::vector<Membre>& Membres() const { return membres_; }
    const std::vector<Seance>& Seances() const { return seances_; }
    bool Present(std::size_t Ligne, std::size_t Colonne) const;
    void Bascule(std::size_t Ligne, std::size_t Colonne);
    void TousPresents(std::size_t Colonne) { Tous(Colonne, true); }
    void TousAbsents(std::size_t Colonne) { Tous(Colonne, false); }

    // One transaction: the group's presences of the listed persons replaced by the ticks (those
    // of persons no longer inscribed stay), then each session's head count of what it holds.
    void Sauve(data::TQDConnection& Connection) const;

    // "dd/MM/yy à hh:mm au ", a line break, the end the same way.
    static std::string Entete(const Seance& S);

private:
    void Tous(std::size_t Colonne, bool Present);
    std::size_t Index(std::size_t Ligne, std::size_t Colonne) const;

    TID groupe_ = 0;
    std::vector<Membre> membres_;
    std::vector<Seance> seances_;
    std::vector<bool> presents_; // by member, then session
};

} // namespace ardela::members
