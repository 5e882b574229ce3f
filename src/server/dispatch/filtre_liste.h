#pragma once

// The condition of a list that a client sends is SQL of its own: it may read the listed table's
// columns only. A sub-select, a compound, another table or a function that reaches outside the
// row would let it probe what the session may not read by whether rows come back.
#include "server/dispatch/droits_tables.h"

#include <string>

namespace ardela::data {
class TSQLRecordProperties;
class TSQLRestLocal;
} // namespace ardela::data

namespace ardela::server {

// Refuses (EDroitTable) a condition that holds a sub-select, then runs the SQL check of the
// list's statement on the base's connection until the guard ends; the connection's own
// authorizer (`suivant`, without data) decides first, and is put back.
class TGardeFiltreListe {
public:
    TGardeFiltreListe(data::TSQLRestLocal& base, const data::TSQLRecordProperties& props,
                      const std::string& condition, TDroitsTables::TAutoriseur suivant);
    ~TGardeFiltreListe();
    TGardeFiltreListe(const TGardeFiltreListe&) = delete;
    TGardeFiltreListe& operator=(const TGardeFiltreListe&) = delete;

    // Throws the refusal (EDroitTable) when the check refused the list's statement.
    void SignaleRefus() const;

private:
    static int Autorise(void* self, int action, const char* first, const char* second, const char* base,
                        const char* trigger);
    int Decide(int action, const char* first, const char* second, const char* base);

    data::TSQLRestLocal& base_;
    const data::TSQLRecordProperties& props_;
    TDroitsTables::TAutoriseur suivant_;
    std::string refus_;
};

} // namespace ardela::server
