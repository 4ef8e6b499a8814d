#pragma once

#include "platform/OwnFolder.h"

#include <filesystem>
#include <vector>

namespace quarn {

// MoveToTrash (FileSystem.h) that also tells where the name went: its path in the trash's "files"
// folder, empty when it could not be moved (then it is where it was). Only a trash whose folders are the
// user's own takes it; when the trash was refused, `refusals` (when given) receives the refused folders.
std::filesystem::path MoveIntoTrash(const std::filesystem::path& name,
                                    std::vector<OwnRefusal>* refusals = nullptr);

// The trash records left without their file by a move that was cut off (the record is written first),
// for names that lay in `folder`, are removed from the trash that takes that folder's names. Records of
// names from elsewhere are left to their owners. Returns the records removed.
std::vector<std::filesystem::path> RemoveOrphanTrashRecords(const std::filesystem::path& folder);

} // namespace quarn
