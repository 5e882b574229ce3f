/*
 * Restores shared settings, so that what one test changed in them does not carry over into the
 * next.
 */
#include "testing/data/process_state.h"

#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "testing/foundation/process_state.h"

namespace ardela::data::testing {

void ResetProcessState()
{
    ::ardela::testing::ResetProcessState();
    TSQLRestHttp::DefaultSettings() = THttpClientSettings{};
    SetSignatureSettings({});
}

} // namespace ardela::data::testing
