#!/usr/bin/env bash
# Configures a scratch copy of the project: the configure step accepts includes that go down the
# order of a folder's sub-folders, and rejects one that goes up (the cycle it would close) and a
# sub-folder that the order does not name, in an engine folder given to ardela_engine_library
# (accounting, data, foundation, session) as in ui, whose generic controls never include the
# lists bound to a base.
# Usage: subfolder_order_test.sh PROJECT_DIR GENERATOR
set -euo pipefail
project=$1
generator=$2
# shellcheck source=scratch_project.sh
source "$(dirname "$0")/scratch_project.sh"

inject src/accounting/emprunts/down.h '#include "accounting/saisie/compta_lignes.h"'
inject src/accounting/saisie/beside.h '#include "../charts/gestion_plan.h"'
inject src/foundation/serialisation/down.h '#include "foundation/core/money.h"'
inject src/foundation/text/beside.h '#include "../errors/error.h"'
inject src/data/audit/down.h '#include "data/model/records_config.h"'
inject src/session/base/down.h '#include "session/roles/role_etats.h"'
inject src/ui/lists/down.h '#include "ui/widgets/grid_dataset_model.h"'
if ! configure >/dev/null; then
    echo "FAIL: includes down the sub-folders were rejected:"
    cat "$scratch/log"
    exit 1
fi

# saisie already includes charts: charts including saisie closes a cycle; core already includes
# text; the trail's writer reads the settings, whose records sit below it; the base includes
# the reports; the lists bound to a base include the generic controls
inject src/accounting/charts/cycle.h '#include "accounting/saisie/compta_lignes.h"'
inject src/accounting/nouveau/unnamed.h '#include "accounting/charts/gestion_plan.h"'
inject src/foundation/text/cycle.h '#include "foundation/core/money.h"'
inject src/foundation/nouveau/unnamed.h '#include "foundation/core/money.h"'
inject src/data/model/cycle.h '#include "data/audit/piste_audit.h"'
inject src/session/reports/cycle.h '#include "session/base/base.h"'
inject src/ui/widgets/cycle.h '#include "ui/lists/cadre_grille_ardela.h"'
if log=$(configure); then
    echo "FAIL: the cycles between sub-folders were accepted"
    exit 1
fi
failures=0
for expected in \
    'src/accounting/charts/cycle.h includes "accounting/saisie/compta_lignes.h", a sub-folder above accounting/charts' \
    'accounting/nouveau is not in the order of the sub-folders of accounting' \
    'src/foundation/text/cycle.h includes "foundation/core/money.h", a sub-folder above foundation/text' \
    'foundation/nouveau is not in the order of the sub-folders of foundation' \
    'src/data/model/cycle.h includes "data/audit/piste_audit.h", a sub-folder above data/model' \
    'src/session/reports/cycle.h includes "session/base/base.h", a sub-folder above session/reports' \
    'src/ui/widgets/cycle.h includes "ui/lists/cadre_grille_ardela.h", a sub-folder above ui/widgets'; do
    if [[ "$log" != *"$expected"* ]]; then
        echo "FAIL: no error: $expected"
        failures=$((failures + 1))
    fi
done
if [ "$failures" -ne 0 ]; then
    cat "$scratch/log"
    exit 1
fi
echo "PASS"
