// Instance records and the messages of other instances are outside input (any process of the
// user may write into the folder or connect): a record reads or is refused, a message decodes,
// waits for more bytes or raises EApplicationList, and what reads reads the same once written back.
#include "foundation/platform/application_list.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TArDeLaAppItem item;
    if (item.FromRecord(text)) {
        TArDeLaAppItem again;
        if (!again.FromRecord(item.ToRecord()) || again.ToRecord() != item.ToRecord()) {
            std::abort();
        }
    }
    std::size_t consumed = 0;
    try {
        const auto message = DecodeInstanceMessage(text, consumed);
        if (message) {
            std::size_t again = 0;
            const auto decoded = DecodeInstanceMessage(EncodeInstanceMessage(*message), again);
            if (consumed > size || !decoded || decoded->Command != message->Command ||
                decoded->Value != message->Value) {
                std::abort();
            }
        }
    } catch (const EApplicationList&) {
    }
    return 0;
}
