// The stored layouts and style sheets of the grid come back from files and stores that anything
// may have written: the readers either read them or raise their error.
#include "foundation/core/error.h"
#include "ui/widgets/grid_layout_store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)ardela::ui::DetectGridLayout(bytes);
    try {
        if (const auto layout = ardela::ui::ReadGridLayout(bytes)) {
            // What was read writes and reads back the same.
            const auto again = ardela::ui::ReadGridLayout(ardela::ui::WriteGridLayout(*layout));
            if (!again || again->Columns.size() != layout->Columns.size() ||
                again->Filter != layout->Filter) {
                __builtin_trap();
            }
        }
    } catch (const ardela::foundation::Error&) {
    }
    try {
        (void)ardela::ui::ReadGridStyleSheets(bytes);
    } catch (const ardela::foundation::Error&) {
    }
    return 0;
}
