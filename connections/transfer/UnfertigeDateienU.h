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

// Puts the folder "Incomplete Files" in order at start, before any reception runs: the folder is made
// its owner's alone again (an older start may have left it open to others), trash records that a move
// cut off by a crash left without their file are removed, and the AutoBIN files that a program ended in
// the middle of a reception left behind go to the trash, as an interrupted reception's file does. What a
// running reception holds, DIDADIT files with an index (which resume), complete BinSplit parts (which
// wait for the rest of their set) and files the operator was told are kept stay. Returns what went to
// the trash, for the operator to be told.
std::vector<TWeggeraeumt> UnfertigeDateienBeimStart();

// What the operator is told at start of the files that went to the trash; empty when none went. UTF-8.
std::string WeggeraeumtMeldung(const std::vector<TWeggeraeumt>& weggeraeumt);

// Before the operator is told that the data of a reception still lies in `datei` (a file of "Incomplete
// Files"), it is made safe from the cleanup at the next start: a file without a DIDADIT index beside it
// takes the name of a kept file (".qvk"). Returns the name to tell; the old one when it could not be
// renamed.
std::filesystem::path UnfertigeDateiBehalten(const std::filesystem::path& datei);

} // namespace quarn
