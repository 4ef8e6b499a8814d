/*
 * Tests the folder chooser in two parts: first the plain helpers that shape the selection text,
 * fit a status text into a width and keep a path inside a root, then the dialog itself through a
 * live QFileDialog. The fixture makes the folders a/b and c in a temporary directory. WhenOpen
 * queues a step on a zero timer, which fires inside the modal loop of Execute, so the step can
 * read and drive the open dialog before accepting or rejecting it. After Execute returns, each
 * test checks the result, Selection, and the signals and handlers that fired.
 */
#include "controls/BrowseFolderU.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace quarn {
namespace {

QString Path(const std::filesystem::path& path) {
    // Converts through the path's narrow native string.
    return QString::fromStdString(path.string());
}

TEST(BrowseFolder, AnExistingFolderIsStoredWithItsSlash) {
    test::TempDir temp;
    std::filesystem::create_directories(temp / "Empfang");
    const QString folder = Path(temp / "Empfang");
    // An existing folder gains a trailing slash, and one that already ends in a slash keeps just
    // that one.
    EXPECT_EQ(FolderSelectionText(folder), folder + "/");
    EXPECT_EQ(FolderSelectionText(folder + "/"), folder + "/");
    EXPECT_EQ(FolderSelectionText(folder + "/fehlt"), folder + "/fehlt") << "no such folder: as given";
    EXPECT_EQ(FolderSelectionText(""), "");
    // For the dialog the trailing slash is dropped again, except for the root "/" itself.
    EXPECT_EQ(FolderPathForDialog(folder + "/"), folder);
    EXPECT_EQ(FolderPathForDialog("/"), "/");
}

TEST(BrowseFolder, TheStatusTextIsShortenedFromTheFront) {
    // Each character counts as 10 pixels, so a width of 170 fits 17 characters.
    const auto tenPerCharacter = [](const QString& text) { return 10 * static_cast<int>(text.size()); };
    const struct {
        const char* text;
        bool folder;
        int width;
        const char* fitted;
    } cases[] = {
        {"/home/dl1abc/quarn", true, 180, "/home/dl1abc/quarn"}, // fits as it is
        {"/home/dl1abc/quarn", true, 170, ".../dl1abc/quarn"},
        {"/home/dl1abc/quarn", true, 159, ".../quarn"},
        {"/home/dl1abc/quarn", true, 90, ".../quarn"},
        {"/home/dl1abc/quarn", true, 60, ".../qu"},              // the last folder alone is cut
        {"Bitte einen Ordner wählen", false, 100, "Bitte eine"}, // any other text is cut
        {"", true, 0, ""},
    };
    // Folder texts lose leading folders behind ".../". At 170 the full 18 characters (180) do not
    // fit, but .../dl1abc/quarn at 160 does. At 159 that is too wide, so .../quarn at 90 follows.
    // At 60 even that is too wide, and it is cut at the end to six characters.
    for (const auto& c : cases) {
        EXPECT_EQ(FitStatusText(QString::fromUtf8(c.text), c.folder, c.width, tenPerCharacter),
                  QString::fromUtf8(c.fitted))
            << c.text << " in " << c.width;
    }
}

TEST(BrowseFolder, PathsAboveTheRootComeBackToIt) {
    const struct {
        const char* path;
        const char* root;
        const char* within;
    } cases[] = {
        {"/home/a/b", "", "/home/a/b"}, // no root: the whole file system
        {"/home/a/b", "/", "/home/a/b"},     {"/home/a/b", "/home/a", "/home/a/b"},
        {"/home/a/", "/home/a", "/home/a/"}, {"/home", "/home/a/", "/home/a"},
        {"/home/ab", "/home/a", "/home/a"}, // a sibling that shares the name's beginning
        {"/", "/home/a", "/home/a"},
    };
    for (const auto& c : cases) {
        // Paths under the root come back unchanged. Paths above it or beside it come back as the
        // root without its trailing slash. An empty root or "/" leaves every path as it is.
        EXPECT_EQ(PathWithinRoot(c.path, c.root), QString(c.within)) << c.path << " in " << c.root;
    }
}

class BrowseFolderDialog : public ::testing::Test {
protected:
    BrowseFolderDialog() {
        // temp_ is built before this body runs, because members are initialised first.
        std::filesystem::create_directories(temp_ / "a" / "b");
        std::filesystem::create_directories(temp_ / "c");
    }
    // Runs `step` on the open dialog once it shows.
    void WhenOpen(std::function<void(QFileDialog&)> step) {
        // The zero timer fires only once an event loop runs, here the dialog's own modal loop
        // inside Execute, so the step sees the dialog open. An ASSERT in it leaves only this
        // lambda.
        QTimer::singleShot(0, [this, step] {
            ASSERT_NE(dialog_.Dialog(), nullptr);
            step(*dialog_.Dialog());
        });
    }
    test::TempDir temp_;
    // Declared after temp_, so dialog_ is destroyed first and the temporary folders outlive it.
    TBrowseFolderDlg dialog_;
};

TEST_F(BrowseFolderDialog, StartsAtTheSelectionAndReturnsTheChoice) {
    dialog_.SetSelection(Path(temp_ / "a"));
    dialog_.SetShowSelectionInStatus(true);
    dialog_.SetCaption("Ordner wählen");
    QSignalSpy changes(&dialog_, &TBrowseFolderDlg::SelChanged);
    QString caption;
    QString directory;
    QString status;
    WhenOpen([&](QFileDialog& open) {
        caption = dialog_.Caption();
        directory = open.directory().absolutePath();
        // As a click in the folder list marks it.
        auto* list = open.findChild<QListView*>("listView");
        auto* model = open.findChild<QFileSystemModel*>();
        ASSERT_TRUE(list != nullptr && model != nullptr);
        list->setCurrentIndex(model->index(Path(temp_ / "a" / "b")));
        // With SetShowSelectionInStatus, the status label's tooltip carries the marked folder's
        // full path.
        status = dialog_.StatusLabel() != nullptr ? dialog_.StatusLabel()->toolTip() : QString();
        // accept is called by name through the meta-object system, as a slot call.
        QMetaObject::invokeMethod(&open, "accept");
    });
    ASSERT_TRUE(dialog_.Execute());
    EXPECT_EQ(caption, "Ordner wählen");
    EXPECT_EQ(directory, Path(temp_ / "a"));
    EXPECT_EQ(status, Path(temp_ / "a" / "b"));
    ASSERT_FALSE(changes.isEmpty());
    // SelChanged fired at least once, and its last emission carries the folder marked last.
    EXPECT_EQ(changes.last()[0].toString(), Path(temp_ / "a" / "b"));
    EXPECT_EQ(dialog_.Selection(), Path(temp_ / "a" / "b"));
    // The dialog object exists only while Execute runs.
    EXPECT_EQ(dialog_.Dialog(), nullptr);
}

TEST_F(BrowseFolderDialog, CancellingEmptiesTheSelection) {
    dialog_.SetSelection(Path(temp_ / "c"));
    dialog_.SetStatusText("Empfangsordner");
    QString shown;
    WhenOpen([&](QFileDialog& open) {
        shown = dialog_.StatusLabel() != nullptr ? dialog_.StatusLabel()->text() : QString();
        open.reject();
    });
    EXPECT_FALSE(dialog_.Execute());
    EXPECT_EQ(shown, "Empfangsordner");
    // Cancelling empties the selection even though one was set beforehand.
    EXPECT_EQ(dialog_.Selection(), "");
}

TEST_F(BrowseFolderDialog, ATypedNameThatIsNoFolderAsksWhetherToStayOpen) {
    dialog_.SetSelection(Path(temp_ / "a"));
    // bfEditBox shows the name field, and without bfIncludeFiles the dialog lists folders only.
    dialog_.SetOptions(TBrowseFlag::bfEditBox | TBrowseFlag::bfValidate);
    QStringList failed;
    bool keepOpen = true;
    dialog_.OnValidateFailed = [&](TBrowseFolderDlg& sender, const QString& text, bool& cancel) {
        EXPECT_EQ(&sender, &dialog_);
        EXPECT_FALSE(cancel);
        failed.append(text);
        // cancel comes in false on each call; setting it true keeps the dialog open after a failed
        // check.
        cancel = keepOpen;
    };
    bool openAfterFirst = false;
    WhenOpen([&](QFileDialog& open) {
        auto* name = open.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isVisibleTo(&open));
        EXPECT_TRUE(open.testOption(QFileDialog::ShowDirsOnly));
        name->setText("gibt-es-nicht");
        QMetaObject::invokeMethod(&open, "accept");
        // No folder of that name exists and the handler asked to stay open, so the dialog is still
        // visible with its result still Rejected.
        openAfterFirst = open.isVisible() && open.result() == QDialog::Rejected;
        keepOpen = false;
        // With keepOpen now false, the second failure lets the dialog close without a choice:
        // Execute returns false, the selection stays empty and ImageIndex is -1.
        QMetaObject::invokeMethod(&open, "accept");
    });
    EXPECT_FALSE(dialog_.Execute());
    EXPECT_TRUE(openAfterFirst) << "the handler kept it open";
    EXPECT_EQ(failed, QStringList({"gibt-es-nicht", "gibt-es-nicht"}));
    EXPECT_EQ(dialog_.Selection(), "");
    EXPECT_EQ(dialog_.ImageIndex(), -1);
}

TEST_F(BrowseFolderDialog, TheRootBoundsTheDialogAndTheOptionsShapeIt) {
    // The home folder as the root.
    const QByteArray home = qgetenv("HOME");
    // The sfProfile root follows HOME here, so HOME points at folder a for this test and is
    // restored right after Execute, before any check can end the test.
    qputenv("HOME", Path(temp_ / "a").toUtf8());
    dialog_.SetRoot(TShellFolder::sfProfile);
    dialog_.SetOptions(TBrowseFlag::bfIncludeFiles | TBrowseFlag::bfStatusText);
    // A selection outside the root makes the dialog start at the root instead.
    dialog_.SetSelection(Path(temp_ / "c")); // outside the root
    QString started;
    QString climbed;
    bool nameShown = true;
    bool filesShown = false;
    bool statusShown = false;
    WhenOpen([&](QFileDialog& open) {
        started = open.directory().absolutePath();
        open.setDirectory(Path(temp_.path()));
        // Pending events are processed so the dialog can react to the new directory before it is
        // read back.
        QApplication::processEvents();
        climbed = open.directory().absolutePath();
        nameShown = open.findChild<QLineEdit*>("fileNameEdit")->isVisibleTo(&open);
        // bfIncludeFiles turns ShowDirsOnly off.
        filesShown = !open.testOption(QFileDialog::ShowDirsOnly);
        statusShown = dialog_.StatusLabel() != nullptr;
        open.setDirectory(Path(temp_ / "a" / "b"));
        QMetaObject::invokeMethod(&open, "accept");
    });
    const bool chosen = dialog_.Execute();
    qputenv("HOME", home);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(started, Path(temp_ / "a"));
    EXPECT_EQ(climbed, Path(temp_ / "a")) << "going above the root leads back to it";
    EXPECT_FALSE(nameShown) << "no edit box without bfEditBox";
    EXPECT_TRUE(filesShown);
    EXPECT_TRUE(statusShown);
    EXPECT_EQ(dialog_.Selection(), Path(temp_ / "a" / "b"));
    // The image index is the icon provider's folder type, because the choice is a folder.
    EXPECT_EQ(dialog_.ImageIndex(), QAbstractFileIconProvider::Folder);
    EXPECT_FALSE(TBrowseFolderDlg::Version().isEmpty());
}

} // namespace
} // namespace quarn
