#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

// A file the start-time cleanup moved to the trash: where it was, and where it is now.
struct TWeggeraeumt {
    std::filesystem::path von;
    std::filesystem::path nach;
};

// A reception whose data were complete and checked, but whose move into the receive folder a crash cut
// off: finished at start under its name, or still lying in "Incomplete Files" when that failed again.
struct TFertiggestellt {
    std::filesystem::path ziel;
    // Empty when it was stored under `ziel`; else where its data still lie.
    std::filesystem::path liegt;
};

// What the start-time cleanup did, for the operator to be told.
struct TUnfertigeBeimStart {
    std::vector<TFertiggestellt> fertiggestellt;
    std::vector<TWeggeraeumt> weggeraeumt;
    // Why the folder cannot be used, naming it (UTF-8); empty when it can.
    std::string verweigert;
    // Why the trash was refused, naming its folders (UTF-8); empty when it was not. What should have gone
    // there stays where it is (`geblieben`).
    std::string papierkorbVerweigert;
    std::vector<std::filesystem::path> geblieben;
};

// Puts the folder "Incomplete Files" in order at start, before any reception runs: the folder is made
// its owner's alone again (an older start may have left it open to others), trash records that a move
// cut off by a crash left without their file are removed, receptions whose final move a crash cut off
// are finished (FertigVermerken), and the AutoBIN files that a program ended in
// the middle of a reception left behind go to the trash, as an interrupted reception's file does. What a
// running reception holds, DIDADIT files with an index (which resume), complete BinSplit parts (which
// wait for the rest of their set) and files the operator was told are kept stay. Returns what went to
// the trash, or why the folder is refused (a link, another user's folder, one others may write in), for
// the operator to be told.
TUnfertigeBeimStart UnfertigeDateienBeimStart();
// The same on a thread of its own while the GUI thread waits pumping: the parts' checksums are read off
// the GUI thread, so many kept parts do not freeze the window.
TUnfertigeBeimStart UnfertigeDateienBeimStartImHintergrund();

// The last step of a reception whose data are complete and checked: `datei` (in "Incomplete Files") is
// about to be moved to `ziel`. A note beside the file says so first, so that a crash in the move leaves
// the reception to be finished at the next start, never to be cleaned away. The note goes with
// FertigVermerkEntfernen once the move is done, or has failed and the operator was told where the data
// lie. Files elsewhere get no note.
void FertigVermerken(const std::filesystem::path& datei, const std::filesystem::path& ziel);
void FertigVermerkEntfernen(const std::filesystem::path& datei);

// What the operator is told at start of the receptions finished then; empty when there were none. UTF-8.
std::string FertiggestelltMeldung(const std::vector<TFertiggestellt>& fertiggestellt);
// What the operator is told at start of the files that went to the trash; empty when none went. UTF-8.
std::string WeggeraeumtMeldung(const std::vector<TWeggeraeumt>& weggeraeumt);
// All the operator is told at start of the cleanup: the refused folder, or what was finished and what
// went to the trash; empty when there is nothing to tell. UTF-8.
std::string BeimStartMeldung(const TUnfertigeBeimStart& ergebnis);

// Before the operator is told that the data of a reception still lies in `datei` (a file of "Incomplete
// Files"), it is made safe from the cleanup at the next start: a file without a DIDADIT index beside it
// takes the name of a kept file (".qvk"). Returns the name to tell; the old one when it could not be
// renamed.
std::filesystem::path UnfertigeDateiBehalten(const std::filesystem::path& datei);

} // namespace quarn
