#pragma once

// The parts of the open base, for the units that implement it: base.h names them only, so that
// what includes the base does not compile them all.
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "session/base/comptes_lucratif_list.h"
#include "session/base/moteur_comptable.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/requette_sql.h"
#include "session/rights/verif_droit.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/services/envoi_mail_assistance.h"
#include "session/services/signature_service_ardela.h"
