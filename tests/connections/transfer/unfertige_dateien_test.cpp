// "Incomplete Files" at start: private again, and what AutoBIN left behind in the trash.
#include "AutobinFixture.h"
#include "BinSplitTestWriter.h"
#include "connections/transfer/UnfertigeDateienU.h"
#include "connections/transfer/VerbindungAutobinReceiveU.h"

#include <sys/stat.h>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class OffenReceive final : public TVerbindungAutobinReceive {
public:
    using TVerbindungAutobinReceive::ReceiveData;
    using TVerbindungAutobinReceive::TVerbindungAutobinReceive;
};

using UnfertigeDateien = AutobinFixture;

TEST_F(UnfertigeDateien, AtStartAutobinLeftoversGoToTheTrashAndWhatMayStillBeUsedStays) {
    const fs::path ordner = IncompleteFilesFolder();
    fs::create_directories(ordner);
    ::chmod(ordner.c_str(), 0755);
    // Left by a program killed in the middle of a reception.
    const fs::path rest = ordner / "0123456789ABCDEF0123456789ABCDEF.qvf";
    WriteFile(rest, "die erste Hälfte");
    // A whole BinSplit part that came by AutoBIN waits for the rest of its set.
    const fs::path teil = ordner / "00000000000000000000000000000001.qvf";
    WriteFile(teil, binsplit::Teile(binsplit::Muster(2500), 1000, "x.bin", "20240102030405")[0]);
    // DIDADIT resumes from its index: file and index stay. Without an index it starts anew, so its file
    // goes.
    const fs::path didadit = ordner / "23B04F232D6CBB9BB9640804DAF7F5C2.qvf";
    WriteFile(didadit, "angefangen");
    WriteFile(ordner / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi", "[Blocks]\r\n0000=0,9\r\n");
    const fs::path ohneIndex = ordner / "FEDCBA9876543210FEDCBA9876543210.qvf";
    WriteFile(ohneIndex, "ohne Index");
    // A reception that runs holds its file.
    connection->receive.PushString("#BIN#5000#laeuft.bin\r");
    const auto receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
    connection->receive.PushString("abc");
    receiver->ReceiveData();
    const std::vector<fs::path> vorher = Unfertig();
    ASSERT_EQ(vorher.size(), 6U);

    UnfertigeDateienBeimStart();

    std::vector<fs::path> erwartet = vorher;
    std::erase(erwartet, rest);
    std::erase(erwartet, ohneIndex);
    EXPECT_EQ(Unfertig(), erwartet);
    EXPECT_EQ(NeuImTrash(), 2U);
    EXPECT_EQ(ReadFile(TrashFolder() / rest.filename()), "die erste Hälfte");
    struct stat info {};
    ASSERT_EQ(::stat(ordner.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    // The running reception ends as a lost link ends it.
    connection->disconnect.Set();
    receiver->EventLoop();
    connection->disconnect.Reset();
    receiver->Release();
}

TEST_F(UnfertigeDateien, ALinkInPlaceOfTheFolderIsRefusedAndWhatItLeadsToLeftAlone) {
    const fs::path ordner = IncompleteFilesFolder();
    const fs::path fremd = ordner.parent_path().parent_path() / "fremd";
    fs::create_directories(fremd);
    ::chmod(fremd.c_str(), 0755);
    const fs::path seins = fremd / "0123456789ABCDEF0123456789ABCDEF.qvf";
    WriteFile(seins, "seins");
    fs::remove_all(ordner);
    fs::create_directories(ordner.parent_path());
    fs::create_directory_symlink(fremd, ordner.parent_path() / ordner.filename());

    UnfertigeDateienBeimStart();

    EXPECT_EQ(ReadFile(seins), "seins");
    EXPECT_EQ(NeuImTrash(), 0U);
    struct stat info {};
    ASSERT_EQ(::stat(fremd.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755U);
    fs::remove(ordner.parent_path() / ordner.filename());
    fs::remove_all(fremd);
}

} // namespace
} // namespace quarn::test
