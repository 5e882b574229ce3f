/*
 * Binds each field of a correction record to its persistent name, given as text and so independent
 * of the member's own name.
 */
#include "data/model/record_correctif.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLCorrectif)
{
    c.Add("QuiAPasserLeCorrectif", &TSQLCorrectif::QuiAPasserLeCorrectif);
    c.Add("QuandEstPasserCorrectif", &TSQLCorrectif::QuandEstPasserCorrectif);
    c.Add("ListePersoneAPrevenir", &TSQLCorrectif::ListePersoneAPrevenir);
    c.Add("Statut", &TSQLCorrectif::Statut);
}

} // namespace ardela::data
