// The stored layouts and style sheets of the grid come back from files and stores that anything
// may have written: the readers either read them or raise their error.
#include "foundation/errors/error.h"
#include "ui/widgets/grid_layout_store.h"
#include "ui/widgets/grid_view_properties.h"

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
    // A report reference stored with a layout reads back, and the layout reads as before.
    try {
        namespace ui = ardela::ui;
        const std::string text(bytes);
        (void)ui::LitProprietesVue(text, {"EtatEnveloppe", "EtatFacture"});
        const ui::TProprietesVue reference = {{"EtatEnveloppe", "LEnv\\Lettre"}};
        const std::string avec = ui::AvecProprietesVue(text, reference);
        if (avec != text) {
            if (ui::LitProprietesVue(avec, {"EtatEnveloppe"}) != reference) {
                __builtin_trap();
            }
            const auto avant = ui::ReadGridLayout(text);
            const auto apres = ui::ReadGridLayout(avec);
            if (avant.has_value() != apres.has_value() ||
                (avant &&
                 (avant->Columns.size() != apres->Columns.size() || avant->Filter != apres->Filter))) {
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
