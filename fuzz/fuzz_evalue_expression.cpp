// Expressions are typed by a person in any amount edit: any text gives a finite value, an error
// position within the text's first 255 characters, or one of the arithmetic failures.
#include "foundation/core/money.h"
#include "foundation/format/evalue_expression.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    double value = 0;
    try {
        value = EvalueExpression(text, ok);
    } catch (const EOverflow&) {
        return 0;
    } catch (const EZeroDivide&) {
        return 0;
    } catch (const EInvalidOp&) {
        return 0;
    }
    if (!std::isfinite(value)) {
        std::abort();
    }
    if (!ok && (value < 1 || value > kLongueurMaxExpression || value != std::trunc(value))) {
        std::abort();
    }
    // The variables would grow without end over a run.
    ReleaseExpressionVariables();
    return 0;
}
