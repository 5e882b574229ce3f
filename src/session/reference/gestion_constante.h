#pragma once

#include "session/reference/reference_tables.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ardela::data {
class TQDConnection;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

// The constants of the table Constante of a connection (not owned), by name and by series.
class TGestionConstante {
public:
    explicit TGestionConstante(data::TQDConnection& connection) : FConnection(connection) {}

    // The value of the single constant of that name, or its series when its value is 0 (a
    // series head); raises "Constante introuvable : " or "Constante multiple : " + the name.
    std::int64_t Valeur(const std::string& constante);
    // The series' constants of a value other than 0 as a new table (id, value), the caller's.
    std::unique_ptr<data::TQDMemoryTable> GetSerieDataSet(std::int64_t serie);
    std::unique_ptr<data::TQDMemoryTable> GetSerieDataSet(const std::string& constante);
    // The same as texts with their value attached, added to the list.
    void GetSerieList(std::int64_t serie, TListeObjets& liste);
    void GetSerieList(const std::string& constante, TListeObjets& liste);
    // The table becomes the rows of the CSV file; a file that cannot be read changes nothing.
    void LoadFromFile(const std::string& fichier);

protected:
    data::TQDConnection& FConnection;

private:
    template <class F>
    void PourSerie(std::int64_t serie, F&& ligne);
};

} // namespace ardela::session
