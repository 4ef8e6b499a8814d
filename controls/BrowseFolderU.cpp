/*
 * Wraps a non-native QFileDialog in directory mode as a folder chooser whose settings live on
 * TBrowseFolderDlg until Execute builds the dialog. Execute sets dialog_ and status_ for as long
 * as exec runs, so setters called meanwhile (selection, status text, caption, OK button) act on
 * the open dialog at once; otherwise they only change stored values. Free helpers strip or add
 * trailing slashes, keep navigation below a root folder and shorten status text to the label's
 * width. OK passes through TFolderDialog::accept, which asks MayAccept before closing.
 */
#include "controls/BrowseFolderU.h"

#include "platform/FileSystem.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace quarn {

namespace {

// Put in front of the tail of a folder path whose leading folders were dropped.
const QString kEllipsis = QStringLiteral(".../");

// The folder dialog, asking its owner before it ends with OK.
class TFolderDialog : public QFileDialog {
public:
    TFolderDialog(QWidget* parent, const QString& caption, std::function<bool(TFolderDialog&)> mayAccept)
        : QFileDialog(parent, caption), mayAccept_(std::move(mayAccept)) {}
    // The dialog closes with OK only when mayAccept_ agrees; a false answer leaves it open.
    void accept() override {
        if (mayAccept_(*this)) {
            QFileDialog::accept();
        }
    }

private:
    std::function<bool(TFolderDialog&)> mayAccept_;
};

// The chosen item's kind, standing for its picture.
int ImageIndexOf(const QString& path) {
    // Trailing slashes are stripped first, so "/home/a/" compares equal to the desktop location as
    // Qt reports it; "/" stays "/" and maps to Drive.
    const QString plain = FolderPathForDialog(path);
    if (plain == u"/") {
        return QAbstractFileIconProvider::Drive;
    }
    if (plain == QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)) {
        return QAbstractFileIconProvider::Desktop;
    }
    // Anything that is not a folder, including a path that does not exist, counts as File.
    return QFileInfo(plain).isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File;
}

// Drops one character at a time from the end until measure fits width; the result is empty when
// even one character is too wide.
QString CutToFit(const QString& text, int width, const std::function<int(const QString&)>& measure) {
    QString cut = text;
    while (!cut.isEmpty() && measure(cut) > width) {
        cut.chop(1);
    }
    return cut;
}

} // namespace

// sfDesktop breaks out to the empty result, which callers treat as no root.
QString ShellFolderPath(TShellFolder folder) {
    switch (folder) {
    case TShellFolder::sfDesktop:
        break;
    case TShellFolder::sfDrives:
        return QStringLiteral("/");
    case TShellFolder::sfPersonal:
        return QString::fromStdString(DocumentsFolder().string());
    case TShellFolder::sfProfile:
        return QDir::homePath();
    case TShellFolder::sfDesktopDirectory:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    return {};
}

// Both are compared without trailing slashes, and the separator test keeps "/home/ab" from passing
// as within "/home/a". An empty root or "/" lets every path through. Example: path "/tmp/x" with
// root "/home/a" returns "/home/a".
QString PathWithinRoot(const QString& path, const QString& root) {
    const QString top = FolderPathForDialog(root);
    if (top.isEmpty() || top == u"/") {
        return path;
    }
    const QString plain = FolderPathForDialog(path);
    if (plain == top || plain.startsWith(top + u'/')) {
        return path;
    }
    return top;
}

// Only an existing folder gains the slash; a file or a typed name that is no folder stays as
// given.
QString FolderSelectionText(const QString& path) {
    if (!path.isEmpty() && !path.endsWith(u'/') && QFileInfo(path).isDir()) {
        return path + u'/';
    }
    return path;
}

// Example: "/a/b//" becomes "/a/b", and "///" becomes "/" because the loop stops at one character.
QString FolderPathForDialog(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) {
        trimmed.chop(1);
    }
    return trimmed;
}

// Text that already fits comes back unchanged; text that is no folder is only cut at the end.
QString FitStatusText(const QString& text, bool isFolder, int width,
                      const std::function<int(const QString&)>& measure) {
    if (measure(text) <= width) {
        return text;
    }
    if (!isFolder) {
        return CutToFit(text, width, measure);
    }
    const QStringList parts = text.split(u'/');
    // parts[0] is empty for an absolute path; dropping it alone would change nothing visible.
    QString shortened;
    // Example: "/home/user/docs" too wide tries ".../home/user/docs", then ".../user/docs", then
    // ".../docs", returning the first that fits.
    for (qsizetype first = 1; first < parts.size(); ++first) {
        const QString rest = parts.mid(first).join(u'/');
        // A trailing slash leaves an empty last part; stopping there avoids showing ".../" alone.
        if (rest.isEmpty()) {
            break;
        }
        shortened = kEllipsis + rest;
        if (measure(shortened) <= width) {
            return shortened;
        }
    }
    // When even the last folder does not fit, it is cut at the end with its ".../" kept; if no
    // shortened form was made, the whole text is cut.
    return CutToFit(shortened.isEmpty() ? text : shortened, width, measure);
}

TBrowseFolderDlg::TBrowseFolderDlg(QObject* owner) : QObject(owner) {}

TBrowseFolderDlg::~TBrowseFolderDlg() = default;

// Stored with a trailing slash for a folder; the open dialog is given it without one so it goes
// there.
void TBrowseFolderDlg::SetSelection(const QString& path) {
    selection_ = FolderSelectionText(path);
    if (dialog_) {
        dialog_->setDirectory(FolderPathForDialog(selection_));
    }
}

void TBrowseFolderDlg::SetStatusText(const QString& text) {
    statusText_ = text;
    if (dialog_) {
        ShowStatus(text);
    }
}

void TBrowseFolderDlg::SetFitStatusText(bool fit) {
    fitStatusText_ = fit;
    if (dialog_) {
        ShowStatus(statusText_);
    }
}

void TBrowseFolderDlg::SetEnableOKButton(bool enable) {
    enableOk_ = enable;
    ApplyOkButton();
}

QString TBrowseFolderDlg::Caption() const {
    // Read from the open dialog, the title is limited to 256 characters.
    return dialog_ ? dialog_->windowTitle().left(256) : caption_;
}

void TBrowseFolderDlg::SetCaption(const QString& caption) {
    caption_ = caption;
    if (dialog_) {
        dialog_->setWindowTitle(caption);
    }
}

// Order: the widget from SetParent, then the QObject owner if it is a widget, then the active
// window, which may be null.
QWidget* TBrowseFolderDlg::OwnerWindow() const {
    if (parent_) {
        return parent_;
    }
    if (auto* owner = qobject_cast<QWidget*>(parent())) {
        return owner;
    }
    return QApplication::activeWindow();
}

// Does nothing when Execute made no status label. The tool tip always holds the full text; a width
// of 0, before layout, shows the text uncut.
void TBrowseFolderDlg::ShowStatus(const QString& text) {
    if (!status_) {
        return;
    }
    const QFontMetrics metrics(status_->font());
    const int width = status_->contentsRect().width();
    const bool isFolder = QFileInfo(text).isDir();
    status_->setText(fitStatusText_ && width > 0 ? FitStatusText(text, isFolder, width,
                                                                 [&](const QString& piece) {
                                                                     return metrics.horizontalAdvance(piece);
                                                                 })
                                                 : text);
    status_->setToolTip(text);
}

// Enables the button box's Open button, the OK of a directory-mode dialog; does nothing when
// either is not found.
void TBrowseFolderDlg::ApplyOkButton() {
    if (!dialog_) {
        return;
    }
    if (auto* buttons = dialog_->findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Open)) {
            ok->setEnabled(enableOk_);
        }
    }
}

// Without bfValidate every OK passes, as does one with an existing folder selected. Otherwise the
// edit field's text (or the first selection) goes to OnValidateFailed; unless it sets cancel, the
// dialog is rejected so Execute returns false. Either way false stops this accept.
bool TBrowseFolderDlg::MayAccept(const QFileDialog& dialog) {
    if (!options_.testFlag(TBrowseFlag::bfValidate)) {
        return true;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty() && QFileInfo(chosen.constFirst()).isDir()) {
        return true;
    }
    const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit != nullptr ? edit->text() : chosen.value(0);
    bool cancel = false;
    if (OnValidateFailed) {
        OnValidateFailed(*this, typed, cancel);
    }
    if (!cancel && dialog_ != nullptr) {
        dialog_->reject();
    }
    return false;
}

bool TBrowseFolderDlg::Execute() {
    // The dialog lives on this stack frame for the length of exec; the accept check calls back
    // into this object.
    TFolderDialog dialog(OwnerWindow(), caption_, [this](TFolderDialog& open) { return MayAccept(open); });
    // The non-native dialog: its selection changes and the status line are ours to follow.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Without bfIncludeFiles only folders are listed.
    dialog.setOption(QFileDialog::ShowDirsOnly, !options_.testFlag(TBrowseFlag::bfIncludeFiles));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setLabelText(QFileDialog::LookIn,
                        title_.isEmpty() ? dialog.labelText(QFileDialog::LookIn) : title_);
    // Without bfEditBox the name field and its label are found by their Qt object names and
    // hidden.
    if (!options_.testFlag(TBrowseFlag::bfEditBox)) {
        for (const char* name : {"fileNameEdit", "fileNameLabel"}) {
            if (auto* part = dialog.findChild<QWidget*>(QLatin1String(name))) {
                part->hide();
            }
        }
    }
    const QString root = ShellFolderPath(root_);
    if (!root.isEmpty()) {
        dialog.setSidebarUrls({QUrl::fromLocalFile(root)});
        dialog.setDirectory(root);
        // Whatever way the dialog goes above the root, it comes back to it.
        if (auto* model = dialog.findChild<QFileSystemModel*>()) {
            // The connection uses the dialog as context, so it ends with it. Going back to the
            // root is put off to the event loop, so setDirectory is not called inside the model's
            // own root change.
            connect(model, &QFileSystemModel::rootPathChanged, &dialog, [&dialog, root](const QString& path) {
                if (PathWithinRoot(path, root) != path) {
                    QTimer::singleShot(0, &dialog, [&dialog, root] { dialog.setDirectory(root); });
                }
            });
        }
    }
    if (!selection_.isEmpty()) {
        // The start is clamped into the root; an existing folder is opened, anything else is
        // selected by name.
        const QString start = PathWithinRoot(FolderPathForDialog(selection_), root);
        if (QFileInfo(start).isDir()) {
            dialog.setDirectory(start);
        } else {
            dialog.selectFile(start);
        }
    }
    auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
    QLabel* status = nullptr;
    // A status line is needed when there is status text, when the selection is shown there or with
    // bfStatusText; it can only be added when the dialog's layout is a grid.
    const bool statusLine =
        !statusText_.isEmpty() || showSelectionInStatus_ || options_.testFlag(TBrowseFlag::bfStatusText);
    if (statusLine && layout != nullptr) {
        status = new QLabel(&dialog);
        status->setObjectName(QStringLiteral("statusText"));
        status->setMinimumWidth(1);
        // Width 1 and an Ignored horizontal policy keep long text from widening the dialog;
        // FitStatusText does the shortening instead.
        status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Added as a new bottom row spanning every column.
        layout->addWidget(status, layout->rowCount(), 0, 1, layout->columnCount());
    }
    // From here until exec returns, setters and the selection handler reach the live dialog
    // through these pointers; both are cleared before the dialog goes out of scope.
    dialog_ = &dialog;
    status_ = status;
    // A folder is chosen by marking it in the list or by going into it.
    const auto selectionChanged = [this](const QString& path) {
        if (showSelectionInStatus_) {
            ShowStatus(path);
        }
        ApplyOkButton();
        emit SelChanged(path);
    };
    connect(&dialog, &QFileDialog::currentChanged, this, selectionChanged);
    connect(&dialog, &QFileDialog::directoryEntered, this, selectionChanged);
    // Centred on the primary screen's free area once adjustSize has given the dialog its real
    // size.
    if (center_) {
        dialog.adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect placed = dialog.frameGeometry();
            placed.moveCenter(screen->availableGeometry().center());
            dialog.move(placed.topLeft());
        }
    }
    // Shown before exec so the label has a width when the first status text is fitted.
    dialog.show();
    ShowStatus(statusText_);
    ApplyOkButton();
    // An accepted dialog with no selected files still counts as no choice.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    dialog_ = nullptr;
    status_ = nullptr;
    // With no choice the selection is emptied and the image index set to -1.
    selection_ = chosen ? dialog.selectedFiles().constFirst() : QString();
    imageIndex_ = chosen ? ImageIndexOf(selection_) : -1;
    return chosen;
}

} // namespace quarn
