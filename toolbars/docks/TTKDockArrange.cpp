#include "toolbars/docks/TTKDockArrange.h"

namespace quarn {

TTKArrangeResult ArrangeDockRows(const TTKArrangeInput& input) {
    TTKArrangeResult result;
    result.places.resize(input.windows.size());
    return result;
}

} // namespace quarn
