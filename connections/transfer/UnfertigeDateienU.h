#pragma once

namespace quarn {

// Puts the folder "Incomplete Files" in order at start, before any reception runs: the folder is made
// its owner's alone again (an older start may have left it open to others), and the AutoBIN files that
// a program ended in the middle of a reception left behind go to the trash, as an interrupted reception's
// file does. What a running reception holds, DIDADIT files (which resume) and complete BinSplit parts
// (which wait for the rest of their set) stay.
void UnfertigeDateienBeimStart();

} // namespace quarn
