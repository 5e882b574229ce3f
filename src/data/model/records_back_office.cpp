/*
 * Maps a mailing's creation date, send count, sender, subject and body to table columns named like
 * the fields.
 */
#include "data/model/records_back_office.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLMailingAdmin)
{
    c.Add("DateCreation", &TSQLMailingAdmin::DateCreation);
    c.Add("NbEnvoi", &TSQLMailingAdmin::NbEnvoi);
    c.Add("IDExpediteur", &TSQLMailingAdmin::IDExpediteur);
    c.Add("Sujet", &TSQLMailingAdmin::Sujet);
    c.Add("Corps", &TSQLMailingAdmin::Corps);
}

} // namespace ardela::data
